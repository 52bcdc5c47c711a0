// The workflow steps and the skin retouch of the document: step changes, golden builds
// of the retouch layers, the faults of tiny selections and failed detail, the texture.
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DocumentFixture.h"
#include "engine/core.h"
#include "platform/Folders.h"
#include "platform/Random.h"
#include "platform/Sinks.h"

namespace tessel {
namespace {

using test::LayerChecksum;

// Compares the three colour planes only. Position and alpha are not looked at, so layers placed
// differently can still count as the same.
bool SameLayerPixels(const TDABLayer& A, const TDABLayer& B) {
    return A.R.Pixels() == B.R.Pixels() && A.G.Pixels() == B.G.Pixels() && A.B.Pixels() == B.B.Pixels();
}

// Starts each test in step 1 with a portrait, a feathered ellipse around the face and the
// parameters of detail type 0. Nothing is built yet; the tests trigger that through SetStep or the
// preview and commit calls.
class RetouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The retouch draws random numbers, so the generator starts from the same seed each time;
        // the golden checksums hold only for this one.
        randomGenerator().seed(7);
        doc = test::PortraitDocument();
        // Centre (58, 62) with radii 38 and 46, so the ellipse spans 2 × 38 + 1 = 77 columns.
        // Later tests count on that width and on the centre being fully selected.
        test::SelectEllipse(*doc->FSelection, 58, 62, 38, 46);
        doc->FSelection->Feather(3.0);
        doc->SetRetouchParams(test::FaceRetouchParams(0));
    }
    std::unique_ptr<TMyFilter> doc;
};

// ---- workflow steps ----

TEST_F(RetouchTest, StepsOneTwoThreeTwoRestoreTheStepOneMaskExactly) {
    // Copies, not references: the selection is cleared and rebuilt below, and the result has to be
    // compared with its state before the first step.
    const TPixelArray stepOneMask = doc->FSelection->Mask.Pixels();
    const TBoolArray stepOneHard = doc->FSelection->HardMask;

    doc->SetStep(2);
    EXPECT_EQ(doc->FStep, 2);
    EXPECT_TRUE(doc->FIsSelected);
    EXPECT_TRUE(doc->FRetouchMaskShown);
    EXPECT_EQ(doc->FTargetKind, osLM);
    EXPECT_EQ(doc->FTarget, doc->FLM.get());
    EXPECT_TRUE(doc->CanGoBackToStep1());
    EXPECT_FALSE(SameLayerPixels(*doc->FOutput, *doc->FOriginal));

    doc->SetStep(3);
    EXPECT_EQ(doc->FStep, 3);
    EXPECT_EQ(doc->FPrevStep, 2);
    // Step 3 works without a selection, so the way back depends on what the document keeps aside:
    // the mask of step 1 and its feather width.
    EXPECT_FALSE(doc->FSelection->HasSelection);
    EXPECT_EQ(doc->FTargetKind, osOutput);
    EXPECT_DOUBLE_EQ(doc->FStep1Feather, 3.0);

    doc->SetStep(2);
    EXPECT_EQ(doc->FStep, 2);
    EXPECT_TRUE(doc->FSelection->HasSelection);
    EXPECT_EQ(doc->FSelection->HardMask, stepOneHard);
    // The soft mask must match in each pixel, not just roughly: a mask that lost a little on each
    // trip would drift when the user goes back and forth.
    EXPECT_EQ(doc->FSelection->Mask.Pixels(), stepOneMask);
    // Once the selection is restored the kept mask is given up, so it cannot be applied a second
    // time later.
    EXPECT_TRUE(doc->FStep1Mask.empty());
    EXPECT_EQ(doc->FTargetKind, osLM);
}

TEST_F(RetouchTest, StepTwoWithAnEmptySelectionKeepsTheOriginal) {
    // Step 2 is still entered, but with nothing selected there is no retouch: the output stays the
    // original and becomes the target in place of the smoothed layer.
    doc->FSelection->Deselect();
    doc->SetStep(2);
    EXPECT_FALSE(doc->FIsSelected);
    EXPECT_TRUE(SameLayerPixels(*doc->FOutput, *doc->FOriginal));
    EXPECT_EQ(doc->FTarget, doc->FOutput.get());
    EXPECT_TRUE(doc->CanGoBackToStep1());
}

