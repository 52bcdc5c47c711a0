/*
 * Tests for TGovUniform, which loads a chain of linked CSV lists and draws the chosen uniform from
 * picture files. A row of Main.csv names the male and female uniform lists, a uniform row names
 * its organisation list, and an organisation row names its levels, band lists and extra signs.
 * SetUp writes this tree to disk, and each test then constructs a catalogue over it, moves its
 * indices and reads back the lists or probes pixels. Tests may rewrite or delete files while a
 * catalogue is alive, which shows when it goes back to disk. ComposeUniform has to run before
 * GarmentLayer shows the current selection.
 */
#include "catalogue/UniformLoader.h"
#include "catalogue/tests/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

using test::Rgb;

constexpr uint32_t kGrey = 0x646464; // the uniform picture, (100, 100, 100)
// Red sits in the low byte: the pictures written as (255, 0, 0) are expected to read back as
// 0x0000FF.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// A small uniform catalogue: two types, two sexes, organisations with pins, levels with
// shoulder pieces, a band list of two entries (the second's band file missing), and
// extra signs.
class GovUniform : public testing::Test {
protected:
    // The catalogue reads its lists in its constructor, so a test that needs different starting
    // content must rewrite the file before constructing one.
    void SetUp() override {
        // The comma inside "Dress, full" belongs to the name: the row must still give m.csv as the
        // male file.
        Tree.WriteConfig("Main.csv", "Dress, full,m.csv,f.csv\r\nWhite,m.csv,f2.csv\r\n");
        Tree.WriteConfig("m.csv", "Male one,um.png,org.csv\r\nMale two,um.png,org2.csv\r\n");
        Tree.WriteConfig("f.csv", "Female one,uf.png,org.csv\r\n");
        // Thirteen fields: name, level file, band-list file, three pins as file, x, y, then the
        // extra-sign file. Pin 2 of the first row is a real picture called none.png, while the
        // second row spells the bare word in three different cases.
        Tree.WriteConfig("org.csv",
                         "Ministry, A,levels.csv,bandlist.csv,p1.png,10,10,none.png,30,10,"
                         "p3.png,295,100,signs.csv\r\n"
                         "Office B,levels.csv,bandlist-b.csv,p1.png,0,0,NONE,0,0,None,0,0,NoNe\r\n");
        Tree.WriteConfig("org2.csv", "Dept,levels.csv,nolist.csv,none,0,0,none,0,0,none,0,0,none\r\n");
        // Eight fields: name, two shoulder pieces as file, x, y, and the default band. Both levels
        // use the same band-list files, because those hang on the organisation and not on the
        // level.
        Tree.WriteConfig("levels.csv",
                         "Level 1,none,0,0,sh.png,150,5,1\r\nLevel 2,sh.png,5,5,sh.png,150,5,9\r\n");
        Tree.WriteConfig("bandlist.csv", "Ribbons, set,bands.csv\r\nOther,bands-missing.csv\r\n");
        // Eleven fields: name, base with its position on the garment, two overlays with their
        // centres on the base, and the preview picture.
        Tree.WriteConfig("bands.csv", "Band one,base.png,20,60,ov.png,100,50,none,0,0,prev.png\r\n"
                                      "Band two,NONE,20,60,ov.png,100,50,none,0,0,none\r\n");
        Tree.WriteConfig("signs.csv", "Signs A,sig.png,50,5,sig.png,60,5\r\nOnly name\r\nName "
                                      "two,x.png,1\r\n\r\nFive,sig.png,1,2,sig.png,3\r\n");
        Tree.WritePicture("um.png", 300, 200, 100, 100, 100);
        // Ten pixels wider than the male picture, so the garment's width tells which of the two
        // was used.
        Tree.WritePicture("uf.png", 310, 200, 100, 100, 100);
        Tree.WritePicture("pin/p1.png", 10, 10, 255, 0, 0);
        Tree.WritePicture("pin/none.png", 10, 10, 0, 0, 255);
        Tree.WritePicture("pin/p3.png", 20, 30, 0, 255, 0);
        Tree.WritePicture("shoulder/sh.png", 8, 8, 0, 0, 255);
        Tree.WritePicture("band/base.png", 200, 100, 255, 255, 255);
        Tree.WritePicture("band/ov.png", 40, 20, 255, 0, 0);
        Tree.WritePicture("band/prev.png", 30, 10, 0, 0, 0);
        // Alpha 128 makes the signs blend with the grey below, so a probe can tell blending from
        // plain overwriting.
        Tree.WritePicture("pin/sig.png", 4, 4, 255, 255, 0, 128); // half transparent
    }

