/*
 * Checks the host's command line, maps the shared planes it describes and works out the undo
 * budget. ParseHostArguments has to come first, since Open computes the plane size from Width and
 * Height without checking them again. The THostPlanes that Open returns owns the mappings, and its
 * names may be unlinked only after that, because mapping goes by name.
 */
#include "editor/HostHandoff.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace tessel {

namespace {

std::optional<int64_t> ParseDecimal(const std::string& Text, bool AllowNegative) {
    // The longest 64-bit value, a minus sign and 19 digits, has exactly 20 characters.
    if (Text.empty() || Text.size() > 20) return std::nullopt;
    const char* First = Text.data();
    const char* Last = First + Text.size();
    if (*First == '-' && !AllowNegative) return std::nullopt;
    if (*First == '+') return std::nullopt;
    int64_t Value = 0;
    auto [End, Error] = std::from_chars(First, Last, Value);
    // End must reach Last, so "12x" and "12 " fail although their digits parse, and a number too
    // large for int64_t fails through Error.
    if (Error != std::errc() || End != Last) return std::nullopt;
    return Value;
}

constexpr uint64_t kReserveBytes = 104857600; // 100 MB kept for the system

} // namespace

std::optional<THostParams> ParseHostArguments(const std::vector<std::string>& Args) {
    if (Args.size() != 6) return std::nullopt;
    // These three are checked for form only and their values dropped.
    for (int i = 0; i < 3; ++i)
        if (!ParseDecimal(Args[i], true)) return std::nullopt;
    auto Token = ParseDecimal(Args[3], false);
    auto W = ParseDecimal(Args[4], false);
    auto H = ParseDecimal(Args[5], false);
    if (!Token || !W || !H) return std::nullopt;
    if (*W < 1 || *H < 1 || *W > kMaxHostSide || *H > kMaxHostSide) return std::nullopt;
    // Both factors are 64-bit and already capped, so the product can't overflow. 50000 by 50000
    // passes the side limit but is refused here, as 2500000000 exceeds 2147483648.
    if (*W * *H > kMaxHostPixels) return std::nullopt;
    return THostParams{*Token, static_cast<int>(*W), static_cast<int>(*H)};
}

THostPlanes THostPlanes::Open(const THostParams& Params) {
    const size_t Size = static_cast<size_t>(int64_t(Params.Width) * Params.Height);
    auto Plane = [&](const char* Name) {
        return SharedMemory::open(sharedMemoryName(Name, Params.Token), Size);
    };
    // A failure on a colour plane leaves Open as an exception, while the optional mapping below
    // may fail without consequence.
    SharedMemory Red = Plane(kRedPlaneName);
    SharedMemory Green = Plane(kGreenPlaneName);
    SharedMemory Blue = Plane(kBluePlaneName);
    std::optional<SharedMemory> Update;
    try {
        Update = SharedMemory::open(sharedMemoryName(kUpdateFilesName, Params.Token), kUpdateFilesSize);
    } catch (const std::runtime_error&) {
        // Only kept open while it exists; nothing uses it.
    }
    return THostPlanes(Params, std::move(Red), std::move(Green), std::move(Blue), std::move(Update));
}

void THostPlanes::UnlinkNames() noexcept {
    red_.unlinkName();
    green_.unlinkName();
    blue_.unlinkName();
    if (update_) update_->unlinkName();
}

void THostPlanes::ReleaseResidentPages() noexcept {
    red_.releaseResidentPages();
    green_.releaseResidentPages();
    blue_.releaseResidentPages();
}

int64_t HistoryBudgetKB(uint64_t PhysicalBytes) {
    // The subtraction below is unsigned and would wrap to a huge budget without this test.
    if (PhysicalBytes <= kReserveBytes) return 0;
    const uint64_t KB = (PhysicalBytes - kReserveBytes) / 1024;
    // Hundreds and remainder are scaled apart, which keeps the products small. For 8 GiB, KB is
    // 8286208, giving 82862 * 90 + 8 * 90 / 100 = 7457587.
    const uint64_t Budget = KB / 100 * 90 + KB % 100 * 90 / 100;
    return static_cast<int64_t>(std::min<uint64_t>(Budget, std::numeric_limits<int32_t>::max()));
}

} // namespace tessel
