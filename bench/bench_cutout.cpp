// The person cut-out on a 24-megapixel layer: the matte from a person-shaped label map
// (ExtractAlpha), the whole cut-out as the change-background workspace runs it (levels,
// sharpening over the hair, matte, erosion, softening), and the hair-edge blend toward a
// new background (BlendHairEdge) with the radius the workspace passes for the default
// hair fuzziness. The blend's disc search (is a low-alpha pixel within r?) is compared
// with OpenCV's exact Euclidean distance transform doing the same job, and the matte's
// erosion (the disc of the default edge tolerance, the hair exempt) with cv::erode over
// the same disc followed by the hair copied back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchCv.h"
#include "engine/op_cutout.h"
#include "imaging/Channel.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_cutout.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like layer: a light backdrop with a darker, warmer person, noise on both.
tessel::TDABLayer makePhoto(int Shift) {
    tessel::TDABLayer out(kWidth, kHeight);
    tessel::TRandom random(uint64_t(9 + Shift));
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y) {
            out.R.Column(x)[y] = uint8_t((90 + Shift + x / 60 + random.nextInt(24)) & 0xFF);
            out.G.Column(x)[y] = uint8_t((120 + y / 50 + random.nextInt(16)) & 0xFF);
            out.B.Column(x)[y] = uint8_t((160 - Shift + random.nextInt(32)) & 0xFF);
        }
    out.CreateAlpha();
    return out;
}

// Signed distance-like measure of a head (ellipse) over shoulders (a wide rounded body):
// negative inside the person.
double personShape(int x, int y) {
    const double hx = (x - 3000) / 900.0, hy = (y - 1500) / 1150.0;
    const double head = (std::sqrt(hx * hx + hy * hy) - 1) * 950;
    const double bx = (x - 3000) / 2400.0, by = (y - 4300) / 1500.0;
    const double body = (std::sqrt(bx * bx + by * by) - 1) * 1800;
    return std::min(head, body);
}

// Label map as the workspaces paint it: person 255, a 12-pixel edge band (128), a
// 48-pixel hair band (64) around the top of the head, background 0.
const tessel::TDABSelect& labels() {
    static const tessel::TDABSelect map = [] {
        tessel::TDABSelect out(kWidth, kHeight, false);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y) {
                const double d = personShape(x, y);
                const bool hair = y < 1500;
                uint8_t label = 0;
                if (d < -6)
                    label = 255;
                else if (hair && d < 42)
                    label = 64;
                else if (d < 6)
                    label = 128;
                out.Mask.Column(x)[y] = label;
            }
        return out;
    }();
    return map;
}

void BM_ExtractAlpha(benchmark::State& state) {
    tessel::TDABLayer person = makePhoto(0);
    const tessel::TDABSelect& map = labels();
    for (auto _ : state) {
        tessel::randomGenerator().seed(1);
        person.ExtractAlpha(map, 50, 50);
        benchmark::DoNotOptimize(person.Alpha->Column(0));
    }
}
TESSEL_BENCH(BM_ExtractAlpha, "extract_alpha/ours")->Iterations(1);

void BM_CutOutWhole(benchmark::State& state) {
    const tessel::TDABLayer source = makePhoto(0);
    tessel::TDABLayer person = makePhoto(0);
    tessel::TDABSelect map = labels();
    for (auto _ : state) {
        tessel::randomGenerator().seed(1);
        tessel::Apply(person, source, map, tessel::TCutOutParams{}, kWidth, kHeight);
        benchmark::DoNotOptimize(person.Alpha->Column(0));
    }
}
TESSEL_BENCH(BM_CutOutWhole, "cutout_whole/ours")->Iterations(1);

void BM_BlendHairEdge(benchmark::State& state) {
    tessel::TDABLayer person = makePhoto(0);
    const tessel::TDABLayer background = makePhoto(60);
    const tessel::TDABSelect& map = labels();
    tessel::randomGenerator().seed(1);
    person.ExtractAlpha(map, 50, 50);
    const tessel::TDABLayer reference = makePhoto(0); // the unblended person
    const double radius = (50 / 5 + 1) * double(kWidth) * kHeight / 4000000;
    for (auto _ : state) {
        person.BlendHairEdge(background, reference, map, radius, true);
        benchmark::DoNotOptimize(person.R.Column(0));
    }
}
TESSEL_BENCH(BM_BlendHairEdge, "blend_hair_edge/ours")->Iterations(1);

