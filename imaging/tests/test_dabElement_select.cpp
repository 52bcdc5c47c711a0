/*
 * Exercises TDABSelect, a selection that holds a byte mask and, optionally, a hard mask of boolean
 * cells. Small selections are drawn as rows of '#' and '.', one operation is run, and the result
 * is read back as rows or compared cell by cell; where exact rows are impractical, a slow plain
 * computation gives the expected bytes. Mask columns and hard cells are indexed from the
 * selection's own corner, while dabs, fills, GetPixel and returned rectangles use document
 * coordinates, so many cases place the selection away from (0, 0). Seeded generators keep the
 * random cases repeatable. The log sink and the worker cap are set through objects that apply for
 * a scope.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/dabElement_detail.h"
#include "imaging/tests/PlaneTestUtil.h"
#include "platform/Parallel.h"
#include "platform/Random.h"

namespace tessel {
namespace {

// Selection whose mask and hard cells are 255/true where pattern[y][x] is '#'.
TDABSelect fromPattern(const std::vector<std::string>& pattern, int left = 0, int top = 0, bool hard = true) {
    // The first row sets the width, so the pattern needs at least one row and all rows must be as
    // long as the first.
    TDABSelect s(int(pattern[0].size()), int(pattern.size()), left, top, hard);
    for (int y = 0; y < s.H; ++y)
        for (int x = 0; x < s.W; ++x)
            if (pattern[size_t(y)][size_t(x)] == '#') {
                s.Mask.Column(x)[y] = 255;
                if (hard) s.HardMask[x][y] = true;
            }
    // HasSelection is not set here. A test that needs an active selection must call
    // SetHasSelection(true) itself, since Feather, for one, does nothing without it.
    return s;
}

// Only the byte 255 becomes '#'. Partial values such as 77 or 128 show as '.', so tests that care
// about them read the bytes directly.
std::vector<std::string> maskPattern(const TDABSelect& s) {
    std::vector<std::string> rows(size_t(s.H), std::string(size_t(s.W), '.'));
    for (int y = 0; y < s.H; ++y)
        for (int x = 0; x < s.W; ++x)
            if (s.Mask.Column(x)[y] == 255) rows[size_t(y)][size_t(x)] = '#';
    return rows;
}

bool hardMatchesMask(const TDABSelect& s) {
    // The size test comes first so that a missing or wrongly sized hard mask counts as a mismatch
    // before any cell is indexed.
    if (s.HardMask.width() != s.W || s.HardMask.height() != s.H) return false;
    for (int x = 0; x < s.W; ++x)
        for (int y = 0; y < s.H; ++y)
            if (s.HardMask[x][y] != (s.Mask.Column(x)[y] == 255)) return false;
    return true;
}

// Registers itself as the log sink for as long as it lives and collects the lines. It must be
// created before the call whose lines are wanted. The destructor resets the sink to null rather
// than to the previous one, so two of these must not overlap.
class CapturedLog : public TLogSink {
public:
    CapturedLog() { SetProgressControls(nullptr, this); }
    ~CapturedLog() override { SetProgressControls(nullptr, nullptr); }
    void addLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// ---- brush ----

TEST(DABSelect, SoftDabAtFullOpacityKeepsAFullSelectionFull) {
    TDABSelect s(40, 40, false);
    s.SelectAll();
    s.SetHardness(0);
    s.SetRadius(8);
    s.SetOpacity(255);
    // Repeating the dab on one spot lets a rounding loss add up: blending 255 into 255 has to give
    // 255 each time, not 254 after the first pass.
    for (int i = 0; i < 5; ++i)
        s.Dab(20, 20);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(s.Mask.Column(x)[y], 255) << x << "," << y;
}

TEST(DABSelect, SoftDabLeavesPixelsOfZeroWeightAndReachesTheOpacityAtFullWeight) {
    // The generator is shared by the whole program, so it is seeded here to make the outcome
    // independent of the tests that ran before.
    randomGenerator().seed(3);
    TDABSelect s(40, 40, false);
    s.SelectAll();
    s.SetHardness(0);
    s.SetRadius(8);
    s.SetOpacity(0);
    s.Dab(20, 20);
    int untouched = 0;
    for (int i = 0; i < s.Diameter; ++i)
        for (int j = 0; j < s.Diameter; ++j) {
            // Weight cell (i, j) belongs to the pixel at centre minus radius plus (i, j): cell 0
            // lies on pixel 12 and cell 8 on the centre, 20.
            const int v = s.Mask.Column(20 - 8 + i)[20 - 8 + j];
            // Weights count in steps of 1/256, so one that rounds to 0 steps must leave the pixel
            // at 255. Weights strictly between this and 1.0 are not checked.
            if (std::nearbyint(256 * s.WeightTable[i][j]) == 0) {
                EXPECT_EQ(v, 255);
                ++untouched;
            }
            if (s.WeightTable[i][j] == 1.0) {
                EXPECT_EQ(v, 0);
            }
        }
    // Without this the test could pass with no zero-weight pixel ever having been looked at.
    EXPECT_GT(untouched, 0);
    EXPECT_TRUE(s.HasSelection);
}

TEST(DABSelect, HardDabWithOpacityZeroClearsMaskAndHardCellsOnTheDisc) {
    TDABSelect s(9, 9, 100, 200, true);
    s.SelectAll();
    s.SetHardness(255);
    s.SetRadius(2);
    s.SetOpacity(0);
    // The dab takes document coordinates: with the corner at (100, 200) this is the local pixel
    // (4, 4), the centre of the 9 x 9 selection.
    s.Dab(104, 204);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) {
            // The rim belongs to the disc: offset (2, 0) gives 4 and is inside, (2, 1) gives 5 and
            // is outside, which makes 13 pixels.
            const bool onDisc = (x - 4) * (x - 4) + (y - 4) * (y - 4) <= 4;
            EXPECT_EQ(s.Mask.Column(x)[y], onDisc ? 0 : 255);
            EXPECT_EQ(s.HardMask[x][y], !onDisc);
        }
}

TEST(DABSelect, DabsAtTheEdgeAreClippedToTheSelection) {
    TDABSelect s(5, 5, 10, 20, true);
    s.SetHardness(255);
    s.SetRadius(6);
    s.SetOpacity(200);
    s.Dab(10, 20);  // centre on the first pixel, most of the brush outside
    s.Dab(-50, 90); // entirely outside
    EXPECT_EQ(s.Mask.GetPixel(10, 20), 200);
    // The far corner is 4 pixels away on both axes, 16 + 16 = 32, still within 6 x 6 = 36, so the
    // brush covers the entire 5 x 5 selection.
    EXPECT_EQ(s.Mask.GetPixel(14, 24), 200);
    // A hard cell is set although the painted byte is 200 and not 255.
    EXPECT_TRUE(s.HardMask[4][4]);
}

TEST(DABSelect, DabWithinPaintsOnlyWhereTheLimitIsSelected) {
    TDABSelect limit = fromPattern({"##...", "##...", "##...", "##...", "##..."});
    limit.SetHasSelection(true);
    TDABSelect s(5, 5, true);
    s.SetHardness(255);
    // Radius 3 reaches even the corners of the 5 x 5 selection (4 + 4 = 8, at most 9), so the
    // shape of the result comes from the limit alone.
    s.SetRadius(3);
    s.SetOpacity(255);
    s.DabWithin(2, 2, &limit);
    EXPECT_EQ(maskPattern(s), maskPattern(limit));
    EXPECT_TRUE(hardMatchesMask(s));

    TDABSelect free(5, 5, false);
    free.SetHardness(255);
    free.SetRadius(1);
    free.SetOpacity(255);
    free.DabWithin(2, 2, nullptr); // no limit: the whole disc
    EXPECT_EQ(maskPattern(free), (std::vector<std::string>{".....", "..#..", ".###.", "..#..", "....."}));

    TDABSelect soft(5, 5, false);
    soft.SetRadius(2);
    soft.SetOpacity(255);
    soft.DabWithin(2, 2, nullptr); // hardness 0 paints nothing
    EXPECT_EQ(maskPattern(soft), std::vector<std::string>(5, "....."));
    // The selection becomes active even when the dab has painted nothing.
    EXPECT_TRUE(soft.HasSelection);
}

// ---- fills and bounds ----

TEST(DABSelect, FillRegionStopsAtDiagonalGapsAndFillBoundedCrossesThem) {
    // The '#' cells form a wall that touches only at corners. FillRegion steps to the four side
    // neighbours and stays in the top left corner; FillBounded also steps diagonally and slips
    // through, for example from (1, 0) to (2, 1).
    const std::vector<std::string> diagonal{"..#..", ".#...", "#....", ".....", "....."};
    TDABSelect region = fromPattern(diagonal, 10, 20, false);
    TRect rect;
    region.FillRegion(10, 20, rect);
    EXPECT_EQ(maskPattern(region), (std::vector<std::string>{"###..", "##...", "#....", ".....", "....."}));
    // Right and Bottom are exclusive, and only newly filled pixels count: local columns and rows 0
    // to 1 give 10..12 and 20..22. The wall pixel at column 2 was set before and does not widen
    // the rectangle.
    EXPECT_EQ(rect, (TRect{10, 20, 12, 22}));

    TDABSelect bounded = fromPattern(diagonal, 0, 0, false);
    bounded.FillBounded(0, 0, 200, 255, 255, rect);
    EXPECT_EQ(maskPattern(bounded), std::vector<std::string>(5, "#####"));
    EXPECT_EQ(rect, (TRect{0, 0, 5, 5}));
}

TEST(DABSelect, FillFromASelectedSeedChangesNothingButActivates) {
    TDABSelect s = fromPattern({"#.", ".."}, 0, 0, false);
    TRect rect;
    s.FillRegion(0, 0, rect);
    // Nothing was filled, so the rectangle keeps the start values of a minimum and maximum search.
    // A caller has to recognise this case before subtracting, because Right - Left would overflow
    // an int.
    EXPECT_EQ(rect, (TRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX}));
    EXPECT_EQ(maskPattern(s), (std::vector<std::string>{"#.", ".."}));
    EXPECT_TRUE(s.HasSelection);
}

TEST(DABSelect, FillSeedOutsideTheSelectionDoesNothing) {
    // The selection covers 10 to 13 on both axes, so 14 is the first column past its right edge.
    // Unlike a seed on a selected pixel, a seed outside must not activate the selection.
    TDABSelect s(4, 4, 10, 10, false);
    TRect rect;
    s.FillRegion(2, 2, rect); // plane coordinates of a pixel, not document ones
    s.FillBounded(14, 10, 1, 255, 255, rect);
    s.FillBounded(10, -1, 1, 255, 255, rect);
    EXPECT_EQ(maskPattern(s), std::vector<std::string>(4, "...."));
    EXPECT_FALSE(s.HasSelection);
}

TEST(DABSelect, FillsOfAWholeLargeSelectionComplete) {
    // With 1.5 million pixels to visit, a fill that recursed once per pixel would run out of
    // stack.
    TDABSelect s(1500, 1000, false);
    TRect rect;
    s.FillRegion(700, 500, rect);
    EXPECT_EQ(rect, (TRect{0, 0, 1500, 1000}));
    s.FillBounded(3, 3, 0, 0, 9, rect);
    // The last argument of FillBounded is the byte it writes; it is checked at the corner farthest
    // from the seed.
    EXPECT_EQ(s.Mask.GetPixel(1499, 999), 9);
}

TEST(DABSelect, BoundsAreInDocumentCoordinates) {
    TDABSelect s = fromPattern({".....", "..#..", "...#.", "....."}, 100, 50, false);
    TRect rect;
    s.GetBounds(rect);
    // Set cells at local (2, 1) and (3, 2) plus the corner (100, 50) give 102, 51 and, one past
    // the last cell, 104, 53. GetBounds also activates the selection when it finds something.
    EXPECT_EQ(rect, (TRect{102, 51, 104, 53}));
    EXPECT_TRUE(s.HasSelection);
    s.Mask.Column(3)[2] = 7;
    s.GetValueBounds(7, rect);
    EXPECT_EQ(rect, (TRect{103, 52, 104, 53}));

    TDABSelect empty(6, 4, false);
    empty.SetHasSelection(true);
    empty.GetBounds(rect);
    // For an empty mask the result is inverted, with the size as Left and Top and 0 as Right and
    // Bottom, and the active flag set just before is taken back.
    EXPECT_EQ(rect, (TRect{6, 4, 0, 0}));
    EXPECT_FALSE(empty.HasSelection);
}

// ---- morphology ----

TEST(DABSelect, SmoothMajorityMatchesAPlainWindowCount) {
    randomGenerator().seed(11);
    for (int r : {0, 1, 2, 4}) {
        TDABSelect s(23, 17, false);
        // The bytes are 0, 60 or 120. A vote counts a byte as selected when it is not 0, whatever
        // its strength, so about two thirds of the pixels are in.
        for (int x = 0; x < s.W; ++x)
            for (int y = 0; y < s.H; ++y)
                s.Mask.Column(x)[y] = uint8_t(randomGenerator().nextInt(3) * 60);
        std::vector<std::string> expected(size_t(s.H), std::string(size_t(s.W), '.'));
        for (int x = 0; x < s.W; ++x)
            for (int y = 0; y < s.H; ++y) {
                // The window is cut off at the borders and all counts only the pixels that remain,
                // so a corner with radius 1 is decided by 4 pixels and not by 9.
                int in = 0, all = 0;
                for (int u = std::max(0, x - r); u <= std::min(s.W - 1, x + r); ++u)
                    for (int v = std::max(0, y - r); v <= std::min(s.H - 1, y + r); ++v, ++all)
                        in += s.Mask.Column(u)[v] != 0;
                // A tie selects: 2 of 4 gives 4 >= 4. The expected rows have to be complete before
                // SmoothMajority runs, because it changes the mask in place.
                if (2 * in >= all) expected[size_t(y)][size_t(x)] = '#';
            }
        s.SmoothMajority(r);
        EXPECT_EQ(maskPattern(s), expected) << "radius " << r;
    }
}

TEST(DABSelect, SmoothMajorityMatchesAPlainWindowCountOnEverySizeAndRadius) {
    // Strips of columns count their windows afresh: narrow and wide selections, windows
    // wider than the selection, with and without hard mask.
    struct TCase {
        int w, h, r;
    };
    const TCase cases[] = {{1, 1, 1},    {2, 5, 3},     {23, 17, 2},  {61, 9, 5},
                           {130, 40, 1}, {130, 40, 24}, {70, 3, 1000}};
    for (const TCase& c : cases)
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " r " + std::to_string(c.r) +
                         (hard ? " hard" : ""));
            TDABSelect s(c.w, c.h, 4, 7, hard);
            TRandom random(uint64_t(c.w * 131 + c.r));
            for (int x = 0; x < s.W; ++x)
                for (int y = 0; y < s.H; ++y) {
                    // Bytes and hard cells are drawn independently, so a vote that read the wrong
                    // one of the two would not match.
                    s.Mask.Column(x)[y] = uint8_t(random.nextInt(3) * 70);
                    if (hard) s.HardMask[x][y] = random.nextInt(2) == 1;
                }
            // With a hard mask the vote reads and writes its cells; without one it reads and
            // writes the bytes.
            const auto selected = [&](int x, int y) {
                return hard ? s.HardMask[x][y] : s.Mask.Column(x)[y] != 0;
            };
            std::vector<bool> expected;
            for (int x = 0; x < s.W; ++x)
                for (int y = 0; y < s.H; ++y) {
                    int in = 0, all = 0;
                    for (int u = std::max(0, x - c.r); u <= std::min(s.W - 1, x + c.r); ++u)
                        for (int v = std::max(0, y - c.r); v <= std::min(s.H - 1, y + c.r); ++v, ++all)
                            in += selected(u, v);
                    // Results are stored column by column, and the checking loop below must run in
                    // the same order for its index i to fit.
                    expected.push_back(2 * in >= all);
                }
            const TChannel softBefore = s.Mask;
            s.SmoothMajority(c.r);
            for (int x = 0, i = 0; x < s.W; ++x)
                for (int y = 0; y < s.H; ++y, ++i) {
                    ASSERT_EQ(selected(x, y), expected[size_t(i)]) << x << ", " << y;
                    if (hard)
                        ASSERT_EQ(s.Mask.Column(x)[y], softBefore.Column(x)[y]);
                    else
                        ASSERT_EQ(s.Mask.Column(x)[y], expected[size_t(i)] ? 255 : 0);
                }
        }
}

TEST(DABSelect, CellAndByteConversionsTakeEveryByteValueAtEveryPosition) {
    // Eight at a time: every value 0..255 in each of the eight positions of a word, and a
    // tail shorter than a word.
    TPixelArray bytes(256 * 8 + 5, 1);
    // Position p of word k gets k + p modulo 256, so over 256 words each position sees each value
    // once: byte 2047 is 255 + 7 = 262, stored as 6. The five tail bytes wrap around to 0 to 4.
    for (int i = 0; i < bytes.width(); ++i)
        bytes[i][0] = uint8_t(i / 8 + i % 8);
    TBoolArray cells;
    detail::bytesToCells(bytes, cells);
    TPixelArray back(bytes.width(), 1);
    detail::cellsToBytes(cells, back);
    for (int i = 0; i < bytes.width(); ++i) {
        ASSERT_EQ(cells[i][0], bytes[i][0] != 0) << i;
        // The round trip keeps only zero or not zero: 3 becomes a set cell and comes back as 255.
        ASSERT_EQ(back[i][0], bytes[i][0] != 0 ? 255 : 0) << i;
    }
}

TEST(DABSelect, FirstAndLastNonZeroBytesMatchAPlainSearch) {
    std::vector<uint8_t> run(41, 0);
    // Each run length from 0 to 41 is tried with each pair of first and last non-zero positions; a
    // = -1 stands for a run of zeros. Then the searches must return n and -1, which for length 0
    // means 0 and -1.
    for (int n = 0; n <= 41; ++n)
        for (int a = -1; a < n; ++a)
            for (int b = a; b < n; ++b) {
                std::fill(run.begin(), run.end(), 0);
                // The first byte gets a small value and the last only its top bit. When a equals b
                // the second write wins, which still leaves exactly one non-zero byte.
                if (a >= 0) run[size_t(a)] = uint8_t(1 + a), run[size_t(b)] = 0x80;
                EXPECT_EQ(detail::firstNonZero(run.data(), n), a >= 0 ? a : n) << n << " " << a << " " << b;
                EXPECT_EQ(detail::lastNonZero(run.data(), n), a >= 0 ? b : -1) << n << " " << a << " " << b;
            }
}

TEST(DABSelect, SmoothMajorityWithAHardMaskChangesOnlyTheHardMask) {
    TDABSelect s = fromPattern({".....", ".....", "..#..", ".....", "....."});
    // 90 is neither 0 nor 255, so any rewriting of the byte mask would show here.
    s.Mask.Column(0)[0] = 90;
    s.SmoothMajority(1);
    EXPECT_FALSE(s.HardMask[2][2]); // the lone pixel is outvoted
    EXPECT_EQ(s.Mask.Column(2)[2], 255);
    EXPECT_EQ(s.Mask.Column(0)[0], 90);
}

TEST(DABSelect, EdgeBandMarksTheBoundaryOnBothSides) {
    // MarkEdgeBand turns the hard cells into three byte values: 255 outside, 128 in the band, 0 in
    // the interior. This 4 x 4 square keeps no interior: cells 3 and 6 are the boundary, and one
    // step inwards covers 4 and 5.
    TDABSelect s = fromPattern({"..........", "..........", "..........", "...####...", "...####...",
                                "...####...", "...####...", "..........", "..........", ".........."});
    s.MarkEdgeBand(1, TRect{0, 0, 10, 10});
    // Band: the boundary cells and one 8-neighbour step on each side of them.
    EXPECT_EQ(s.Mask.Column(0)[0], 255);
    EXPECT_EQ(s.Mask.Column(2)[2], 128);
    EXPECT_EQ(s.Mask.Column(3)[3], 128);
    EXPECT_EQ(s.Mask.Column(4)[4], 128);
    EXPECT_EQ(s.Mask.Column(1)[1], 255);

    TDABSelect wide = fromPattern(std::vector<std::string>(12, "......######"));
    wide.MarkEdgeBand(2, TRect{0, 0, 12, 12});
    // Column 6 is the first set one and thus the boundary; two steps to each side make the band 4
    // to 8. The right border of the plane is no edge, so columns 9 to 11 stay interior.
    const std::vector<int> expected{255, 255, 255, 255, 128, 128, 128, 128, 128, 0, 0, 0};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(wide.Mask.Column(x)[5], expected[size_t(x)]) << x;

    TDABSelect part = fromPattern(std::vector<std::string>(6, "...###"));
    part.MarkEdgeBand(1, TRect{0, 0, 6, 3});
    EXPECT_EQ(part.Mask.Column(0)[0], 255);
    EXPECT_EQ(part.Mask.Column(0)[4], 0); // outside Rect the mask is cleared

    // Without a hard mask there is nothing to take an edge from, and the byte mask stays as it
    // was.
    TDABSelect soft = fromPattern({"##.", "..."}, 0, 0, false);
    soft.MarkEdgeBand(1, TRect{0, 0, 3, 2});
    EXPECT_EQ(maskPattern(soft), (std::vector<std::string>{"##.", "..."}));
}

TEST(DABSelect, ThresholdFromSetsTheHardMaskOnly) {
    TChannel plane(3, 1, 5, 5);
    plane.Column(0)[0] = 10;
    plane.Column(1)[0] = 11;
    plane.Column(2)[0] = 250;
    TDABSelect s(3, 1, 5, 5, false);
    // The comparison is strict: 10 is not above 10 and stays unset, 11 is set. The selection was
    // built without a hard mask, so the call also has to create one.
    s.ThresholdFrom(plane, 10);
    ASSERT_TRUE(s.HasHardMask());
    EXPECT_FALSE(s.HardMask[0][0]);
    EXPECT_TRUE(s.HardMask[1][0]);
    EXPECT_TRUE(s.HardMask[2][0]);
    EXPECT_EQ(s.Mask.Column(2)[0], 0);
}

// ---- feathering ----

// Far inside stays (nearly) selected, far outside unselected, the edge lies between.
void expectFeathered(const TDABSelect& s, TPoint inside, TPoint edge, TPoint outside) {
    EXPECT_GE(s.Mask.GetPixel(inside.X, inside.Y), 250);
    EXPECT_LE(s.Mask.GetPixel(outside.X, outside.Y), 5);
    const int v = s.Mask.GetPixel(edge.X, edge.Y);
    // The limits are wide on purpose: they only require a real transition at the edge, not an
    // exact blur value.
    EXPECT_GT(v, 20);
    EXPECT_LT(v, 235);
}

TEST(DABSelect, FeatherSoftensEdgesAtEveryScaleAndKeepsTheHardMask) {
    // 9.5 and 10 lie on either side of the switch from blurring at full size to blurring a reduced
    // plane; from 10 on one more line is logged between the first and the last.
    const struct {
        double radius;
        const char* generated;
        size_t lines;
    } cases[] = {{3, " - feather generate (3.00) - pass", 2},
                 {9.5, " - feather generate (9.50) - pass", 2},
                 {10, " - feather generate (10.00) - pass", 3},
                 {20, " - feather generate (20.00) - pass", 3},
                 {30, " - feather generate (30.00) - pass", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        CapturedLog log;
        TDABSelect s(800, 600, 7, 9, true);
        // Only hard cells are set and the byte mask stays 0, so the feathered shape can come from
        // nowhere but the hard mask.
        for (int x = 200; x < 600; ++x)
            for (int y = 150; y < 450; ++y)
                s.HardMask[x][y] = true;
        const TBoolArray hard = s.HardMask;
        s.SetHasSelection(true);
        s.Feather(c.radius);
        EXPECT_EQ(s.W, 800);
        EXPECT_EQ(s.Mask.Width(), 800);
        EXPECT_EQ(s.Mask.Height(), 600);
        EXPECT_EQ(s.Mask.Left(), 7);
        EXPECT_EQ(s.HardMask, hard);
        EXPECT_EQ(s.FeatherWidth, c.radius);
        EXPECT_TRUE(s.HasSelection);
        // In local terms, with the corner (7, 9) taken off, these are the middle (400, 300), the
        // first set column (200, 300) and the far corner region (5, 5).
        expectFeathered(s, {407, 309}, {207, 309}, {12, 14});
        ASSERT_EQ(log.lines.size(), c.lines);
        EXPECT_EQ(log.lines.front(), " - feather find Rect - pass");
        EXPECT_EQ(log.lines.back(), c.generated);
    }
}

// The feather done step by step as plain plane calls on one worker: the hard cells as
// 255 / 0 bytes, their bounds found pixel by pixel and grown by three radii, then below a
// radius of 10 the transitions blurred in place, from 10 on the plane reduced by 4, 5 or
// 8, blurred there and resized back.
TChannel plainFeather(const TDABSelect& s, double radius) {
    const TParallelWorkersCap one(1);
    TChannel mask = s.Mask;
    // Starts inverted so that the first set cell replaces all four sides. At least one set cell is
    // needed for a usable rectangle; the blob in the test below provides it around the centre.
    TRect bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int x = 0; x < s.W; ++x)
        for (int y = 0; y < s.H; ++y) {
            mask.Column(x)[y] = s.HardMask[x][y] ? 255 : 0;
            if (!s.HardMask[x][y]) continue;
            bounds = {std::min(bounds.Left, x + s.Left), std::min(bounds.Top, y + s.Top),
                      std::max(bounds.Right, x + s.Left + 1), std::max(bounds.Bottom, y + s.Top + 1)};
        }
    // Radius 12 grows the bounds by 36 pixels on each side; the next step cuts them back to the
    // selection.
    const int grow = int(std::nearbyint(3 * radius));
    TRect rect{std::max(bounds.Left - grow, s.Left), std::max(bounds.Top - grow, s.Top),
               std::min(bounds.Right + grow, s.Left + s.W), std::min(bounds.Bottom + grow, s.Top + s.H)};
    if (radius < 10) {
        mask.BlurEdges(rect, radius);
        return mask;
    }
    const int k = radius < 20 ? 4 : radius < 30 ? 5 : 8;
    const int smallW = std::max(1, s.W / k);
    // Reduction by 4 divides both sides, while 5 and 8 derive the height from the reduced width.
    // The two differ on narrow planes: 1 x 40 at radius 25 keeps width 1 and so keeps height 40,
    // where a division would give 8. The lower limit of 1 stops a side from vanishing.
    mask.Resize(smallW, std::max(1, k == 4 ? s.H / 4 : int(std::nearbyint(s.H * (double(smallW) / s.W)))));
    // Only the distance from the corner is divided, since the plane keeps its corner when resized:
    // with Left 3 and k 4, column 43 becomes 3 + 40 / 4 = 13.
    const auto reduce = [k](int c, int origin) { return origin + (c - origin) / k; };
    mask.BlurEdges({reduce(rect.Left, s.Left), reduce(rect.Top, s.Top), reduce(rect.Right, s.Left),
                    reduce(rect.Bottom, s.Top)},
                   radius / k);
    mask.Resize(s.W, s.H);
    return mask;
}

TEST(DABSelect, FeatherGivesThePlainStepsBytesOnAnyWorkerCount) {
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {1, 40}, {40, 1}, {5, 3}, {37, 29}, {203, 61}, {161, 97}};
    for (const auto size : sizes)
        for (const double radius : {4.0, 12.0, 25.0, 30.0}) {
            TDABSelect s(size.w, size.h, 3, -2, true);
            // Seeded by the size only, so the same cells are used for each radius.
            TRandom random(uint64_t(size.w * 1000 + size.h));
            // A blob of set cells with ragged edges and a few stray ones.
            for (int x = 0; x < size.w; ++x)
                for (int y = 0; y < size.h; ++y) {
                    // The lower limit of 1 keeps the divisor from being 0 for sides shorter than 3
                    // pixels.
                    const double dx = (x - size.w / 2.0) / std::max(1, size.w / 3),
                                 dy = (y - size.h / 2.0) / std::max(1, size.h / 3);
                    s.HardMask[x][y] = dx * dx + dy * dy < 1 + 0.3 * random.nextReal() ||
                                       random.nextInt(50) == 0;
                }
            // Random bytes replace the mask to show that its old content has no influence when a
            // hard mask is there.
            s.Mask = test::randomPlane(size.w, size.h, 3, -2, 5);
            s.SetHasSelection(true);
            const TChannel expected = plainFeather(s, radius);
            // Eight workers on a plane one pixel wide also covers having more workers than
            // columns.
            for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + ", radius " +
                             std::to_string(radius) + ", " + std::to_string(workers) + " workers");
                const TParallelWorkersCap cap(workers);
                // Feather works in place, so each worker count starts from a fresh copy.
                TDABSelect feathered = s;
                feathered.Feather(radius);
                EXPECT_TRUE(test::samePlane(feathered.Mask, expected));
                EXPECT_EQ(feathered.Mask.Left(), 3);
                EXPECT_EQ(feathered.Mask.Top(), -2);
            }
        }
}

TEST(DABSelect, FeatherOfAnInactiveSelectionDoesNothing) {
    CapturedLog log;
    TDABSelect s = fromPattern({"##..", "##.."});
    s.Feather(4);
    EXPECT_EQ(maskPattern(s), (std::vector<std::string>{"##..", "##.."}));
    EXPECT_EQ(s.FeatherWidth, 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST(DABSelect, FeatherFromCopiesAndFeathersOrClearsForAnInactiveSource) {
    TDABSelect source(400, 200, false);
    for (int x = 100; x < 300; ++x)
        for (int y = 40; y < 160; ++y)
            source.Mask.Column(x)[y] = 255;
    source.SetHasSelection(true);
    TDABSelect target(400, 200, false);
    target.FeatherFrom(source, 12);
    EXPECT_TRUE(target.HasSelection);
    expectFeathered(target, {200, 100}, {100, 100}, {2, 2});

    // Feathered from itself, as the retouch feathers its selection: the same mask.
    for (const int radius : {3, 12, 25}) {
        TDABSelect fromCopy(400, 200, false), itself(400, 200, false);
        fromCopy.FeatherFrom(source, radius);
        itself.CopyOverlap(source);
        // Source and target are the same object here, so the mask must not be cleared or resized
        // before it has been read. CopyOverlap has already made it active.
        itself.FeatherFrom(itself, radius);
        EXPECT_TRUE(itself.HasSelection);
        EXPECT_TRUE(test::samePlane(itself.Mask, fromCopy.Mask)) << "radius " << radius;
    }

    source.SetHasSelection(false);
    TDABSelect kept = fromPattern({"#."}, 0, 0, false);
    kept.SetHasSelection(true);
    kept.FeatherFrom(source, 5);
    // An inactive source only switches the target off; the target's mask bytes are left alone.
    EXPECT_FALSE(kept.HasSelection);
    EXPECT_EQ(maskPattern(kept), std::vector<std::string>{"#."});
}

TEST(DABSelect, FeatherValueRangeSelectsTheRange) {
    TDABSelect source(4, 1, false);
    // The bytes are 0, 60, 120 and 180. The range 60 to 130 takes the second and third, which
    // shows that the lower end is included.
    for (int x = 0; x < 4; ++x)
        source.Mask.Column(x)[0] = uint8_t(x * 60);
    TDABSelect s(4, 1, false);
    s.FeatherValueRange(source, 0, 60, 130);
    EXPECT_EQ(maskPattern(s), std::vector<std::string>{".##."});
    EXPECT_TRUE(s.HasSelection);
}

// ---- geometry ----

TEST(DABSelect, ResizeTakesTheHardMaskAlong) {
    TDABSelect s = fromPattern(std::vector<std::string>(6, "###..."));
    // Width doubles and height halves: the three set columns become six, and the hard mask must
    // take the new size with the mask.
    s.Resize(12, 3);
    EXPECT_EQ(s.W, 12);
    EXPECT_EQ(s.H, 3);
    ASSERT_EQ(s.HardMask.width(), 12);
    ASSERT_EQ(s.HardMask.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(s.HardMask[x][y], x < 6) << x << "," << y;

    s.ResizeToWidth(6);
    EXPECT_EQ(s.H, 2); // Round(3 × 6 / 12)
    EXPECT_EQ(s.HardMask.width(), 6);
    EXPECT_EQ(s.HardMask.height(), 2);
    EXPECT_TRUE(s.HardMask[2][1]);
    EXPECT_FALSE(s.HardMask[3][1]);
}

TEST(DABSelect, ResizeCanvasPlacesMaskAndHardMaskTogether) {
    TDABSelect s = fromPattern({"#..........", "..........#"});
    s.ResizeCanvas(14, 4, 0); // centre: offset (1, 1)
    EXPECT_EQ(maskPattern(s), (std::vector<std::string>{"..............", ".#............", "...........#..",
                                                        ".............."}));
    EXPECT_TRUE(hardMatchesMask(s));
    // Columns 11 to 13 and rows 2 to 3 remain, so the pixel at (11, 2) lands on (0, 0) and the one
    // at (1, 1) is cut off.
    s.ResizeCanvas(3, 2, 5); // bottom-right
    EXPECT_EQ(maskPattern(s), (std::vector<std::string>{"#..", "..."}));
    EXPECT_TRUE(hardMatchesMask(s));
}

TEST(DABSelect, Rotate90TurnsTheHardMaskWithTheMask) {
    for (bool ccw : {false, true}) {
        TDABSelect s = fromPattern({"##.", "#..", "..."});
        s.Rotate90(ccw);
        EXPECT_EQ(s.W, 3);
        // The corner pixel of the L goes to the bottom left when turned counter-clockwise and to
        // the top right otherwise.
        EXPECT_EQ(maskPattern(s), ccw ? (std::vector<std::string>{"...", "#..", "##."})
                                      : (std::vector<std::string>{".##", "..#", "..."}));
        EXPECT_TRUE(hardMatchesMask(s));
    }
}

TEST(DABSelect, CopyOverlapCopiesWhereTheSelectionsMeet) {
    TDABSelect source = fromPattern({"###", "###"}, 12, 20);
    source.SetHasSelection(true);
    // In document terms the source spans columns 12 to 14 and rows 20 to 21, the target 10 to 13
    // and 19 to 22. They share 12 to 13 by 20 to 21, local columns 2 to 3 and rows 1 to 2. The
    // target also gains a hard mask and the active state.
    TDABSelect s(4, 4, 10, 19, false);
    s.CopyOverlap(source);
    EXPECT_EQ(maskPattern(s), (std::vector<std::string>{"....", "..##", "..##", "...."}));
    EXPECT_TRUE(hardMatchesMask(s));
    EXPECT_TRUE(s.HasSelection);
}

TEST(DABSelect, IEBitmapCarriesMaskAndHardMask) {
    TDABSelect s = fromPattern({"#..", ".#."}, 4, 5);
    // This pixel has a mask byte but no hard cell, so a mix-up of the two colour channels would be
    // noticed.
    s.Mask.Column(2)[0] = 77;
    ImageBuffer bitmap;
    s.SaveToIEBitmap(bitmap);
    ASSERT_EQ(bitmap.width(), 3);
    const uint8_t* first = bitmap.row(0);
    EXPECT_EQ(first[2], 255); // red: mask
    EXPECT_EQ(first[1], 255); // green: hard cell
    EXPECT_EQ(first[0], 0);
    // Pixels take three bytes in the order blue, green, red, so the red byte of column 2 is at 2 *
    // 3 + 2.
    EXPECT_EQ(first[3 * 2 + 2], 77);
    EXPECT_EQ(first[3 * 2 + 1], 0);

    TDABSelect back(1, 1, 9, 9, false);
    back.LoadFromIEBitmap(bitmap, true);
    EXPECT_EQ(back.W, 3);
    EXPECT_EQ(back.Mask.Left(), 9); // the new mask sits where the selection is
    EXPECT_EQ(back.Mask.GetPixel(11, 9), 77);
    EXPECT_TRUE(back.HardMask[1][1]);
    EXPECT_FALSE(back.HardMask[2][0]);
    // Loading without the hard mask drops the one that the previous load created.
    back.LoadFromIEBitmap(bitmap, false);
    EXPECT_FALSE(back.HasHardMask());
}

} // namespace
} // namespace tessel
