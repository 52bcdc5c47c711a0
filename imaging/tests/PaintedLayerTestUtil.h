// Helpers of the selection-by-colour tests: layers painted by a function of the pixel
// position, and selection counts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/dabElement.h"

namespace tessel::test {

struct TColour {
    int R = 0;
    int G = 0;
    int B = 0;
};

// A layer whose pixel at document (x, y) is Paint(x, y).
template <class F> TDABLayer paintedLayer(int w, int h, F&& Paint, int left = 0, int top = 0) {
    TDABLayer layer(w, h, left, top);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const TColour c = Paint(x + left, y + top);
            layer.R.Column(x)[y] = uint8_t(c.R);
            layer.G.Column(x)[y] = uint8_t(c.G);
            layer.B.Column(x)[y] = uint8_t(c.B);
        }
    return layer;
}

// Document pixel (x, y) of the selection has mask 255.
inline bool isSelected(const TDABSelect& s, int x, int y) {
    return s.Mask.GetPixel(x, y) == 255;
}

inline int selectedCount(const TDABSelect& s) {
    int n = 0;
    for (int x = 0; x < s.W; ++x)
        for (int y = 0; y < s.H; ++y)
            n += s.Mask.Column(x)[y] == 255;
    return n;
}

// Rows of '#' (mask 255), '+' (other non-zero) and '.' (0), top to bottom.
inline std::vector<std::string> maskRows(const TDABSelect& s) {
    std::vector<std::string> rows(size_t(s.H), std::string(size_t(s.W), '.'));
    for (int y = 0; y < s.H; ++y)
        for (int x = 0; x < s.W; ++x) {
            const int m = s.Mask.Column(x)[y];
            rows[size_t(y)][size_t(x)] = m == 255 ? '#' : (m != 0 ? '+' : '.');
        }
    return rows;
}

} // namespace tessel::test
