// The jacket workspace without its window: the jacket from a library template, its steps
// and their undo, the polygon cut that leaves the document's selection alone, Reset and
// Flip, and what OK gives back.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "PortraitFixture.h"
#include "engine/Bmp2Tiff.h"
#include "engine/History.h"
#include "engine/core.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/JacketSession.h"

namespace tessel {
namespace {

using test::PortraitLayer;

// A template of W × H: a dark jacket whose left half is a little lighter, opaque below
// its top third and transparent above.
std::filesystem::path writeTemplate(const std::filesystem::path& Folder, int W, int H) {
    ImageBuffer picture(W, H);
    picture.allocateAlpha(0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = picture.row(y) + 3 * x;
            p[0] = p[1] = p[2] = uint8_t(x < W / 2 ? 60 : 30);
            picture.alphaRow(y)[x] = y >= H / 3 ? 255 : 0;
        }
    ImageBuffer thumb(96, 96);
    const std::filesystem::path file = Folder / "jacket.qvt";
    SaveTemplateFile(file, picture, thumb);
    return file;
}

struct TOpening {
    std::filesystem::path Folder;
    TDABLayer Source, Target;
    TDABSelect Selection;
    TJacketSession Session;
    TOpening(int W, int H)
        : Folder(std::filesystem::temp_directory_path() / ("jacket-test-" + std::to_string(getpid()))),
          Source(PortraitLayer(W, H)), Target(PortraitLayer(W, H)), Selection(W, H, true) {
        std::filesystem::create_directories(Folder);
        Session.SetDocumentLayers(&Source, &Target, &Selection);
        Session.Begin();
        Session.SetBrush(40, 255, 200);
    }
    ~TOpening() { std::filesystem::remove_all(Folder); }
};

std::vector<uint8_t> alphaOf(const TDABLayer& L) {
    std::vector<uint8_t> out;
    for (int x = 0; x < L.W; ++x)
        out.insert(out.end(), L.Alpha->Column(x), L.Alpha->Column(x) + L.H);
    return out;
}

TEST(JacketSession, TemplatePlacedOnTheBottomAndMergedOnOk) {
    TOpening O(200, 300);
    ASSERT_TRUE(O.Session.LoadJacket(writeTemplate(O.Folder, 200, 240)));
    const TDABLayer& jacket = *O.Session.Garment();
    EXPECT_EQ(jacket.W, 200);
    EXPECT_EQ(jacket.H, 264);
    EXPECT_EQ(jacket.Left, 0);
    EXPECT_EQ(jacket.Top, 36);
    EXPECT_EQ(O.Session.CompositeSet().Front, &jacket);
    O.Session.ApplyResult();
    EXPECT_EQ(O.Target.R.GetPixel(10, 299), 60); // jacket over the portrait at the bottom
    EXPECT_EQ(O.Target.R.GetPixel(10, 10), O.Source.R.GetPixel(10, 10)); // above it the portrait
}

TEST(JacketSession, MissingTemplateLeavesNoJacketAndOkGivesThePortrait) {
    TOpening O(120, 160);
    ASSERT_TRUE(O.Session.LoadJacket(writeTemplate(O.Folder, 120, 100)));
    O.Session.Warp({40, 140}, 60, 10, "warp");
    EXPECT_FALSE(O.Session.LoadJacket(O.Folder / "gone.qvt"));
    EXPECT_FALSE(O.Session.HasGarment());
    EXPECT_EQ(O.Session.History().Lines().size(), 1u); // only the opened state
    // Every jacket tool refuses quietly; OK leaves the portrait as it is.
    O.Session.Warp({40, 140}, 60, 10, "warp");
    EXPECT_FALSE(O.Session.PolygonCut({{0, 0}, {50, 0}, {50, 50}}, 1, "cut"));
    O.Session.PortraitStamp.SetSource(10, 10);
    EXPECT_FALSE(O.Session.BeginStamp(O.Session.PortraitStamp, 30, 30, false));
    EXPECT_FALSE(O.Session.History().Prepared());
    const TChannel before = O.Target.R;
    O.Session.ApplyResult();
    EXPECT_EQ(O.Target.R.Pixels(), before.Pixels());
    // A file that cannot be read keeps the jacket that was there.
    ASSERT_TRUE(O.Session.LoadJacket(writeTemplate(O.Folder, 120, 100)));
    std::filesystem::resize_file(O.Folder / "jacket.qvt", 10);
    EXPECT_ANY_THROW(O.Session.LoadJacket(O.Folder / "jacket.qvt"));
    EXPECT_TRUE(O.Session.HasGarment());
}

TEST(JacketSession, WarpCutAndStampsUndoAndRedo) {
    TOpening O(200, 300);
    ASSERT_TRUE(O.Session.LoadJacket(writeTemplate(O.Folder, 200, 240)));
    const TDABLayer& jacket = *O.Session.Garment();
    const std::vector<uint8_t> start = alphaOf(jacket);
    const TChannel startRed = jacket.R;
    // The warp pulls the lighter left half to the right on its row.
    O.Session.Warp({90, 250}, 130, 30, "act_warpJacket");
    EXPECT_EQ(jacket.R.GetPixel(115, 250), 60);
    // The document's selection is not the cut's scratch: it stays as the user left it.
    O.Selection.Mask.SetPixel(5, 5, 255);
    O.Selection.SetHasSelection(true);
    const TChannel selection = O.Selection.Mask;
    ASSERT_TRUE(O.Session.PolygonCut({{20, 200}, {80, 200}, {80, 280}, {20, 280}}, 1.0, "act_cuttool"));
    EXPECT_EQ(jacket.Alpha->GetPixel(50, 240), 0);
    EXPECT_EQ(O.Selection.Mask.Pixels(), selection.Pixels());
    EXPECT_TRUE(O.Selection.HasSelection);
    O.Selection.Deselect();
    // The image stamp paints the portrait from elsewhere on it.
    O.Session.PortraitStamp.SetSource(100, 60);
    ASSERT_TRUE(O.Session.BeginStamp(O.Session.PortraitStamp, 40, 60, false));
    ASSERT_GT(O.Source.R.GetPixel(40, 60) - O.Source.R.GetPixel(100, 60), 60);
    O.Session.StampDab(O.Session.PortraitStamp, 40, 60);
    O.Session.EndStamp(O.Session.PortraitStamp, "act_Stamp");
    EXPECT_NEAR(O.Target.R.GetPixel(40, 60), O.Source.R.GetPixel(100, 60), 6); // the dark hair over the light backdrop
    EXPECT_EQ(O.Session.History().Lines().size(), 4u);
    // Back to the start in three undos, and forward again.
    O.Session.History().Undo(3);
    EXPECT_EQ(alphaOf(jacket), start);
    EXPECT_EQ(jacket.R.Pixels(), startRed.Pixels());
    EXPECT_EQ(O.Target.R.GetPixel(40, 60), O.Source.R.GetPixel(40, 60));
    O.Session.History().Redo(3);
    EXPECT_EQ(jacket.R.GetPixel(115, 250), 60);
    EXPECT_EQ(jacket.Alpha->GetPixel(50, 240), 0);
    EXPECT_NEAR(O.Target.R.GetPixel(40, 60), O.Source.R.GetPixel(100, 60), 6); // the dark hair over the light backdrop
}

TEST(JacketSession, FlipAndResetStartTheHistoryOver) {
    TOpening O(200, 300);
    ASSERT_TRUE(O.Session.LoadJacket(writeTemplate(O.Folder, 200, 240)));
    const TDABLayer* jacket = O.Session.Garment();
    for (int i = 0; i < 3; ++i)
        O.Session.Levels({0, 255, 10, 255}, 1.0, "act_Level");
    // An erase stroke thins the jacket's alpha under the brush as one more step.
    O.Session.BeginStroke(gkGarment);
    O.Session.EraseDab(150, 250);
    O.Session.EndStroke(gkGarment, "act_eraser", kPixelAlpha);
    EXPECT_LT(jacket->Alpha->GetPixel(150, 250), 255);
    EXPECT_EQ(O.Session.History().Lines().size(), 5u);
    O.Session.Flip();
    EXPECT_EQ(O.Session.History().Lines().size(), 1u);
    EXPECT_LT(jacket->R.GetPixel(10, 250), jacket->R.GetPixel(190, 250)); // lighter half now on the right
    O.Session.TransformTargetLayer(20, 10, 0, 1, 1, "act_Freetransform");
    O.Target.R.SetPixel(3, 3, 1);
    O.Session.Reset();
    jacket = O.Session.Garment();
    ASSERT_NE(jacket, nullptr);
    EXPECT_EQ(jacket->Left, 0);
    EXPECT_EQ(jacket->Top, 36);
    EXPECT_GT(jacket->R.GetPixel(10, 250), jacket->R.GetPixel(190, 250));
    EXPECT_EQ(O.Target.R.GetPixel(3, 3), O.Source.R.GetPixel(3, 3));
    EXPECT_EQ(O.Session.History().Lines().size(), 1u);
}

TEST(JacketSession, FeatherSliderAndEditAgree) {
    EXPECT_EQ(SliderFromCutFeather(100.0), 445);
    EXPECT_NEAR(CutFeatherFromSlider(445), 100.0, 0.05);
    EXPECT_EQ(SliderFromCutFeather(1.0), 0);
}

} // namespace
} // namespace tessel