TEST_F(RetouchTest, BackToStepOneClearsTheRetouchSoALaterRecomputeCannotBlackenTheOutput) {
    doc->SetStep(2);
    // Going back drops both retouch layers to 1 × 1 and copies the original to the output. The
    // flag must fall with them, because it is what asks for blending those layers.
    doc->SetStep(1);
    EXPECT_FALSE(doc->FIsSelected);
    EXPECT_EQ(doc->FHP->W, 1);
    EXPECT_EQ(doc->FLM->W, 1);
    EXPECT_TRUE(SameLayerPixels(*doc->FOutput, *doc->FOriginal));
    EXPECT_FALSE(doc->CanGoBackToStep1());

    // A project loaded in step 1 raises the flag from the selection's active flag while
    // HP and LM are 1 × 1 placeholders: the blend must not run over them.
    doc->FIsSelected = true;
    // Both forms of the call are run, the second after marking the whole picture as changed, so
    // that neither can reach the placeholders.
    doc->RecomputeOutput(false);
    doc->MarkChanged(0, 0, doc->FWidth, doc->FHeight);
    doc->RecomputeOutput(true);
    EXPECT_TRUE(SameLayerPixels(*doc->FOutput, *doc->FOriginal));
}

TEST_F(RetouchTest, SetStepIgnoresStepsItDoesNotEnter) {
    // Neither call may leave a trace: the previous step must stay 0 too, or the way back would
    // point to a step that was never left.
    doc->SetStep(4);
    doc->SetStep(0);
    EXPECT_EQ(doc->FStep, 1);
    EXPECT_EQ(doc->FPrevStep, 0);
}

TEST_F(RetouchTest, SavedSelectionComesBackWithItsFlags) {
    doc->SaveSelection();
    const TPixelArray mask = doc->FSelection->Mask.Pixels();
    doc->FSelection->Deselect();
    doc->RestoreSelection();
    EXPECT_EQ(doc->FSelection->Mask.Pixels(), mask);
    EXPECT_TRUE(doc->FSelection->HasSelection);
    // With the saved copy freed, restoring must do nothing: the selection stays cleared instead of
    // being filled from stale data.
    doc->FreeSavedSelection();
    doc->FSelection->Deselect();
    doc->RestoreSelection();
    EXPECT_FALSE(doc->FSelection->HasSelection);
}

TEST_F(RetouchTest, RetouchMaskBrushOfKindThreeOnlyInStepTwo) {
    // The document is still in step 1 here, so kind 3 is ignored and the radius stays 0. Kind 4
    // sets the same mask without regard to that, and kind 1 goes to the current target, colour
    // included.
    doc->SetBrush(9, 100, 50, 0, 3);
    EXPECT_EQ(doc->FRetouchMask->GetRadius(), 0);
    doc->SetBrush(9, 100, 50, 0, 4);
    EXPECT_EQ(doc->FRetouchMask->GetRadius(), 9);
    EXPECT_EQ(doc->FRetouchMask->Hardness, 100);
    doc->SetBrush(5, 80, 60, 0x102030, 1);
    EXPECT_EQ(doc->FTarget->GetRadius(), 5);
    EXPECT_EQ(doc->FTarget->GetColor(), 0x102030u);
}

// ---- the retouch build ----

// Golden checksums of the retouch of fixtures/portrait.png with FaceRetouchParams, the
// random generator seeded with 7. They were made by running this test once with
// TESSEL_PRINT_GOLDEN=1 after looking at the output pictures, and must stay the same
// on every build (no fast-math, our own random mapping).
struct TGolden {
    // One row for each detail type. The last checksum belongs to the same output computed again
    // with high contrast switched on.
    int DetailType;
    uint64_t HP, LM, Output, HighContrastOutput;
};

