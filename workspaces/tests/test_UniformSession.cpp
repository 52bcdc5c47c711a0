// The uniform and gown workspace without its window, over the sample catalogue the build
// lays beside the program: the garment on its print canvas, the portrait made ready under
// it, a garment that cannot be composed, Reset, the memory it makes room for and OK.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/GarmentPlacement.h"
#include "engine/core.h"
#include "platform/Folders.h"
#include "workspaces/UniformSession.h"
#include "workspaces/tests/CatalogueCopy.h"

namespace tessel {
namespace {

// Male uniform 0 of the first type, placed on Width × Height as the picker places it.
TGarmentPick maleUniform(int Width, int Height) {
    TGarmentPick pick;
    pick.OutputWidth = Width;
    pick.OutputHeight = Height;
    pick.OutputDpi = 300;
    pick.Male = true;
    const TGarmentPlacement place = ComputeGarmentPlacement(Width, Height, UniformReference(true, 0));
    pick.GarmentWidth = place.Width;
    pick.GarmentLeft = place.Left;
    pick.GarmentTop = place.Top;
    return pick;
}

struct TOpening {
    TDABLayer Source, Target;
    TUniformSession Session;
    TOpening(int W, int H, int GarmentSource = gsUniform, TCatalogueFolders Folders = TCatalogueFolders::Program())
        : Source(W, H), Target(W, H), Session(std::move(Folders)) {
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y) {
                Source.R.Column(x)[y] = Target.R.Column(x)[y] = uint8_t(x * 7 + y);
                Source.G.Column(x)[y] = Target.G.Column(x)[y] = uint8_t(y * 3);
            }
        Session.SetDocumentLayers(&Source, &Target, GarmentSource);
    }
};

std::vector<uint8_t> planes(const TDABLayer& L) {
    std::vector<uint8_t> out;
    for (const TChannel* p : {static_cast<const TChannel*>(&L.R), &L.G, &L.B, static_cast<const TChannel*>(L.Alpha.get())})
        if (p)
            for (int x = 0; x < p->Width(); ++x)
                out.insert(out.end(), p->Column(x), p->Column(x) + p->Height());
    return out;
}

TEST(UniformSession, SampleUniformOnItsCanvasAndMergedOnOk) {
    TOpening O(600, 900);
    const TGarmentPick pick = maleUniform(1440, 2160);
    ASSERT_EQ(pick.GarmentWidth, 1592);
    ASSERT_TRUE(O.Session.TakePick(pick));
    O.Session.PlacePortrait();
    const TDABLayer& garment = *O.Session.Garment();
    EXPECT_EQ(garment.W, 1592);
    EXPECT_EQ(garment.Left, -49);
    EXPECT_EQ(garment.Top, 940);
    EXPECT_EQ(garment.Selection, O.Session.Selection());
    EXPECT_EQ(garment.StrokeMask, O.Target.StrokeMask);
    // The portrait fits the canvas: neither shrunk nor moved; the workspace starts on it.
    EXPECT_EQ(O.Target.W, 600);
    EXPECT_EQ(O.Target.Left, 0);
    EXPECT_EQ(O.Session.TransformKind, gkPortrait);
    EXPECT_EQ(O.Session.OutputWidth(), 1440);
    EXPECT_EQ(O.Session.OutputDpi(), 300);

    const uint8_t under = O.Target.R.GetPixel(10, 10);
    O.Session.ApplyResult();
    EXPECT_EQ(O.Target.W, 1440);
    EXPECT_EQ(O.Target.H, 2160);
    EXPECT_EQ(O.Target.R.GetPixel(10, 10), under);
    const int cx = 720, cy = 2100;                          // the uniform's body at the bottom
    EXPECT_EQ(O.Target.R.GetPixel(cx, cy), garment.R.GetPixel(cx, cy));
}

TEST(UniformSession, LargePortraitPreShrunkAndCentred) {
    TOpening O(3000, 4000);
    ASSERT_TRUE(O.Session.TakePick(maleUniform(1000, 1200)));
    O.Session.PlacePortrait();
    EXPECT_EQ(O.Target.W, 2500);
    EXPECT_EQ(O.Target.H, 3333);
    EXPECT_EQ(O.Target.Left, -750);
    EXPECT_EQ(O.Target.Top, -1066);
}

TEST(UniformSession, GownReachesTheCanvasBottom) {
    TOpening O(400, 600, gsGown);
    TGarmentPick pick;
    pick.OutputWidth = 1200;
    pick.OutputHeight = 1800;
    pick.GarmentWidth = 900;
    pick.GarmentLeft = 150;
    pick.GarmentTop = 100; // the gown would end far above the bottom edge
    ASSERT_TRUE(O.Session.TakePick(pick));
    const TDABLayer& gown = *O.Session.Garment();
    EXPECT_EQ(gown.W, 900);
    EXPECT_EQ(gown.Top + gown.H, 1800);
    // A uniform keeps the picker's top.
    TOpening U(400, 600);
    pick.GarmentTop = 100;
    ASSERT_TRUE(U.Session.TakePick(pick));
    EXPECT_EQ(U.Session.Garment()->Top, 100);
}

TEST(UniformSession, ResetKeepsTheExtraSignsOfThePick) {
    TOpening O(600, 900);
    TGarmentPick plain = maleUniform(1440, 2160);
    TGarmentPick signed_ = plain;
    signed_.UseExtraSigns = true;
    signed_.ExtraSignIndex = 1;
    ASSERT_TRUE(O.Session.TakePick(plain));
    const std::vector<uint8_t> withoutSigns = planes(*O.Session.Garment());
    ASSERT_TRUE(O.Session.TakePick(signed_));
    const std::vector<uint8_t> withSigns = planes(*O.Session.Garment());
    ASSERT_NE(withSigns, withoutSigns);
    O.Session.TransformKind = gkGarment;
    O.Session.Levels({0, 255, 40, 255}, 1.0, "act_Level");
    O.Target.R.SetPixel(5, 5, 0);
    ASSERT_TRUE(O.Session.Reset());
    EXPECT_EQ(planes(*O.Session.Garment()), withSigns);
    EXPECT_EQ(O.Target.R.GetPixel(5, 5), O.Source.R.GetPixel(5, 5));
    EXPECT_EQ(O.Session.History().Lines().size(), 1u);
}

TEST(UniformSession, PortraitEnlargedUndoneAndRedoneInOneStep) {
    TOpening O(300, 400);
    ASSERT_TRUE(O.Session.TakePick(maleUniform(1440, 2160)));
    O.Session.PlacePortrait();
    const std::vector<uint8_t> before = planes(O.Target);
    O.Session.TransformTargetLayer(-20, -30, 0, 1.6, 1.6, "act_Freetransform");
    EXPECT_EQ(O.Target.W, 480);
    EXPECT_EQ(O.Target.H, 640);
    const std::vector<uint8_t> after = planes(O.Target);
    ASSERT_EQ(O.Session.History().Lines().size(), 2u);
    O.Session.History().Undo(1);
    EXPECT_EQ(O.Target.W, 300);
    EXPECT_EQ(O.Target.Left, 0);
    EXPECT_EQ(planes(O.Target), before);
    O.Session.History().Redo(1);
    EXPECT_EQ(O.Target.W, 480);
    EXPECT_EQ(O.Target.Left, -20);
    EXPECT_EQ(planes(O.Target), after);
}

TEST(UniformSession, MemoryBudgetComparedSigned) {
    for (const int64_t budget : {int64_t(-1), int64_t(1) << 40}) {
        TOpening O(100, 100);
        int64_t asked = 0;
        O.Session.FreeDocumentMemory = [&](int64_t KB) {
            asked = KB;
            return KB;
        };
        O.Session.MemoryBudget = budget;
        ASSERT_TRUE(O.Session.TakePick(maleUniform(1440, 2160)));
        if (budget < 0)
            EXPECT_GE(asked, int64_t(1440) * 2160 * kUniformBytesPerPixel / 1024);
        else
            EXPECT_EQ(asked, 0);
    }
}

// A copy of the sample catalogue whose pictures can be taken away.

TEST(UniformSession, GarmentThatCannotBeComposedLeavesAConsistentState) {
    const test::TCatalogueCopy copy("uniform-session-catalogue");
    TOpening O(600, 900, gsUniform, TCatalogueFolders::Under(copy.Root));
    ASSERT_TRUE(O.Session.TakePick(maleUniform(1440, 2160)));
    O.Session.TransformKind = gkGarment;
    O.Session.Levels({0, 255, 40, 255}, 1.0, "act_Level");
    const TDABLayer* garment = O.Session.Garment();
    TDABSelect* selection = O.Session.Selection();
    TChannel* strokeMask = O.Target.StrokeMask;
    copy.RemovePictures();

    // Another garment that cannot be composed: everything stays as it was, attached to the
    // objects that live on.
    TGarmentPick other = maleUniform(1440, 2160);
    other.UniformIndex = 1;
    EXPECT_FALSE(O.Session.TakePick(other));
    EXPECT_EQ(O.Session.Garment(), garment);
    EXPECT_EQ(O.Session.Selection(), selection);
    EXPECT_EQ(garment->Selection, selection);
    EXPECT_EQ(garment->StrokeMask, strokeMask);
    EXPECT_EQ(O.Target.StrokeMask, strokeMask);
    EXPECT_EQ(O.Session.History().Lines().size(), 2u);
    // Reset cannot compose either: no garment is left, and OK gives the portrait alone.
    EXPECT_FALSE(O.Session.Reset());
    EXPECT_FALSE(O.Session.HasGarment());
    O.Session.Warp({700, 1500}, 800, 50, "act_warpJacket");
    EXPECT_EQ(O.Session.History().Lines().size(), 1u);
    O.Session.ApplyResult();
    EXPECT_EQ(O.Target.W, 1440);
    EXPECT_EQ(O.Target.R.GetPixel(10, 10), O.Source.R.GetPixel(10, 10));
    EXPECT_EQ(O.Target.R.GetPixel(1000, 2000), 0); // no garment over the empty canvas
}

} // namespace
} // namespace tessel
