// Helpers of the layer operation tests: random layers, copies, comparisons and
// selections with a left (0), middle (partial) and right (255) third.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "imaging/dabElement.h"
#include "imaging/tests/PlaneTestUtil.h"

namespace tessel::test {

// A layer of random colours (seeded, so failures repeat).
inline TDABLayer randomLayer(int w, int h, int left = 0, int top = 0, uint64_t seed = 7) {
    TDABLayer layer(w, h, left, top);
    layer.R = randomPlane(w, h, left, top, seed);
    layer.G = randomPlane(w, h, left, top, seed + 1);
    layer.B = randomPlane(w, h, left, top, seed + 2);
    return layer;
}

// A layer whose pixels are all (r, g, b).
inline TDABLayer solidLayer(int w, int h, int r, int g, int b) {
    TDABLayer layer(w, h);
    layer.R = filledPlane(w, h, uint8_t(r));
    layer.G = filledPlane(w, h, uint8_t(g));
    layer.B = filledPlane(w, h, uint8_t(b));
    return layer;
}

// A new layer with the same size, position, pixels and alpha.
inline std::unique_ptr<TDABLayer> copyOf(const TDABLayer& layer) {
    auto copy = std::make_unique<TDABLayer>(layer.W, layer.H, layer.Left, layer.Top);
    copy->CopyOverlap(layer);
    return copy;
}

inline ::testing::AssertionResult sameLayer(const TDABLayer& a, const TDABLayer& b) {
    for (auto plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
        if (auto result = samePlane(a.*plane, b.*plane); !result) return result;
    if (a.HasAlpha() != b.HasAlpha()) return ::testing::AssertionFailure() << "alpha state differs";
    if (a.HasAlpha()) return samePlane(*a.Alpha, *b.Alpha);
    return ::testing::AssertionSuccess();
}

// An active selection over the layer: mask 0 in the left third of the columns,
// `Partial` in the middle third, 255 in the right third.
inline std::unique_ptr<TDABSelect> thirdsSelection(const TDABLayer& layer, int Partial = 128) {
    auto selection = std::make_unique<TDABSelect>(layer.W, layer.H, layer.Left, layer.Top, false);
    for (int x = 0; x < layer.W; ++x) {
        const int m = x < layer.W / 3 ? 0 : (x < 2 * layer.W / 3 ? Partial : 255);
        std::fill(selection->Mask.Column(x), selection->Mask.Column(x) + layer.H, uint8_t(m));
    }
    selection->HasSelection = true;
    return selection;
}

} // namespace tessel::test
