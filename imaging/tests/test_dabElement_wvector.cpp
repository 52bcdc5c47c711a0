// Warp field: sampling, liquify dabs, the vector brush and the slim field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "imaging/dabElement.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

// A field with a brush of radius r whose weights are all `Weight`, at full opacity, so
// a dab's strength c is the weight itself.
std::unique_ptr<TDABWVector> fieldWithBrush(int w, int h, int r, double Weight = 1.0) {
    auto field = std::make_unique<TDABWVector>(w, h);
    field->SetOpacity(255);
    field->SetBrushRadius(r);
    for (auto& column : field->WeightTable)
        std::fill(column.begin(), column.end(), Weight);
    return field;
}

void fillField(TDABWVector& f, float dx, float dy) {
    for (int x = 0; x < f.Width; ++x)
        for (int y = 0; y < f.Height; ++y) {
            f.Vectors.X[x][y] = dx;
            f.Vectors.Y[x][y] = dy;
        }
}

void addEdgeMasks(TDABWVector& f, uint8_t value) {
    f.EdgeMask = std::make_unique<TDABSelect>(f.Width, f.Height, false);
    f.EdgeMaskWork = std::make_unique<TDABSelect>(f.Width, f.Height, false);
    for (int x = 0; x < f.Width; ++x)
        std::fill_n(f.EdgeMask->Mask.Column(x), f.Height, value);
}

::testing::AssertionResult everyVectorFinite(const TDABWVector& f) {
    for (int x = 0; x < f.Width; ++x)
        for (int y = 0; y < f.Height; ++y)
            if (!std::isfinite(f.Vectors.X[x][y]) || !std::isfinite(f.Vectors.Y[x][y]))
                return ::testing::AssertionFailure() << "vector at (" << x << ", " << y << ") is not finite";
    return ::testing::AssertionSuccess();
}

TEST(WarpFieldBrush, RadiusChangeRebuildsBothTablesAndScratchAtAnyHardness) {
    for (int hardness : {0, 100, 255}) {
        TDABWVector field(20, 20);
        field.SetHardness(hardness);
        field.SetBrushRadius(2);
        field.SetBrushRadius(6);
        EXPECT_EQ(field.WeightTable.size(), 13u) << hardness;
        EXPECT_EQ(field.DistanceTable.size(), 13u) << hardness;
        EXPECT_EQ(field.Scratch.X.width(), 13) << hardness;
        EXPECT_EQ(field.Scratch.Y.height(), 13) << hardness;
        field.SetOpacity(255);
        field.WarpDab(10, 10, 10, 10, 1); // reads every cell of the 13 × 13 tables
        EXPECT_TRUE(everyVectorFinite(field));
    }
}

// A warp field's brush weights are how far a dab moves each pixel: they fall off smoothly
// from the middle, without the paint brushes' jitter, so two builds are alike.
TEST(WarpFieldBrush, WeightsFallOffSmoothlyWithoutJitter) {
    TDABWVector field(20, 20);
    field.SetHardness(0);
    field.SetBrushRadius(60);
    const doubleArray2 first = field.WeightTable;
    field.SetBrushRadius(59);
    field.SetBrushRadius(60);
    EXPECT_EQ(field.WeightTable, first);
    // Along the middle row from the middle outward: never rising, and no step larger than
    // the soft profile's own slope allows.
    const std::vector<double>& row = first[60];
    for (size_t i = 61; i < row.size(); ++i) {
        EXPECT_LE(row[i], row[i - 1] + 1e-12) << i;
        EXPECT_LT(row[i - 1] - row[i], 0.04) << i;
    }
    EXPECT_GT(row[61], 0.9);
    EXPECT_LT(row.back(), 0.05);
}

TEST(WarpFieldBrush, ADabAfterABaseRadiusChangeStillFitsItsScratch) {
    TDABWVector field(30, 30);
    field.SetOpacity(255);
    field.SetRadius(8); // the base's setter leaves the scratch as it was
    field.WarpDab(15, 15, 15, 15, 2);
    EXPECT_EQ(field.Scratch.X.width(), 17);
    EXPECT_NE(field.Vectors.X[20][15], 0.0f);
}

