// The editor's side of the host hand-off: the command line the plug-in starts the
// editor with, the shared planes it created, and the undo-history budget.
#pragma once
#include "platform/PhysicalMemory.h"
#include "platform/SharedMemory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// The six parameters after the first token: four values that mean nothing here, the
// run's token that names the planes (0 when the names carry none), the width and the
// height.
struct THostParams {
    int64_t Token = 0;
    int Width = 0;
    int Height = 0;
};

// The largest side and pixel count the editor accepts from a host.
inline constexpr int kMaxHostSide = 300000;
inline constexpr int64_t kMaxHostPixels = int64_t(1) << 31;

// Parses argv[1..6] strictly: exactly six plain decimal integers (an optional leading
// '-' only for the ignored ones), a non-negative token, 1 ≤ width, height ≤
// kMaxHostSide and width × height ≤ kMaxHostPixels. Anything else gives nothing.
std::optional<THostParams> ParseHostArguments(const std::vector<std::string>& Args);

// The three colour planes, each mapped once for the life of the editor and checked to
// hold at least width × height bytes, plus the two side mappings when they exist.
class THostPlanes {
public:
    // Throws std::runtime_error when a colour plane is missing, another user's or short.
    static THostPlanes Open(const THostParams& Params);
    // Removes the names once mapped: nobody opens them again, and the memory goes back to
    // the system when the last mapping ends, even when the plug-in's process dies.
    void UnlinkNames() noexcept;
    // The colour planes' pages leave the editor's resident memory once the document holds
    // the photo; the planes keep their bytes for a later read and for the photo's return.
    void ReleaseResidentPages() noexcept;
    uint8_t* Red() { return red_.data(); }
    uint8_t* Green() { return green_.data(); }
    uint8_t* Blue() { return blue_.data(); }
    const THostParams& Params() const { return params_; }

private:
    THostPlanes(THostParams Params, SharedMemory Red, SharedMemory Green, SharedMemory Blue,
                std::optional<SharedMemory> Update)
        : params_(Params), red_(std::move(Red)), green_(std::move(Green)), blue_(std::move(Blue)),
          update_(std::move(Update)) {}
    THostParams params_;
    SharedMemory red_, green_, blue_;
    std::optional<SharedMemory> update_; // "name_update_files_object": kept, never used
};

// The plane names the plug-in creates.
inline constexpr const char* kRedPlaneName = "red_channel_object";
inline constexpr const char* kGreenPlaneName = "gre_channel_object";
inline constexpr const char* kBluePlaneName = "blu_channel_object";
inline constexpr const char* kUpdateFilesName = "name_update_files_object";
inline constexpr size_t kUpdateFilesSize = 100;

// The lock the editor holds while it runs; the plug-in looks at it before starting one.
inline constexpr const char* kEditorLockName = "Pelmora-Plugin";

// The undo-history budget in KB: 90 % of the physical memory above a 100 MB reserve,
// in 64 bits, at least 0 and at most INT32_MAX.
int64_t HistoryBudgetKB(uint64_t PhysicalBytes);

} // namespace tessel
