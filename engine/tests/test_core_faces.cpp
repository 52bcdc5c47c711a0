// Face auto-selection: detection room, the reduced size, and the skin of a real portrait.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "DocumentFixture.h"
#include "engine/FaceSelect.h"
#include "engine/core.h"
#include "platform/Settings.h"

namespace tessel {
namespace {

// Restores the library detector when a test ends.
class FaceDetectorTest : public ::testing::Test {
protected:
    // The lambdas that tests install often capture locals of the test body by reference. Those
    // locals are gone once the body ends, so the detector must be replaced before anything else
    // can call it.
    void TearDown() override { SetFaceDetector(nullptr); }
};

TEST_F(FaceDetectorTest, AsksAgainWithRoomForAllFaces) {
    std::vector<int32_t> capacities;
    SetFaceDetector([&](int32_t, int32_t, const uint8_t*, int32_t* Out, int32_t Capacity) {
        capacities.push_back(Capacity);
        const int32_t found = 101;
        for (int32_t i = 0; i < std::min(found, Capacity); ++i) {
            const int32_t box[4] = {i, i + 10, 2 * i, 2 * i + 12};
            std::copy_n(box, 4, Out + 4 * i);
        }
        return found;
    });
    const std::vector<uint8_t> pixels(3 * 300 * 300);
    const std::vector<TFaceBox> faces = DetectFaces(300, 300, pixels.data());
    // The first call offers room for 100 boxes. The answer of 101 exceeds that, so a second call
    // must offer exactly 101.
    EXPECT_EQ(capacities, (std::vector<int32_t>{100, 101}));
    ASSERT_EQ(faces.size(), 101u);
    // The last box shows that the result comes from the second call, as the first had no room for
    // index 100. Its values are 100, 100 + 10, 2 × 100 and 2 × 100 + 12.
    EXPECT_EQ(faces[100], (TFaceBox{100, 110, 200, 212}));
}

TEST_F(FaceDetectorTest, ClipsBoxesToTheBuffer) {
    SetFaceDetector([](int32_t, int32_t, const uint8_t*, int32_t* Out, int32_t) {
        const int32_t box[4] = {-50, 1 << 30, -7, INT32_MAX};
        std::copy_n(box, 4, Out);
        return 1;
    });
    // Three bytes for each of the 3 × 2 pixels.
    const uint8_t pixels[3 * 6] = {};
    const std::vector<TFaceBox> faces = DetectFaces(3, 2, pixels);
    ASSERT_EQ(faces.size(), 1u);
    // Boxes run left, right, top, bottom. In a 3 × 2 buffer -50 and -7 rise to 0, 1 << 30 falls to
    // the width 3 and INT32_MAX to the height 2.
    EXPECT_EQ(faces[0], (TFaceBox{0, 3, 0, 2}));
    auto doc = test::PortraitDocument();
    doc->AutoSelectFaces(); // a face box of the whole photo
}

TEST_F(FaceDetectorTest, KeepsWithinTheRoomWhenTheSecondLookFindsMore) {
    int calls = 0;
    SetFaceDetector(
        [&](int32_t, int32_t, const uint8_t*, int32_t*, int32_t) { return ++calls == 1 ? 120 : 150; });
    const uint8_t pixel[3] = {0, 0, 0};
    // The count of 120 from the first call sets the room for the second. When that one reports
    // 150, the result must stay at 120, or boxes beyond the buffer would be read.
    EXPECT_EQ(DetectFaces(1, 1, pixel).size(), 120u);
}

TEST(FaceSelect, ReducedSizeKeepsTheShorterSideAtMost1000) {
    struct Case {
        int W, H, RW, RH;
    };
    // The longer side shrinks by the same factor as the shorter: 4000 × 1000 / 3000 gives 1333,
    // and 60000 × 1000 / 1001 gives 59940. At 800 x 600 the shorter side is already below 1000, so
    // nothing changes.
    for (const Case c : {Case{3000, 4000, 1000, 1333}, Case{4000, 3000, 1333, 1000}, Case{800, 600, 800, 600},
                         Case{1001, 60000, 1000, 59940}}) {
        int w = 0, h = 0;
        ReducedFaceSize(c.W, c.H, w, h);
        EXPECT_EQ(w, c.RW) << c.W << " x " << c.H;
        EXPECT_EQ(h, c.RH) << c.W << " x " << c.H;
    }
}

TEST_F(FaceDetectorTest, NoFaceLeavesAnEmptyActiveSelection) {
    SetFaceDetector([](int32_t, int32_t, const uint8_t*, int32_t*, int32_t) { return 0; });
    auto doc = test::PortraitDocument();
    // A recognisable position, to show that a run without faces leaves the old one in place while
    // the face width becomes 0.
    doc->FFacePos = {7, 9};
    doc->AutoSelectFaces();
    EXPECT_EQ(doc->FFWidth, 0);
    EXPECT_EQ(doc->FFacePos, (TPoint{7, 9}));
    // The selection is active but holds no pixel, which differs from having no selection at all.
    EXPECT_TRUE(doc->FSelection->HasSelection);
    TRect bounds;
    doc->FSelection->GetBounds(bounds);
    EXPECT_TRUE(RectIsEmpty(bounds));
}

TEST_F(FaceDetectorTest, SkinByRectFollowsTheUserFaceWidth) {
    auto doc = test::PortraitDocument();
    doc->FUserFaceWidth = 200;
    doc->SelectSkinByRect({40, 60, 60, 80}); // a cheek of the face crop
    // The face width is 0.8 of the user's value: 200 × 0.8 = 160. The retouch parameters must
    // carry the same number.
    EXPECT_EQ(doc->FFWidth, 160);
    EXPECT_EQ(doc->FRetouchParams.prFwidth, 160);
    // Column 50, row 70 is the middle of the sampled rectangle.
    EXPECT_GT(doc->FSelection->Mask.Column(50)[70], 127);

    // An inverted rectangle samples nothing and selects nothing.
    doc->SelectSkinByRect({60, 80, 40, 60});
    TRect bounds;
    doc->FSelection->GetBounds(bounds);
    EXPECT_TRUE(RectIsEmpty(bounds));
    EXPECT_EQ(doc->FFWidth, 160);
}

// The share of selected pixels (mask above 127) in a box of the document.
double SelectedShare(const TDABSelect& Selection, const TRect& Box) {
    int selected = 0, all = 0;
    // Right and bottom are exclusive, so {190, 118, 204, 130} covers 14 × 12 = 168 pixels. The box
    // isn't clipped and must lie inside the mask; it must not be empty either, since the share
    // divides by its pixel count.
    for (int x = Box.Left; x < Box.Right; ++x)
        for (int y = Box.Top; y < Box.Bottom; ++y, ++all)
            selected += Selection.Mask.Column(x)[y] > 127;
    return double(selected) / all;
}

TEST(FaceSelectPortrait, SelectsTheSkinOfTheRealFaceWithoutEyesAndMouth) {
    const test::TPicturePlanes planes(
        readImageFile(TESSEL_TEST_FIXTURES "/../../../facefind/tests/fixtures/astronaut.png"));
    auto doc = planes.Document();
    doc->AutoSelectFaces();
    ASSERT_GT(doc->FFWidth, 50);
    EXPECT_EQ(doc->FRetouchParams.prFwidth, doc->FFWidth);
    // The face centre lies between the eyes and the chin.
    EXPECT_NEAR(doc->FFacePos.X, 225, 25);
    EXPECT_NEAR(doc->FFacePos.Y, 115, 25);
    const TDABSelect& s = *doc->FSelection;
    // Boxes marked by hand on the fixture.
    EXPECT_GT(SelectedShare(s, {190, 118, 204, 130}), 0.9) << "left cheek";
    EXPECT_GT(SelectedShare(s, {248, 118, 260, 130}), 0.9) << "right cheek";
    // The box holds 10 × 4 = 40 pixels, so at most 7 of them may be selected.
    EXPECT_LT(SelectedShare(s, {199, 99, 209, 103}), 0.2) << "left eye";
    EXPECT_LT(SelectedShare(s, {243, 100, 253, 105}), 0.2) << "right eye";
    EXPECT_LT(SelectedShare(s, {212, 145, 234, 155}), 0.2) << "mouth";
    EXPECT_LT(SelectedShare(s, {20, 20, 60, 60}), 0.05) << "background";
}

// The detector readied in the background, beside a detection and before one, changes
// nothing that is found; a photo of no size readies nothing.
TEST(FaceSelectPortrait, ReadyingTheDetectorChangesNoFinding) {
    const test::TPicturePlanes planes(
        readImageFile(TESSEL_TEST_FIXTURES "/../../../facefind/tests/fixtures/astronaut.png"));
    auto plain = planes.Document();
    plain->AutoSelectFaces();
    for (int round = 0; round < 2; ++round) {
        auto readied = planes.Document();
        std::thread beside([&] { PrepareFaceDetection(readied->GetWidth(), readied->GetHeight()); });
        readied->AutoSelectFaces();
        // The thread uses the document through a reference, so it has to finish before the
        // document is destroyed at the end of the round. Destroying a thread that is still
        // joinable would also end the program.
        beside.join();
        EXPECT_EQ(readied->FFWidth, plain->FFWidth);
        EXPECT_EQ(readied->FFacePos, plain->FFacePos);
        EXPECT_EQ(readied->FSelection->Mask.Pixels(), plain->FSelection->Mask.Pixels());
    }
    PrepareFaceDetection(0, 0);
    PrepareFaceDetection(-3, 5);
}

TEST(FaceSelectPortrait, AutoFaceFlagNeedsTheEditionKey) {
    auto doc = test::PortraitDocument();
    SettingsStore& store = SettingsStore::user();
    store.deleteKey(editionRoot()); // other tests of this program make the key
    doc->WriteAutoFaceFlag();
    EXPECT_FALSE(store.valueExists(editionRoot(), "cAutoFace"));
    // Writing any value creates the key, after which the same call does store the flag.
    store.writeInteger(editionRoot(), "Marker", 1);
    doc->WriteAutoFaceFlag();
    EXPECT_EQ(store.readInteger(editionRoot(), "cAutoFace"), 1);
}

} // namespace
} // namespace tessel