TEST_F(RetouchTest, RetouchLayersAndOutputMatchTheirGoldenChecksums) {
    // The LM checksum is the same in the three rows: the detail type changes the HP layer and what
    // is blended from it, but not the smoothed base.
    static constexpr TGolden kGolden[] = {
        {0, 0xf047d222d5cbe28full, 0x5308c7343e5b6aa7ull, 0xc13dcf03a3491273ull, 0x6d4d5ff4bec71369ull},
        {1, 0xf41b215c65865af8ull, 0x5308c7343e5b6aa7ull, 0xdef5e6bfeb4563c6ull, 0x8d6e307142890a4cull},
        {2, 0x5a9c50f0bdcb9c7ull, 0x5308c7343e5b6aa7ull, 0xa2b42c8f461f239dull, 0x21b52707dbad3e96ull},
    };
    // In print mode the comparison with the table is skipped, while the size checks and the
    // comparison of the two runs still apply.
    const bool print = std::getenv("TESSEL_PRINT_GOLDEN") != nullptr;
    for (const TGolden& golden : kGolden) {
        SCOPED_TRACE(golden.DetailType);
        uint64_t first = 0;
        for (int run = 0; run < 2; ++run) {
            // Called again by hand to reseed the generator and load a new document. Without it the
            // second run would go on in the random sequence and start from a retouched picture.
            SetUp();
            doc->SetRetouchParams(test::FaceRetouchParams(golden.DetailType));
            doc->SetStep(2);
            const uint64_t hp = LayerChecksum(*doc->FHP), lm = LayerChecksum(*doc->FLM);
            const uint64_t out = LayerChecksum(*doc->FOutput);
            // Comes after the plain output was summed, because the recompute writes the contrast
            // version into the same layer.
            doc->SetHighContrast(true, 128);
            doc->RecomputeOutput(false);
            const uint64_t contrast = LayerChecksum(*doc->FOutput);
            if (print && run == 0) {
                std::printf("{%d, 0x%llxull, 0x%llxull, 0x%llxull, 0x%llxull},\n", golden.DetailType,
                            (unsigned long long)hp, (unsigned long long)lm, (unsigned long long)out,
                            (unsigned long long)contrast);
                QImage picture;
                doc->FOutput->SaveToBitmap(picture);
                picture.save(
                    QString::fromStdString("/tmp/retouch-" + std::to_string(golden.DetailType) + ".png"));
            }
            EXPECT_EQ(doc->FHP->W, 103); // the ellipse's 77 pixels grown by both feathers
            // The exact value is 61.8, so cutting off the fraction instead of rounding would give
            // 61.
            EXPECT_EQ(doc->FRWidth, 62); // Round(60 × 103 / 100)
            if (run == 0) first = out;
            EXPECT_EQ(out, first) << "the build is not repeatable";
            if (print) continue;
            EXPECT_EQ(hp, golden.HP);
            EXPECT_EQ(lm, golden.LM);
            EXPECT_EQ(out, golden.Output);
            EXPECT_EQ(contrast, golden.HighContrastOutput);
        }
    }
}

TEST_F(RetouchTest, OutputOutsideTheSelectionStaysTheOriginal) {
    doc->SetStep(2);
    const TDABSelect& selection = *doc->FSelection;
    int changedInside = 0;
    for (int x = 0; x < doc->FWidth; ++x)
        for (int y = 0; y < doc->FHeight; ++y) {
            // A feathered pixel with the smallest weight already counts as selected. Only pixels
            // of weight 0 must equal the original exactly.
            const bool selected = selection.Mask.Column(x)[y] != 0;
            const bool same = doc->FOutput->R.Column(x)[y] == doc->FOriginal->R.Column(x)[y];
            if (!selected) {
                ASSERT_TRUE(same) << x << "," << y;
            }
            changedInside += selected && !same;
        }
    // Guards against a retouch that does nothing, which would pass the check above. The ellipse
    // covers about π × 38 × 46 ≈ 5490 pixels, so 1000 leaves ample room.
    EXPECT_GT(changedInside, 1000);
}

TEST_F(RetouchTest, TinySelectionKeepsAReducedBaseOfOnePixelAtLeast) {
    doc->FSelection->Deselect();
    // The selection is made by hand, so its three parts must agree: the soft mask, the hard mask
    // and the flag that says something is selected.
    doc->FSelection->Mask.Column(40)[40] = 255;
    doc->FSelection->HardMask[40][40] = true;
    doc->FSelection->HasSelection = true;
    TRetouchParams p = test::FaceRetouchParams(2);
    // With no extra border, the layers are exactly as wide as the selection, one pixel.
    p.prBWidth = 0;
    p.prFwidth = 1000; // Round(60 × 1 / 1000) = 0
    doc->SetRetouchParams(p);
    doc->SetStep(2);
    EXPECT_TRUE(doc->FIsSelected);
    // The width of the reduced base comes out as 0.06, rounded to 0, and has to be raised to 1,
    // since no picture can be scaled down to nothing and up again.
    EXPECT_EQ(doc->FRWidth, 1);
    EXPECT_EQ(doc->FLM->W, 1);
    EXPECT_EQ(doc->FLM->Left, 40);
}

TEST_F(RetouchTest, FailedHighPassGivesNeutralDetail) {
    TRetouchParams p = test::FaceRetouchParams(0);
    p.prLR = 0; // no kernel: the high-pass reports failure
    doc->SetRetouchParams(p);
    doc->SetStep(2);
    // 128 is the middle value that adds no detail. It must fill the three planes completely, so
    // that a failed filter leaves no half-written data to be blended in.
    const TDABLayer& hp = *doc->FHP;
    for (const TChannel* plane : {&hp.R, &hp.G, &hp.B})
        for (size_t i = 0; i < plane->Pixels().size(); ++i)
            ASSERT_EQ(plane->Pixels().data()[i], 128);
    // Neutral detail: where fully selected the output is the smoothed base itself.
    EXPECT_EQ(doc->FOutput->G.GetPixel(58, 62), doc->FLM->G.GetPixel(58, 62));
}

