// The eyebrow template sets shipped beside the program, their loading into the document
// (all or nothing), and the previews and final renderings along the placed curves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/Bmp2Tiff.h"
#include "engine/core_eyebrows.h"
#include "engine/tests/DocumentFixture.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"

using namespace tessel;
using namespace tessel::test;

namespace {

// The tests read the real template files, so the template folder has to lie in the program folder
// when they run.
std::filesystem::path shipped(std::string_view File) {
    return programFolder() / EyebrowTemplateFolder / File;
}

// Loads the set into the document as the eyebrow tool does.
void loadSet(TMyFilter& Doc, const TEyebrowTemplateSet& Set) {
    // A two-part set fills only the first two entries used here; the lower pair is read for
    // four-part sets alone.
    const auto files = Set.Pictures();
    if (Set.FourPart())
        Doc.LoadEyebrowPictures4(shipped(files[0]), shipped(files[1]), shipped(files[2]), shipped(files[3]));
    else
        Doc.LoadEyebrowPictures2(shipped(files[0]), shipped(files[1]));
}

// The portrait fixture's brows and eyes, as a user would draw the line across them.
std::array<TBrowHandles, 2> curvesFor(TEyebrowKind Kind) {
    // Both lines are given from left to right. The eyelash line runs lower in the picture, at y 44
    // to 43 instead of 34 to 30, so that it crosses the eyes and not the brows.
    return Kind == TEyebrowKind::Eyelashes ? PlaceEyebrowCurves({7, 44}, {69, 43}, Kind)
                                           : PlaceEyebrowCurves({4, 34}, {75, 30}, Kind);
}

// Shared edges count as contained, so a display rectangle equal to the brow's own passes.
bool contains(const TRect& Outer, const TRect& Inner) {
    return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
           Outer.Bottom >= Inner.Bottom;
}

// Whether every pixel of Layer outside Area equals Before's.
bool unchangedOutside(const TDABLayer& Layer, const TDABLayer& Before, const TRect& Area) {
    // Before must be at least as large as Layer, since Layer's size drives both loops. Area is
    // compared with plain column and row numbers, which fits document coordinates only while the
    // layer sits at 0, 0.
    for (int x = 0; x < Layer.W; ++x)
        for (int y = 0; y < Layer.H; ++y) {
            const bool inside = x >= Area.Left && x < Area.Right && y >= Area.Top && y < Area.Bottom;
            if (!inside && (Layer.R.Column(x)[y] != Before.R.Column(x)[y] ||
                            Layer.G.Column(x)[y] != Before.G.Column(x)[y] ||
                            Layer.B.Column(x)[y] != Before.B.Column(x)[y]))
                return false;
        }
    return true;
}

TEST(EyebrowTemplates, EveryShippedSetLoadsWithSoftMarkedPictures) {
    auto doc = PortraitDocument();
    const auto sets = EyebrowTemplateSets();
    // The count is tied to the shipped list: adding or removing a set means changing it here and
    // in the count of distinct left pictures at the end.
    ASSERT_EQ(sets.size(), 33u);
    std::set<uint64_t> leftPictures;
    for (const TEyebrowTemplateSet& set : sets) {
        SCOPED_TRACE(std::string(set.Files[0]));
        ASSERT_NO_THROW(loadSet(*doc, set));
        // The slots are read again after each load, because loading may put new layers into them.
        // The lower two are looked at only for four-part sets, as a two-part load leaves whatever
        // an earlier set put there.
        std::vector<TDABLayer*> slots{doc->FEyebrowLeft.get(), doc->FEyebrowRight.get()};
        if (set.FourPart())
            slots.insert(slots.end(), {doc->FEyebrowLowerLeft.get(), doc->FEyebrowLowerRight.get()});
        for (TDABLayer* picture : slots) {
            ASSERT_NE(picture, nullptr);
            ASSERT_TRUE(picture->HasAlpha());
            // Soft edges: much of what is not transparent is only partly opaque.
            int partial = 0, visible = 0;
            for (int x = 0; x < picture->W; ++x)
                for (int y = 0; y < picture->H; ++y) {
                    const uint8_t a = picture->Alpha->Column(x)[y];
                    visible += a > 0;
                    partial += a > 0 && a < 200;
                }
            // For a picture of 100 × 40 pixels more than 400 must be visible, and more than a
            // quarter of the visible ones must have an alpha from 1 to 199. A picture with a hard
            // cut-out edge would fail the second check.
            EXPECT_GT(visible, picture->W * picture->H / 10);
            EXPECT_GT(partial, visible / 4);
        }
        // Equal checksums collapse in the std::set, so its size counts different pictures and not
        // loads.
        leftPictures.insert(LayerChecksum(*doc->FEyebrowLeft));
    }
    // Items 31 and 32 share their pictures; every other set has a left picture of its own.
    EXPECT_EQ(leftPictures.size(), 32u);
}

TEST(EyebrowTemplates, TwoPartSetAfterFourPartKeepsTheLowerPictures) {
    auto doc = PortraitDocument();
    loadSet(*doc, EyebrowTemplateSets()[4]);
    // The addresses are kept, not the contents: the two-part load must neither free nor replace
    // these layers. Only FreeEyebrowLayers empties all four slots.
    const TDABLayer* lowerLeft = doc->FEyebrowLowerLeft.get();
    const TDABLayer* lowerRight = doc->FEyebrowLowerRight.get();
    loadSet(*doc, EyebrowTemplateSets()[8]);
    EXPECT_EQ(doc->FEyebrowLowerLeft.get(), lowerLeft);
    EXPECT_EQ(doc->FEyebrowLowerRight.get(), lowerRight);
    doc->FreeEyebrowLayers();
    EXPECT_FALSE(doc->FEyebrowLeft || doc->FEyebrowRight || doc->FEyebrowLowerLeft ||
                 doc->FEyebrowLowerRight);
}

// A 24 × 8 picture with a soft stroke and the markers given (x < 0: left out).
std::filesystem::path writePicture(const std::string& Name, TPoint Green, TPoint Red, TPoint Blue) {
    ImageBuffer image(24, 8);
    image.allocateAlpha(0);
    // The stroke has alpha 160 while the markers get 255, so a marker placed on row 4 still stands
    // out from the stroke it overwrites.
    for (int x = 2; x < 22; ++x) {
        image.row(4)[3 * x] = 40;
        image.alphaRow(4)[x] = 160;
    }
    const auto mark = [&](TPoint p, uint8_t r, uint8_t g, uint8_t b) {
        if (p.X < 0) return;
        uint8_t* px = image.row(p.Y) + 3 * p.X;
        // Pixels are stored as blue, green, red, the reverse of the order of the parameters.
        px[0] = b, px[1] = g, px[2] = r;
        image.alphaRow(p.Y)[p.X] = 255;
    };
    mark(Green, 0, 255, 0);
    mark(Red, 255, 0, 0);
    mark(Blue, 0, 0, 255);
    const std::filesystem::path file = privateTempFolder() / Name;
    SaveTemplateFile(file, image, image);
    return file;
}

TEST(EyebrowTemplates, BadPicturesAreRefusedAndTheSlotsKept) {
    struct Case {
        const char* Name;
        TPoint Green, Red, Blue;
        // Tells which side receives the faulty picture; the other side gets a good one, so a
        // refusal must also drop the good picture read with it.
        bool AsLeft;
    };
    // A left picture needs its red marker left of the green one, a right picture the reverse, and
    // both need a blue one. Red and green in the same column give no direction and are refused as
    // well. The last case is a proper left picture offered as the right one.
    const Case cases[] = {
        {"no_blue.qvt", {20, 4}, {3, 4}, {-1, 0}, true},
        {"no_green.qvt", {-1, 0}, {3, 4}, {10, 1}, true},
        {"one_column.qvt", {10, 4}, {10, 6}, {12, 1}, true},
        {"red_right_of_green.qvt", {3, 4}, {20, 4}, {10, 1}, true},
        {"red_left_of_green.qvt", {20, 4}, {3, 4}, {10, 1}, false},
    };
    const std::filesystem::path goodLeft = writePicture("good_left.qvt", {20, 4}, {3, 4}, {10, 1});
    const std::filesystem::path goodRight = writePicture("good_right.qvt", {3, 4}, {20, 4}, {10, 1});
    auto doc = PortraitDocument();
    // Valid pictures are loaded first, so that the slots hold something a refused load could
    // wrongly replace.
    doc->LoadEyebrowPictures2(goodLeft, goodRight);
    const TDABLayer* left = doc->FEyebrowLeft.get();
    const TDABLayer* right = doc->FEyebrowRight.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::filesystem::path bad = writePicture(c.Name, c.Green, c.Red, c.Blue);
        try {
            if (c.AsLeft)
                doc->LoadEyebrowPictures2(bad, goodRight);
            else
                doc->LoadEyebrowPictures2(goodLeft, bad);
            ADD_FAILURE() << "accepted";
        } catch (const TDocumentError& e) {
            // The message has to name the faulty file, since the caller passes two and could not
            // tell which was refused.
            EXPECT_NE(std::string(e.what()).find(c.Name), std::string::npos) << e.what();
        }
        EXPECT_EQ(doc->FEyebrowLeft.get(), left);
        EXPECT_EQ(doc->FEyebrowRight.get(), right);
    }
}

