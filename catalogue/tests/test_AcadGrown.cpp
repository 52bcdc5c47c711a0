/*
 * Tests the gown catalogue against real files: SetUp writes a set of CSV files and pictures, a
 * test may rewrite some of them, and the TAcadGrown constructor then reads them. The main list
 * names a style list per sex, a style names its institutions, an institution its degrees and a
 * degree its faculty file, so a choice higher up reloads what hangs below it. Files are therefore
 * changed before the catalogue is built, unless the test is about a file that changes under a
 * loaded catalogue. Saving is checked by the bytes on disk or by building a second catalogue from
 * them.
 */
#include "catalogue/FacultyColour.h"
#include "catalogue/UniformLoader.h"
#include "catalogue/tests/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tessel {
namespace {

// Must match the colour of gown.png in SetUp. Its three bytes are equal, so the order of the
// channels in the number does not matter.
constexpr uint32_t kGownColour = 0x141414; // (20, 20, 20)

// A small gown catalogue: one style per sex, two institutions, degrees with and without
// reference values and overlays, and faculty files (one missing, one empty).
class AcadGrown : public testing::Test {
protected:
    // Lines end in CR LF and names with a blank are quoted, just as the catalogue writes them, so
    // a saved file can be compared with these texts byte for byte.
    void SetUp() override {
        Gown("GrownMain.csv", "Gowns,male-style.csv,female-style.csv,0\r\nUnused,a,b,1\r\n");
        Gown("female-style.csv", "Style,unis.csv\r\n");
        Gown("male-style.csv", "\"Style M\",unis-m.csv\r\n");
        Gown("unis.csv", "\"Uni A\",deg-a.csv\r\n\"Uni B\",deg-b.csv\r\n");
        Gown("unis-m.csv", "\"Uni M\",deg-b.csv\r\n");
        // The rows have nine, seven and eight fields. Seven are required; the eighth names an
        // overlay picture and the ninth its mask. Tests pick the degrees by index, so their order
        // matters.
        Gown("deg-a.csv", "\"Bachelor of Arts\",fac.csv,gown.png,10,100,190,200,sample.png,mask.QVS\r\n"
                          "Master,fac2.csv,gown.png,0,0,0,0\r\n"
                          "PhD,fac-missing.csv,gown.png,1,2,3,4,sample.png\r\n");
        Gown("deg-b.csv", "Doctor,fac-empty.csv,gown.png,0,0,0,0,sample.png,mask.png\r\n");
        // A faculty row is a name, a code and groups of six fields: picture, x, y and three colour
        // parameters. The first row is the template, so index 0 of Faculties() is "Fixed one".
        Gown("fac.csv", "Template,11,part.png,10,20,160,120,120\r\n"
                        "\"Fixed one\",20,part.png,10,20,0,100,0\r\n"
                        "Shift,11,part.png,10,20,0,0,0\r\n");
        Gown("fac2.csv", "T,10,part.png,0,0,0,0,0\r\nF,10,part.png,0,0,0,0,0\r\n");
        Gown("fac-empty.csv", "");
        Tree.WritePicture("AcadGrown/gown.png", 200, 300, 20, 20, 20);
        Tree.WritePicture("AcadGrown/part.png", 30, 10, 128, 128, 128);
        Tree.WritePicture("AcadGrown/sample.png", 20, 20, 200, 100, 100);
        Tree.WritePicture("AcadGrown/mask.png", 20, 20, 0, 0, 255);
        // Half a mask, so that tests can tell it from mask.png, which is blue all over.
        TDABSelect Mask(20, 20, false); // the left half selected
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 20; ++y)
                Mask.Mask.SetPixel(x, y, 255);
        // Binary, because a translation of line ends would change the bytes of the selection.
        std::ofstream Stream(Tree.Picture("AcadGrown/mask.QVS"), std::ios::binary);
        Mask.SaveToStream(Stream);
    }