TEST_F(RetouchTest, CheckedPreviewLeavesOnlyTheOutput) {
    // The call does the whole build and then lets go of the two large layers, so the document ends
    // in step 2 with a finished output and placeholders behind it.
    doc->BuildRetouchPreviewChecked(100, 0.5);
    EXPECT_EQ(doc->FStep, 2);
    EXPECT_EQ(doc->FHP->W, 1);
    EXPECT_EQ(doc->FLM->W, 1);
    EXPECT_FALSE(SameLayerPixels(*doc->FOutput, *doc->FOriginal));

    const uint64_t before = LayerChecksum(*doc->FOutput);
    TRetouchParams p = test::FaceRetouchParams(0);
    // Makes the next build fail. The preview already shown must then stay as it is, instead of
    // being replaced by a result without detail.
    p.prLR = 0;
    doc->SetRetouchParams(p);
    doc->BuildRetouchPreviewChecked(100, 0.5);
    EXPECT_EQ(LayerChecksum(*doc->FOutput), before);
}

TEST_F(RetouchTest, CommitAndRetouchWithoutAFaceWidthOnlyCommits) {
    TRetouchParams p = test::FaceRetouchParams(0);
    // The face width is what the reduction is divided by, so with 0 no retouch can be scaled and
    // only the commit is left to do.
    p.prFwidth = 0;
    doc->SetRetouchParams(p);
    // A mark at (3, 3), outside the ellipse, whose leftmost column is 58 - 38 = 20. Finding it in
    // the original afterwards proves that the output was committed.
    doc->FOutput->R.Column(3)[3] = 1;
    doc->CommitAndRetouch();
    EXPECT_FALSE(doc->FIsSelected);
    EXPECT_EQ(doc->FOriginal->R.Column(3)[3], 1);
    EXPECT_TRUE(SameLayerPixels(*doc->FOutput, *doc->FOriginal));
    EXPECT_EQ(doc->FHP->W, 1);
}

TEST_F(RetouchTest, HealFinishFillsTheMarkedAreaAndClearsTheMark) {
    doc->SetStep(2);
    // Step 2 makes LM the target, so the output has to be chosen before its spot can be healed.
    doc->SetTarget(osOutput);
    doc->SetBrush(4, 255, 255, 0, 1);
    doc->FOutput->R.Column(60)[60] = 255; // a spot
    // Marks just the pixel of the spot. Healing must replace it from its surroundings, which are
    // darker than 255, and then clear the mark.
    doc->FRetouchMask->Mask.Column(60)[60] = 255;
    doc->FRetouchMask->HasSelection = true;
    doc->HealAt(0, 0, 0, 0, 255, 1.0, true);
    EXPECT_FALSE(doc->FRetouchMask->HasSelection);
    EXPECT_LT(doc->FOutput->R.Column(60)[60], 255);
    // The healed area has to be left as pending, so that later steps know which part of the
    // picture changed.
    EXPECT_FALSE(RectIsEmpty(doc->FPendingRect));
}

TEST_F(RetouchTest, ReprocessedRetouchMaskRebuildsTheDetailInsideItOnly) {
    doc->SetStep(2);
    // Paint a disc of the retouch mask on the cheek, then rebuild its detail at another
    // radius than the retouch used.
    TDABSelect& mask = *doc->FRetouchMask;
    const int cx = 58, cy = 66, r = 12;
    for (int x = cx - r; x <= cx + r; ++x)
        for (int y = cy - r; y <= cy + r; ++y)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) mask.Mask.Column(x)[y] = 255;
    mask.HasSelection = true;
    const TDABLayer& hp = *doc->FHP;
    // hp refers to the live layer, so the old state needs a copy of its own, with the same size
    // and position so that both are read at the same coordinates.
    TDABLayer before(hp.W, hp.H, hp.Left, hp.Top);
    before.CopyOverlap(hp);
    doc->ReprocessRetouchMask(8.0);

    int changedInside = 0, inside = 0;
    for (int x = hp.Left; x < hp.Left + hp.W; ++x)
        for (int y = hp.Top; y < hp.Top + hp.H; ++y) {
            const int dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
            const bool same = hp.G.GetPixel(x, y) == before.G.GetPixel(x, y);
            // Two radii divide the area: up to 8 pixels from the centre the detail should change,
            // and beyond 20 it must not. The ring between them belongs to the feather and is not
            // checked, since its weights go gradually to zero.
            if (d2 <= (r - 4) * (r - 4)) { // well inside the feathered disc
                ++inside;
                changedInside += !same;
            } else if (d2 > (r + 8) * (r + 8)) { // beyond the feather
                ASSERT_TRUE(same) << "outside the mask at " << x << "," << y;
            }
        }
    // More than half is enough, because a rebuilt pixel may happen to get its old value again.
    EXPECT_GT(changedInside, inside / 2);
}