constexpr int kDiscRadius = 33; // the blend's disc radius for the default hair fuzziness

// A matte like the cut's: opaque person, transparent background, soft hair strands.
const tessel::TPixelArray& matte() {
    static const tessel::TPixelArray alpha = [] {
        tessel::TPixelArray out(kWidth, kHeight);
        tessel::TRandom random(3);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y) {
                const int label = labels().Mask.Column(x)[y];
                out[x][y] = uint8_t(label == 0 ? 0 : (label == 64 ? 128 + random.nextInt(128) : 255));
            }
        return out;
    }();
    return alpha;
}

void BM_DiscSearchOurs(benchmark::State& state) {
    const tessel::TPixelArray& alpha = matte();
    int64_t found = 0;
    for (auto _ : state) {
        const tessel::detail::TLowAlphaDisc disc(alpha, kDiscRadius);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                found += disc.Contains(x, y);
        benchmark::DoNotOptimize(found);
    }
}
TESSEL_BENCH(BM_DiscSearchOurs, "disc_search/ours")->Iterations(1);

void BM_DiscSearchPeer(benchmark::State& state) {
    const tessel::TPixelArray& alpha = matte();
    cv::Mat high(kHeight, kWidth, CV_8U); // 0 where alpha is 192 or less
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y)
            high.at<uint8_t>(y, x) = alpha[x][y] > 192 ? 255 : 0;
    cv::Mat distance = tessel::bench::outputMat(kHeight, kWidth, CV_32F);
    cv::Mat near = tessel::bench::outputMat(kHeight, kWidth, CV_8U);
    for (auto _ : state) {
        cv::distanceTransform(high, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
        cv::compare(distance, double(kDiscRadius), near, cv::CMP_LE);
        benchmark::DoNotOptimize(near.data);
    }
}
TESSEL_BENCH(BM_DiscSearchPeer, "disc_search/peer")->Iterations(1);

// The erosion radius of the cut-out's matte at the default edge tolerance on this canvas.
int erosionRadius() {
    return tessel::CutOutErosion(tessel::TCutOutParams{}, kWidth, kHeight);
}

// The matte as a plane and the label plane that exempts the hair.
tessel::TChannel mattePlane() {
    return tessel::TChannel(matte());
}

// Our erosion of the matte, the hair exempt (label 64).
tessel::TChannel erodedOurs() {
    tessel::TChannel plane = mattePlane();
    tessel::ErodeChannel(plane, erosionRadius(), labels().Mask, tessel::kCutHair);
    return plane;
}

void BM_ErodeOurs(benchmark::State& state) {
    const tessel::TChannel source = mattePlane();
    tessel::TChannel plane = source;
    for (auto _ : state) {
        tessel::ErodeChannel(plane, erosionRadius(), labels().Mask, tessel::kCutHair);
        benchmark::DoNotOptimize(plane.Column(0));
        state.PauseTiming();
        plane = source;
        state.ResumeTiming();
    }
}
TESSEL_BENCH(BM_ErodeOurs, "erode/ours")->Iterations(1);

// A plane's columns as the rows of a matrix: the disc is symmetric, so eroding the
// transposed picture is the same work.
cv::Mat columnsAsRows(const tessel::TChannel& Plane) {
    cv::Mat out(kWidth, kHeight, CV_8U);
    for (int x = 0; x < kWidth; ++x)
        std::memcpy(out.ptr(x), Plane.Column(x), size_t(kHeight));
    return out;
}

void BM_ErodePeer(benchmark::State& state) {
    const int r = erosionRadius();
    cv::Mat disc(2 * r + 1, 2 * r + 1, CV_8U, cv::Scalar(0));
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            if (dx * dx + dy * dy <= r * r) disc.at<uint8_t>(dy + r, dx + r) = 1;
    const cv::Mat source = columnsAsRows(mattePlane());
    cv::Mat hair;
    cv::compare(columnsAsRows(labels().Mask), double(tessel::kCutHair), hair, cv::CMP_EQ);
    cv::Mat out = tessel::bench::outputMat(kWidth, kHeight, CV_8U);
    for (auto _ : state) {
        cv::erode(source, out, disc);
        source.copyTo(out, hair);
        benchmark::DoNotOptimize(out.data);
    }
    tessel::bench::checkSameWork(state, columnsAsRows(erodedOurs()), out, {0, 0});
}
TESSEL_BENCH(BM_ErodePeer, "erode/peer")->Iterations(1);

} // namespace
