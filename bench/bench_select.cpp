// Selection by colour on a 24-megapixel studio portrait: the automatic background
// selection with its majority smoothing, and a magic-wand click that floods the
// backdrop. Our timings only: no library offers these operations.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchHarness.h"
#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A blue backdrop with a soft gradient and noise behind a skin-coloured sitter.
const tessel::TDABLayer& portrait() {
    static const auto layer = [] {
        auto l = std::make_unique<tessel::TDABLayer>(kWidth, kHeight);
        tessel::TRandom random(5);
        for (int x = 0; x < kWidth; ++x) {
            uint8_t *r = l->R.Column(x), *g = l->G.Column(x), *b = l->B.Column(x);
            for (int y = 0; y < kHeight; ++y) {
                const double dx = (x - kWidth / 2) / 1500.0, dy = (y - kHeight * 0.6) / 1700.0;
                const int noise = int(random.nextInt(9)) - 4;
                const bool sitter = dx * dx + dy * dy < 1;
                r[y] = uint8_t((sitter ? 220 : 50) + noise);
                g[y] = uint8_t((sitter ? 170 : 90 + y / 200) + noise);
                b[y] = uint8_t((sitter ? 140 : 200) + noise);
            }
        }
        return l;
    }();
    return *layer;
}

void BM_SelectByColor_ours(benchmark::State& state) {
    auto layer = std::make_unique<tessel::TDABLayer>(kWidth, kHeight);
    layer->CopyOverlap(portrait());
    tessel::TDABSelect selection(kWidth, kHeight, false);
    layer->AttachSelection(&selection);
    for (auto _ : state) {
        layer->SelectByColor(50, 100, 200, 40);
        benchmark::DoNotOptimize(selection.Mask.Column(0));
    }
}

// The smoothing step of SelectByColor alone, at the radius a 24-megapixel layer gets.
void BM_SmoothMajority_r24_ours(benchmark::State& state) {
    tessel::TDABSelect selection(kWidth, kHeight, false);
    tessel::TRandom random(9);
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kHeight; ++y)
            selection.Mask.Column(x)[y] = random.nextInt(2) ? 255 : 0;
    for (auto _ : state) {
        selection.SmoothMajority(24);
        benchmark::DoNotOptimize(selection.Mask.Column(0));
    }
}

void BM_MagicWand_backdrop_ours(benchmark::State& state) {
    auto layer = std::make_unique<tessel::TDABLayer>(kWidth, kHeight);
    layer->CopyOverlap(portrait());
    tessel::TDABSelect selection(kWidth, kHeight, false);
    layer->AttachSelection(&selection);
    for (auto _ : state) {
        state.PauseTiming();
        selection.Deselect();
        state.ResumeTiming();
        layer->MagicWand(100, 100, 40);
        benchmark::DoNotOptimize(selection.Mask.Column(0));
    }
}

} // namespace

TESSEL_BENCH(BM_SelectByColor_ours, "SelectByColor/ours");
TESSEL_BENCH(BM_SmoothMajority_r24_ours, "SmoothMajority_r24/ours");
TESSEL_BENCH(BM_MagicWand_backdrop_ours, "MagicWand_backdrop/ours");