TEST(WarpFieldSample, InterpolatesInsideAndTakesCellsAtTheEdges) {
    TDABWVector field(4, 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) {
            field.Vectors.X[x][y] = float(10 * x + y);
            field.Vectors.Y[x][y] = float(-x);
        }
    EXPECT_EQ(field.SampleDX(0.5, 0.5), 0.0);   // below 1: cell (0, 0) exactly
    EXPECT_EQ(field.SampleDX(1.5, 0), 15.0);    // halfway between columns 1 and 2
    EXPECT_EQ(field.SampleDX(1.25, 1.5), 14.0); // 13.5 + 0.5 × (14.5 − 13.5)
    EXPECT_EQ(field.SampleDX(3.7, 2.9), 32.0);  // from the last cell on: no neighbour
    EXPECT_EQ(field.SampleDX(-5, 9), 2.0);
    EXPECT_EQ(field.SampleDY(2.5, 1), -2.5);
    EXPECT_EQ(field.SampleDX(NAN, NAN), 0.0);
}

TEST(WarpFieldSample, TheLimitSelectionZeroesTheField) {
    TDABWVector field(4, 4);
    fillField(field, 3, -2);
    TDABSelect limit(4, 4, false);
    limit.SelectAll();
    limit.Mask.Column(2)[1] = 0;
    field.AttachSelection(&limit);
    EXPECT_EQ(field.SampleDX(2, 1), 0.0);
    EXPECT_EQ(field.SampleDY(2.5, 1.5), 0.0); // the cell (2, 1) decides
    EXPECT_EQ(field.SampleDX(1, 1), 3.0);
    limit.HasSelection = false; // an inactive selection limits nothing
    EXPECT_EQ(field.SampleDX(2, 1), 3.0);
}

// Down one column, the components mixed once give at every row what sampling each point
// gives, also where the limit selection holds cells still and at the field's edges.
TEST(WarpFieldSample, AColumnMixedOnceSamplesAsEachPoint) {
    TDABWVector field(5, 6);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 6; ++y) {
            field.Vectors.X[x][y] = float(std::sin(x * 1.7 + y * 0.9) * 3);
            field.Vectors.Y[x][y] = float(std::cos(x * 0.6 - y * 1.3) * 2);
        }
    TDABSelect limit(5, 6, false);
    limit.SelectAll();
    limit.Mask.Column(1)[3] = 0;
    limit.Mask.Column(3)[0] = 0;
    for (const bool Limited : {false, true}) {
        field.AttachSelection(Limited ? &limit : nullptr);
        for (const double X : {-2.0, 0.0, 0.4, 1.0, 1.75, 3.5, 4.0, 4.6, 9.0}) {
            const std::vector<double> Ys = {-1.0, 0.0, 0.3, 2.5, 3.0, 3.8, 4.99, 5.0, 7.0};
            const int First = field.RowTap(Ys.front()).Cell, Last = field.RowTap(Ys.back()).Cell + 1;
            TDABWVector::TColumnMix Mix;
            field.MixColumn(X, First, Last, Mix);
            for (const double Y : Ys) {
                double DX, DY, EX, EY;
                TDABWVector::SampleColumn(Mix, field.RowTap(Y), DX, DY);
                field.SampleDXY(X, Y, EX, EY);
                EXPECT_EQ(DX, EX) << X << ", " << Y << (Limited ? " limited" : "");
                EXPECT_EQ(DY, EY) << X << ", " << Y << (Limited ? " limited" : "");
            }
        }
    }
}

// One dab of radius 2 at (4, 4) on a zero 9 × 9 field with weight 1: the vector at
// each offset (dx, dy) from the centre.
struct TModeCase {
    int Mode;
    int DX, DY;
    float ExpectX, ExpectY;
};

class WarpDabMode : public ::testing::TestWithParam<TModeCase> {};

TEST_P(WarpDabMode, ZeroFieldTakesTheModesOffset) {
    const TModeCase& t = GetParam();
    auto field = fieldWithBrush(9, 9, 2);
    field->WarpDab(4, 4, 4, 4, t.Mode);
    EXPECT_FLOAT_EQ(field->Vectors.X[4 + t.DX][4 + t.DY], t.ExpectX);
    EXPECT_FLOAT_EQ(field->Vectors.Y[4 + t.DX][4 + t.DY], t.ExpectY);
    EXPECT_EQ(field->Vectors.X[4][4], 0.0f); // the centre keeps (0, 0)
    EXPECT_EQ(field->Vectors.X[7][4], 0.0f); // outside the square
}