    void Gown(const std::string& Name, const std::string& Bytes) const {
        Tree.WriteConfig("AcadGrown/" + Name, Bytes);
    }
    std::filesystem::path GownFile(const std::string& Name) const { return Tree.Config("AcadGrown/" + Name); }

    // GoogleTest makes a new fixture for each test and SetUp writes the files again, so a file
    // rewritten by one test does not reach the next.
    test::TCatalogueTree Tree;
};

// The female style is in force until SetMale, and the first entry of each list is chosen on
// loading, so the lists seen here are those of "Uni A" and "Bachelor of Arts".
TEST_F(AcadGrown, ReadsTheChainInCommaText) {
    TAcadGrown Catalogue(Tree.Folders());
    ASSERT_EQ(Catalogue.UniformTypes().size(), 2u);
    EXPECT_EQ(Catalogue.UniformTypes()[1].Number, 1);
    ASSERT_EQ(Catalogue.Styles().size(), 1u);
    ASSERT_EQ(Catalogue.Universities().size(), 2u);
    EXPECT_EQ(Catalogue.Universities()[1].Name, "Uni B");
    ASSERT_EQ(Catalogue.Degrees().size(), 3u);
    const TDegreeItem& Degree = Catalogue.Degrees()[0];
    EXPECT_EQ(Degree.Name, "Bachelor of Arts");
    EXPECT_EQ(Degree.GownFile, "gown.png");
    EXPECT_EQ(Degree.RefCentre, 100);
    EXPECT_EQ(Degree.RefWidth, 200);
    EXPECT_EQ(Degree.OverlayMaskFile, "mask.QVS");
    EXPECT_TRUE(Catalogue.Degrees()[1].OverlayFile.empty());
    ASSERT_TRUE(Catalogue.TemplateFaculty());
    // Code 11 splits into its tens, the colour mode 1, and its units, the kind 1. "Fixed one" has
    // code 20: mode 2, kind 0.
    EXPECT_EQ(Catalogue.TemplateFaculty()->Kind, 1);
    EXPECT_EQ(Catalogue.TemplateFaculty()->ColourMode, 1);
    EXPECT_EQ(Catalogue.TemplateFaculty()->Parts[0].Param1, 160);
    ASSERT_EQ(Catalogue.Faculties().size(), 2u); // the template is not listed
    EXPECT_EQ(Catalogue.Faculties()[0].Name, "Fixed one");
    EXPECT_EQ(Catalogue.Faculties()[0].ColourMode, 2);
    EXPECT_EQ(Catalogue.Faculties()[0].Kind, 0);

    // The male style leads to another institution list, and everything below is read again. "Uni
    // M" shares deg-b.csv with "Uni B", so "Doctor" now stands first.
    Catalogue.SetMale(true);
    ASSERT_EQ(Catalogue.Universities().size(), 1u);
    EXPECT_EQ(Catalogue.Universities()[0].Name, "Uni M");
    EXPECT_EQ(Catalogue.Degrees()[0].Name, "Doctor");
}

// Without quotes the name makes three fields, so the row reads Bachelor, of, Arts, fac.csv and so
// on. The fourth field must be a number and now holds "fac.csv". The good row before it shows that
// Line counts from 1.
TEST_F(AcadGrown, AnUnquotedBlankShiftsTheColumnsAndFailsNamingTheLine) {
    Gown("deg-a.csv",
         "Good,fac.csv,gown.png,1,2,3,4\r\nBachelor of Arts,fac.csv,gown.png,10,100,190,200\r\n");
    try {
        TAcadGrown Catalogue(Tree.Folders());
        FAIL();
    } catch (const TCatalogueError& Error) {
        EXPECT_EQ(Error.Problem, TCatalogueProblem::NotANumber);
        EXPECT_EQ(Error.File, GownFile("deg-a.csv"));
        EXPECT_EQ(Error.Line, 2);
    }
    // Six fields, one short of the seven that a degree needs.
    Gown("deg-a.csv", "Short,fac.csv,gown.png,1,2,3\r\n");
    EXPECT_THROW(TAcadGrown Catalogue(Tree.Folders()), TCatalogueError);
}

