/*
 * Rearranges stored pixels into upright order by walking the source with fixed steps. walkFor
 * turns an orientation into a start pixel and two steps, copyWalk follows them tile by tile while
 * filling the output row by row, and orientPixels picks the copy for the pixel size. orientImage
 * runs that once for the colours and once for the alpha plane, then replaces the image.
 */
#include "imageio/Orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace tessel {

namespace {

// Where output pixel (x', y') of the upright image comes from in the stored one:
// source = origin + x' * along + y' * across, in pixels of the stored image.
struct SourceWalk {
    ptrdiff_t origin;
    ptrdiff_t along;
    ptrdiff_t across;
};

// For a stored 2 × 3 image in orientation 6 the walk is {4, -2, 1}: the output is 3 wide, its
// first row takes source pixels 4, 2, 0 and its second 5, 3, 1.
SourceWalk walkFor(int orientation, ptrdiff_t w, ptrdiff_t h) {
    const ptrdiff_t right = 1, down = w;
    switch (orientation) {
    case 2:
        return {w - 1, -right, down};
    case 3:
        return {(h - 1) * w + w - 1, -right, -down};
    case 4:
        return {(h - 1) * w, right, -down};
    case 5:
        return {0, down, right};
    case 6:
        return {(h - 1) * w, -down, right};
    case 7:
        return {(h - 1) * w + w - 1, -down, -right};
    case 8:
        return {w - 1, down, -right};
    default:
        return {0, right, down};
    }
}

// Tiles keep the source rows a transposing walk touches in cache.
constexpr int kTile = 64;

// The channel count is a template argument so that memcpy gets a constant size. Rows are taken as
// packed, without padding, and src and dst must not overlap.
template <int Channels>
void copyWalk(const uint8_t* src, const SourceWalk& walk, int outWidth, int outHeight, uint8_t* dst) {
    for (int y0 = 0; y0 < outHeight; y0 += kTile) {
        const int y1 = std::min(outHeight, y0 + kTile);
        for (int x0 = 0; x0 < outWidth; x0 += kTile) {
            const int x1 = std::min(outWidth, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                // The start is computed anew for each row of a tile, as the walk may run backwards
                // or down a column.
                const uint8_t* s =
                    src + (walk.origin + ptrdiff_t(x0) * walk.along + ptrdiff_t(y) * walk.across) * Channels;
                uint8_t* d = dst + (ptrdiff_t(y) * outWidth + x0) * Channels;
                for (int x = x0; x < x1; ++x, s += walk.along * Channels, d += Channels)
                    std::memcpy(d, s, Channels);
            }
        }
    }
}

} // namespace

void orientPixels(const uint8_t* src, int width, int height, int channels, int orientation, uint8_t* dst) {
    if (orientation < 2 || orientation > 8) {
        std::memcpy(dst, src, size_t(width) * size_t(height) * size_t(channels));
        return;
    }
    const SourceWalk walk = walkFor(orientation, width, height);
    const int outWidth = orientationSwapsSides(orientation) ? height : width;
    const int outHeight = orientationSwapsSides(orientation) ? width : height;
    switch (channels) {
    case 1:
        copyWalk<1>(src, walk, outWidth, outHeight, dst);
        break;
    case 3:
        copyWalk<3>(src, walk, outWidth, outHeight, dst);
        break;
    default:
        copyWalk<4>(src, walk, outWidth, outHeight, dst);
        break;
    }
}

void orientImage(ImageBuffer& image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.empty()) return;
    const bool swap = orientationSwapsSides(orientation);
    ImageBuffer upright(swap ? image.height() : image.width(), swap ? image.width() : image.height());
    orientPixels(image.data(), image.width(), image.height(), 3, orientation, upright.data());
    if (image.hasAlpha()) {
        upright.allocateAlpha();
        orientPixels(image.alphaRow(0), image.width(), image.height(), 1, orientation, upright.alphaRow(0));
    }
    // Metadata moves last, before the old image is overwritten; the orientation value itself is
    // not touched here.
    upright.metadata() = std::move(image.metadata());
    image = std::move(upright);
}

} // namespace tessel