INSTANTIATE_TEST_SUITE_P(Modes, WarpDabMode,
                         ::testing::Values(TModeCase{1, 2, 0, 0.2f, 0}, TModeCase{1, -2, -1, -0.2f, -0.1f},
                                           TModeCase{2, 2, 0, -0.2f, 0}, TModeCase{2, -1, 2, 0.1f, -0.2f},
                                           TModeCase{3, 2, 0, 0, -0.2f}, TModeCase{3, 1, 2, 0.2f, -0.1f},
                                           TModeCase{4, 2, 0, 0, 0.2f}, TModeCase{4, 1, 2, -0.2f, 0.1f}));

TEST(WarpDab, PushComposesWithTheFieldAsItWasBeforeTheDab) {
    auto field = fieldWithBrush(9, 9, 2);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            field->Vectors.X[x][y] = 0.25f * float(x);
    // From (2, 4) to (4, 4): every pixel shows what its probe two columns left showed.
    field->WarpDab(2, 4, 4, 4, 0);
    EXPECT_FLOAT_EQ(field->Vectors.X[4][4], 0.5f - 2); // probe (2, 4), not its new value
    EXPECT_FLOAT_EQ(field->Vectors.X[3][4], 0.25f - 2);
    EXPECT_FLOAT_EQ(field->Vectors.X[2][4], -2.0f); // probe clamped to column 0; x + X = 0
    EXPECT_FLOAT_EQ(field->Vectors.X[6][5], 1.0f - 2);
    EXPECT_EQ(field->Vectors.Y[4][4], 0.0f);

    // Back the other way at the border: x + X is limited to the last column.
    auto ramp = fieldWithBrush(9, 9, 2);
    for (int x = 0; x < 9; ++x)
        ramp->Vectors.X[x][4] = 0.25f * float(x);
    ramp->WarpDab(6, 4, 4, 4, 0);
    EXPECT_FLOAT_EQ(ramp->Vectors.X[3][4], 1.25f + 2); // probe (5, 4)
    EXPECT_FLOAT_EQ(ramp->Vectors.X[6][4], 2.0f);      // 2 + 2 limited to 8 − 6
}

TEST(WarpDab, PushFromTheSamePointAndRestore) {
    auto field = fieldWithBrush(9, 9, 2);
    fillField(*field, 2, -4);
    field->WarpDab(4, 4, 4, 4, 0);
    EXPECT_EQ(field->Vectors.X[5][5], 2.0f);
    EXPECT_EQ(field->Vectors.Y[3][4], -4.0f);

    field->WarpDab(4, 4, 4, 4, 5); // full weight: V − 0.5 V
    EXPECT_EQ(field->Vectors.X[4][4], 1.0f);
    EXPECT_EQ(field->Vectors.Y[6][5], -2.0f);
    EXPECT_EQ(field->Vectors.X[1][4], 2.0f);
}

TEST(WarpDab, StrengthFollowsWeightAndOpacity) {
    auto field = fieldWithBrush(9, 9, 2, 0.5);
    fillField(*field, 2, -4);
    field->WarpDab(4, 4, 4, 4, 5); // c = 0.5: V − 0.25 V
    EXPECT_FLOAT_EQ(field->Vectors.X[4][4], 1.5f);
    EXPECT_FLOAT_EQ(field->Vectors.Y[4][4], -3.0f);

    auto faint = fieldWithBrush(9, 9, 2, 0.009); // weights of 0.01 and less do nothing
    faint->WarpDab(4, 4, 4, 4, 1);
    EXPECT_EQ(faint->Vectors.X[6][4], 0.0f);

    auto half = fieldWithBrush(9, 9, 2);
    half->SetOpacity(51); // c = 0.2
    half->WarpDab(4, 4, 4, 4, 1);
    EXPECT_FLOAT_EQ(half->Vectors.X[6][4], 0.2f * 0.2f);
}

