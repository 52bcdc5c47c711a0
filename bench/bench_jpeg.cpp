// JPEG decoding and encoding of a 24-megapixel photo: ours through the image
// file front end, the peer libjpeg-turbo's own djpeg and cjpeg on the same file, each
// checked to give the same pixels.
#include "bench/BenchHarness.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tessel;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kQuality = 90;

// Smooth gradients and soft shapes with sensor-like noise, the same on every run.
ImageBuffer photoLikeImage() {
    ImageBuffer image(kWidth, kHeight);
    TRandom random(20240601);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = image.row(y);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            const double u = double(x) / kWidth, v = double(y) / kHeight;
            const double shade = 0.5 + 0.5 * std::sin(u * 7.0 + v * 3.0) * std::cos(v * 5.0 - u * 2.0);
            const double base[3] = {60 + 120 * v, 80 + 100 * shade, 110 + 120 * u * shade};
            for (int c = 0; c < 3; ++c) {
                const double value = base[c] + double(random.nextInt(17)) - 8.0;
                p[c] = uint8_t(std::clamp(std::nearbyint(value), 0.0, 255.0));
            }
        }
    }
    return image;
}

// The input files, written once: the JPEG both decoders read, and the same
// pixels as a binary PPM for cjpeg.
struct Inputs {
    ImageBuffer image = photoLikeImage();
    std::filesystem::path jpeg = privateTempFolder() / "photo.jpg";
    std::filesystem::path ppm = privateTempFolder() / "photo.ppm";

    Inputs() {
        writeImageFile(image, jpeg, {.jpegQuality = kQuality});
        std::string bytes = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        const size_t header = bytes.size();
        bytes.resize(header + image.byteCount());
        for (size_t i = 0; i < image.byteCount(); i += 3) { // B,G,R to R,G,B
            bytes[header + i] = char(image.data()[i + 2]);
            bytes[header + i + 1] = char(image.data()[i + 1]);
            bytes[header + i + 2] = char(image.data()[i]);
        }
        writeFileAtomically(ppm, bytes);
    }
};

const Inputs& inputs() {
    static const Inputs files;
    return files;
}

void runPeer(benchmark::State& state, const std::vector<std::string>& args) {
    const ProcessResult result = runProcess(args[0], args);
    if (!result.exited || result.exitCode != 0) state.SkipWithError((args[0] + " failed").c_str());
}

// Pixels of two images of one size compared.
bench::TSameWork comparePixels(const ImageBuffer& Ours, const ImageBuffer& Peer) {
    return bench::compareBytes(Ours.data(), Peer.data(), std::min(Ours.byteCount(), Peer.byteCount()));
}
bool sameSize(const ImageBuffer& A, const ImageBuffer& B) {
    return A.width() == B.width() && A.height() == B.height();
}

// The output of a peer run once more, untimed, into a file of the temp folder: Name in
// place of its argument At (/dev/null in the timed runs), Extra before its input file.
ImageBuffer peerOutput(benchmark::State& state, std::vector<std::string> args, size_t At, const char* Name,
                       const std::vector<std::string>& Extra = {}) {
    const std::filesystem::path out = privateTempFolder() / Name;
    args[At] = out.string();
    args.insert(args.end() - 1, Extra.begin(), Extra.end());
    runPeer(state, args);
    ImageBuffer image = readImageFile(out);
    std::filesystem::remove(out);
    return image;
}

void decodeOurs(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(readImageFile(in.jpeg));
}

// The same library with the same settings: the same pixels.
void decodePeer(benchmark::State& state) {
    const Inputs& in = inputs();
    const std::vector<std::string> args = {"/usr/bin/djpeg", "-outfile", "/dev/null", in.jpeg.string()};
    for (auto _ : state)
        runPeer(state, args);
    const ImageBuffer ours = readImageFile(in.jpeg), peer = peerOutput(state, args, 2, "djpeg.bmp", {"-bmp"});
    bench::checkSameWork(state, sameSize(ours, peer), comparePixels(ours, peer), {0, 0});
}

void encodeOurs(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeImage(in.image, ImageFormat::Jpeg, {.jpegQuality = kQuality}));
}

// The same quality and chroma sampling by the same library: the files decode to the same
// pixels.
void encodePeer(benchmark::State& state) {
    const Inputs& in = inputs();
    const std::vector<std::string> args = {"/usr/bin/cjpeg", "-quality",  std::to_string(kQuality),
                                           "-outfile",       "/dev/null", in.ppm.string()};
    for (auto _ : state)
        runPeer(state, args);
    const ImageBuffer peer = peerOutput(state, args, 4, "cjpeg.jpg");
    const std::vector<uint8_t> bytes = encodeImage(in.image, ImageFormat::Jpeg, {.jpegQuality = kQuality});
    const ImageBuffer ours = decodeImage(bytes.data(), bytes.size());
    bench::checkSameWork(state, sameSize(ours, peer), comparePixels(ours, peer), {0, 0});
}

} // namespace

TESSEL_BENCH(decodeOurs, "jpeg_decode/ours");
TESSEL_BENCH(decodePeer, "jpeg_decode/peer");
TESSEL_BENCH(encodeOurs, "jpeg_encode/ours");
TESSEL_BENCH(encodePeer, "jpeg_encode/peer");