    test::TCatalogueTree Tree;
};

TEST_F(GovUniform, ReadsTheChainFromTheFirstRowsAndTheFemaleList) {
    TGovUniform Catalogue(Tree.Folders());
    ASSERT_EQ(Catalogue.UniformTypes().size(), 2u);
    EXPECT_EQ(Catalogue.UniformTypes()[0].Name, "Dress, full");
    EXPECT_EQ(Catalogue.UniformTypes()[0].MaleFile, "m.csv");
    // A new catalogue starts on the female side, so the first uniform list comes from f.csv.
    EXPECT_FALSE(Catalogue.Male());
    ASSERT_EQ(Catalogue.Uniforms().size(), 1u);
    EXPECT_EQ(Catalogue.Uniforms()[0].Name, "Female one");
    ASSERT_EQ(Catalogue.Orgs().size(), 2u);
    const TOrgInfo& Org = Catalogue.Orgs()[0];
    EXPECT_EQ(Org.Name, "Ministry, A");
    EXPECT_EQ(Org.Pin3File, "p3.png");
    EXPECT_EQ(Org.Pin3X, 295);
    EXPECT_EQ(Org.ExtraSignFile, "signs.csv");
    ASSERT_EQ(Catalogue.Levels().size(), 2u);
    EXPECT_EQ(Catalogue.Levels()[1].Shoulder1X, 5);
    EXPECT_EQ(Catalogue.Levels()[1].DefaultBand, 9);
    ASSERT_EQ(Catalogue.BandLists().size(), 2u);
    EXPECT_EQ(Catalogue.BandLists()[0].Name, "Ribbons, set");
    EXPECT_EQ(Catalogue.BandLists()[0].BandFile, "bands.csv");
    ASSERT_EQ(Catalogue.Bands().size(), 2u);
    EXPECT_EQ(Catalogue.Bands()[0].Overlay1Y, 50);

    // Switching the sex reloads the uniform list at once from m.csv, which has two rows where
    // f.csv has one.
    Catalogue.SetMale(true);
    ASSERT_EQ(Catalogue.Uniforms().size(), 2u);
    EXPECT_EQ(Catalogue.Uniforms()[1].Name, "Male two");
    // "Male two" points to org2.csv, so the organisations must follow the uniform index: one entry
    // instead of two.
    Catalogue.SetUniformIndex(1);
    ASSERT_EQ(Catalogue.Orgs().size(), 1u);
    EXPECT_EQ(Catalogue.Orgs()[0].Name, "Dept");
}

// A row gives (fields - 1) / 3 signs, rounded down: seven fields give 2, three give 0 and six give
// 1. Left-over fields are dropped without an error.
TEST_F(GovUniform, ExtraSignLinesHoldANameAndWholeTriples) {
    TGovUniform Catalogue(Tree.Folders());
    ASSERT_EQ(Catalogue.ExtraSigns().size(), 4u); // the blank line is skipped
    const auto& Signs = Catalogue.ExtraSigns();
    EXPECT_EQ(Signs[0].Name, "Signs A");
    ASSERT_EQ(Signs[0].Signs.size(), 2u);
    EXPECT_EQ(Signs[0].Signs[1].X, 60);
    EXPECT_EQ(Signs[1].Name, "Only name");
    EXPECT_TRUE(Signs[1].Signs.empty());
    EXPECT_TRUE(Signs[2].Signs.empty()); // a name and two fields
    EXPECT_EQ(Signs[3].Name, "Five");    // a name and five fields: one sign
    ASSERT_EQ(Signs[3].Signs.size(), 1u);
    EXPECT_EQ(Signs[3].Signs[0].File, "sig.png");
    EXPECT_EQ(Signs[3].Signs[0].Y, 2);
}