TEST(WarpDab, BordersNeverGetVectorsPointingOutside) {
    for (int mode = 0; mode <= 4; ++mode) {
        auto field = fieldWithBrush(12, 10, 5);
        for (auto [x, y] : {std::pair{0, 0}, {11, 9}, {0, 9}, {11, 0}, {6, 0}})
            for (int i = 0; i < 4; ++i)
                field->WarpDab(x + 4 - 2 * (x > 5), y + 3 - 2 * (y > 5), x, y, mode);
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 10; ++y) {
                EXPECT_GE(x + field->Vectors.X[x][y], 0) << mode;
                EXPECT_LE(x + field->Vectors.X[x][y], 11) << mode;
                EXPECT_GE(y + field->Vectors.Y[x][y], 0) << mode;
                EXPECT_LE(y + field->Vectors.Y[x][y], 9) << mode;
            }
    }
}

TEST(WarpDab, UnselectedPixelsKeepTheirVectorsUnderEveryBrush) {
    for (int mode = -1; mode <= 5; ++mode) { // -1: the vector brush
        auto field = fieldWithBrush(9, 9, 3);
        fillField(*field, 1, 1);
        addEdgeMasks(*field, 100);
        TDABSelect limit(9, 9, false);
        limit.SelectAll();
        for (int y = 0; y < 9; ++y)
            limit.Mask.Column(3)[y] = 0;
        field->AttachSelection(&limit);
        if (mode < 0)
            field->PaintVector(4, 4, 10, 10);
        else
            field->WarpDab(6, 5, 4, 4, mode);
        for (int y = 0; y < 9; ++y) {
            EXPECT_EQ(field->Vectors.X[3][y], 1.0f) << mode;
            EXPECT_EQ(field->Vectors.Y[3][y], 1.0f) << mode;
            EXPECT_EQ(field->EdgeMask->Mask.Column(3)[y], 100) << mode;
        }
        EXPECT_NE(field->Vectors.X[5][5], 1.0f) << mode;
    }
}

TEST(WarpDab, EdgeMasksFollowTheDab) {
    // Restore: t = 0.8 c (255 − m) + m, values below 127 cleared.
    auto restore = fieldWithBrush(9, 9, 2);
    addEdgeMasks(*restore, 100);
    restore->WarpDab(4, 4, 4, 4, 5);
    EXPECT_EQ(restore->EdgeMask->Mask.Column(4)[4], 224);
    auto weak = fieldWithBrush(9, 9, 2, 0.005);
    addEdgeMasks(*weak, 100);
    weak->WarpDab(4, 4, 4, 4, 5);
    EXPECT_EQ(weak->EdgeMask->Mask.Column(4)[4], 0); // t = m = 100 < 127
    EXPECT_EQ(weak->EdgeMask->Mask.Column(7)[4], 100);

    // Other modes carry the mask along with the probe: (6.2, 4) reads 0.8 × 250 = 200.
    auto shrink = fieldWithBrush(12, 9, 2);
    addEdgeMasks(*shrink, 0);
    std::fill_n(shrink->EdgeMask->Mask.Column(6), 9, uint8_t(250));
    shrink->WarpDab(4, 4, 4, 4, 1);
    EXPECT_EQ(shrink->EdgeMask->Mask.Column(6)[4], 200);
    EXPECT_EQ(shrink->EdgeMask->Mask.Column(5)[4], 25); // (5.1, 4): 0.1 × 250
    EXPECT_EQ(shrink->EdgeMask->Mask.Column(4)[4], 0);
}