TEST(EyebrowTemplates, MissingOrUnreadableFilesAreReportedAndNothingIsLoaded) {
    // One file exists but cannot be read as a picture, the other does not exist; both must end in
    // the same kind of error.
    const std::filesystem::path garbage = privateTempFolder() / "garbage.qvt";
    writeFileAtomically(garbage, std::vector<uint8_t>{'Q', 'v', 'I', 'I', 42, 0, 200, 0, 0, 0});
    const std::filesystem::path missing = privateTempFolder() / "m001l.qvt";
    const auto& set = EyebrowTemplateSets()[0];
    for (const std::filesystem::path& bad : {missing, garbage}) {
        SCOPED_TRACE(bad.string());
        // A fresh document per file starts with empty slots, so any filled slot afterwards comes
        // from the failed load.
        auto doc = PortraitDocument();
        // The last file of the set fails: the three read before it must not be taken.
        try {
            doc->LoadEyebrowPictures4(shipped(set.Files[0]), shipped(set.Files[1]), shipped(set.Files[2]),
                                      bad);
            ADD_FAILURE() << "accepted";
        } catch (const ImageFileError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
        }
        EXPECT_FALSE(doc->FEyebrowLeft || doc->FEyebrowRight || doc->FEyebrowLowerLeft ||
                     doc->FEyebrowLowerRight);
    }
}

