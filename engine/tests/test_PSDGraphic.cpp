/*
 * Builds small PSD streams in memory, loads them through TPSDGraphic and checks what the object
 * then reports about layers, resolution and load status. Ordinary documents come from document(),
 * which encodes them with encodePsd; the tests that need an unusual structure, such as a missing
 * channel, fill in fixture records and use buildPsd. The test fixture is itself the reporter, so
 * messages raised during a load gather in `shown` until a test clears them.
 */
#include "engine/PSDGraphic.h"

#include "imageio/tests/CodecTestImages.h"
#include "imageio/tests/PsdFixture.h"
#include "platform/Sinks.h"

#include <gtest/gtest.h>

using namespace tessel;
using namespace tessel::codectest;
using namespace tessel::psdtest;

namespace {

// Collects what the reader shows the user.
class PSDGraphic : public ::testing::Test, public TReporter {
protected:
    void SetUp() override { setReporter(this); }
    // The reporter is this fixture object, so it must be unset before the object is destroyed.
    void TearDown() override { setReporter(nullptr); }
    void showMessage(const std::string& text) override { shown.push_back(text); }

    std::vector<std::string> shown;
};

// A 20 × 10 canvas with the given layers and a ResolutionInfo of 300 pixels per inch.
std::vector<uint8_t> document(std::vector<PsdLayer> layers) {
    PsdDocument doc;
    doc.width = 20;
    doc.height = 10;
    doc.merged = patternImage(20, 10);
    // Resolutions are 16.16 fixed point: 300u << 16 is 19660800, the raw value ResolutionAsStored
    // expects back.
    doc.resolution = PsdResolution{300u << 16, 1, 1, 300u << 16, 1, 1};
    doc.layers = std::move(layers);
    return encodePsd(doc);
}

// The w × h part of `image` from (x, y).
ImageBuffer crop(const ImageBuffer& image, int x, int y, int w, int h) {
    ImageBuffer out(w, h);
    out.allocateAlpha();
    for (int r = 0; r < h; ++r) {
        // Colour rows hold three bytes a pixel and alpha rows one, hence x * 3 here and plain x
        // below. Nothing is bounds-checked, so the rectangle must lie inside the image.
        std::copy_n(image.row(y + r) + x * 3, w * 3, out.row(r));
        if (image.hasAlpha()) std::copy_n(image.alphaRow(y + r) + x, w, out.alphaRow(r));
    }
    return out;
}

TEST_F(PSDGraphic, LayersAreClippedToTheCanvas) {
    const ImageBuffer corner = patternImage(8, 6, true);
    const ImageBuffer inside = patternImage(5, 4);
    TPSDGraphic psd;
    // The 8 × 6 corner layer at (-3, -2) ends at (5, 4), so its visible part is 5 × 4 pixels
    // starting at (3, 2) of its own picture. GetLayerRect still gives the unclipped rectangle.
    psd.LoadFromStream(
        document({{"corner", -3, -2, corner}, {"inside", 2, 3, inside}, {"away", 25, 0, inside}}));
    ASSERT_TRUE(psd.LoadOK());
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(psd.LayerCount(), 3);
    EXPECT_EQ(psd.GetCanvasRect(), (TRect{0, 0, 20, 10}));
    EXPECT_EQ(psd.GetLayerRect(0), (TRect{-3, -2, 5, 4}));
    EXPECT_EQ(psd.GetLayerName(1), "inside");

    ImageBuffer bitmap;
    psd.GetLayerBitmap(0, bitmap);
    EXPECT_TRUE(bitmap.samePixels(crop(corner, 3, 2, 5, 4)));
    psd.GetLayerBitmap(1, bitmap);
    EXPECT_TRUE(bitmap.samePixels(crop(inside, 0, 0, 5, 4))); // opaque layers come with alpha 255
    // This layer starts at x = 25 on a canvas 20 wide; with nothing visible the bitmap is one
    // pixel, not empty.
    psd.GetLayerBitmap(2, bitmap);
    EXPECT_EQ(bitmap.width(), 1);
    EXPECT_EQ(bitmap.height(), 1);
}

TEST_F(PSDGraphic, IndexesOutOfRangeLeaveTheBitmap) {
    TPSDGraphic psd;
    psd.LoadFromStream(document({{"only", 0, 0, patternImage(2, 2)}}));
    const ImageBuffer before = patternImage(3, 3);
    // With one layer, -1 and 1 are the neighbours of the only valid index, 0.
    for (int index : {-1, 1}) {
        ImageBuffer bitmap = before;
        psd.GetLayerBitmap(index, bitmap);
        EXPECT_TRUE(bitmap.samePixels(before));
        EXPECT_EQ(psd.GetLayerRect(index), TRect{});
        EXPECT_EQ(psd.GetLayerName(index), "");
    }
}

TEST_F(PSDGraphic, ResolutionAsStored) {
    TPSDGraphic psd;
    uint32_t hRes = 0, vRes = 0;
    uint16_t hUnit = 0, vUnit = 0;
    psd.LoadFromStream(document({}));
    ASSERT_TRUE(psd.GetResolutionInfo(hRes, hUnit, vRes, vUnit));
    EXPECT_EQ(hRes, 300u * 65536);
    EXPECT_EQ(hUnit, 1);

    FixtureDocument plain;
    plain.merged = flatMerged(3, 1, 1);
    // Loading into the same object also proves that the resolution of the previous document is
    // dropped.
    psd.LoadFromStream(buildPsd(plain));
    EXPECT_FALSE(psd.GetResolutionInfo(hRes, hUnit, vRes, vUnit));
    EXPECT_EQ(psd.LayerCount(), 0);
    EXPECT_TRUE(psd.LoadOK());
}

TEST_F(PSDGraphic, CmykDocumentsLoadWithoutLayerPictures) {
    FixtureDocument cmyk;
    cmyk.mode = 4, cmyk.channels = 4;
    cmyk.merged = flatMerged(4, 1, 1);
    FixtureLayer layer;
    layer.right = 1, layer.bottom = 1;
    for (int16_t id : {0, 1, 2, 3})
        layer.channels.push_back(channel(id, 1, 1, id));
    cmyk.layers = {layer};
    TPSDGraphic psd;
    psd.LoadFromStream(buildPsd(cmyk));
    EXPECT_TRUE(psd.LoadOK());
    EXPECT_EQ(psd.LayerCount(), 1);
    // The 2 × 2 picture differs in size from the 1 × 1 layer, so any write to the bitmap would
    // show.
    const ImageBuffer before = patternImage(2, 2);
    ImageBuffer bitmap = before;
    psd.GetLayerBitmap(0, bitmap);
    EXPECT_TRUE(bitmap.samePixels(before));
}

TEST_F(PSDGraphic, ProblemsAreShownAndClearLoadOK) {
    FixtureDocument d;
    d.width = 2, d.height = 2;
    d.merged = flatMerged(3, 2, 2);
    FixtureLayer missingBlue;
    missingBlue.right = 2, missingBlue.bottom = 2;
    // Channel ids -1, 0 and 1 are transparency, red and green; id 2, blue, is left out.
    missingBlue.channels = {channel(-1, 2, 2, 1), channel(0, 2, 2, 2), channel(1, 2, 2, 3)};
    d.layers = {missingBlue};
    d.globalMaskInfo = false;
    TPSDGraphic psd;
    psd.LoadFromStream(buildPsd(d));
    EXPECT_FALSE(psd.LoadOK());
    // The vectors compare in order, so the layer's message must come before the mask warning.
    EXPECT_EQ(shown, (std::vector<std::string>{kPsdNoRgbaChannels, kPsdNoMaskInfo}));

    // The warning alone keeps the load good.
    shown.clear();
    // Adding blue completes the layer. Reusing the object checks that LoadOK, false after the
    // first load, is set afresh.
    d.layers[0].channels.push_back(channel(2, 2, 2, 4));
    psd.LoadFromStream(buildPsd(d));
    EXPECT_TRUE(psd.LoadOK());
    EXPECT_EQ(shown, std::vector<std::string>{kPsdNoMaskInfo});
}

TEST_F(PSDGraphic, FilesThatAreNoDocumentLeaveTheObject) {
    TPSDGraphic psd;
    psd.LoadFromStream(document({{"kept", 1, 1, patternImage(2, 2)}}));
    std::vector<uint8_t> broken = document({});
    broken[0] = 'X';
    // Catching by hand allows the message to be compared; ADD_FAILURE covers a load that does not
    // throw.
    try {
        psd.LoadFromStream(broken);
        ADD_FAILURE() << "loaded";
    } catch (const ImageFileError& e) {
        EXPECT_STREQ(e.what(), kPsdFormatError);
    }
    EXPECT_EQ(psd.GetLayerName(0), "kept");
    EXPECT_TRUE(psd.LoadOK());
}

TEST_F(PSDGraphic, CanLoadStream) {
    std::vector<uint8_t> file = document({});
    EXPECT_TRUE(TPSDGraphic::CanLoadStream(file));
    // Only the four signature bytes change, showing that lower case is accepted too.
    std::copy_n("8bps", 4, file.begin());
    EXPECT_TRUE(TPSDGraphic::CanLoadStream(file));
    // 26 bytes is exactly the PSD file header, which is not enough alone.
    EXPECT_FALSE(TPSDGraphic::CanLoadStream(std::vector<uint8_t>(file.begin(), file.begin() + 26)));
    // Byte 5 is the low byte of the big-endian version, turning 1 into 2.
    file[5] = 2;
    EXPECT_FALSE(TPSDGraphic::CanLoadStream(file));
}

} // namespace
