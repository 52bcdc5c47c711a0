// Helpers of the plane tests: random planes, value grids and comparisons.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/Channel.h"
#include "platform/Random.h"

namespace tessel::test {

// Pixel (x, y) of a plane in plane coordinates.
inline int P(const TChannel& c, int x, int y) {
    return c.Column(x)[y];
}

// A plane of one value.
inline TChannel filledPlane(int w, int h, uint8_t value, int left = 0, int top = 0) {
    TChannel c(w, h, left, top);
    for (int x = 0; x < w; ++x)
        std::fill(c.Column(x), c.Column(x) + h, value);
    return c;
}

// A plane of random bytes (seeded, so failures repeat).
inline TChannel randomPlane(int w, int h, int left = 0, int top = 0, uint64_t seed = 1) {
    TRandom random(seed);
    TChannel c(w, h, left, top);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            c.Column(x)[y] = uint8_t(random.nextInt(256));
    return c;
}

// A plane of mostly 0 and 255 with some values between, like a feathered mask.
inline TChannel randomMask(int w, int h, int left = 0, int top = 0, uint64_t seed = 2) {
    TRandom random(seed);
    TChannel c(w, h, left, top);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const int64_t r = random.nextInt(4);
            c.Column(x)[y] = uint8_t(r == 0 ? 0 : (r == 1 ? random.nextInt(256) : 255));
        }
    return c;
}

// Rows given top to bottom as written in the test.
inline TChannel planeOf(const std::vector<std::vector<int>>& rows, int left = 0, int top = 0) {
    const int h = int(rows.size()), w = h ? int(rows[0].size()) : 0;
    TChannel c(w, h, left, top);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.Column(x)[y] = uint8_t(rows[size_t(y)][size_t(x)]);
    return c;
}

inline std::vector<std::vector<int>> rowsOf(const TChannel& c) {
    std::vector<std::vector<int>> rows(size_t(c.Height()), std::vector<int>(size_t(c.Width())));
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            rows[size_t(y)][size_t(x)] = c.Column(x)[y];
    return rows;
}

// Equal size and pixels; reports the first differing pixel.
inline ::testing::AssertionResult samePlane(const TChannel& a, const TChannel& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure()
               << "size " << a.Width() << "x" << a.Height() << " vs " << b.Width() << "x" << b.Height();
    for (int x = 0; x < a.Width(); ++x)
        for (int y = 0; y < a.Height(); ++y)
            if (a.Column(x)[y] != b.Column(x)[y])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): " << int(a.Column(x)[y]) << " vs "
                       << int(b.Column(x)[y]);
    return ::testing::AssertionSuccess();
}

} // namespace tessel::test