// Dabs of every mode with a large soft brush, near the borders too, over a field with
// detail, edge masks and a limit selection with holes: the field the columns of each dab
// make on several cores is the one they make in turn on one.
TEST(WarpDab, ManyCoresMakeTheFieldOneCoreMakes) {
    const auto dabbed = [](unsigned Workers) {
        const TParallelWorkersCap Cap(Workers);
        TDABSelect limit(131, 97, false);
        auto field = std::make_unique<TDABWVector>(131, 97);
        field->SetHardness(0);
        field->SetOpacity(200);
        field->SetBrushRadius(45);
        addEdgeMasks(*field, 0);
        for (int x = 0; x < 131; ++x)
            for (int y = 0; y < 97; ++y) {
                field->Vectors.X[x][y] = float(3 * std::sin(x * 0.2 + y * 0.05));
                field->Vectors.Y[x][y] = float(2 * std::cos(y * 0.15 - x * 0.1));
                field->EdgeMask->Mask.Column(x)[y] = uint8_t((x * 13 + y * 7) % 256);
                limit.Mask.SetPixel(x, y, (x * 5 + y) % 17 == 0 ? 0 : 255);
            }
        limit.HasSelection = true;
        field->AttachSelection(&limit);
        for (int mode = 0; mode <= 5; ++mode)
            for (const auto& [x, y] : {std::pair{60, 50}, std::pair{5, 90}, std::pair{128, 3}})
                field->WarpDab(x - 7, y + 4, x, y, mode);
        field->AttachSelection(nullptr);
        return field;
    };
    const auto one = dabbed(1);
    for (const unsigned workers : {2u, 3u, 8u}) {
        const auto many = dabbed(workers);
        EXPECT_TRUE(many->Vectors.X == one->Vectors.X && many->Vectors.Y == one->Vectors.Y) << workers;
        EXPECT_TRUE(many->EdgeMask->Mask.Pixels() == one->EdgeMask->Mask.Pixels()) << workers;
    }
}

TEST(WarpFieldVectorBrush, MovesATenthOfTheWayTowardTheVector) {
    auto field = fieldWithBrush(9, 9, 2);
    fillField(*field, 0, 2);
    addEdgeMasks(*field, 200);
    field->PaintVector(4, 4, 10, -8);
    EXPECT_FLOAT_EQ(field->Vectors.X[4][4], 1.0f);
    EXPECT_FLOAT_EQ(field->Vectors.Y[5][3], 0.1f * -8 + 0.9f * 2);
    EXPECT_EQ(field->EdgeMask->Mask.Column(4)[4], 211); // 2 × 0.1 × 55 + 200
    EXPECT_EQ(field->Vectors.X[2][2], 0.0f);            // corner of the square, outside r²
    EXPECT_EQ(field->Vectors.X[6][4], 1.0f);            // on the rim (d² = r²)
}

// ---- slim field ----

std::unique_ptr<TDABSelect> bandOf(int w, int h, int x0, int x1, int y0, int y1) {
    auto band = std::make_unique<TDABSelect>(w, h, false);
    for (int x = x0; x < x1; ++x)
        std::fill(band->Mask.Column(x) + y0, band->Mask.Column(x) + y1, uint8_t(255));
    band->HasSelection = true;
    return band;
}

TEST(WarpSlimField, AnEmptyBandChangesNothing) {
    TDABWVector field(20, 20);
    TDABSelect band(20, 20, false);
    field.BuildSlimField(band);
    EXPECT_FALSE(field.HasEdgeMasks());
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(field.Vectors.Y[x][y], 0.0f);
}

TEST(WarpSlimField, PullsTheBandOntoItsSeam) {
    TDABWVector field(60, 50);
    TDABSelect limit(60, 50, false);
    field.AttachSelection(&limit);
    auto band = bandOf(60, 50, 10, 50, 20, 30);
    field.BuildSlimField(*band);
    ASSERT_TRUE(field.HasEdgeMasks());
    EXPECT_TRUE(everyVectorFinite(field));
    // The seam lies a fifth of the way down the band (row 22): rows above it read from
    // higher up, rows below from lower down, and the margins taper off.
    EXPECT_LT(field.Vectors.Y[30][21], -0.5f);
    EXPECT_GT(field.Vectors.Y[30][27], 3.0f);
    EXPECT_EQ(field.Vectors.Y[30][0], 0.0f);
    EXPECT_EQ(field.Vectors.Y[30][49], 0.0f);
    EXPECT_GT(field.EdgeMask->Mask.Column(30)[22], 200);
    EXPECT_EQ(field.EdgeMask->Mask.Column(30)[40], 0);

    // Reset drops the masks and zeroes the field.
    field.Reset();
    EXPECT_FALSE(field.HasEdgeMasks());
    EXPECT_EQ(field.Vectors.Y[30][27], 0.0f);
}

TEST(WarpSlimField, ASecondBandRedrawsTheEdgeMaskForItsOwnSeamOnly) {
    TDABWVector field(60, 60);
    TDABSelect limit(60, 60, false);
    field.AttachSelection(&limit);
    field.BuildSlimField(*bandOf(60, 60, 10, 50, 5, 12));
    EXPECT_GT(field.EdgeMask->Mask.Column(30)[6], 200);
    field.BuildSlimField(*bandOf(60, 60, 10, 50, 40, 48));
    EXPECT_EQ(field.EdgeMask->Mask.Column(30)[6], 0);
    EXPECT_GT(field.EdgeMask->Mask.Column(30)[41], 200);
}

