/*
 * Checks the brush tables that a radius and hardness setting produce, and the clamping of opacity.
 * A shared helper compares the table sizes with the brush's own radius, and the tests run it after
 * different orders of setter calls. Weights carry random jitter, so the tests compare them with
 * bounds, or with an earlier copy of the same table, and not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/dabElement.h"
#include "platform/Random.h"

namespace tessel {
namespace {

// The ASSERT lines on the outer sizes come first because the loop indexes both tables up to d. A
// failed ASSERT leaves only this helper, so the calling test carries on.
void expectTablesMatchRadius(const TDABBase& brush) {
    const size_t d = size_t(2 * brush.Radius + 1);
    ASSERT_EQ(brush.Diameter, int(d));
    ASSERT_EQ(brush.DistanceTable.size(), d);
    ASSERT_EQ(brush.WeightTable.size(), d);
    for (size_t i = 0; i < d; ++i) {
        EXPECT_EQ(brush.DistanceTable[i].size(), d);
        EXPECT_EQ(brush.WeightTable[i].size(), d);
    }
}

TEST(DABBase, RadiusOneGivesThreeByThreeDistances) {
    TDABSelect brush(10, 10, false);
    brush.SetRadius(1);
    // Entries are squared distances from the centre cell: a side gives 1 and a corner 1 + 1 = 2,
    // with no root taken.
    const dIntArray2 expected{{2, 1, 2}, {1, 0, 1}, {2, 1, 2}};
    EXPECT_EQ(brush.DistanceTable, expected);
    expectTablesMatchRadius(brush);
}

// A dab reads both tables at every hardness, so they follow every radius change,
// hard brushes and radius 0 included.
TEST(DABBase, TablesFollowEveryRadiusAndHardnessChange) {
    struct Step {
        bool radius;
        int value;
    };
    const std::vector<std::vector<Step>> sequences{
        {},                                   // new element
        {{false, 255}, {true, 5}},            // hard brush that never was soft
        {{true, 3}, {false, 255}, {true, 7}}, // radius change at hardness 255
        {{false, 255}, {true, 9}, {true, 2}}, // hard brush shrinking
        {{true, 4}, {true, 0}},               // back to a single pixel
        {{true, -3}},                         // negative radius counts as 0
        {{false, 400}, {true, 6}},
        {{false, -20}, {true, 6}}, // hardness outside 0..255
    };
    for (const auto& sequence : sequences) {
        // Each sequence starts from a new brush, so no table survives from the one before.
        TDABLayer brush(8, 8);
        for (const Step& step : sequence)
            step.radius ? brush.SetRadius(step.value) : brush.SetHardness(step.value);
        SCOPED_TRACE(::testing::Message() << "radius " << brush.Radius << " hardness " << brush.Hardness);
        EXPECT_GE(brush.Radius, 0);
        expectTablesMatchRadius(brush);
        for (const auto& column : brush.WeightTable)
            for (double w : column)
                EXPECT_TRUE(w >= 0.0 && w <= 1.0) << w;
    }
}

TEST(DABBase, SettingTheCurrentValueRebuildsNothing) {
    TDABSelect brush(10, 10, false);
    brush.SetHardness(100);
    brush.SetRadius(6);
    const doubleArray2 before = brush.WeightTable;
    brush.SetRadius(6);
    brush.SetHardness(100);
    EXPECT_EQ(brush.WeightTable, before); // the jitter of a rebuild would show
}

TEST(DABBase, WeightsFadeFromCentreToNothingBeyondTheRadius) {
    randomGenerator().seed(7);
    TDABSelect brush(10, 10, false);
    brush.SetHardness(128);
    brush.SetRadius(10);
    // The fade is centred on 10.5, not on index 10. Cell (0, 0) is about 14.8 away and must be 0,
    // while (0, 10) is about 10.51 away, inside the limit of 11, and is not checked.
    const double c = brush.Radius + 0.5;
    EXPECT_GT(brush.WeightTable[10][10], 0.9);
    for (int i = 0; i < brush.Diameter; ++i)
        for (int j = 0; j < brush.Diameter; ++j)
            if (std::hypot(c - i, c - j) >= brush.Radius + 1) {
                EXPECT_EQ(brush.WeightTable[i][j], 0.0);
            }
}

TEST(DABBase, OpacityIsClampedToAByte) {
    TDABSelect brush(1, 1, false);
    for (auto [given, stored] : {std::pair{300, 255}, {-5, 0}, {77, 77}}) {
        brush.SetOpacity(given);
        EXPECT_EQ(brush.Opacity, stored);
    }
}

} // namespace
} // namespace tessel
