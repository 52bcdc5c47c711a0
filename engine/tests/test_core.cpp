/*
 * Tests the document class TMyFilter: creation from byte planes or a picture, the layers each step
 * may target, changed rectangles, selection bounds, backup, histograms and export. Small documents
 * are built from byte patterns that depend on position, changed through their public fields and
 * compared with values worked out by hand. Rectangles are half open, with right and bottom
 * exclusive. Several tests depend on order, because SetTarget reads the step set before it and
 * each mark builds on the marks still pending.
 */
#include "engine/core.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/History.h"

namespace tessel {
namespace {

// Three row-major planes whose bytes differ per channel and position.
struct TPlanes {
    int W, H;
    std::vector<uint8_t> R, G, B;
    TPlanes(int Width, int Height) : W(Width), H(Height) {
        for (int c = 0; c < 3; ++c) {
            std::vector<uint8_t>& plane = c == 0 ? R : c == 1 ? G : B;
            plane.resize(size_t(W) * size_t(H));
            // Values wrap at 256 and change by 31 along a row, by 17 down a column and by 77
            // between channels, so swapped axes or channels show at once. Blue at (1, 1) is 31 +
            // 17 + 154 + 3 = 205.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    plane[size_t(y * W + x)] = uint8_t(x * 31 + y * 17 + c * 77 + 3);
        }
    }
    // Several tests call this on a temporary TPlanes that is gone at the end of the statement, so
    // the document must hold its own copy of the bytes.
    std::unique_ptr<TMyFilter> Document(const ImageMetadata* IOParams = nullptr) const {
        return TMyFilter::CreateFromPlanes(R.data(), G.data(), B.data(), W, H, IOParams);
    }
};

TEST(DocumentCreate, NewDocumentStartsInStepOneWithCopiesOfThePhoto) {
    const TPlanes planes(7, 5);
    ImageMetadata meta;
    meta.dpiX = 300;
    const auto doc = planes.Document(&meta);
    EXPECT_EQ(doc->GetWidth(), 7);
    EXPECT_EQ(doc->GetHeight(), 5);
    EXPECT_EQ(doc->FStep, 1);
    EXPECT_EQ(doc->FTargetKind, osOutput);
    EXPECT_EQ(doc->FDisplayKind, osOutput);
    EXPECT_EQ(doc->FTarget, doc->FOutput.get());
    // The resolution in the metadata stays with FIOParams, which keeps 300; the document's own
    // value begins at 72.
    EXPECT_EQ(doc->FDpi, 72);
    EXPECT_FALSE(doc->FBackToStep1);
    // The photo as opened is the original itself until the original changes.
    EXPECT_FALSE(doc->FTmpOriginal);
    EXPECT_EQ(doc->UneditedPhoto(), doc->FOriginal.get());
    for (const TDABLayer* copy : {static_cast<const TDABLayer*>(doc->FOutput.get()), doc->UneditedPhoto()}) {
        EXPECT_EQ(copy->R.Pixels(), doc->FOriginal->R.Pixels());
        EXPECT_EQ(copy->G.Pixels(), doc->FOriginal->G.Pixels());
        EXPECT_EQ(copy->B.Pixels(), doc->FOriginal->B.Pixels());
    }
    // These two layers begin as one-pixel placeholders instead of taking the photo's size.
    EXPECT_EQ(doc->FHP->W, 1);
    EXPECT_EQ(doc->FLM->H, 1);
    EXPECT_FALSE(doc->FSelection->HasSelection);
    EXPECT_TRUE(doc->FSelection->HasHardMask());
    EXPECT_FALSE(doc->FRetouchMask->HasSelection);
    EXPECT_FALSE(doc->FRetouchMask->HasHardMask());
    // The layers hold plain pointers to masks the document owns, and both share one selection.
    // Code that replaces FSelection or FStrokeMask has to set these pointers anew.
    EXPECT_EQ(doc->FOutput->StrokeMask, doc->FStrokeMask.get());
    EXPECT_EQ(doc->FOutput->Selection, doc->FSelection.get());
    EXPECT_EQ(doc->FOriginal->Selection, doc->FSelection.get());
    EXPECT_EQ(doc->FPendingRect, TRect{});
    EXPECT_EQ(doc->FDisplayRect, TRect{});
    EXPECT_EQ(doc->FHistoryRect, TRect{});
    ASSERT_TRUE(doc->FHistory);
    EXPECT_EQ(doc->FHistory->SnapshotLayer->W, 7);
    ASSERT_TRUE(doc->FIOParams);
    EXPECT_EQ(doc->FIOParams->dpiX, 300);
    // The checkerboard is kept as one flag per column and one per row, not as a plane of pixels.
    EXPECT_EQ(doc->FChecker.Columns.size(), 7u);
    EXPECT_EQ(doc->FChecker.Rows.size(), 5u);
}

TEST(DocumentCreate, DocumentWithoutHistoryKeepsOnlyWhatTheViewerNeeds) {
    const TPlanes planes(4, 6);
    const auto doc = TMyFilter::CreateWithoutHistory(planes.R.data(), planes.G.data(), planes.B.data(), 4, 6);
    EXPECT_EQ(doc->FStep, 0);
    EXPECT_EQ(doc->FDpi, 0);
    EXPECT_FALSE(doc->FHistory);
    EXPECT_FALSE(doc->FRetouchMask);
    EXPECT_FALSE(doc->FTmpOriginal);
    // Without history there is no unedited photo to fall back on, so callers have to expect null
    // here.
    EXPECT_EQ(doc->UneditedPhoto(), nullptr);
    EXPECT_FALSE(doc->FStrokeMask);
    EXPECT_EQ(doc->GetHistorySnapshot(), nullptr);
    EXPECT_EQ(doc->FOutput->G.Pixels(), doc->FOriginal->G.Pixels());
    doc->SetTarget(osTmpOrig); // no second copy: the output serves
    EXPECT_EQ(doc->FTarget, doc->FOutput.get());
    EXPECT_EQ(doc->FTargetKind, osOutput);
}

// The light document of a picture holds the same pixels as the one of its planes.
TEST(DocumentCreate, DocumentWithoutHistoryFromAPictureMatchesTheOneFromItsPlanes) {
    const TPlanes planes(5, 3);
    ImageBuffer picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const size_t i = size_t(y * 5 + x);
            uint8_t* p = picture.row(y) + 3 * x;
            // The picture stores blue, green, red; the planes are handed over as red, green, blue.
            p[0] = planes.B[i], p[1] = planes.G[i], p[2] = planes.R[i];
        }
    const auto fromPicture = TMyFilter::CreateWithoutHistory(picture);
    const auto fromPlanes = TMyFilter::CreateWithoutHistory(planes.R.data(), planes.G.data(), planes.B.data(), 5, 3);
    EXPECT_FALSE(fromPicture->FHistory);
    for (const auto& [Ours, Theirs] : {std::pair{fromPicture->FOriginal.get(), fromPlanes->FOriginal.get()},
                                       std::pair{fromPicture->FOutput.get(), fromPlanes->FOutput.get()}}) {
        EXPECT_EQ(Ours->R.Pixels(), Theirs->R.Pixels());
        EXPECT_EQ(Ours->G.Pixels(), Theirs->G.Pixels());
        EXPECT_EQ(Ours->B.Pixels(), Theirs->B.Pixels());
    }
}

TEST(DocumentCreate, RefusesSizesItCannotHold) {
    // Sixteen bytes are far fewer than most of these sizes would need, so the refusal must come
    // before any pixel is read. For INT_MAX by INT_MAX and INT_MIN by INT_MIN the product does not
    // fit an int, so a size check has to work in a wider type.
    const std::vector<uint8_t> byte(16, 0);
    const uint8_t* p = byte.data();
    for (auto [w, h] : {std::pair{0, 4},
                        {4, 0},
                        {-3, 4},
                        {65536, 1},
                        {30000, 30000},
                        {INT_MAX, INT_MAX},
                        {INT_MIN, INT_MIN}}) {
        EXPECT_THROW(TMyFilter::CreateFromPlanes(p, p, p, w, h, nullptr), TDocumentError) << w << " x " << h;
        EXPECT_THROW(TMyFilter::CreateWithoutHistory(p, p, p, w, h), TDocumentError) << w << " x " << h;
    }
    // The size is acceptable here and the buffers suffice for it; the missing green plane alone
    // causes the refusal.
    EXPECT_THROW(TMyFilter::CreateFromPlanes(p, nullptr, p, 2, 2, nullptr), TDocumentError);
}

TEST(DocumentExport, WritesBackExactlyTheBytesOfANonSquarePhoto) {
    // Layers are stored by column and the planes by row. With unequal sides, an export that mixed
    // up the two orders would not give the same bytes.
    const TPlanes planes(13, 7);
    const auto doc = planes.Document();
    std::vector<uint8_t> r(13 * 7), g(13 * 7), b(13 * 7);
    doc->ExportPlanes(r.data(), g.data(), b.data(), 13, 7);
    EXPECT_EQ(r, planes.R);
    EXPECT_EQ(g, planes.G);
    EXPECT_EQ(b, planes.B);
}

TEST(DocumentExport, RefusesDestinationsOfAnotherSizeAndWritesNothing) {
    const TPlanes planes(13, 7);
    const auto doc = planes.Document();
    // A quarter turn leaves the host's planes 7 × 13; canvas changes leave other sizes.
    for (auto [w, h] : {std::pair{7, 13}, {12, 7}, {13, 8}, {0, 0}}) {
        // Larger than any of these sizes needs, 13 × 8 = 104 at the most, so even a wrong write
        // would land inside the buffers and show against the 0xAB fill.
        std::vector<uint8_t> r(200, 0xAB), g(200, 0xAB), b(200, 0xAB);
        EXPECT_THROW(doc->ExportPlanes(r.data(), g.data(), b.data(), w, h), TDocumentError)
            << w << " x " << h;
        EXPECT_EQ(r, std::vector<uint8_t>(200, 0xAB));
        EXPECT_EQ(g, std::vector<uint8_t>(200, 0xAB));
        EXPECT_EQ(b, std::vector<uint8_t>(200, 0xAB));
    }
}

TEST(DocumentExport, PixelsOutsideAMovedTargetAreZero) {
    const TPlanes planes(6, 4);
    const auto doc = planes.Document();
    // Export reads the current target, so the layer that is moved next has to be the one chosen
    // here.
    doc->SetTarget(osOrig);
    doc->FOriginal->SetPosition(2, 1);
    std::vector<uint8_t> r(24), g(24), b(24);
    doc->ExportPlanes(r.data(), g.data(), b.data(), 6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && y >= 1;
            // Meaningless where the pixel lies outside: the negative index wraps, but it is used
            // only when inside is true. Document pixel (2, 1) maps to index 0 of the photo.
            const size_t from = size_t((y - 1) * 6 + (x - 2));
            EXPECT_EQ(g[size_t(y * 6 + x)], inside ? planes.G[from] : 0) << x << "," << y;
        }
}

TEST(DocumentRects, MarkChangedClipsPendingAndDisplayButNotHistory) {
    const auto doc = TPlanes(20, 12).Document();
    doc->MarkChanged(-5, -5, 10, 10);
    EXPECT_EQ(doc->FPendingRect, (TRect{0, 0, 10, 10}));
    EXPECT_EQ(doc->FDisplayRect, (TRect{0, 0, 10, 10}));
    // The history rectangle keeps the part beyond the image, so it can differ from the other two
    // even after the same mark.
    EXPECT_EQ(doc->FHistoryRect, (TRect{-5, -5, 10, 10}));

    doc->MarkChanged(15, 8, 30, 11);
    // The union of both marks, cut at the image's width of 20; the history's right edge goes on to
    // 30.
    EXPECT_EQ(doc->FPendingRect, (TRect{0, 0, 20, 11}));
    EXPECT_EQ(doc->FDisplayRect, doc->FPendingRect);
    EXPECT_EQ(doc->FHistoryRect, (TRect{-5, -5, 30, 11}));

    // Once the pending rectangle is cleared the display follows the new mark alone.
    TMyFilter::ClearRect(doc->FPendingRect);
    doc->MarkChanged(3, 4, 5, 6);
    EXPECT_EQ(doc->FDisplayRect, (TRect{3, 4, 5, 6}));
    EXPECT_EQ(doc->FHistoryRect, (TRect{-5, -5, 30, 11}));

    // The pending mark (3, 4, 5, 6) joins the new rectangle, cut to (18, 10, 20, 12), in the
    // display rectangle; pending then ends empty. The history grows by the uncut rectangle, hence
    // its bottom of 14.
    doc->RefreshRect({18, 10, 25, 14});
    EXPECT_EQ(doc->FDisplayRect, (TRect{3, 4, 20, 12}));
    EXPECT_EQ(doc->FPendingRect, TRect{});
    EXPECT_EQ(doc->FHistoryRect, (TRect{-5, -5, 30, 14}));
}

TEST(DocumentRects, InvalidateMarksTheSelectionOrTheWholeImage) {
    const auto doc = TPlanes(20, 12).Document();
    doc->InvalidateSelection();
    EXPECT_EQ(doc->FDisplayRect, (TRect{0, 0, 20, 12}));
    EXPECT_EQ(doc->FPendingRect, TRect{});

    // Cleared so that the next check sees the selection's bounds alone and not their union with
    // the whole image marked before.
    TMyFilter::ClearRect(doc->FHistoryRect);
    // Two pixels span the bounds: left 4, top 2, and right and bottom one past the last, 7 and 6.
    // The faint value of 10 counts as much as 200.
    doc->FSelection->Mask.SetPixel(4, 5, 200);
    doc->FSelection->Mask.SetPixel(6, 2, 10);
    doc->FSelection->HasSelection = true;
    doc->InvalidateSelection();
    EXPECT_EQ(doc->FDisplayRect, (TRect{4, 2, 7, 6}));
    EXPECT_EQ(doc->FHistoryRect, (TRect{4, 2, 7, 6}));
    EXPECT_TRUE(doc->FSelection->HasSelection);
}

TEST(DocumentTarget, EachStepOffersItsOwnLayers) {
    const auto doc = TPlanes(5, 5).Document();
    struct Case {
        int Step, Kind, ExpectedKind;
    };
    // Step 4 can offer the background only once the document has one.
    doc->FBackground = std::make_unique<TDABLayer>(5, 5);
    // A kind that the step does not offer, or that does not exist such as 200, falls back to the
    // output instead of failing.
    const Case cases[] = {{1, osOrig, osOrig},     {1, osTmpOrig, osTmpOrig},
                          {1, osHP, osOutput},     {1, osTmpOutput, osOutput},
                          {2, osOrig, osOutput},   {2, osHP, osHP},
                          {2, osLM, osLM},         {4, osBackground, osBackground},
                          {4, osJacket, osOutput}, {3, 200, osOutput}};
    for (const Case& c : cases) {
        // The step has to be set first, as SetTarget judges the kind by it. The same osHP gives
        // the output in step 1 and its own layer in step 2.
        doc->FStep = c.Step;
        doc->SetTarget(c.Kind);
        EXPECT_EQ(doc->FTargetKind, c.ExpectedKind) << "step " << c.Step << " kind " << c.Kind;
    }
    doc->FStep = 2;
    doc->SetTarget(osHP);
    EXPECT_EQ(doc->FTarget, doc->FHP.get());
}

TEST(DocumentSelection, BoundsOfTheHardMaskOrEmpty) {
    const auto doc = TPlanes(10, 8).Document();
    TRect r;
    doc->GetSelectionBounds(r);
    // Empty bounds are inside out, the left and top at the image's size and the right and bottom
    // at 0. Callers must test for this before using them as an area.
    EXPECT_EQ(r, (TRect{10, 8, 0, 0}));

    // Indexed by column, then row. The points (2, 1) and (4, 3) give the bounds 2, 1, 5, 4 with
    // exclusive right and bottom edges.
    doc->FSelection->HardMask[2][1] = true;
    doc->FSelection->HardMask[4][3] = true;
    doc->GetSelectionBounds(r);
    EXPECT_EQ(r, (TRect{10, 8, 0, 0})) << "an inactive selection has no bounds";
    doc->FSelection->HasSelection = true;
    doc->GetSelectionBounds(r);
    EXPECT_EQ(r, (TRect{2, 1, 5, 4}));
}

TEST(DocumentBackup, RestoresTheLayerItCameFromOrNothing) {
    const TPlanes planes(6, 4);
    const auto doc = planes.Document();
    // A kind that cannot be backed up leaves -1 and no copy, which differs from osPreview below,
    // where the kind is remembered.
    doc->BeginBackup(osOutputMarked);
    EXPECT_EQ(doc->FBackupKind, -1);
    EXPECT_FALSE(doc->FBackup);

    doc->BeginBackup(osOutput);
    // A copy by value, so clearing the layer leaves it intact for the comparison.
    const TPixelArray before = doc->FOutput->R.Pixels();
    doc->FOutput->R.Clear();
    doc->RestoreBackup();
    EXPECT_EQ(doc->FOutput->R.Pixels(), before);

    doc->BeginBackup(osPreview); // no region: the kind is kept, nothing copied
    EXPECT_EQ(doc->FBackupKind, osPreview);
    EXPECT_FALSE(doc->FBackup);
    // Restoring and freeing with no copy present must do nothing, so callers need not check first.
    doc->RestoreBackup();
    doc->FreeBackup();
    EXPECT_FALSE(doc->FBackup);
}

TEST(DocumentHistograms, OnlyKindsWithALayerFillTheArrays) {
    const auto doc = TPlanes(6, 4).Document();
    THistogram r, g, b;
    // A histogram never counts below 0, so -1 shows that an array was left alone.
    r.fill(-1);
    g.fill(-1);
    b.fill(-1);
    doc->GetHistograms(r, g, b, osPreview);
    EXPECT_EQ(r[0], -1);
    doc->GetHistograms(r, g, b, osBackground); // no background yet
    EXPECT_EQ(g[5], -1);
    doc->GetHistograms(r, g, b, osOrig);
    // 6 × 4 pixels are counted once each. The arrays still hold -1 beforehand, so a total of 24
    // also shows that they are reset before counting.
    int64_t total = 0;
    for (int i = 0; i < 256; ++i)
        total += b[size_t(i)];
    EXPECT_EQ(total, 24);
}

TEST(DocumentCorners, TargetCentreAndCornersInDocumentCoordinates) {
    const auto doc = TPlanes(9, 6).Document();
    doc->FOutput->SetPosition(10, 20);
    TPoint c, p0, p1, p2, p3;
    doc->GetTargetCenter(c);
    // Half the size is cut to a whole number and added to the position: 10 + 9 / 2 = 14 and 20 + 6
    // / 2 = 23.
    EXPECT_EQ(c, (TPoint{14, 23}));
    doc->GetTargetCorners(p0, p1, p2, p3);
    // The order is top left, bottom left, top right, bottom right, with the right and bottom one
    // past the last pixel: 10 + 9 = 19 and 20 + 6 = 26.
    EXPECT_EQ(p0, (TPoint{10, 20}));
    EXPECT_EQ(p1, (TPoint{10, 26}));
    EXPECT_EQ(p2, (TPoint{19, 20}));
    EXPECT_EQ(p3, (TPoint{19, 26}));
}

TEST(DocumentBitmaps, SplitPlanesAndPackedBGRRoundTrip) {
    ImageBuffer bitmap(5, 3);
    for (size_t i = 0; i < bitmap.byteCount(); ++i)
        bitmap.data()[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> r, g, b;
    SplitBitmapPlanes(bitmap, r, g, b);
    ASSERT_EQ(r.size(), 15u);
    EXPECT_EQ(r[6], bitmap.row(1)[3 + 2]); // pixel (1, 1): bytes B, G, R
    EXPECT_EQ(b[6], bitmap.row(1)[3 + 0]);

    const auto doc = TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), 5, 3, nullptr);
    std::vector<uint8_t> bgr;
    const TRect got = LayerRectToBGR(*doc->FOutput, bgr, {-2, 1, 3, 9});
    // The return value is the request cut to the layer. The buffer holds just that area, 3 × 2
    // pixels of 3 bytes, with no padding between rows; its row 0 is the layer's row 1.
    EXPECT_EQ(got, (TRect{0, 1, 3, 3}));
    ASSERT_EQ(bgr.size(), 3u * 2u * 3u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(bgr[size_t((y * 3 + x) * 3 + c)], bitmap.row(y + 1)[x * 3 + c]);
    // A request wholly to the right of the layer returns a rectangle of no width and empties the
    // buffer, which still held the previous 18 bytes.
    EXPECT_EQ(LayerRectToBGR(*doc->FOutput, bgr, {7, 0, 9, 2}).Right - 7, 0);
    EXPECT_TRUE(bgr.empty());
}

TEST(DocumentChecker, CellSizeFollowsTheZoom) {
    const auto doc = TPlanes(8, 4).Document();
    doc->SetCheckerZoom(800); // cells of Round(1.5) = 2 pixels
    EXPECT_EQ(doc->FChecker.Columns, (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 0, 0}));
    // A zoom of 0 is accepted and gives flags that are all 0, so no cell size is worked out by
    // dividing by it.
    doc->SetCheckerZoom(0);
    EXPECT_EQ(doc->FChecker.Rows, (std::vector<uint8_t>{0, 0, 0, 0}));
}

} // namespace
} // namespace tessel