// Narrow bands and bands touching the field's edges: no read outside the field and no
// vector that is not finite (run under the address sanitizer).
struct TBandCase {
    const char* Name;
    int X0, X1, Y0, Y1;
};

class WarpSlimEdges : public ::testing::TestWithParam<TBandCase> {};

TEST_P(WarpSlimEdges, StayFinite) {
    const TBandCase& t = GetParam();
    TDABWVector field(24, 16);
    TDABSelect limit(24, 16, false);
    field.AttachSelection(&limit);
    field.BuildSlimField(*bandOf(24, 16, t.X0, t.X1, t.Y0, t.Y1));
    EXPECT_TRUE(everyVectorFinite(field));
    EXPECT_TRUE(field.HasEdgeMasks());
}

INSTANTIATE_TEST_SUITE_P(
    Bands, WarpSlimEdges,
    ::testing::Values(TBandCase{"OneColumn", 10, 11, 5, 9}, TBandCase{"TwoColumns", 10, 12, 5, 9},
                      TBandCase{"OneColumnOnRowZero", 10, 11, 0, 4},
                      TBandCase{"TwoColumnsOnRowZero", 10, 12, 0, 3},
                      TBandCase{"OneColumnOnTheLastRow", 10, 11, 12, 16},
                      TBandCase{"TwoColumnsOnTheLastRow", 10, 12, 13, 16}, TBandCase{"OnePixel", 5, 6, 0, 1},
                      TBandCase{"LastColumn", 23, 24, 3, 8}, TBandCase{"FirstColumn", 0, 1, 3, 8},
                      TBandCase{"LastTwoColumnsLastRow", 22, 24, 15, 16},
                      TBandCase{"WholeField", 0, 24, 0, 16}, TBandCase{"WideOnRowZero", 3, 20, 0, 5}),
    [](const auto& info) { return std::string(info.param.Name); });

// A photo whose every pixel holds its own row number, slimmed through a masked ellipse:
// each rendered pixel then tells which row it shows. The ellipse narrows; no column shows
// rows in reverse (a fold, seen as striped smears); no pixel moves farther than the
// ellipse's height nor than a sixth of its width, what its margins carry (nothing is
// pulled in from beyond the photo's edges in long runs of its first or last row); and
// nothing beyond the margins moves.
struct TSlimDiscCase {
    const char* Name;
    int CX, CY, RX, RY;
    int MinNarrowing; // rows of the ellipse's centre column that the slim removes at least
};

class WarpSlimDisc : public ::testing::TestWithParam<TSlimDiscCase> {};

TEST_P(WarpSlimDisc, NarrowsTheDiscWithinBounds) {
    const TSlimDiscCase& t = GetParam();
    constexpr int W = 200, H = 250;
    TDABWVector field(W, H);
    TDABSelect all(W, H, false);
    all.SelectAll();
    field.AttachSelection(&all);
    TDABSelect band(W, H, false);
    int top = H, bottom = 0;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            const double u = double(x - t.CX) / t.RX, v = double(y - t.CY) / t.RY;
            if (u * u + v * v > 1) continue;
            band.Mask.Column(x)[y] = 255;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    band.HasSelection = true;
    field.BuildSlimField(band);

    TDABLayer rows(W, H), slimmed(W, H);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            rows.R.Pixels()[x][y] = uint8_t(y);
    TDABSelect none(W, H, false);
    slimmed.AttachSelection(&none);
    slimmed.ApplyWarp(field, rows, {0, 0, W, H}, 0, 0, 1, 1);

    const int height = bottom - top + 1, width = 2 * t.RX + 1;
    const int reach = std::min(height, width / 6 + 1), margin = width / 2 + 2, side = width / 10 + 3;
    int worst = 0;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            const int shown = slimmed.R.Pixels()[x][y];
            worst = std::max(worst, std::abs(shown - y));
            if (y > 0) {
                ASSERT_GE(shown, slimmed.R.Pixels()[x][y - 1] - 1) << "fold at " << x << ", " << y;
            }
            if (x < t.CX - t.RX - side || x > t.CX + t.RX + side || y < top - margin || y > bottom + margin) {
                ASSERT_EQ(shown, y) << "moved at " << x << ", " << y;
            }
        }
    EXPECT_LE(worst, reach);
    int inside = 0;
    for (int y = 0; y < H; ++y)
        if (const int shown = slimmed.R.Pixels()[t.CX][y]; shown >= top && shown <= bottom) ++inside;
    EXPECT_LE(inside, height - t.MinNarrowing);
}

