// Region recolouring: each operation keeps the pixel's luma and changes only pixels of
// its region that are selected.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "imaging/dabElement.h"
#include "imaging/tests/LayerTestUtil.h"
#include "platform/Random.h"

namespace tessel {
namespace {

using test::randomLayer;

double luma(const TDABLayer& L, int x, int y) {
    // The weights add up to 1, so a grey pixel's luma is its level. The tests allow a difference
    // of 1.0 because the recoloured channels are stored as whole levels.
    return 0.299 * L.R.Column(x)[y] + 0.587 * L.G.Column(x)[y] + 0.114 * L.B.Column(x)[y];
}

// A 48 × 48 portrait map, small enough that the feather radius is 0: background border,
// shirt at the bottom, hair on top, skin with eyes and lips in between.
TDABSelect portraitMap() {
    TDABSelect map(48, 48, false);
    for (int x = 4; x < 44; ++x)
        for (int y = 4; y < 44; ++y) {
            // The bands are set first and the small features then overwrite them. Both eyes (2 × 2
            // each) and the lips (8 × 3) lie within the skin band, rows 12 to 35. Pixels outside
            // columns and rows 4 to 43 keep label 0, the background.
            int label = y < 12 ? 100 : (y >= 36 ? 50 : 255);
            if ((x == 16 || x == 17 || x == 30 || x == 31) && y >= 18 && y < 20) label = 200;
            if (x >= 20 && x < 28 && y >= 28 && y < 31) label = 150;
            map.Mask.Column(x)[y] = uint8_t(label);
        }
    return map;
}

struct TRegionCase {
    const char* Name;
    int Low, High; // labels the operation may change
    std::function<void(TDABLayer&, const TDABLayer&, const TDABSelect&)> Paint;
};

// GoogleTest finds this overload by the type's namespace and prints the case's name instead of its
// raw bytes.
void PrintTo(const TRegionCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class RegionRecolour : public ::testing::TestWithParam<TRegionCase> {};

// Runs one region's operation under a partial selection and compares every pixel with the
// untouched copy. The check goes one way: a changed pixel must lie in the label range and be
// selected, but a pixel in the region may stay as it was.
TEST_P(RegionRecolour, KeepsLumaAndStaysInsideItsLabelAndTheSelection) {
    const TRegionCase& c = GetParam();
    TDABLayer layer = randomLayer(48, 48);
    const auto base = test::copyOf(layer);
    const TDABSelect map = portraitMap();
    const auto selection = test::thirdsSelection(layer);
    layer.AttachSelection(selection.get());
    // The single-region operations are called directly here, so the range is set by hand;
    // PaintAllRegions sets it from the image itself.
    layer.SetLumaRange(90, 200);
    c.Paint(layer, *base, map);

    int changed = 0;
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 48; ++y) {
            const bool same = layer.GetColorAt(x, y, 0) == base->GetColorAt(x, y, 0);
            const int label = map.Mask.Column(x)[y];
            if (!same) {
                ++changed;
                EXPECT_TRUE(label >= c.Low && label <= c.High) << c.Name << " changed label " << label;
                EXPECT_NE(selection->Mask.Column(x)[y], 0) << c.Name << " changed an unselected pixel";
            }
            EXPECT_NEAR(luma(layer, x, y), luma(*base, x, y), 1.0) << c.Name << " at " << x << "," << y;
        }
    // Without this, an operation that paints nothing would pass, since all the other checks hold
    // for an unchanged layer.
    EXPECT_GT(changed, 0) << c.Name;
}

const uint32_t kBlue = 0xE03010; // red 16, green 48, blue 224

// Each range is the painted label plus or minus 1, as 49 to 51 for label 50; the background's
// starts at 0 because no label lies below it. The names become part of the test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Regions, RegionRecolour,
    ::testing::Values(TRegionCase{"shirt", 49, 51,
                                  [](TDABLayer& L, const TDABLayer& B, const TDABSelect& M) {
                                      L.PaintClothRegion(B, M, 50, kBlue, 200);
                                  }},
                      TRegionCase{"background", 0, 1,
                                  [](TDABLayer& L, const TDABLayer& B, const TDABSelect& M) {
                                      L.PaintClothRegion(B, M, 0, kBlue, 120);
                                  }},
                      TRegionCase{"eyes", 199, 201,
                                  [](TDABLayer& L, const TDABLayer& B, const TDABSelect& M) {
                                      L.PaintEyeHairRegion(B, M, 200, kBlue, 150, 0, 0, 1);
                                  }},
                      TRegionCase{"hair", 99, 101,
                                  [](TDABLayer& L, const TDABLayer& B, const TDABSelect& M) {
                                      L.PaintEyeHairRegion(B, M, 100, kBlue, 180, 0, 0, 1);
                                  }},
                      TRegionCase{"lips", 149, 151,
                                  [](TDABLayer& L, const TDABLayer&, const TDABSelect& M) {
                                      // No base layer is passed here, unlike in the other cases.
                                      // The layer still equals the base at this point, so the
                                      // comparison in the test holds for it too.
                                      L.PaintLipRegion(M, 1, 200, 0x2020D0, 0, 0);
                                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

// A skin-toned layer with a gradient, and colours for every region.
TDABLayer skinLayer() {
    TDABLayer layer = randomLayer(48, 48);
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 48; ++y) {
            // Red stays within 100 to 179 and green within 80 to 139, while blue keeps its random
            // values. Luma therefore lies between about 77 and 164, which the bounds on the
            // measured range rely on.
            layer.R.Column(x)[y] = uint8_t(100 + (x + y) % 80);
            layer.G.Column(x)[y] = uint8_t(80 + (x * 3 + y) % 60);
        }
    return layer;
}

TDABLayer::TRegionColours allColours() {
    TDABLayer::TRegionColours colours;
    // Colours have red in the lowest byte: 0x3020C0 is red 192, green 32, blue 48.
    colours.LipColour = 0x3020C0, colours.LipOpacity = 150, colours.EyeColour = 0x804020;
    colours.HairColour = 0x103050, colours.ShirtColour = 0xE03010, colours.ShirtOpacity = 255;
    colours.BgColour = 0x20E020;
    return colours;
}

TEST(RegionRecolour, AllRegionsPreviewKeepsLuma) {
    TDABLayer layer = skinLayer();
    const auto base = test::copyOf(layer);
    layer.SetLumaRange(90, 200);
    layer.PaintAllRegionsPreview(*base, portraitMap(), 0, 0, allColours());
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 48; ++y)
            ASSERT_NEAR(luma(layer, x, y), luma(*base, x, y), 1.0) << x << "," << y;
    EXPECT_FALSE(test::sameLayer(layer, *base));
}

TEST(RegionRecolour, AllRegionsMeasureTheSkinAndTintIt) {
    TDABLayer layer = skinLayer();
    const auto base = test::copyOf(layer);
    TChannel stroke(48, 48);
    layer.AttachStrokeMask(&stroke);
    // Seeding the shared generator makes whatever the call draws from it repeatable, whichever
    // tests ran before.
    randomGenerator().seed(3);
    layer.PaintAllRegions(*base, portraitMap(), 0, 0, allColours());
    EXPECT_GT(layer.GetLumaLow(), 80);
    EXPECT_LT(layer.GetLumaHigh(), 230);
    EXPECT_LE(layer.GetLumaLow(), layer.GetLumaHigh());
    EXPECT_EQ(layer.GetColor(), 237u | 38u << 8 | 26u << 16);
    // The labelled columns run from 4 to 43, a distance of 39, and integer division makes the
    // radius 6.
    EXPECT_EQ(layer.GetRadius(), 39 / 6);
}

TEST(RegionRecolour, AllRegionsOnAnEmptyMapChangeNothing) {
    TDABLayer layer = randomLayer(32, 32);
    const auto base = test::copyOf(layer);
    TDABLayer::TRegionColours colours;
    colours.BgColour = 0x0000FF;
    // A background colour alone does not paint a map without labels here, whereas PaintClothRegion
    // with label 0, in the next test, colours the whole layer.
    layer.PaintAllRegionsPreview(*base, TDABSelect(32, 32, false), 0, 0, colours);
    EXPECT_TRUE(test::sameLayer(layer, *base));
}

TEST(RegionRecolour, BackgroundOnAnEmptyMapTakesTheColourEverywhere) {
    TDABLayer layer = test::solidLayer(32, 32, 128, 128, 128);
    const auto base = test::copyOf(layer);
    layer.PaintClothRegion(*base, TDABSelect(32, 32, false), 0, 0x0000FF, 255);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y) {
            // The colour is pure red, so on grey every painted pixel must have more red than green
            // while its luma stays at 128.
            ASSERT_GT(layer.R.Column(x)[y], layer.G.Column(x)[y]);
            ASSERT_NEAR(luma(layer, x, y), 128, 1.0);
        }
}

TEST(RegionRecolour, MapOfAnotherSizeChangesNothing) {
    TDABLayer layer = randomLayer(32, 32);
    const auto base = test::copyOf(layer);
    // The map's width differs from the layer's, and the call must then leave every pixel exactly
    // as it was, not paint the part that fits.
    layer.PaintClothRegion(*base, TDABSelect(16, 32, false), 0, 0x0000FF, 255);
    EXPECT_TRUE(test::sameLayer(layer, *base));
}

// The soft edge of a painted region widens with the label box's area. A shirt label in
// the middle of a map whose other labels (two corner pixels) span boxes from 100 × 100
// to 2000 × 3000 is painted at opacity 0, which paints only where the feathered mask is
// 255: along the shirt's middle row those must be the pixels that the label range
// feathered by the box's radius holds at 255.
struct TFeatherCase {
    // BoxW and BoxH are the distances between the two corner labels, so the map is one pixel
    // larger each way. The lip radii fit an eighth rounded to nearest: 1 / 8 gives 0, 4 / 8 gives
    // 1 and 9 / 8 gives 1.
    int BoxW, BoxH, Radius, LipRadius;
};

TEST(RegionRecolour, TheFeatherRadiusGrowsWithTheLabelBoxsArea) {
    for (const TFeatherCase c :
         {TFeatherCase{100, 100, 0, 0}, TFeatherCase{200, 150, 1, 0}, TFeatherCase{500, 500, 4, 1},
          TFeatherCase{1000, 1000, 6, 1}, TFeatherCase{2000, 3000, 9, 1}}) {
        SCOPED_TRACE(std::to_string(c.BoxW) + " x " + std::to_string(c.BoxH));
        const int w = c.BoxW + 1, h = c.BoxH + 1, cx = w / 2, cy = h / 2;
        // The shirt takes half the box but at most 160 pixels a side, so large boxes do not need a
        // large shirt. The box's size comes from the corner pixels alone.
        const int sw = std::min(c.BoxW / 2, 160), sh = std::min(c.BoxH / 2, 160);
        TDABSelect map(w, h, false);
        // Label 100 lies outside the shirt's range of 49 to 51, so the corners stretch the box
        // without being painted.
        map.Mask.Column(0)[0] = 100;
        map.Mask.Column(w - 1)[h - 1] = 100;
        for (int x = cx - sw / 2; x < cx + sw / 2; ++x)
            std::fill_n(map.Mask.Column(x) + cy - sh / 2, sh, uint8_t(50));
        TDABLayer layer = test::solidLayer(w, h, 128, 128, 128);
        const auto base = test::copyOf(layer);
        layer.PaintClothRegion(*base, map, 50, kBlue, 0);

        // How many pixels of the middle row, across the shirt and 10 beyond each side, pass.
        const auto countRow = [&](const auto& Passes) {
            int n = 0;
            for (int x = cx - sw / 2 - 10; x < cx + sw / 2 + 10; ++x)
                n += Passes(x);
            return n;
        };
        // Builds the expected mask for a given radius with the same feathering call, so the test
        // compares radii and does not depend on the shape of the soft edge.
        const auto heldAt255 = [&](int Radius) {
            TDABSelect feathered(w, h, false);
            feathered.FeatherValueRange(map, Radius, 49, 51);
            return countRow([&](int x) { return feathered.Mask.Column(x)[cy] == 255; });
        };
        // The layer was one flat grey, so a pixel that differs from the base is a painted one.
        const int painted =
            countRow([&](int x) { return layer.GetColorAt(x, cy, 0) != base->GetColorAt(x, cy, 0); });
        EXPECT_EQ(painted, heldAt255(c.Radius));
        // If the next larger radius gave the same count, the equality above would say nothing
        // about the radius.
        EXPECT_NE(heldAt255(c.Radius + 1), heldAt255(c.Radius)) << "the fixture cannot tell the radii apart";

        // Lips (an eighth of the radius), painted at opacity 0 wherever their feathered
        // mask is not 0, on a 20 × 10 label above the shirt.
        const int ly = cy - sh / 2 - 9;
        // The lips are added after the shirt has been painted and counted. For the 100 × 100 box
        // ly is 16, so they fill rows 11 to 20 and leave four rows free above the shirt at row 25.
        for (int x = cx - 10; x < cx + 10; ++x)
            std::fill_n(map.Mask.Column(x) + ly - 5, 10, uint8_t(150));
        // A new copy is needed because the shirt has already changed the layer.
        const auto lipsBefore = test::copyOf(layer);
        layer.PaintLipRegion(map, 0, 0, kBlue, 0, 0);
        const auto lipRow = [&](int Radius) {
            TDABSelect feathered(w, h, false);
            feathered.FeatherValueRange(map, Radius, 149, 151);
            int n = 0;
            for (int x = cx - 20; x < cx + 20; ++x)
                n += feathered.Mask.Column(x)[ly] != 0;
            // Lips count wherever the mask is above 0, so their painted row grows with the radius,
            // whereas the shirt's count at 255 covers only the fully held core.
            return n;
        };
        int lipsPainted = 0;
        for (int x = cx - 20; x < cx + 20; ++x)
            lipsPainted += layer.GetColorAt(x, ly, 0) != lipsBefore->GetColorAt(x, ly, 0);
        EXPECT_EQ(lipsPainted, lipRow(c.LipRadius));
        EXPECT_NE(lipRow(c.LipRadius + 1), lipRow(c.LipRadius));
    }
}

} // namespace
} // namespace tessel