namespace tessel {
namespace {

TEST_F(FaceDetectorTest, OnlyFacesMoreThanAQuarterSkinAreTaken) {
    // Two face boxes on a blue photo, grown to 7000 and 8400 pixels: the narrower holds
    // 2100 skin pixels (30 %), the wider 1680 (20 %).
    constexpr int W = 400, H = 200;
    std::vector<uint8_t> r(W * H, 20), g(W * H, 40), b(W * H, 220);
    const auto skin = [&](int X0, int X1, int Y0, int Y1) {
        // Planes are stored row by row, so pixel (x, y) is at y * W + x; the end coordinates are
        // exclusive.
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x)
                r[size_t(y * W + x)] = 224, g[size_t(y * W + x)] = 172, b[size_t(y * W + x)] = 140;
    };
    // 100 × 21 = 2100 pixels, above a quarter of 7000 (1750).
    skin(20, 120, 60, 81);
    // 120 × 14 = 1680 pixels, below a quarter of 8400 (2100).
    skin(200, 320, 60, 74);
    SetFaceDetector([](int32_t, int32_t, const uint8_t*, int32_t* Out, int32_t) {
        const int32_t boxes[8] = {20, 120, 60, 100, 200, 320, 60, 100}; // left, right, top, bottom
        std::copy_n(boxes, 8, Out);
        return 2;
    });
    auto doc = TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), W, H, nullptr);
    doc->AutoSelectFaces();
    EXPECT_EQ(doc->FFWidth, 80); // 0.8 × the narrower face's 100 pixels
    // The centre of the box as detected: (20 + 120) / 2 = 70 and (60 + 100) / 2 = 80.
    EXPECT_EQ(doc->FFacePos, (TPoint{70, 80}));
}