// A code is split by floor division: −5 = −1 · 10 + 5 gives mode −1 and kind 5, where the / and %
// of C++ would give 0 and −5. Code() puts the two together again. For 123 the quotient is 12, of
// which the mode keeps the 2, and the kind is 3, hence 23.
TEST_F(AcadGrown, FacultyCodesAndPartCounts) {
    // 2 + 13 · 6 = 80 fields, enough for thirteen parts, of which ten are kept.
    std::string Eighty = "TenParts,21";
    for (int Part = 0; Part < 13; ++Part)
        Eighty += ",p.png,1,2,3,4,5";
    ASSERT_EQ(std::count(Eighty.begin(), Eighty.end(), ',') + 1, 80);
    Gown("fac.csv", "Template,12\r\n" + Eighty +
                        "\r\nThree,5,a,1,1,1,1,1,b,2,2,2,2,2,c,3,3,3,3,3,d,4,4,4\r\n"
                        "Negative,-5\r\nLarge,123\r\n");
    TAcadGrown Catalogue(Tree.Folders());
    ASSERT_TRUE(Catalogue.TemplateFaculty());
    EXPECT_EQ(Catalogue.TemplateFaculty()->ColourMode, 1);
    EXPECT_EQ(Catalogue.TemplateFaculty()->Kind, 2);
    // A name and a code alone make a valid row, here even for the template.
    EXPECT_TRUE(Catalogue.TemplateFaculty()->Parts.empty());
    const auto& F = Catalogue.Faculties();
    ASSERT_EQ(F.size(), 4u);
    EXPECT_EQ(F[0].Parts.size(), 10u); // 80 fields
    EXPECT_EQ(F[0].ColourMode, 2);
    EXPECT_EQ(F[0].Kind, 1);
    // The fourth group has only four of its six fields; it is dropped without making the row an
    // error.
    EXPECT_EQ(F[1].Parts.size(), 3u); // 2 + 6 · 3 + 4 fields
    EXPECT_EQ(F[1].Parts[2].File, "c");
    EXPECT_EQ(F[1].ColourMode, 0);
    EXPECT_EQ(F[1].Kind, 5);
    EXPECT_EQ(F[2].Code(), -5);
    EXPECT_EQ(F[2].ColourMode, -1);
    EXPECT_EQ(F[2].Kind, 5);
    EXPECT_EQ(F[3].Code(), 23); // the mode's last digit is kept
}

// One catalogue is led through the cases in this order on purpose: each step must replace or
// switch off what the step before it loaded.
TEST_F(AcadGrown, OverlaysFollowTheDegreeWithTheirOwnMasks) {
    TAcadGrown Catalogue(Tree.Folders());
    ASSERT_TRUE(Catalogue.HasOverlay());
    const TDABLayer& Sample = Catalogue.OverlayLayer();
    EXPECT_EQ(Sample.W, 20);
    ASSERT_NE(Sample.Selection, nullptr); // ".QVS": read as a selection file
    ASSERT_NE(Sample.ActiveSelectionMask(), nullptr);
    EXPECT_EQ(Sample.ActiveSelectionMask()->GetPixel(9, 5), 255);
    EXPECT_EQ(Sample.ActiveSelectionMask()->GetPixel(10, 5), 0);

    // Since the old picture stays loaded, HasOverlay and not the layer's size tells whether the
    // degree has an overlay.
    Catalogue.SetDegreeIndex(1); // seven fields: no overlay, the picture stays
    EXPECT_FALSE(Catalogue.HasOverlay());
    EXPECT_EQ(Catalogue.OverlayLayer().W, 20);

    // The mask loaded for the first degree must not cling to this one.
    Catalogue.SetDegreeIndex(2); // eight fields: the picture without a mask
    EXPECT_TRUE(Catalogue.HasOverlay());
    EXPECT_EQ(Catalogue.OverlayLayer().ActiveSelectionMask(), nullptr);

    // Pixel (15, 15) lies in the half that mask.QVS leaves unselected, so 255 there shows that
    // mask.png has taken its place.
    Catalogue.SetUniversityIndex(1); // a picture mask: its blue bytes
    EXPECT_TRUE(Catalogue.HasOverlay());
    ASSERT_NE(Catalogue.OverlayLayer().ActiveSelectionMask(), nullptr);
    EXPECT_EQ(Catalogue.OverlayLayer().ActiveSelectionMask()->GetPixel(15, 15), 255);
}

