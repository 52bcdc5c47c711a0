/*
 * Checks what the editor takes over from the host that starts it: six text arguments and the
 * colour planes in shared memory, besides the history budget worked out from a byte count and the
 * short version text. ParseHostArguments yields a token and a size, and THostPlanes::Open uses a
 * token and size to attach to planes that their creator must already have made. THostPlanesFixture
 * plays that creator, so it has to live while a test opens its planes.
 */
#include "HostPlanesFixture.h"
#include "editor/HostHandoff.h"
#include "editor/SplashDialog.h"
#include "editor/dlgMain.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessel {
namespace {

TEST(HostArguments, AcceptsOnlySixPlainIntegersWithASaneSize) {
    struct Case {
        std::vector<std::string> Args;
        bool Accepted;
    };
    const Case Cases[] = {
        {{"1", "2", "3", "0", "640", "480"}, true},
        {{"-1", "2", "3", "77", "1", "1"}, true},
        {{}, false},
        {{"1", "2", "3", "0", "640"}, false},
        {{"1", "2", "3", "0", "640", "480", "9"}, false},
        {{"1", "2", "3", "0", "0", "480"}, false},
        {{"1", "2", "3", "0", "-640", "480"}, false},
        {{"1", "2", "3", "0", "640x", "480"}, false},
        {{"1", "2", "3", "0", " 640", "480"}, false},
        {{"1", "2", "3", "0", "+640", "480"}, false},
        {{"1", "2", "3", "0", "", "480"}, false},
        {{"1", "2", "3", "-5", "640", "480"}, false},
        {{"1", "2", "3", "0", "4294967936", "480"}, false}, // wraps to 640 in 32 bits
        {{"1", "2", "3", "0", "300001", "1"}, false},
        {{"1", "2", "3", "0", "65536", "65536"}, false}, // 2^32 pixels
        {{"1", "2", "3", "0", "99999999999999999999999", "1"}, false},
        {{"x", "2", "3", "0", "640", "480"}, false},
    };
    for (const Case& C : Cases) {
        std::string Joined;
        for (const auto& A : C.Args)
            Joined += "[" + A + "]";
        // The brackets in the failure text keep an empty or blank-led argument visible, as in
        // [0][][480].
        EXPECT_EQ(ParseHostArguments(C.Args).has_value(), C.Accepted) << Joined;
    }
    const auto Parsed = ParseHostArguments({"1", "2", "3", "77", "640", "480"});
    ASSERT_TRUE(Parsed);
    EXPECT_EQ(Parsed->Token, 77);
    EXPECT_EQ(Parsed->Width, 640);
    EXPECT_EQ(Parsed->Height, 480);
}

TEST(HostPlanes, OpensThePlanesOfTheCreatorAndSeesTheirBytes) {
    THostPlanesFixture Host(5, 3);
    THostPlanes Planes = THostPlanes::Open(Host.Params());
    Planes.Red()[4] = 99;
    EXPECT_EQ(Host.Red.data()[4], 99);
    EXPECT_EQ(Planes.Blue()[1], Host.Blue.data()[1]);
}

TEST(HostPlanes, RefusesShortOrMissingPlanesWithoutCreatingOrTouchingAny) {
    {
        // 63 is one less than the 8 × 8 = 64 bytes a plane of this size needs.
        THostPlanesFixture Host(8, 8, 63);
        const auto Before = Host.Snapshot(Host.Green);
        EXPECT_THROW(THostPlanes::Open(Host.Params()), std::runtime_error);
        EXPECT_EQ(Host.Snapshot(Host.Green), Before);
    }
    // All planes gone: opening creates none of them.
    const THostParams Gone{currentProcessId(), 4, 4};
    EXPECT_THROW(THostPlanes::Open(Gone), std::runtime_error);
    // 16 is the 4 × 4 bytes of such a plane, so the second refusal comes from the missing plane
    // and not from a wrong size.
    EXPECT_THROW(SharedMemory::open(sharedMemoryName(kRedPlaneName, Gone.Token), 16),
                 std::runtime_error);
}

TEST(HistoryBudget, IsNinetyPercentAboveTheReserveIn64BitsAndClamped) {
    constexpr uint64_t MB = 1024 * 1024;
    EXPECT_EQ(HistoryBudgetKB(0), 0);
    EXPECT_EQ(HistoryBudgetKB(50 * MB), 0);
    // 100 MB are held back; of the 100 KB above them 90 % remain, which is 90.
    EXPECT_EQ(HistoryBudgetKB(100 * MB + 1024 * 100), 90);
    // 1124 − 100 = 1024 MB, or 1048576 KB; 90 % of it in whole numbers is 943718.
    EXPECT_EQ(HistoryBudgetKB(1124 * MB), 1024 * 1024 * 90 / 100);
    // 16 GB overflowed the old 32-bit sum into a negative budget.
    EXPECT_EQ(HistoryBudgetKB(16384 * MB), int64_t(16284) * 1024 * 90 / 100);
    EXPECT_EQ(HistoryBudgetKB(std::numeric_limits<uint64_t>::max()), std::numeric_limits<int32_t>::max());
}

TEST(VersionText, KeepsMajorAndMinor) {
    EXPECT_EQ(ShortVersionText("1.0.0.8"), "1.0");
    EXPECT_EQ(ShortVersionText("12.34"), "12.34");
    EXPECT_EQ(ShortVersionText(""), ".");
}

} // namespace
} // namespace tessel