TEST_F(GovUniform, NoneInAnyCaseNamesNothingButAFileNamedNoneIsAFile) {
    TGovUniform Catalogue(Tree.Folders());
    EXPECT_TRUE(Catalogue.OrgHasExtraSigns());
    // Turned on while the organisation has signs, so the checks after the switch cover the case
    // where the option had been in use.
    Catalogue.SetUseExtraSigns(true);
    EXPECT_TRUE(Catalogue.UseExtraSigns());
    Catalogue.SetOrgIndex(1); // "NoNe"
    EXPECT_FALSE(Catalogue.OrgHasExtraSigns());
    EXPECT_TRUE(Catalogue.ExtraSigns().empty());
    // The request is refused without an error when the organisation has no signs.
    Catalogue.SetUseExtraSigns(true);
    EXPECT_FALSE(Catalogue.UseExtraSigns());
    // With an empty sign list, an index of 2 falls back to 0.
    Catalogue.SetExtraSignIndex(2);
    EXPECT_EQ(Catalogue.ExtraSignIndex(), 0);

    Catalogue.SetOrgIndex(0);
    Catalogue.ComposeUniform();
    const TDABLayer* Garment = Catalogue.GarmentLayer();
    ASSERT_NE(Garment, nullptr);
    // Pin 2 is 10 × 10 at (30, 10) and covers x 30..39, y 10..19, so this point lies inside it.
    EXPECT_EQ(test::ColourAt(*Garment, 35, 15), Rgb(0, 0, 255)); // pin 2 "none.png" is drawn
}

TEST_F(GovUniform, SettersClampAndReloadOnlyWhatLiesBelow) {
    TGovUniform Catalogue(Tree.Folders());
    // With two levels the valid indices are 0 and 1: 99 becomes 1 and -4 becomes 0.
    Catalogue.SetLevelIndex(99);
    EXPECT_EQ(Catalogue.LevelIndex(), 1);
    Catalogue.SetLevelIndex(-4);
    EXPECT_EQ(Catalogue.LevelIndex(), 0);
    // A level changes nothing else: the level file is not read again.
    Tree.WriteConfig("levels.csv", "Changed,none,0,0,none,0,0,0\r\n");
    Catalogue.SetLevelIndex(1);
    // The file on disk now has one row, so a count of two proves that the list in memory was used.
    EXPECT_EQ(Catalogue.Levels().size(), 2u);

    // A band index other than 0 is needed here, so that the later check can tell a kept index from
    // a reset one.
    Catalogue.SetBandIndex(1);
    Tree.WriteConfig("bands.csv", "Reread,none,0,0,none,0,0,none,0,0,none\r\n");
    Catalogue.SetBandListIndex(0); // the current entry: nothing is read
    EXPECT_EQ(Catalogue.Bands().size(), 2u);
    Catalogue.SetBandListIndex(1); // its band file is missing: no bands, the index kept
    EXPECT_TRUE(Catalogue.Bands().empty());
    EXPECT_EQ(Catalogue.BandIndex(), 1);
    // The kept index 1 points past the empty band list, and building must give null rather than
    // read that entry.
    EXPECT_EQ(Catalogue.BuildBandLayer(), nullptr);
    // Coming back from another entry does read the file, and now finds the single row written
    // above.
    Catalogue.SetBandListIndex(0);
    ASSERT_EQ(Catalogue.Bands().size(), 1u);
    EXPECT_EQ(Catalogue.Bands()[0].Name, "Reread");

    // A missing list file counts as an empty list and not as an error, and everything below it
    // must be emptied too, or levels and bands of the former type would remain selectable.
    Catalogue.SetUniformTypeIndex(7); // past the end: the last type
    EXPECT_EQ(Catalogue.UniformTypeIndex(), 1);
    EXPECT_TRUE(Catalogue.Uniforms().empty()); // "f2.csv" is missing
    EXPECT_TRUE(Catalogue.Orgs().empty());
    EXPECT_TRUE(Catalogue.Levels().empty());
    EXPECT_TRUE(Catalogue.Bands().empty());
    EXPECT_EQ(Catalogue.OrgIndex(), 0);
}