// A faculty file that is missing or empty is no error, unlike a malformed row: the catalogue goes
// on with no template, no faculties and no current faculty, and new faculties cannot be made.
TEST_F(AcadGrown, AMissingOrEmptyFacultyFileLeavesNoTemplate) {
    TAcadGrown Catalogue(Tree.Folders());
    ASSERT_TRUE(Catalogue.TemplateFaculty());
    EXPECT_TRUE(Catalogue.NewFacultyFromTemplate("New", 1, 2, 3));
    Catalogue.SetDegreeIndex(2); // "fac-missing.csv"
    EXPECT_FALSE(Catalogue.TemplateFaculty());
    EXPECT_TRUE(Catalogue.Faculties().empty());
    EXPECT_FALSE(Catalogue.NewFacultyFromTemplate("New", 1, 2, 3));
    EXPECT_EQ(Catalogue.CurrentFaculty(), nullptr);
    Catalogue.SetUniversityIndex(1); // "fac-empty.csv"
    EXPECT_FALSE(Catalogue.TemplateFaculty());
    EXPECT_TRUE(Catalogue.Faculties().empty());
    // With no template there is nothing to save, so the empty file must not gain so much as a line
    // end. Having chosen "PhD" before must not have created its missing file either.
    Catalogue.SaveFaculties();
    EXPECT_EQ(test::ReadBytes(GownFile("fac-empty.csv")), "");
    EXPECT_FALSE(std::filesystem::exists(GownFile("fac-missing.csv")));
}

TEST_F(AcadGrown, AddingAndDeletingReplaceTheFacultyFileAndNamesRoundTrip) {
    const std::filesystem::path File = GownFile("fac.csv");
    const std::filesystem::path OldLink = Tree.Root / "old-fac.csv";
    // The second link keeps the old bytes readable after the file is replaced. It also keeps the
    // old inode in use, so the file system cannot give its number to the new file and the
    // comparison of inodes holds.
    std::filesystem::create_hard_link(File, OldLink);
    const std::string Old = test::ReadBytes(File);
    const ino_t OldInode = test::InodeOf(File);

    // The quotes, comma and blanks in the name force it to be quoted and its inner quotes doubled.
    const std::string Name = "คณะ \"ทดสอบ\", ก (ชมพู)";
    {
        TAcadGrown Catalogue(Tree.Folders());
        // Kind, mode, picture and position come from the template; the three numbers become the
        // colour parameters of the part.
        std::optional<TFacultyItem> Faculty = Catalogue.NewFacultyFromTemplate(Name, -7, 3, -2);
        ASSERT_TRUE(Faculty);
        EXPECT_EQ(Faculty->Kind, 1);
        EXPECT_EQ(Faculty->ColourMode, 1);
        EXPECT_EQ(Faculty->Parts[0].File, "part.png");
        Catalogue.AddFaculty(*Faculty);
        EXPECT_EQ(Catalogue.Faculties().size(), 3u);
    }
    EXPECT_NE(test::InodeOf(File), OldInode); // a new file took the old one's place
    EXPECT_EQ(test::ReadBytes(OldLink), Old); // which was never written over
    // The rows that were there, the template first, come out exactly as SetUp wrote them; the new
    // one is added at the end.
    EXPECT_EQ(test::ReadBytes(File), "Template,11,part.png,10,20,160,120,120\r\n"
                                     "\"Fixed one\",20,part.png,10,20,0,100,0\r\n"
                                     "Shift,11,part.png,10,20,0,0,0\r\n"
                                     "\"คณะ \"\"ทดสอบ\"\", ก (ชมพู)\",11,part.png,10,20,-7,3,-2\r\n");
    // A second catalogue, so that the name comes from the disk and not from memory.
    TAcadGrown Again(Tree.Folders());
    ASSERT_EQ(Again.Faculties().size(), 3u);
    EXPECT_EQ(Again.Faculties()[2].Name, Name);
    EXPECT_EQ(Again.Faculties()[2].Parts[0].Param1, -7);

    const ino_t Added = test::InodeOf(File);
    // Index 1 is "Shift", as the template is not counted.
    Again.DeleteFaculty(1);
    EXPECT_NE(test::InodeOf(File), Added);
    TAcadGrown Third(Tree.Folders());
    ASSERT_EQ(Third.Faculties().size(), 2u);
    EXPECT_EQ(Third.Faculties()[0].Name, "Fixed one");
    EXPECT_EQ(Third.Faculties()[1].Name, Name);
}

