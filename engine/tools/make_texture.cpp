// Makes the skin-pore texture the Texture retouch type tiles under the skin detail:
// a 256 × 256 neutral grey TIFF whose mean is 128, with a soft fine grain and small
// round pores. The picture wraps around at its edges, so tiles join without seams.
//
//   make_texture data/StoredImages/Patterns/Texture.ptx
//
// The output depends only on the fixed seed, so running it again gives the same pixels.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "imageio/ImageBuffer.h"
#include "imageio/TiffFile.h"
#include "platform/FileIO.h"
#include "platform/Random.h"

namespace {

constexpr int kSide = 256;
constexpr uint64_t kSeed = 20260417;
constexpr int kPores = kSide * kSide / 70;

using Field = std::vector<double>;

double& at(Field& f, int x, int y) {
    return f[size_t((y + kSide) % kSide) * kSide + size_t((x + kSide) % kSide)];
}

// 3 × 3 box mean with wrap-around.
Field boxBlur(Field& f) {
    Field out(f.size());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += at(f, x + dx, y + dy);
            out[size_t(y) * kSide + size_t(x)] = sum / 9;
        }
    return out;
}

Field makeTexture() {
    tessel::TRandom& random = tessel::randomGenerator();
    random.seed(kSeed);
    Field grain(size_t(kSide) * kSide);
    for (double& g : grain)
        g = random.nextReal() * 2 - 1;
    grain = boxBlur(grain);
    grain = boxBlur(grain);

    Field value(grain.size());
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = 14 * grain[i];
    // Each pore: a Gaussian dip with a faint lighter rim.
    for (int p = 0; p < kPores; ++p) {
        const double cx = random.nextReal() * kSide, cy = random.nextReal() * kSide;
        const double sigma = 0.6 + 0.8 * random.nextReal();
        const double depth = 10 + 18 * random.nextReal();
        const int reach = int(std::ceil(4 * sigma));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int x = int(cx) + dx, y = int(cy) + dy;
                const double d2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
                const double s2 = sigma * sigma;
                at(value, x, y) +=
                    -depth * std::exp(-d2 / (2 * s2)) + 0.25 * depth * std::exp(-d2 / (8 * s2));
            }
    }
    double mean = 0;
    for (double v : value)
        mean += v;
    mean /= double(value.size());
    for (double& v : value)
        v = std::clamp(std::nearbyint(v - mean + 128), 0.0, 255.0);
    return value;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_texture OUTPUT.ptx\n");
        return 2;
    }
    try {
        const Field value = makeTexture();
        tessel::ImageBuffer image(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            uint8_t* row = image.row(y);
            for (int x = 0; x < kSide; ++x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(value[size_t(y) * kSide + size_t(x)]);
        }
        tessel::writeFileAtomically(argv[1], tessel::encodeTiff(image, {}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_texture: %s\n", e.what());
        return 1;
    }
    return 0;
}