// The message names the files that are missing, not the set's first two, with the item's number.
TEST(EyebrowTemplates, MissingFilesAreNamedWithTheItemsErrorNumber) {
    const std::filesystem::path folder = privateTempFolder() / "partial-eyebrows";
    std::filesystem::create_directories(folder);
    for (const char* present : {"EyeULeft.qvt", "EyeURight.qvt", "m002l.qvt", "n007ULeft.qvt",
                                "n007LLeft.qvt", "n007LRight.qvt", "w011l.qvt", "w011r.qvt"})
        writeFileAtomically(folder / present, std::vector<uint8_t>{1});
    // Messages quote the full path in single quotes, so the expected text is built from the same
    // folder.
    const auto in = [&](const char* File) { return "'" + (folder / File).string() + "'"; };
    struct TRow {
        int Item;
        std::optional<std::string> Message;
    };
    // Item 0 has its upper pair, so only the lower two are named; item 2 lacks one of four and
    // gets the singular wording. Items 31 and 32 use the same two files, both present, and give no
    // message. The one-byte files suffice because only their presence counts here.
    const TRow rows[] = {
        {0,
         "Error: file- " + in("EyeLLeft.qvt") + " and " + in("EyeLRight.qvt") + " are missing. : error 32"},
        {2, "Error: file- " + in("n007URight.qvt") + " is missing. : error 33"},
        {9, "Error: file- " + in("m002r.qvt") + " is missing. : error 40"},
        {10, "Error: file- " + in("m003l.qvt") + " and " + in("m003r.qvt") + " are missing. : error 41"},
        {31, std::nullopt},
        {32, std::nullopt},
    };
    for (const TRow& r : rows)
        EXPECT_EQ(MissingEyebrowTemplatesMessage(r.Item, folder), r.Message) << r.Item;
    // From item 2 on the number is the item plus 31: 2 gives 33, 3 gives 34 and 32 gives 63. Items
    // 0 and 1 give 32 and 33, so items 1 and 2 share a number.
    EXPECT_EQ(EyebrowTemplateErrorCode(1), 33);
    EXPECT_EQ(EyebrowTemplateErrorCode(3), 34);
    EXPECT_EQ(EyebrowTemplateErrorCode(32), 63);
    // The shipped folder holds every set.
    for (int item = 0; item < int(EyebrowTemplateSets().size()); ++item)
        EXPECT_EQ(MissingEyebrowTemplatesMessage(item, programFolder() / EyebrowTemplateFolder),
                  std::nullopt);
}