// The three bytes are not valid UTF-8, so the file is taken for code page 874. Adding a faculty
// must keep that encoding, or the name already there would change its bytes. The new faculty has
// the same name as the old one, and both are kept.
TEST_F(AcadGrown, AFacultyFileInCodePage874IsWrittenBackInIt) {
    // "คณะ" (faculty) in code page 874.
    const std::string Thai = "\xA4\xB3\xD0";
    Gown("fac.csv", "Template,11,part.png,10,20,160,120,120\r\n" + Thai + ",11,part.png,1,2,3,4,5\r\n");
    TAcadGrown Catalogue(Tree.Folders());
    ASSERT_EQ(Catalogue.Faculties().size(), 1u);
    EXPECT_EQ(Catalogue.Faculties()[0].Name, "คณะ");
    Catalogue.AddFaculty(*Catalogue.NewFacultyFromTemplate("คณะ", 1, 2, 3));
    EXPECT_EQ(test::ReadBytes(GownFile("fac.csv")), "Template,11,part.png,10,20,160,120,120\r\n" + Thai +
                                                        ",11,part.png,1,2,3,4,5\r\n" + Thai +
                                                        ",11,part.png,10,20,1,2,3\r\n");
}

// The name is kept as the degree's row gives it, but its file counts as missing, without an error.
// The file outside is real and well formed, so reading it would give a template and one faculty.
TEST_F(AcadGrown, AFacultyFileNameThatLeavesTheFolderIsNeitherReadNorWritten) {
    Tree.WriteConfig("outside.csv", "Template,11,part.png,0,0,0,0,0\r\nF,11\r\n");
    Gown("deg-a.csv", "Escape,..\\outside.csv,gown.png,0,0,0,0\r\n");
    TAcadGrown Catalogue(Tree.Folders());
    EXPECT_EQ(Catalogue.FacultyFile(), "..\\outside.csv");
    EXPECT_FALSE(Catalogue.TemplateFaculty());
    EXPECT_TRUE(Catalogue.Faculties().empty());
    Catalogue.SaveFaculties();
    EXPECT_EQ(test::ReadBytes(Tree.Config("outside.csv")), "Template,11,part.png,0,0,0,0,0\r\nF,11\r\n");
}