// ---- texture pattern ----

TEST(TexturePattern, ShippedPatternTilesANeutralTexture) {
    auto doc = test::PortraitDocument();
    TRetouchParams p;
    p.prFwidth = 200; // scale 1.0
    doc->SetRetouchParams(p);
    // Wider than one tile of 256, so the repeat falls inside the layer, and placed off the origin.
    TDABLayer layer(300, 20, 5, 5);
    doc->LoadTexturePattern(layer);
    int64_t sum = 0;
    int low = 255, high = 0;
    for (int x = 0; x < layer.W; ++x)
        for (int y = 0; y < layer.H; ++y) {
            const int v = layer.G.Column(x)[y];
            sum += v, low = std::min(low, v), high = std::max(high, v);
            // The texture must be grey; a difference between the planes would tint the skin.
            ASSERT_EQ(layer.R.Column(x)[y], v);
        }
    // The mean has to stay near the neutral 128 so that the texture does not brighten or darken
    // the picture, while the low value below 110 proves that it is no flat grey.
    EXPECT_NEAR(double(sum) / (300 * 20), 128, 4);
    EXPECT_LT(low, 110);
    // Tiled every 256 pixels.
    EXPECT_EQ(layer.G.Column(0)[3], layer.G.Column(256)[3]);
}

TEST(TexturePattern, UnreadablePatternIsRefused) {
    auto doc = test::PortraitDocument();
    // A pattern in the user's folder is taken before the shipped one, so a bad file here is what
    // the loader meets.
    const std::filesystem::path user = userDataFolder() / "StoredImages/Patterns/Texture.ptx";
    std::filesystem::create_directories(user.parent_path());
    std::ofstream(user) << "II*\0 not a picture";
    TDABLayer layer(8, 8);
    // Caught by hand because the text of the message is checked as well as the type.
    try {
        doc->LoadTexturePattern(layer);
        FAIL() << "no exception";
    } catch (const TDocumentError& e) {
        EXPECT_STREQ(e.what(), "File format is not supported");
    }
    // Removed again, or later texture tests would find this file instead of the shipped pattern.
    std::filesystem::remove(user);
}

TEST(TexturePattern, ScalingKeepsAtLeastOnePixelAndInterpolates) {
    QImage bitmap(2, 2, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, qRgb(0, 0, 0));
    bitmap.setPixel(1, 0, qRgb(100, 100, 100));
    bitmap.setPixel(0, 1, qRgb(200, 200, 200));
    bitmap.setPixel(1, 1, qRgb(50, 50, 50));
    QImage enlarged = bitmap;
    TMyFilter::ScaleTextureBitmap(enlarged, 2.0);
    ASSERT_EQ(enlarged.size(), QSize(4, 4));
    // Pixel 1 of the enlarged row lies at 1 / 2.0 = 0.5 in the source, between 0 and 100.
    EXPECT_EQ(qRed(enlarged.pixel(1, 0)), 50); // half-way along the top row
    EXPECT_EQ(qRed(enlarged.pixel(1, 1)), 88); // Round(0.5 × 50 + 0.5 × 125) = 88 (half to even)
    EXPECT_EQ(qRed(enlarged.pixel(3, 3)), 50); // last column and row copy (1, 1)

    QImage reduced = enlarged;
    TMyFilter::ScaleTextureBitmap(reduced, 0.5);
    ASSERT_EQ(reduced.size(), QSize(2, 2));
    EXPECT_EQ(qRed(reduced.pixel(0, 0)), 60); // Round((0 + 50 + 100 + 88) / 4), half to even

    // Scaled sizes of zero, almost zero and below zero are all raised to one pixel, since an image
    // without pixels could not be tiled.
    for (double factor : {0.0, 1e-9, -3.0}) {
        QImage tiny = bitmap;
        TMyFilter::ScaleTextureBitmap(tiny, factor);
        EXPECT_EQ(tiny.size(), QSize(1, 1)) << factor;
    }
}

} // namespace
} // namespace tessel