TEST_F(GovUniform, AMissingBandListLeavesNoBandsOfThePreviousOrganisation) {
    TGovUniform Catalogue(Tree.Folders());
    ASSERT_FALSE(Catalogue.Bands().empty());
    Catalogue.SetOrgIndex(1); // its band-list file does not exist
    EXPECT_TRUE(Catalogue.BandLists().empty());
    EXPECT_TRUE(Catalogue.Bands().empty());
    Catalogue.ComposeUniform();
    ASSERT_NE(Catalogue.GarmentLayer(), nullptr);
    // With the first organisation's band this point would be red, as its overlay covers garment x
    // 100..139, y 100..119.
    EXPECT_EQ(test::ColourAt(*Catalogue.GarmentLayer(), 110, 105), kGrey); // no band drawn
}

TEST_F(GovUniform, EmptyAndMissingParentsLeaveEmptyChildrenAndNothingComposed) {
    // The casts give both list elements one type; without them the braced list has no common type
    // to deduce. The null entry stands for a deleted Main.csv.
    for (const char* Main : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (Main)
            Tree.WriteConfig("Main.csv", Main);
        else
            std::filesystem::remove(Tree.Config("Main.csv"));
        TGovUniform Catalogue(Tree.Folders());
        EXPECT_TRUE(Catalogue.UniformTypes().empty());
        EXPECT_TRUE(Catalogue.Uniforms().empty());
        EXPECT_TRUE(Catalogue.Orgs().empty());
        EXPECT_TRUE(Catalogue.ExtraSigns().empty());
        // On empty lists the setters must settle at 0; clamping to size - 1 would give -1.
        Catalogue.SetUniformTypeIndex(3);
        Catalogue.SetMale(true);
        Catalogue.SetUniformIndex(2);
        Catalogue.SetOrgIndex(1);
        Catalogue.SetBandListIndex(1);
        EXPECT_EQ(Catalogue.UniformTypeIndex(), 0);
        EXPECT_EQ(Catalogue.UniformIndex(), 0);
        EXPECT_EQ(Catalogue.OrgIndex(), 0);
        EXPECT_EQ(Catalogue.BandListIndex(), 0);
        EXPECT_FALSE(Catalogue.OrgHasExtraSigns());
        Catalogue.ComposeUniform();
        EXPECT_EQ(Catalogue.GarmentLayer(), nullptr);
        EXPECT_EQ(Catalogue.BandPreviewFile(), std::nullopt);
    }
    // An empty organisation file under a uniform: no levels, bands or signs.
    Tree.WriteConfig("Main.csv", "T,m.csv,f.csv\r\n");
    Tree.WriteConfig("org.csv", "");
    TGovUniform Catalogue(Tree.Folders());
    EXPECT_EQ(Catalogue.Uniforms().size(), 1u);
    EXPECT_TRUE(Catalogue.Orgs().empty());
    EXPECT_TRUE(Catalogue.Levels().empty());
    EXPECT_TRUE(Catalogue.BandLists().empty());
    Catalogue.ComposeUniform();
    ASSERT_NE(Catalogue.GarmentLayer(), nullptr); // the bare uniform
    // Pin 1 would cover x 10..19, y 10..19, so grey here shows that no organisation piece was
    // drawn.
    EXPECT_EQ(test::ColourAt(*Catalogue.GarmentLayer(), 15, 15), kGrey);
}

TEST_F(GovUniform, CrLfAndCodePage874FilesRead) {
    // "ชุดขาว" in code page 874, CR LF line ends; the list files are found without a CR.
    Tree.WriteConfig("Main.csv", "\xAA\xD8\xB4\xA2\xD2\xC7,m.csv,f.csv\r\nB,m.csv,f.csv");
    TGovUniform Catalogue(Tree.Folders());
    ASSERT_EQ(Catalogue.UniformTypes().size(), 2u);
    EXPECT_EQ(Catalogue.UniformTypes()[0].Name, "ชุดขาว");
    // The last row has no line end and must still be read whole.
    EXPECT_EQ(Catalogue.UniformTypes()[1].FemaleFile, "f.csv");
    EXPECT_EQ(Catalogue.Uniforms().size(), 1u);
}

