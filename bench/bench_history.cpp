// Undo history on a 24-megapixel photo: a 1000 × 1000 brush step recorded and undone,
// against the plain copies such a step needs at least (the rectangle's three planes saved
// and put back); whole-state steps one after another in one document, against the floor
// of writing its planes twice and reading them once as raw files with write and read; ten
// full-frame steps under a 500 MB budget, with the process's resident size, failing past
// the budget plus the document's size. The counter "kept_bytes" is what a step keeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/BenchHarness.h"
#include "engine/History.h"
#include "engine/core.h"
#include "platform/Folders.h"
#include "platform/MemoryUse.h"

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
        // As the painting brushes do: the snapshot is taken where the stroke touches.
        doc->PrepareHistoryEvent(tessel::osOutput, tessel::TMyFilter::TSnapshotMode::OnTouch);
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

// The steps of a repetition: a user turns and transforms the photo a few times in a row.
constexpr int kStepsPerSample = 4;

// One document for the whole run, so every sample is a later step of a process that has
// made steps before, as an editing session is.
tessel::TMyFilter& sessionDocument() {
    static const std::unique_ptr<tessel::TMyFilter> doc = photo();
    return *doc;
}

// A whole-state step recorded and undone, kStepsPerSample times; the time is per step.
void BM_whole_state_step_ours(benchmark::State& state) {
    tessel::TMyFilter* const doc = &sessionDocument();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kStepsPerSample; ++step) {
            doc->PrepareHistoryEvent(tessel::osWholeState);
            doc->MarkChanged(0, 0, 1, 1);
            doc->AddHistoryEvent(tessel::osWholeState, "state", tessel::kPixelNone);
            doc->Undo(1);
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            kStepsPerSample);
    }
    uintmax_t bytes = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(doc->FHistory->Events[0]->StateFolders->Path))
        if (entry.is_regular_file()) bytes += entry.file_size();
    state.counters["kept_bytes"] = double(bytes);
}

// The same planes (original, output, selection mask and its bits) written twice and read
// back once as raw files.
void BM_whole_state_step_floor(benchmark::State& state) {
    auto doc = photo();
    const std::string file = (tessel::privateTempFolder() / "floor.raw").string();
    const std::vector<const tessel::TPixelArray*> planes = {
        &doc->FOriginal->R.Pixels(),    &doc->FOriginal->G.Pixels(), &doc->FOriginal->B.Pixels(),
        &doc->FOutput->R.Pixels(),      &doc->FOutput->G.Pixels(),   &doc->FOutput->B.Pixels(),
        &doc->FSelection->Mask.Pixels()};
    const std::vector<uint8_t> bits(planes[0]->size() / 8, 0x55);
    std::vector<uint8_t> back(planes[0]->size());
    const auto whole = [](ssize_t done, size_t wanted) {
        if (done != ssize_t(wanted)) throw std::runtime_error("floor: short write or read");
    };
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int side = 0; side < 2; ++side) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            for (const auto* p : planes)
                whole(::write(fd, p->data(), p->size()), p->size());
            whole(::write(fd, bits.data(), bits.size()), bits.size());
            ::close(fd);
        }
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        for (size_t i = 0; i < planes.size(); ++i)
            whole(::read(fd, back.data(), back.size()), back.size());
        whole(::read(fd, back.data(), bits.size()), bits.size());
        ::close(fd);
        benchmark::DoNotOptimize(back.data());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove(file);
}

// Bytes of this process held in memory now.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

// Ten steps of the whole output under a budget of 500 MB for the whole program, as the
// editor sets it: the oldest steps give way, and the resident size stays under the budget
// plus the document's own size.
void BM_full_frame_steps_ours(benchmark::State& state) {
    constexpr double kMB = 1 << 20;
    constexpr int64_t kBudget = int64_t(500) << 20;
    double resident = 0, document = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t empty = tessel::ProgramMemoryUse().InUse;
        auto doc = photo();
        document = double(tessel::ProgramMemoryUse().InUse - empty);
        doc->FHistoryBudget = kBudget / 1024;
        state.ResumeTiming();
        for (int n = 1; n <= 10; ++n) {
            doc->PrepareHistoryEvent(tessel::osOutput);
            for (tessel::TChannel* p : {&doc->FOutput->R, &doc->FOutput->G, &doc->FOutput->B})
                std::memset(p->Pixels().data(), n, p->Pixels().size());
            doc->MarkChanged(0, 0, kWidth, kHeight);
            doc->AddHistoryEvent(tessel::osOutput, "step", tessel::kPixelRGB);
            resident = std::max(resident, residentBytes());
        }
        kept = doc->FHistory->ValidCount;
    }
    const double bound = double(kBudget) / kMB + document / kMB;
    state.counters["resident_mb"] = resident / kMB;
    state.counters["document_mb"] = document / kMB;
    state.counters["bound_mb"] = bound;
    state.counters["steps_kept"] = kept;
    if (resident / kMB > bound) state.SkipWithError("the resident size passed the history's bound");
}

} // namespace

TESSEL_BENCH(BM_brush_step_ours, "history_brush_step/ours");
TESSEL_BENCH(BM_brush_step_peer, "history_brush_step/floor");
TESSEL_BENCH_MANUAL_TIME(BM_whole_state_step_ours, "history_whole_state/ours");
TESSEL_BENCH_MANUAL_TIME(BM_whole_state_step_floor, "history_whole_state/floor");
TESSEL_BENCH(BM_full_frame_steps_ours, "history_ten_full_frames/ours");