INSTANTIATE_TEST_SUITE_P(Discs, WarpSlimDisc,
                         ::testing::Values(TSlimDiscCase{"Disc", 100, 125, 30, 30, 12},
                                           TSlimDiscCase{"HeadOnTheTopRow", 100, 30, 30, 40, 6},
                                           TSlimDiscCase{"TorsoDownToTheLastRow", 100, 200, 40, 70, 8},
                                           TSlimDiscCase{"BandUnderTheChin", 100, 125, 60, 8, 12}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A mask painted over a portrait's torso on the working copy of a 6000 × 4000 photo
// (1620 × 1080): wide strokes with round, ragged ends, reaching the last rows. The slim
// narrows it without tearing it: the vertical pull changes by no more than the seam's
// closing between two rows (a torso-high jump shows as a hard seam across the body), gap
// columns between two strokes pull nothing, and nothing moves beyond the band's margins
// (a margin of half the band's width stretched the face and the sky above a torso).
TEST(WarpSlimField, ATorsoNarrowsWithoutATearOrAFarReach) {
    constexpr int W = 1620, H = 1080, kClosing = 14, kMargin = 56;
    TDABWVector field(W, H);
    TDABSelect all(W, H, false);
    all.SelectAll();
    field.AttachSelection(&all);
    TDABSelect mask(W, H, false);
    mask.SetHardness(1);
    mask.SetRadius(40);
    mask.SetOpacity(255);
    for (int k = 0, y = 720; y <= 1000; y += 40, ++k)
        for (int x = 230 + k * 37 % 60; x <= 1040 - k * 53 % 70; x += 4)
            mask.Dab(x, y);
    // A second, narrow stroke to the right leaves columns without band pixels between.
    for (int y = 760; y <= 900; y += 4)
        mask.Dab(1200, y);
    TRect box;
    mask.GetBounds(box);
    field.BuildSlimField(mask);
    EXPECT_TRUE(everyVectorFinite(field));

    double steepest = 0;
    TPoint at{};
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            const float dy = field.Vectors.Y[x][y];
            if (y + 1 < H && std::abs(field.Vectors.Y[x][y + 1] - dy) > steepest)
                steepest = std::abs(field.Vectors.Y[x][y + 1] - dy), at = {x, y};
            if (y < box.Top - kMargin - 1) {
                ASSERT_EQ(dy, 0.0f) << "moved at " << x << ", " << y;
                ASSERT_EQ(field.Vectors.X[x][y], 0.0f) << "moved at " << x << ", " << y;
            }
        }
    // The seam's rows are resampled about it, which adds up to a row and a half.
    EXPECT_LE(steepest, kClosing + 2) << "at " << at.X << ", " << at.Y;
    // The torso's middle column does narrow, by the seam's closing.
    double jump = 0;
    for (int y = box.Top; y + 1 < box.Bottom; ++y)
        jump = std::max(jump, double(field.Vectors.Y[640][y + 1] - field.Vectors.Y[640][y]));
    EXPECT_GT(jump, kClosing / 2);
    // Between the strokes the band has no height: no pull there.
    for (int y = 0; y < H; ++y)
        ASSERT_LT(std::abs(field.Vectors.Y[1120][y]), 0.5f) << y;
}

TEST(WarpSlimField, BandPixelsOutsideTheFieldAreIgnored) {
    TDABWVector field(20, 20);
    TDABSelect limit(20, 20, false);
    field.AttachSelection(&limit);
    TDABSelect band(30, 30, -5, -5, false);
    band.SelectAll();
    field.BuildSlimField(band);
    EXPECT_TRUE(everyVectorFinite(field));
}

} // namespace
} // namespace tessel