TEST_F(GovUniform, ABadNumberNamesTheFileAndLineAndAFailedSetterChangesNothing) {
    struct Case {
        const char* File;
        const char* Text;
        TCatalogueProblem Problem;
        int Line;
    };
    // The organisation case has its fault, "1 " with a trailing space, in row 2, which is not the
    // selected row: a list is checked in full when it loads. A level row of seven fields is one
    // short. A blank line is an error in bands.csv, although signs.csv skips it.
    const Case Cases[] = {
        {"org.csv",
         "A,levels.csv,bandlist.csv,p1.png,10,10,none,0,0,none,0,0,none\r\nB,l,b,p,1 ,2,p,3,4,p,5,6,none\r\n",
         TCatalogueProblem::NotANumber, 2},
        {"levels.csv", "L,none,0,0,none,0,0\r\n", TCatalogueProblem::TooFewFields, 1},
        {"bands.csv", "\r\n", TCatalogueProblem::TooFewFields, 1},
        {"signs.csv", "S,sig.png,x,1\r\n", TCatalogueProblem::NotANumber, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        // The old content is put back after each case, so that just one file is broken at a time
        // and the reported name is unambiguous.
        const std::string Old = test::ReadBytes(Tree.Config(C.File));
        Tree.WriteConfig(C.File, C.Text);
        try {
            TGovUniform Catalogue(Tree.Folders());
            FAIL() << "loaded";
        } catch (const TCatalogueError& Error) {
            EXPECT_EQ(Error.Problem, C.Problem);
            EXPECT_EQ(Error.File, Tree.Config(C.File));
            // Lines are counted from 1.
            EXPECT_EQ(Error.Line, C.Line);
        }
        Tree.WriteConfig(C.File, Old);
    }

    TGovUniform Catalogue(Tree.Folders());
    // Moved off 0 first, so that a level index reset by the failed setter would show.
    Catalogue.SetLevelIndex(1);
    Tree.WriteConfig("levels.csv", "L,none,x,0,none,0,0,0\r\n");
    // The second organisation uses levels.csv as well, so selecting it reads the broken file. The
    // setter must leave the old index and lists in place when it throws, or the catalogue would
    // mix two organisations.
    EXPECT_THROW(Catalogue.SetOrgIndex(1), TCatalogueError);
    EXPECT_EQ(Catalogue.OrgIndex(), 0);
    EXPECT_EQ(Catalogue.LevelIndex(), 1);
    EXPECT_EQ(Catalogue.Levels().size(), 2u);
    EXPECT_EQ(Catalogue.Bands().size(), 2u);
}

TEST_F(GovUniform, ComposesEveryPieceAtItsPlace) {
    TGovUniform Catalogue(Tree.Folders());
    // Level 2 is the one with both shoulder pieces. Its default band is 9, beyond the two bands,
    // yet the probes expect band 0: choosing a level does not move the band index.
    Catalogue.SetLevelIndex(1);
    Catalogue.SetUseExtraSigns(true);
    Catalogue.SetExtraSignIndex(0);
    Catalogue.ComposeUniform();
    const TDABLayer* Garment = Catalogue.GarmentLayer();
    ASSERT_NE(Garment, nullptr);
    EXPECT_EQ(Garment->W, 310); // the female uniform picture
    EXPECT_EQ(Garment->H, 200);
    // The garment stays opaque although half-transparent signs are drawn onto it.
    EXPECT_FALSE(Garment->HasAlpha());
    // Probes sit on the first and last pixels of pieces and just outside them, to catch shifts by
    // one. Pin 3 starts at x 295 and is 20 wide, so its columns 310..314 fall off the 310-pixel
    // garment. A sign over grey gives (255 × 128 + 100 × 127) / 255 = 177.8 for red and green and
    // 100 × 127 / 255 = 49.8 for blue, both rounded down.
    struct Probe {
        int X, Y;
        uint32_t Colour;
    };
    // Band base (200 × 100) at (20, 60); its overlay 40 × 20 centred at (100, 50) covers
    // base x 80..119, y 40..59, so garment x 100..139, y 100..119.
    const Probe Probes[] = {
        {13, 13, kRed},
        {19, 19, kRed},
        {20, 20, kGrey}, // pin 1, 10 × 10 at (10, 10)
        {295, 100, Rgb(0, 255, 0)},
        {309, 129, Rgb(0, 255, 0)},
        {294, 100, kGrey}, // pin 3, cut at the edge
        {5, 5, Rgb(0, 0, 255)},
        {150, 5, Rgb(0, 0, 255)},
        {158, 5, kGrey},          // both shoulder pieces
        {10, 10, Rgb(0, 0, 255)}, // shoulder piece 1 (8 × 8 at (5, 5)) is drawn over pin 1
        {20, 60, kWhite},
        {219, 159, kWhite},
        {19, 60, kGrey},
        {20, 160, kGrey},
        {100, 100, kRed},
        {139, 119, kRed},
        {99, 100, kWhite},
        {140, 119, kWhite},
        {100, 99, kWhite},
        {100, 120, kWhite},
        {50, 5, Rgb(177, 177, 49)},
        {60, 8, Rgb(177, 177, 49)}, // extra signs, half over grey
    };
    for (const Probe& P : Probes)
        EXPECT_EQ(test::ColourAt(*Garment, P.X, P.Y), P.Colour) << P.X << ", " << P.Y;
}

TEST_F(GovUniform, TheBandOverlayIsCutAtTheBaseAndABaseOfNoneDrawsNoBand) {
    Tree.WriteConfig("bands.csv", "Edge,base.png,0,0,ov.png,5,95,none,0,0,none\r\n"
                                  "No base,none,20,60,ov.png,100,50,none,0,0,none\r\n");
    TGovUniform Catalogue(Tree.Folders());
    // The band can be built without ComposeUniform, and the caller owns the returned layer.
    const std::unique_ptr<TDABLayer> Band = Catalogue.BuildBandLayer();
    ASSERT_NE(Band, nullptr);
    EXPECT_EQ(Band->W, 200);
    EXPECT_EQ(Band->H, 100);
    // The 40 × 20 overlay centred at (5, 95) would cover x -15..24, y 85..104. Cut to the 200 ×
    // 100 base, x 0..24 and y 85..99 remain, so x 25 is the first white column.
    EXPECT_EQ(test::ColourAt(*Band, 0, 99), kRed);
    EXPECT_EQ(test::ColourAt(*Band, 24, 85), kRed);
    EXPECT_EQ(test::ColourAt(*Band, 25, 85), kWhite);
    Catalogue.SetBandIndex(1);
    // A band without a base gives no layer even though its overlay picture exists, since the
    // overlay is placed relative to the base.
    EXPECT_EQ(Catalogue.BuildBandLayer(), nullptr);
    EXPECT_EQ(Catalogue.BandPreviewFile(), std::nullopt);
    Catalogue.SetBandIndex(0);
    EXPECT_EQ(Catalogue.BandPreviewFile(), std::nullopt); // "none"
}

TEST_F(GovUniform, MissingPicturesLeaveTheirPieceOutAndAMissingUniformLeavesNoGarment) {
    std::filesystem::remove(Tree.Picture("pin/p1.png"));
    std::filesystem::remove(Tree.Picture("band/ov.png"));
    TGovUniform Catalogue(Tree.Folders());
    EXPECT_EQ(Catalogue.BandPreviewFile(), Tree.Picture("band/prev.png"));
    Catalogue.ComposeUniform();
    ASSERT_NE(Catalogue.GarmentLayer(), nullptr);
    EXPECT_EQ(test::ColourAt(*Catalogue.GarmentLayer(), 12, 12), kGrey);
    // White is the band's base: losing the overlay must not lose the whole band.
    EXPECT_EQ(test::ColourAt(*Catalogue.GarmentLayer(), 110, 105), kWhite);
    std::filesystem::remove(Tree.Picture("uf.png"));
    // Composing reads the pictures again, and the garment of the previous call must not survive
    // when the uniform picture has gone.
    Catalogue.ComposeUniform();
    EXPECT_EQ(Catalogue.GarmentLayer(), nullptr);
    // A picture that is no picture is an error naming it.
    Tree.WriteConfig("../StoredImages/Uniform/uf.png", "not a picture");
    // A missing picture is tolerated, but one that exists and cannot be decoded makes
    // ComposeUniform throw.
    try {
        Catalogue.ComposeUniform();
        FAIL();
    } catch (const TCatalogueError& Error) {
        EXPECT_EQ(Error.Problem, TCatalogueProblem::BadPicture);
        EXPECT_EQ(Error.File.filename(), "uf.png");
    }
}

} // namespace
} // namespace tessel
