// A small portrait document for the retouch and painting tests, and checksums of layers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core.h"
#include "imageio/ImageFile.h"

namespace tessel::test {

// FNV-1a over the R, G and B planes (and alpha when present) of a layer.
inline uint64_t LayerChecksum(const TDABLayer& Layer) {
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&](const TChannel& plane) {
        const TPixelArray& p = plane.Pixels();
        for (size_t i = 0; i < p.size(); ++i) {
            hash ^= p.data()[i];
            hash *= 1099511628211ull;
        }
    };
    add(Layer.R);
    add(Layer.G);
    add(Layer.B);
    if (Layer.Alpha) add(*Layer.Alpha);
    return hash;
}

// The largest difference between two layers' colour planes.
inline int MaxDifference(const TDABLayer& A, const TDABLayer& B) {
    int worst = 0;
    for (const auto plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
        for (int x = 0; x < A.W; ++x)
            for (int y = 0; y < A.H; ++y)
                worst = std::max(worst, std::abs((A.*plane).Column(x)[y] - (B.*plane).Column(x)[y]));
    return worst;
}

// Three row-major planes of a picture.
struct TPicturePlanes {
    int W = 0, H = 0;
    std::vector<uint8_t> R, G, B;
    explicit TPicturePlanes(const ImageBuffer& Picture) : W(Picture.width()), H(Picture.height()) {
        for (std::vector<uint8_t>* plane : {&R, &G, &B})
            plane->resize(size_t(W) * size_t(H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = Picture.row(y) + 3 * x;
                const size_t i = size_t(y) * size_t(W) + size_t(x);
                B[i] = p[0], G[i] = p[1], R[i] = p[2];
            }
    }
    std::unique_ptr<TMyFilter> Document() const {
        return TMyFilter::CreateFromPlanes(R.data(), G.data(), B.data(), W, H, nullptr);
    }
};

// The 120 × 120 face crop of fixtures/portrait.png.
inline std::unique_ptr<TMyFilter> PortraitDocument() {
    return TPicturePlanes(readImageFile(TESSEL_TEST_FIXTURES "/portrait.png")).Document();
}

// Selects an ellipse (hard mask and mask 255) centred on (CX, CY).
inline void SelectEllipse(TDABSelect& Selection, int CX, int CY, int RX, int RY) {
    for (int x = 0; x < Selection.W; ++x)
        for (int y = 0; y < Selection.H; ++y) {
            const double dx = double(x - CX) / RX, dy = double(y - CY) / RY;
            const bool inside = dx * dx + dy * dy <= 1;
            Selection.Mask.Column(x)[y] = inside ? 255 : 0;
            if (Selection.HasHardMask()) Selection.HardMask[x][y] = inside;
        }
    Selection.HasSelection = true;
}

// Settings of the main window's retouch tab for a face of about 100 pixels.
inline TRetouchParams FaceRetouchParams(int DetailType) {
    TRetouchParams p;
    p.prPostCutOutR = 4.0;
    p.prLR = 3.0;
    p.prBWidth = 4;
    p.prBR = 6;
    p.prBThreshold = 24;
    p.prFwidth = 100;
    p.prHPType = DetailType;
    p.prRwidth = 60;
    return p;
}

} // namespace tessel::test
