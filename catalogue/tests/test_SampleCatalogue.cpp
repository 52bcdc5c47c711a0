// The sample catalogue the build lays beside the program loads whole: every choice of
// every step reads, and every garment composes.
#include "catalogue/GarmentPlacement.h"
#include "catalogue/SizeList.h"
#include "catalogue/UniformLoader.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

int Count(size_t Size) {
    return int(Size);
}

// Walks the choices from the outside in: type, sex, uniform, organisation, band list, band. The
// lists are read again after each setter, because what they hold belongs to the current choice.
// The sizes are checked with ASSERT, as the loops and indices below rely on them.
TEST(SampleCatalogue, EveryUniformChoiceLoadsAndComposes) {
    TGovUniform Catalogue;
    ASSERT_EQ(Catalogue.UniformTypes().size(), 4u); // two types and their non-official variants
    int Composed = 0, Bands = 0;
    for (int Type = 0; Type < 4; ++Type) {
        Catalogue.SetUniformTypeIndex(Type);
        for (const bool Male : {false, true}) {
            Catalogue.SetMale(Male);
            ASSERT_EQ(Catalogue.Uniforms().size(), 3u);
            for (int Uniform = 0; Uniform < 3; ++Uniform) {
                SCOPED_TRACE(testing::Message()
                             << "type " << Type << (Male ? " male " : " female ") << Uniform);
                Catalogue.SetUniformIndex(Uniform);
                ASSERT_FALSE(Catalogue.Orgs().empty());
                // The number of organisations is not fixed by the test, so the bound comes from
                // the catalogue. Each organisation adds 2 lists × 2 bands = 4 to Bands.
                for (int Org = 0; Org < Count(Catalogue.Orgs().size()); ++Org) {
                    Catalogue.SetOrgIndex(Org);
                    ASSERT_EQ(Catalogue.Levels().size(), 2u);
                    ASSERT_EQ(Catalogue.BandLists().size(), 2u);
                    for (int List = 0; List < 2; ++List) {
                        Catalogue.SetBandListIndex(List);
                        ASSERT_EQ(Catalogue.Bands().size(), 2u);
                        for (int Band = 0; Band < 2; ++Band) {
                            Catalogue.SetBandIndex(Band);
                            EXPECT_NE(Catalogue.BuildBandLayer(), nullptr);
                            EXPECT_TRUE(Catalogue.BandPreviewFile());
                            ++Bands;
                        }
                    }
                }
                // The loop above leaves the last organisation chosen. Going back to the first
                // gives each garment the same starting point: it is composed once, with the second
                // level, and not for every organisation.
                Catalogue.SetOrgIndex(0);
                Catalogue.SetLevelIndex(1);
                EXPECT_EQ(Catalogue.Levels()[1].DefaultBand, 1);
                // Extra signs are asked for with every type, but the request takes effect only for
                // types 0 and 1; for types 2 and 3 the getter must still answer false, and
                // composing must work all the same.
                Catalogue.SetUseExtraSigns(true);
                EXPECT_EQ(Catalogue.UseExtraSigns(), Type < 2); // the non-official variants have none
                Catalogue.SetExtraSignIndex(1);
                Catalogue.ComposeUniform();
                ASSERT_NE(Catalogue.GarmentLayer(), nullptr);
                // The composed layer has to be as wide as the reference for this sex and uniform.
                EXPECT_EQ(Catalogue.GarmentLayer()->W, UniformReference(Male, Uniform)->Width);
                EXPECT_TRUE(Catalogue.GarmentLayer()->HasAlpha());
                ++Composed;
            }
        }
    }
    // 4 types × 2 sexes × 3 uniforms = 24, so a garment skipped by the loops would show here.
    EXPECT_EQ(Composed, 24);
    EXPECT_GT(Bands, 0);
}

// Both sexes go through the checks of universities, degrees, references and overlays; only the
// female pass goes on to compose a gown for each of the three faculties.
TEST(SampleCatalogue, EveryGownChoiceLoadsAndComposes) {
    TAcadGrown Catalogue;
    for (const bool Male : {false, true}) {
        Catalogue.SetMale(Male);
        ASSERT_EQ(Catalogue.Universities().size(), 2u);
        for (int University = 0; University < 2; ++University) {
            Catalogue.SetUniversityIndex(University);
            ASSERT_FALSE(Catalogue.Degrees().empty());
            for (int Degree = 0; Degree < Count(Catalogue.Degrees().size()); ++Degree) {
                SCOPED_TRACE(testing::Message() << University << "/" << Degree);
                Catalogue.SetDegreeIndex(Degree);
                EXPECT_TRUE(DegreeReference(
                    Catalogue.CurrentDegree()->RefLeft, Catalogue.CurrentDegree()->RefCentre,
                    Catalogue.CurrentDegree()->RefRight, Catalogue.CurrentDegree()->RefWidth));
                EXPECT_TRUE(Catalogue.HasOverlay());
                EXPECT_NE(Catalogue.OverlayLayer().ActiveSelectionMask(), nullptr);
                // The template's faculty is separate from the list: its kind must not be 0, while
                // the first faculty in the list must have kind 0.
                ASSERT_TRUE(Catalogue.TemplateFaculty());
                EXPECT_NE(Catalogue.TemplateFaculty()->Kind, 0);
                ASSERT_EQ(Catalogue.Faculties().size(), 3u);
                EXPECT_EQ(Catalogue.Faculties()[0].Kind, 0); // one fixed faculty
                if (Male) continue;                          // the same files for both sexes: composed once
                for (int Faculty = 0; Faculty < 3; ++Faculty) {
                    Catalogue.SetFacultyIndex(Faculty);
                    Catalogue.ComposeGown();
                    ASSERT_NE(Catalogue.GownLayer(), nullptr);
                }
            }
        }
    }
}

TEST(SampleCatalogue, TheSeventhPrintSizeIsFourBySixInchesAt360Dpi) {
    const TSizeList Sizes;
    EXPECT_GE(Sizes.Count(), 7);
    // No row may have been refused: a row left out would move the later ones up, and index 6 would
    // no longer be the seventh row of the file.
    EXPECT_TRUE(Sizes.BadRows().empty());
    ASSERT_EQ(Sizes.DefaultIndex(), 6);
    const TCanvasSize& Default = Sizes.Sizes()[6];
    EXPECT_EQ(Default.Name, "4 x 6 นิ้ว");
    EXPECT_EQ(Default.Dpi, 360);
    // 4 inches × 360 = 1440 and 6 inches × 360 = 2160.
    EXPECT_EQ(Default.Width, 1440);
    EXPECT_EQ(Default.Height, 2160);
}

} // namespace
} // namespace tessel