// The faculties are loaded while their folder exists. A plain file then takes the folder's name,
// so nothing can be written below it, whatever rights the user has.
TEST_F(AcadGrown, AFailedSaveLeavesTheFacultiesAsTheyWere) {
    Gown("deg-a.csv", "Sub,sub\\fac.csv,gown.png,0,0,0,0\r\n");
    Gown("sub/fac.csv", "Template,11,part.png,0,0,0,0,0\r\nA,11\r\nB,11\r\n");
    TAcadGrown Catalogue(Tree.Folders());
    ASSERT_EQ(Catalogue.Faculties().size(), 2u);
    std::filesystem::remove_all(GownFile("sub"));
    Gown("sub", "a file where the folder was");
    // The template is still in memory, so the faculty itself can be made; it is the save that
    // throws, and "C" must not remain in the list.
    EXPECT_THROW(Catalogue.AddFaculty(*Catalogue.NewFacultyFromTemplate("C", 0, 0, 0)), TCatalogueError);
    EXPECT_EQ(Catalogue.Faculties().size(), 2u);
    try {
        Catalogue.DeleteFaculty(1);
        FAIL();
    } catch (const TCatalogueError& Error) {
        EXPECT_EQ(Error.Problem, TCatalogueProblem::CannotWrite);
    }
    ASSERT_EQ(Catalogue.Faculties().size(), 2u);
    EXPECT_EQ(Catalogue.Faculties()[1].Name, "B");
}

TEST_F(AcadGrown, ComposesTheGownWithTheFacultysPartsRecoloured) {
    TAcadGrown Catalogue(Tree.Folders());
    // The part's grey colourised as faculty "Fixed one" asks (mode 2, hue 0, saturation 100).
    TDABLayer Expected(1, 1);
    Expected.R.SetPixel(0, 0, 128);
    Expected.G.SetPixel(0, 0, 128);
    Expected.B.SetPixel(0, 0, 128);
    // The expected colour comes from the same function that recolours parts, so this test checks
    // which parameters reach which pixels, not the colour arithmetic.
    ApplyFacultyColour(Expected, kColorize, 0, 100, 0);
    const uint32_t Recoloured = test::ColourAt(Expected, 0, 0);
    // If the colour did not change, the checks below could not tell a recoloured part from an
    // untouched one.
    ASSERT_NE(Recoloured, test::Rgb(128, 128, 128));

    // ComposeGown draws the parts of the chosen faculty, so the index is set before it.
    Catalogue.SetFacultyIndex(0);
    Catalogue.ComposeGown();
    ASSERT_NE(Catalogue.GownLayer(), nullptr);
    const TDABLayer& Gown = *Catalogue.GownLayer();
    EXPECT_EQ(Gown.W, 200);
    // The part covers columns 10 to 39 and rows 20 to 29. The first two points are opposite
    // corners of it, the next two lie one pixel to its right and one above it.
    EXPECT_EQ(test::ColourAt(Gown, 10, 20), Recoloured); // the part, 30 × 10 at (10, 20)
    EXPECT_EQ(test::ColourAt(Gown, 39, 29), Recoloured);
    EXPECT_EQ(test::ColourAt(Gown, 40, 29), kGownColour);
    EXPECT_EQ(test::ColourAt(Gown, 10, 19), kGownColour);

    Catalogue.SetFacultyIndex(1); // mode 1 with 0, 0, 0: the part as drawn
    Catalogue.ComposeGown();
    EXPECT_EQ(test::ColourAt(*Catalogue.GownLayer(), 20, 25), test::Rgb(128, 128, 128));

    // Composing again notices files that have gone. A missing part is left out and the gown shows
    // through; a missing gown leaves no layer, so GownLayer() must be checked for null after
    // composing.
    std::filesystem::remove(Tree.Picture("AcadGrown/part.png"));
    Catalogue.ComposeGown();
    EXPECT_EQ(test::ColourAt(*Catalogue.GownLayer(), 20, 25), kGownColour);
    std::filesystem::remove(Tree.Picture("AcadGrown/gown.png"));
    Catalogue.ComposeGown();
    EXPECT_EQ(Catalogue.GownLayer(), nullptr);
}

} // namespace
} // namespace tessel
