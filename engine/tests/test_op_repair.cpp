// Dust removal as an operation: ranges, the final result on a speck, and the preview's
// radius at the view's zoom.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DocumentFixture.h"
#include "engine/core.h"
#include "engine/op_repair.h"

namespace tessel {
namespace {

using test::LayerChecksum;

// The photo is wider than high, so a mix-up of x and y would not go unseen.
constexpr int kW = 40, kH = 30;
constexpr int kSpeckX = 20, kSpeckY = 15;
constexpr uint8_t kGrey = 150;

// A flat grey photo with one dark speck of 2 × 2 pixels.
std::unique_ptr<TMyFilter> SpeckDocument() {
    // The one buffer serves as red, green and blue, so the speck has the value 10 in every
    // channel. It is filled row by row, at y × kW + x.
    std::vector<uint8_t> plane(size_t(kW) * kH, kGrey);
    for (int y = kSpeckY; y < kSpeckY + 2; ++y)
        for (int x = kSpeckX; x < kSpeckX + 2; ++x)
            plane[size_t(y) * kW + x] = 10;
    return TMyFilter::CreateFromPlanes(plane.data(), plane.data(), plane.data(), kW, kH, nullptr);
}

int HistoryLines(const TMyFilter& Doc) {
    TMyFilter::THistoryList list;
    Doc.FillHistoryList(list);
    return int(list.Lines.size());
}

TEST(DustParams, ClampedKeepsTheSlidersRanges) {
    EXPECT_EQ(TDustParams{}.Clamped(), TDustParams{});
    // Radius is held to 0..10 and the second value to 0..100. The extra brackets keep the macro
    // from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((TDustParams{-3, 500}.Clamped()), (TDustParams{0, 100}));
    EXPECT_EQ((TDustParams{30, -1}.Clamped()), (TDustParams{10, 0}));
}

// The scaled radius is rounded to whole pixels: 3 × 0.5 = 1.5 gives 2, while 1 × 0.25 gives 0, so
// a small radius can vanish on a reduced view.
TEST(DustParams, RadiusFollowsTheZoom) {
    const struct {
        int Radius;
        double Scale;
        int Expected;
    } cases[] = {{10, 0.5, 5}, {10, 1.0, 10}, {3, 0.5, 2}, {5, 2.0, 10}, {1, 0.25, 0}};
    for (const auto& c : cases)
        EXPECT_EQ((TDustParams{c.Radius, 0}.RadiusAt(c.Scale)), c.Expected) << c.Radius << " at " << c.Scale;
}

TEST(DustRemoval, FinalRemovesTheSpeckInOneHistoryStep) {
    auto doc = SpeckDocument();
    const int lines = HistoryLines(*doc);
    // Preparing the event has to come before the final Apply. Without it the photo stays as it is,
    // which the next test pins down.
    doc->PrepareHistoryEvent(osOutput);
    Apply(*doc, TDustParams{3, 10}, TApplyMode::Final());
    doc->AddHistoryEvent(osOutput, "Dust", 2);
    EXPECT_EQ(HistoryLines(*doc), lines + 1);
    for (int dx = 0; dx < 2; ++dx)
        EXPECT_NEAR(doc->FTarget->G.Column(kSpeckX + dx)[kSpeckY], kGrey, 2);
    // Undo brings the speck back.
    doc->GoToHistory(lines - 2);
    EXPECT_EQ(doc->FTarget->G.Column(kSpeckX)[kSpeckY], 10);
}

TEST(DustRemoval, FinalWithoutAPreparedEventChangesNothing) {
    auto doc = SpeckDocument();
    const uint64_t before = LayerChecksum(*doc->FTarget);
    Apply(*doc, TDustParams{3, 10}, TApplyMode::Final());
    EXPECT_EQ(LayerChecksum(*doc->FTarget), before);
}

TEST(DustRemoval, PreviewCleansOnlyTheRegion) {
    auto doc = SpeckDocument();
    // At zoom 100 from the origin the region covers the whole photo, so the speck has the same
    // coordinates in FRegion as in FTarget.
    doc->CreateRegion(100, {0, 0}, {0, 0, kW, kH});
    doc->BeginBackup(osPreview);
    const uint64_t target = LayerChecksum(*doc->FTarget);
    Apply(*doc, TDustParams{3, 10}, TApplyMode::PreviewAt(1));
    EXPECT_NEAR(doc->FRegion->G.Column(kSpeckX)[kSpeckY], kGrey, 2);
    EXPECT_EQ(LayerChecksum(*doc->FTarget), target);
    // A radius of 0 shows the region as it was: every preview starts from the backup.
    Apply(*doc, TDustParams{0, 10}, TApplyMode::PreviewAt(1));
    EXPECT_EQ(doc->FRegion->G.Column(kSpeckX)[kSpeckY], 10);
}

} // namespace
} // namespace tessel
