// Undo history on a 24-megapixel photo: a 1000 × 1000 brush step recorded and undone,
// against the floor of the plain copies such a step needs (the rectangle's three planes saved
// and put back); a whole-state step, against writing and reading the same planes as raw
// files. The counter "kept_bytes" is what a step keeps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/BenchHarness.h"
#include "engine/History.h"
#include "engine/core.h"
#include "platform/Folders.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kSide = 1000;

std::unique_ptr<tessel::TMyFilter> photo() {
    std::vector<uint8_t> plane(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint8_t((i % kWidth) / 30 + (i / kWidth) / 20 + i % 13);
    auto doc = tessel::TMyFilter::CreateFromPlanes(plane.data(), plane.data(), plane.data(), kWidth, kHeight,
                                                   nullptr);
    doc->SetBrush(40, 128, 255, 0x3060F0, 1);
    return doc;
}

void BM_brush_step_ours(benchmark::State& state) {
    auto doc = photo();
    for (auto _ : state) {
        doc->PrepareHistoryEvent(tessel::osOutput);
        doc->MarkChanged(2000, 1500, 2000 + kSide, 1500 + kSide);
        doc->PaintBrushDab(2500, 2000);
        doc->AddHistoryEvent(tessel::osOutput, "brush", tessel::kPixelRGB);
        doc->Undo(1);
    }
    state.counters["kept_bytes"] = double(doc->FHistory->Events[0]->SizeKB) * 1024;
}

void BM_brush_step_peer(benchmark::State& state) {
    auto doc = photo();
    std::vector<uint8_t> before(size_t(3) * kSide * kSide), after(before.size());
    const auto copyRect = [&](std::vector<uint8_t>& Buffer, bool Save) {
        size_t at = 0;
        for (tessel::TChannel* p : {&doc->FOutput->R, &doc->FOutput->G, &doc->FOutput->B})
            for (int x = 2000; x < 2000 + kSide; ++x, at += kSide)
                Save ? std::memcpy(&Buffer[at], p->Column(x) + 1500, kSide)
                     : std::memcpy(p->Column(x) + 1500, &Buffer[at], kSide);
    };
    for (auto _ : state) {
        copyRect(before, true);
        doc->FOutput->DabPaint(2500, 2000, *doc->FOriginal);
        copyRect(after, true);
        copyRect(before, false);
    }
    state.counters["kept_bytes"] = double(before.size() + after.size());
}

void BM_whole_state_step_ours(benchmark::State& state) {
    auto doc = photo();
    for (auto _ : state) {
        doc->PrepareHistoryEvent(tessel::osWholeState);
        doc->MarkChanged(0, 0, 1, 1);
        doc->AddHistoryEvent(tessel::osWholeState, "state", tessel::kPixelNone);
        doc->Undo(1);
    }
    uintmax_t bytes = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(doc->FHistory->Events[0]->StateFolders->Path))
        if (entry.is_regular_file()) bytes += entry.file_size();
    state.counters["kept_bytes"] = double(bytes);
}

// The same planes (original, output, selection) written twice and read back once as raw files.
void BM_whole_state_step_peer(benchmark::State& state) {
    auto doc = photo();
    const std::filesystem::path file = tessel::privateTempFolder() / "peer.raw";
    const std::vector<const tessel::TPixelArray*> planes = {
        &doc->FOriginal->R.Pixels(),    &doc->FOriginal->G.Pixels(), &doc->FOriginal->B.Pixels(),
        &doc->FOutput->R.Pixels(),      &doc->FOutput->G.Pixels(),   &doc->FOutput->B.Pixels(),
        &doc->FSelection->Mask.Pixels()};
    std::vector<uint8_t> back(planes[0]->size());
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            for (const auto* p : planes)
                out.write(reinterpret_cast<const char*>(p->data()), std::streamsize(p->size()));
        }
        std::ifstream in(file, std::ios::binary);
        for (size_t i = 0; i < planes.size(); ++i)
            in.read(reinterpret_cast<char*>(back.data()), std::streamsize(back.size()));
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["kept_bytes"] = double(std::filesystem::file_size(file) * 2);
}

} // namespace

TESSEL_BENCH(BM_brush_step_ours, "history_brush_step/ours");
TESSEL_BENCH(BM_brush_step_peer, "history_brush_step/floor");
TESSEL_BENCH(BM_whole_state_step_ours, "history_whole_state/ours");
TESSEL_BENCH(BM_whole_state_step_peer, "history_whole_state/floor");
