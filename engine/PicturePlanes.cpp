/*
 * Converts between pictures stored as interleaved rows and layers stored as separate column
 * planes. Both directions work in 64 × 64 tiles: a small buffer holds one tile as three
 * row-ordered planes, and a byte transposition links it to the layer's columns. Import divides the
 * work by columns and export by rows, so parallel jobs write to separate parts of the destination.
 */
#include "engine/PicturePlanes.h"

#include "imaging/Transpose.h"
#include "imaging/dabElement.h"
#include "platform/Parallel.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tessel {

namespace {

// The side of a square tile: three of them (B, G, R) stay in the first-level cache.
constexpr int kTile = 64;

// Rounds up so a partial last tile counts: 130 gives 3, 128 gives 2 and 0 gives 0.
int TileCount(int Length) {
    return (Length + kTile - 1) / kTile;
}

} // namespace

void ImportPicture(const ImageBuffer& Picture, TDABLayer& Layer) {
    const int W = Picture.width(), H = Picture.height();
    if (Layer.R.Width() != W || Layer.R.Height() != H)
        throw std::invalid_argument("ImportPicture: the layer is not the picture's size");
    TChannel* const Planes[3] = {&Layer.B, &Layer.G, &Layer.R};
    // Each job owns whole column tiles, so it writes its own stretch of every plane.
    parallelStrips(size_t(TileCount(W)), 1, [&](size_t First, size_t Last) {
        // Each job has its own 12 KiB buffer on its stack, so jobs share no scratch memory.
        alignas(64) uint8_t Rows[3][kTile * kTile];
        for (size_t Tile = First; Tile < Last; ++Tile) {
            // The last tile is cut to what remains: with W = 130, tile 2 starts at 128 and is 2
            // wide.
            const int x0 = int(Tile) * kTile, w = std::min(kTile, W - x0);
            for (int y0 = 0; y0 < H; y0 += kTile) {
                const int h = std::min(kTile, H - y0);
                for (int r = 0; r < h; ++r) {
                    const uint8_t* From = Picture.row(y0 + r) + 3 * size_t(x0);
                    uint8_t *B = Rows[0] + r * kTile, *G = Rows[1] + r * kTile, *R = Rows[2] + r * kTile;
                    for (int c = 0; c < w; ++c) {
                        B[c] = From[3 * c];
                        G[c] = From[3 * c + 1];
                        R[c] = From[3 * c + 2];
                    }
                }
                // The h rows of w bytes become w columns of h bytes; a plane's columns lie H bytes
                // apart, so H is the destination stride.
                for (int p = 0; p < 3; ++p)
                    TransposeBytes(Rows[p], kTile, Planes[p]->Column(x0) + y0, size_t(H), h, w);
            }
        }
    });
}

void ExportPicture(const TDABLayer& Layer, ImageBuffer& Picture) {
    const int W = Picture.width(), H = Picture.height();
    const TChannel* const Planes[3] = {&Layer.B, &Layer.G, &Layer.R};
    const TChannel& Shape = Layer.R;
    const int L = Shape.Left(), T = Shape.Top(), PW = Shape.Width(), PH = Shape.Height();
    // Each job owns whole row tiles of the picture.
    parallelStrips(size_t(TileCount(H)), 1, [&](size_t First, size_t Last) {
        alignas(64) uint8_t Rows[3][kTile * kTile];
        for (size_t Tile = First; Tile < Last; ++Tile) {
            const int y0 = int(Tile) * kTile, h = std::min(kTile, H - y0);
            for (int x0 = 0; x0 < W; x0 += kTile) {
                // For a layer with Left 10 and width 100, the tile at 0 is covered from 10 to 64
                // and the tile at 64 from 64 to 110; neither is fully covered.
                const int w = std::min(kTile, W - x0);
                // The part of the tile the layer covers.
                const int ox0 = std::max(x0, L), ox1 = std::min(x0 + w, L + PW);
                const int oy0 = std::max(y0, T), oy1 = std::min(y0 + h, T + PH);
                const bool Covered = ox0 == x0 && ox1 == x0 + w && oy0 == y0 && oy1 == y0 + h;
                for (int p = 0; p < 3; ++p) {
                    // The buffer still holds the previous tile, so it is cleared unless the
                    // transposition overwrites all of the tile; otherwise old pixels would appear
                    // outside the layer.
                    if (!Covered) std::memset(Rows[p], 0, sizeof(Rows[p]));
                    // Without overlap the tile stays zero; going on would pass negative or zero
                    // sizes.
                    if (ox1 <= ox0 || oy1 <= oy0) continue;
                    // The plane's columns are the tile's rows turned over.
                    TransposeBytes(Planes[p]->Column(ox0 - L) + (oy0 - T), size_t(PH),
                                   Rows[p] + (oy0 - y0) * kTile + (ox0 - x0), kTile, ox1 - ox0, oy1 - oy0);
                }
                for (int r = 0; r < h; ++r) {
                    uint8_t* To = Picture.row(y0 + r) + 3 * size_t(x0);
                    const uint8_t *B = Rows[0] + r * kTile, *G = Rows[1] + r * kTile,
                                  *R = Rows[2] + r * kTile;
                    for (int c = 0; c < w; ++c) {
                        To[3 * c] = B[c];
                        To[3 * c + 1] = G[c];
                        To[3 * c + 2] = R[c];
                    }
                }
            }
        }
    });
}

} // namespace tessel
