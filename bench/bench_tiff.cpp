// TIFF decoding and encoding of a 24-megapixel RGB photo (deflate with
// horizontal prediction): ours against OpenCV's TIFF codec on the same bytes, each
// checked to give the photo's pixels.
#include "bench/BenchCv.h"
#include "imageio/TiffFile.h"
#include "platform/Random.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <vector>

namespace {

using namespace tessel;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Diagonal ramps with a little noise, so that prediction and deflate have real work.
const ImageBuffer& rampImage() {
    static const ImageBuffer image = [] {
        ImageBuffer out(kWidth, kHeight);
        TRandom random(7);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* p = out.row(y);
            for (int x = 0; x < kWidth * 3; ++x)
                p[x] = uint8_t(
                    std::clamp<int64_t>((x / 3 + y * (x % 3 + 1)) / 40 + random.nextInt(9) - 4, 0, 255));
        }
        return out;
    }();
    return image;
}

const std::vector<uint8_t>& tiffFile() {
    static const std::vector<uint8_t> file = encodeTiff(rampImage(), {});
    return file;
}

void decodeOurs(benchmark::State& state) {
    const std::vector<uint8_t>& file = tiffFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeTiff(file.data(), file.size()));
}

// A decoded image as a B, G, R matrix over its pixels.
cv::Mat asMat(const ImageBuffer& image) {
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uint8_t*>(image.data()));
}

// Lossless both ways: the same pixels.
void decodePeer(benchmark::State& state) {
    const cv::Mat bytes(1, int(tiffFile().size()), CV_8U, const_cast<uint8_t*>(tiffFile().data()));
    cv::Mat peer;
    for (auto _ : state) {
        peer = cv::imdecode(bytes, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(peer.data);
    }
    const ImageBuffer ours = decodeTiff(tiffFile().data(), tiffFile().size());
    bench::checkSameWork(state, asMat(ours), peer, {0, 0});
}

void encodeOurs(benchmark::State& state) {
    const ImageBuffer& image = rampImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeTiff(image, {}));
}

void encodePeer(benchmark::State& state) {
    const cv::Mat image(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(rampImage().data()));
    const std::vector<int> params = {cv::IMWRITE_TIFF_COMPRESSION, 8}; // deflate
    std::vector<uint8_t> out;
    for (auto _ : state) {
        cv::imencode(".tiff", image, out, params);
        benchmark::DoNotOptimize(out.data());
    }
    // Both files hold the photo's pixels as they were.
    const ImageBuffer peer = decodeTiff(out.data(), out.size());
    const std::vector<uint8_t> file = encodeTiff(rampImage(), {});
    const ImageBuffer ours = decodeTiff(file.data(), file.size());
    bench::checkSameWork(state, asMat(ours), asMat(peer), {0, 0});
    bench::checkSameWork(state, asMat(ours), image, {0, 0});
}

} // namespace

TESSEL_BENCH(decodeOurs, "tiff_decode/ours");
TESSEL_BENCH(decodePeer, "tiff_decode/peer");
TESSEL_BENCH(encodeOurs, "tiff_encode/ours");
TESSEL_BENCH(encodePeer, "tiff_encode/peer");