TEST(EyebrowPainting, PaintingWithoutPicturesIsRefusedBeforeAnyPixel) {
    auto doc = PortraitDocument();
    loadSet(*doc, EyebrowTemplateSets()[8]); // two-part: no lower pictures
    const auto [left, right] = curvesFor(TEyebrowKind::Eyelashes);
    // One checksum guards all three refused calls: had any of them painted before throwing, the
    // final comparison would fail.
    const uint64_t before = LayerChecksum(*doc->FTarget);
    TRect rl, rr;
    EXPECT_THROW(doc->PreviewEyebrows4(left, right, {}, rl, rr), TDocumentError);
    EXPECT_THROW(doc->PaintEyebrows4(left, right, {}, 1.0), TDocumentError);
    doc->FreeEyebrowLayers();
    EXPECT_THROW(doc->PaintEyebrows2(left, right, {}, 1.0), TDocumentError);
    EXPECT_EQ(LayerChecksum(*doc->FTarget), before);
}

TEST(EyebrowPainting, PreviewShowsBothBrowsAndLeavesNoHistoryTrace) {
    for (int item : {0, 21}) {
        SCOPED_TRACE(item);
        const TEyebrowTemplateSet& set = EyebrowTemplateSets()[size_t(item)];
        auto doc = PortraitDocument();
        loadSet(*doc, set);
        const uint64_t pictureBefore = LayerChecksum(*doc->FEyebrowLeft);
        const auto before = CopyLayer(*doc->FTarget);
        auto [left, right] = curvesFor(set.Kind);
        left.Opacity = right.Opacity = 200;
        TRect rectLeft{}, rectRight{};
        if (set.FourPart())
            doc->PreviewEyebrows4(left, right, {}, rectLeft, rectRight);
        else
            doc->PreviewEyebrows2(left, right, {}, rectLeft, rectRight);
        // A preview changes target pixels but must not count as an edit: an area left in either
        // rectangle would be taken for changes by a later history step.
        EXPECT_TRUE(RectIsEmpty(doc->FPendingRect));
        EXPECT_TRUE(RectIsEmpty(doc->FHistoryRect));
        ASSERT_FALSE(RectIsEmpty(rectLeft));
        ASSERT_FALSE(RectIsEmpty(rectRight));
        EXPECT_LT(rectLeft.Right, rectRight.Right);
        EXPECT_TRUE(contains(doc->FDisplayRect, rectLeft));
        EXPECT_TRUE(contains(doc->FDisplayRect, rectRight));
        EXPECT_NE(LayerChecksum(*doc->FTarget), LayerChecksum(*before));
        // The union takes its left edge from the left brow and its right edge from the right one,
        // which relies on the brows lying in that order.
        TRect both{rectLeft.Left, std::min(rectLeft.Top, rectRight.Top), rectRight.Right,
                   std::max(rectLeft.Bottom, rectRight.Bottom)};
        EXPECT_TRUE(unchangedOutside(*doc->FTarget, *before, both));
        // The preview reads the pictures without changing them, so it can run again.
        EXPECT_EQ(LayerChecksum(*doc->FEyebrowLeft), pictureBefore);
    }
}

TEST(EyebrowPainting, PreviewOfACollapsedBrowKeepsItsRectangle) {
    auto doc = PortraitDocument();
    loadSet(*doc, EyebrowTemplateSets()[21]);
    auto [left, right] = curvesFor(TEyebrowKind::FemaleEyebrows);
    // With both ends on one point the left curve has no length, so there is nothing to draw along
    // it.
    left.E = left.S;
    // Recognisable values show whether the call wrote to the rectangle: for a collapsed brow the
    // caller's old contents must survive.
    const TRect kept{1, 2, 3, 4};
    TRect rectLeft = kept, rectRight{};
    doc->PreviewEyebrows2(left, right, {}, rectLeft, rectRight);
    EXPECT_EQ(rectLeft.Left, kept.Left);
    EXPECT_EQ(rectLeft.Bottom, kept.Bottom);
    EXPECT_FALSE(RectIsEmpty(rectRight));
    EXPECT_GE(doc->FDisplayRect.Left, rectRight.Left); // only the right brow was shown
}

TEST(EyebrowPainting, FinalRenderingMarksItsAreasEvenAtOpacityZero) {
    for (uint8_t opacity : {uint8_t(0), uint8_t(230)}) {
        SCOPED_TRACE(int(opacity));
        auto doc = PortraitDocument();
        loadSet(*doc, EyebrowTemplateSets()[4]);
        const uint64_t before = LayerChecksum(*doc->FTarget);
        auto [left, right] = curvesFor(TEyebrowKind::Eyelashes);
        left.Opacity = right.Opacity = opacity;
        doc->PaintEyebrows4(left, right, {true, 0x203040, 1.0}, 1.0);
        ASSERT_FALSE(RectIsEmpty(doc->FHistoryRect));
        // The marked area has to reach the outer end of each brow, also when opacity 0 leaves
        // every pixel as it was.
        EXPECT_LE(doc->FHistoryRect.Left, left.E.X);
        EXPECT_GE(doc->FHistoryRect.Right, right.E.X);
        EXPECT_EQ(LayerChecksum(*doc->FTarget) == before, opacity == 0);
    }
}

