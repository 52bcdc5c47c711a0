// TMyFilter: the skin-pore texture that the Texture retouch type mixes under the skin
// detail, scaled for the face width and tiled over a layer.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "platform/Sinks.h"

namespace tessel {

namespace {

// Relative; LoadTexturePattern resolves it through dataPath.
const char* const kTexturePath = "StoredImages/Patterns/Texture.ptx";
// The scaled pattern never grows past this side, whatever the face width.
constexpr int kMaxPatternSide = 4096;

// Widens the picture's 3 bytes per pixel to the 4 of Format_RGB32, keeping the byte order. Any
// standard exception from the reader becomes a TDocumentError, so callers have one type to handle.
QImage loadPatternFile(const std::filesystem::path& Path) {
    ImageBuffer picture;
    try {
        picture = readImageFile(Path);
    } catch (const std::exception&) {
        throw TDocumentError("File format is not supported");
    }
    QImage bitmap(picture.width(), picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t* from = picture.row(y);
        uint8_t* to = bitmap.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            to[4 * x] = from[3 * x];
            to[4 * x + 1] = from[3 * x + 1];
            to[4 * x + 2] = from[3 * x + 2];
            // Qt expects the unused fourth byte of Format_RGB32 to be 255.
            to[4 * x + 3] = 255;
        }
    }
    return bitmap;
}

} // namespace

// The layer is not touched until the pattern has been loaded and scaled: a missing file is
// reported and leaves it as it was, and an undecodable one throws before any pixel changes.
void TMyFilter::LoadTexturePattern(TDABLayer& Layer) {
    const std::filesystem::path path = dataPath(kTexturePath);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        reporter().showMessage("Texture file, Texture.ptx, does not exist");
        return;
    }
    QImage pattern = loadPatternFile(path);

    // Below 1 the width of the selection's bounds stands in for the face width: 450 pixels give
    // 1.5. Up to 800 the divisor grows with the width, so 200 gives 200 / 200 = 1 and 800 gives
    // 800 / 300, where the last formula carries on without a jump.
    const int faceWidth = FRetouchParams.prFwidth;
    double factor;
    if (faceWidth < 1) {
        TRect bounds;
        FSelection->GetBounds(bounds);
        factor = std::max(bounds.Right - bounds.Left, 0) / 300.0;
    } else if (faceWidth <= 800) {
        factor = faceWidth / (300 - (800 - faceWidth) / 6.0);
    } else {
        factor = faceWidth / 300.0;
    }
    ScaleTextureBitmap(pattern, factor);

    // The layer keeps its size; the pattern is tiled from its top-left corner.
    const int tileW = pattern.width(), tileH = pattern.height();
    Layer.DropAlpha();
    for (int x = 0; x < Layer.W; ++x) {
        uint8_t* r = Layer.R.Column(x);
        uint8_t* g = Layer.G.Column(x);
        uint8_t* b = Layer.B.Column(x);
        // Byte offset of the pattern column: with tileW 100, x = 130 falls on column 30, offset
        // 120.
        const int column = 4 * (x % tileW);
        for (int y = 0; y < Layer.H; ++y) {
            const uint8_t* pixel = pattern.constScanLine(y % tileH) + column;
            // The pattern's bytes are taken as blue, green, red, the little-endian layout of
            // Format_RGB32.
            b[y] = pixel[0];
            g[y] = pixel[1];
            r[y] = pixel[2];
        }
    }
}

void TMyFilter::ScaleTextureBitmap(QImage& Bitmap, double Factor) {
    const QImage source = Bitmap.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    if (w < 1 || h < 1) return;
    // A factor that would leave no pixel (a tiny face) keeps one; a huge one is capped.
    const double smallest = 1.0 / std::max(w, h), largest = double(kMaxPatternSide) / std::max(w, h);
    // Written as a negation so that a NaN factor also ends up at the smallest value. For a 512 ×
    // 256 pattern the limits are 1/512 and 8.
    if (!(Factor > smallest)) Factor = smallest;
    Factor = std::min(Factor, largest);
    const int newW = std::clamp(int(std::trunc(Factor * w + 0.5)), 1, kMaxPatternSide);
    const int newH = std::clamp(int(std::trunc(Factor * h + 0.5)), 1, kMaxPatternSide);
    // Source pixels per scaled pixel, taken from the factor after it was limited.
    const double inv = 1 / Factor;
    QImage scaled(newW, newH, QImage::Format_RGB32);
    const auto at = [&](int x, int y, int c) { return int(source.constScanLine(y)[4 * x + c]); };

    for (int y = 0; y < newH; ++y) {
        uint8_t* out = scaled.scanLine(y);
        for (int x = 0; x < newW; ++x) {
            uint8_t* pixel = out + 4 * x;
            pixel[3] = 255;
            // Enlarging interpolates between four source pixels; shrinking averages a block of
            // them. A factor of exactly 1 takes the averaging path with blocks of one pixel, a
            // plain copy.
            if (Factor > 1) {
                // With Factor 2, x = 3 lies at 1.5 in the source: column 1, weight 0.5 towards
                // column 2.
                const double sx = x * inv, sy = y * inv;
                const int c = std::min(int(sx), w - 1), r = std::min(int(sy), h - 1);
                const double fx = sx - c, fy = sy - r;
                for (int k = 0; k < 3; ++k) {
                    // The last column and row have no neighbour to blend with, and reading c + 1
                    // or r + 1 there would leave the image.
                    if (c >= w - 1 || r >= h - 1) {
                        pixel[k] = uint8_t(at(c, r, k));
                        continue;
                    }
                    const auto along = [&](int row) {
                        const int a = at(c, row, k), b = at(c + 1, row, k);
                        // Equal neighbours skip the weighting, so flat areas keep their exact
                        // value.
                        return a == b ? double(a) : (1 - fx) * a + fx * b;
                    };
                    const double top = along(r), bottom = along(r + 1);
                    const double v = top == bottom ? top : (1 - fy) * top + fy * bottom;
                    pixel[k] = uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
                }
            } else {
                // With Factor 0.5, y = 3 covers rows 6 to 7. With 0.8 the blocks can overlap: x =
                // 2 covers columns 2 to 3 and x = 3 covers 3 to 4.
                const int y0 = int(y * inv), y1 = std::min(int(std::nearbyint((y + 1) * inv)) - 1, h - 1);
                const int x0 = int(x * inv), x1 = std::min(int(std::nearbyint(x * inv + inv)) - 1, w - 1);
                for (int k = 0; k < 3; ++k) {
                    int sum = 0, n = 0;
                    for (int sy = y0; sy <= y1; ++sy)
                        for (int sx = x0; sx <= x1; ++sx, ++n)
                            sum += at(sx, sy, k);
                    // The test for n keeps an empty block from dividing by zero.
                    pixel[k] = n == 0 ? 255 : uint8_t(std::nearbyint(double(sum) / n));
                }
            }
        }
    }
    // Replaced at the end, as every scaled pixel is computed from the unscaled source.
    Bitmap = scaled;
}

} // namespace tessel