TEST_F(FaceDetectorTest, InSelectionUsesTheUserFaceWidthWithoutFaces) {
    SetFaceDetector([](int32_t, int32_t, const uint8_t*, int32_t*, int32_t) { return 0; });
    auto doc = test::PortraitDocument();
    test::SelectEllipse(*doc->FSelection, 60, 60, 20, 25);
    doc->FUserFaceWidth = 150;
    doc->AutoSelectFacesInSelection(4);
    // With no face found, the width falls back to the user's value: 150 × 0.8 = 120. One eye entry
    // is still made.
    EXPECT_EQ(doc->FFWidth, 120);
    EXPECT_EQ(doc->FEyeEllipses1.size(), 1u);
    EXPECT_GT(doc->FSelection->Mask.Column(60)[60], 127); // the previous selection is kept
}

// More faces than the edition's threshold write the flag: five in tesselwarp (4), two in
// tesseltouch (1).
TEST_F(FaceDetectorTest, MoreFacesThanTheThresholdWriteTheAutoFaceFlag) {
    // Each threshold is tried with a count equal to it, which must not write the flag, and with
    // one more, which must.
    const struct {
        int Threshold, Found;
    } Cases[] = {{4, 4}, {4, 5}, {1, 1}, {1, 2}};
    for (const auto [threshold, found] : Cases) {
        SetFaceDetector([found](int32_t, int32_t, const uint8_t*, int32_t* Out, int32_t Capacity) {
            for (int32_t i = 0; i < std::min(found, Capacity); ++i) {
                const int32_t box[4] = {i * 20, i * 20 + 20, 30, 60};
                std::copy_n(box, 4, Out + 4 * i);
            }
            return found;
        });
        SettingsStore& store = SettingsStore::user();
        // The flag is stored only where the edition key exists, so the key is made first.
        store.writeInteger(editionRoot(), "Marker", 1);
        // A flag left by an earlier round, such as five faces over 4, would otherwise make the
        // next round with one face over 1 fail.
        store.deleteValue(editionRoot(), "cAutoFace");
        auto doc = test::PortraitDocument();
        doc->AutoSelectFacesInSelection(threshold);
        EXPECT_EQ(doc->FMouthEllipses.size(), size_t(found));
        EXPECT_EQ(store.valueExists(editionRoot(), "cAutoFace"), found > threshold)
            << found << " faces over " << threshold;
    }
}

} // namespace
} // namespace tessel