TEST(EyebrowCurves, PlacedAlongTheLineInEitherDirection) {
    struct Case {
        TEyebrowKind Kind;
        TPoint A, B; // the line's left and right ends
        // S is a brow's inner end, C and LowerC its upper and lower middles. On the level line of
        // length 200, brows have S two fifths in from each end, at 180 and 220; eyelashes have it
        // three tenths in, at 160 and 240. The upper middles lie a tenth of the length, 20, above
        // the line.
        TPoint LeftS, LeftC, LeftLowerC, RightS, RightC, RightLowerC;
    };
    // The slanted line rises to the right: its negative dy shows divisions that truncate
    // toward zero and the rounding of the eyelash sets' lower middles.
    const Case cases[] = {
        {TEyebrowKind::MaleEyebrows,
         {100, 200},
         {300, 200},
         {180, 200},
         {120, 180},
         {120, 220},
         {220, 200},
         {280, 180},
         {280, 220}},
        {TEyebrowKind::Eyelashes,
         {100, 200},
         {300, 200},
         {160, 200},
         {130, 180},
         {130, 224},
         {240, 200},
         {270, 180},
         {270, 224}},
        {TEyebrowKind::FemaleEyebrows,
         {4, 34},
         {75, 30},
         {32, 33},
         {10, 27},
         {11, 40},
         {46, 32},
         {67, 24},
         {68, 37}},
        {TEyebrowKind::Eyelashes,
         {4, 34},
         {75, 30},
         {25, 33},
         {14, 27},
         {15, 42},
         {53, 32},
         {63, 24},
         {65, 39}},
    };
    for (const Case& c : cases)
        for (bool reversed : {false, true}) {
            // The order in which the ends are given must not matter: the end with the smaller x
            // always belongs to the left brow.
            const auto [left, right] =
                reversed ? PlaceEyebrowCurves(c.B, c.A, c.Kind) : PlaceEyebrowCurves(c.A, c.B, c.Kind);
            EXPECT_EQ(left.E, c.A);
            EXPECT_EQ(right.E, c.B);
            // On the slanted brow line dx is 71 and dy is -4. Two fifths are 28 and, cut toward
            // zero, -1, so S is (4 + 28, 34 - 1) = (32, 33); rounding down would give y 32.
            EXPECT_EQ(left.S, c.LeftS);
            EXPECT_EQ(left.C, c.LeftC);
            EXPECT_EQ(left.LowerC, c.LeftLowerC);
            // The right S counts three fifths from the left end: 4 + 42 = 46. Mirroring the left
            // brow's 28 from x 75 would give 47, one pixel off.
            EXPECT_EQ(right.S, c.RightS);
            EXPECT_EQ(right.C, c.RightC);
            EXPECT_EQ(right.LowerC, c.RightLowerC);
        }
    // A vertical line: its end is the left brow's end.
    const auto [left, right] = PlaceEyebrowCurves({50, 10}, {50, 60}, TEyebrowKind::MaleEyebrows);
    // With equal x neither end is further left, and the tie goes to the second point given.
    EXPECT_EQ(left.E, (TPoint{50, 60}));
    EXPECT_EQ(right.E, (TPoint{50, 10}));
}

TEST(EyebrowGamma, OppositePositionsGiveReciprocalFactors) {
    struct Case {
        int Position;
        double Factor;
    };
    // Negative positions use 1 + 2.034 · (p / 210)² itself, about 1.189 for -64; positive ones use
    // its reciprocal, about 0.841 for 64. Position 0 gives exactly 1, so the two branches meet
    // there.
    const double x64 = 1 + 2.034 * (64.0 / 210) * (64.0 / 210);
    const Case cases[] = {
        {0, 1.0},
        {-64, x64},
        {64, 1 / x64},
        {128, 1 / (1 + 2.034 * (128.0 / 210) * (128.0 / 210))},
        {-1, 1 + 2.034 / 44100},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EyebrowGammaFactor(c.Position), c.Factor) << c.Position;
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the rounding of the reciprocal
    // may need.
    EXPECT_DOUBLE_EQ(EyebrowGammaFactor(-64) * EyebrowGammaFactor(64), 1.0);
}

} // namespace
