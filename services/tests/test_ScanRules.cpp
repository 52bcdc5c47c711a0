// The scan rules: frames, units, turns, the resolution steps, the final scan's area and
// resolution, the crop and the target size.
#include "FrameShapes.h"
#include "services/ScanRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessel {
namespace {

const TResolutionChoices kRange50To1200{{}, 50, 1200};
const TPictureSize k4x6 = kStandardPictureSizes[1];
const TPictureSize kFree{};

TEST(ScanRules, DefaultFrameFillsThePreviewInTheSizesProportions) {
    const struct {
        const char* Name;
        TPictureSize Size;
        int W, H;
        TTransformFrame Expected;
    } Cases[] = {
        {"4x6 on a landscape preview", k4x6, 720, 540, Box(180, 0, 360, 540)},
        {"4x6 on a tall preview", k4x6, 400, 900, Box(0, 150, 400, 600)},
        {"landscape custom size", {"", 6, 4, luCm}, 720, 540, Box(0, 30, 720, 480)},
        {"free size: the whole preview", kFree, 566, 566, Box(0, 0, 566, 566)},
    };
    for (const auto& C : Cases) {
        const auto F = DefaultFrame(C.Size, C.W, C.H);
        ASSERT_TRUE(F) << C.Name;
        EXPECT_EQ(*F, C.Expected) << C.Name;
    }
    EXPECT_FALSE(DefaultFrame(k4x6, 0, 540));
}

TEST(ScanRules, UnitsConvertAtThePreviewResolution) {
    EXPECT_EQ(ConvertLength(4, luInch, luPixel, 72), 288);
    EXPECT_EQ(ConvertLength(6, luInch, luPixel, 72), 432);
    EXPECT_DOUBLE_EQ(*ConvertLength(4, luInch, luCm, 0), 10.16);
    EXPECT_DOUBLE_EQ(*ConvertLength(10.16, luCm, luInch, 0), 4);
    EXPECT_EQ(ConvertLength(2.54, luCm, luPixel, 150), 150);
    EXPECT_DOUBLE_EQ(*ConvertLength(300, luPixel, luInch, 150), 2);
    EXPECT_DOUBLE_EQ(*ConvertLength(150, luPixel, luCm, 150), 2.54);
    // Pixels have no length without a resolution.
    EXPECT_FALSE(ConvertLength(4, luInch, luPixel, 0));
    EXPECT_FALSE(ConvertLength(288, luPixel, luInch, 0));
}

TEST(ScanRules, MirroringATurnedPreviewSwapsTheTurnsSense) {
    const struct {
        const char* Steps;
        TPreviewTurn Expected;
    } Cases[] = {
        {"+f", {true, 3}},  // flip after +90°
        {"-f", {true, 1}},  // flip after −90°
        {"++f", {true, 2}}, // 180° stays
        {"f+", {true, 1}},
        {"ff", {false, 0}},
        {"+-", {false, 0}},
        {"----", {false, 0}},
    };
    for (const auto& C : Cases) {
        TPreviewTurn Turn;
        for (const char* S = C.Steps; *S; ++S)
            *S == 'f' ? Turn.Flip() : *S == '+' ? Turn.TurnCounterClockwise() : Turn.TurnClockwise();
        EXPECT_EQ(Turn, C.Expected) << C.Steps;
    }
}

TEST(ScanRules, StepDpiStepsOverTheTableWithinTheRange) {
    const struct {
        double Value;
        bool Up;
        TResolutionChoices Choices;
        double Expected;
    } Cases[] = {
        {466, false, kRange50To1200, 400},
        {466, true, kRange50To1200, 600},
        {1000, false, kRange50To1200, 720},
        {1000, true, kRange50To1200, 800}, // 1200, the maximum itself, counts as outside
        {400, false, kRange50To1200, 400},
        {400, true, kRange50To1200, 600},
        {10, false, kRange50To1200, 50},
        {10, true, kRange50To1200, 50},
        {100, false, {{}, 75, 4800}, 96},
        {60, false, {{}, 75, 4800}, 96}, // never below the range
        // A device's own list is stepped over all its values.
        {466, false, {{75, 150, 300, 600}, 75, 600}, 300},
        {466, true, {{75, 150, 300, 600}, 75, 600}, 600},
        {1000, true, {{75, 150, 300, 600}, 75, 600}, 600},
        {1000, false, {{75, 150, 300, 600}, 75, 600}, 300},
        {10, false, {{75, 150, 300, 600}, 75, 600}, 75},
        {200, true, {{200}, 200, 200}, 200},
        // A range that holds no table value gives its own value nearest to the wanted one.
        {466, false, {{}, 1, 40}, 40},
        {20, true, {{}, 1, 40}, 20},
        {466, true, {{}, 10000, 20000}, 10000},
        {466, false, {{}, 100, 140}, 140},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(StepDpi(C.Value, C.Up, C.Choices), C.Expected)
            << C.Value << (C.Up ? " up" : " down") << " over " << C.Choices.Min << ".." << C.Choices.Max;
}

TEST(ScanRules, AutoDpiAimsAtThePrintsArea) {
    // A free frame of 288 × 432 preview pixels at 72 dpi is 4 × 6 inches.
    EXPECT_EQ(AutoDpi(kFree, Box(10, 10, 288, 432), 72, kRange50To1200), 400);
    EXPECT_EQ(AutoDpi(k4x6, Box(0, 0, 10, 15), 72, kRange50To1200), 400);
    EXPECT_EQ(AutoDpi({"", 10.16, 15.24, luCm}, Box(0, 0, 10, 15), 72, kRange50To1200), 400);
    // A small print wants more dots per inch, a large one fewer.
    // (2 × 3 wants 828; with nothing in range above it, the value before the highest.)
    EXPECT_EQ(AutoDpi(kStandardPictureSizes[0], Box(0, 0, 10, 15), 72, kRange50To1200), 720);
    EXPECT_EQ(AutoDpi(kStandardPictureSizes[4], Box(0, 0, 10, 15), 72, kRange50To1200), 240);
    // A size in pixels scans at the preview's resolution.
    EXPECT_EQ(AutoDpi({"", 1200, 1800, luPixel}, Box(0, 0, 10, 15), 75, kRange50To1200), 75);
    // Nothing to divide by: refused.
    EXPECT_FALSE(AutoDpi(kFree, Box(10, 10, 288, 432), 0, kRange50To1200));
    EXPECT_FALSE(AutoDpi(kFree, Box(10, 10, 0, 432), 72, kRange50To1200));
    EXPECT_FALSE(AutoDpi(k4x6, Box(0, 0, 10, 15), -1, kRange50To1200));
}

TEST(ScanRules, ReshapingKeepsTheTopEdgeAndFollowsTheProportions) {
    const auto Square = ReshapeFrame(Box(10, 20, 300, 100), {"", 1, 1, luInch});
    ASSERT_TRUE(Square);
    EXPECT_EQ(*Square, Box(10, 20, 300, 300));
    // A turned frame keeps its turn: the left edge stays perpendicular to the top edge.
    const TTransformFrame T = Turned(200, 200, 200, 100, 30);
    const auto R = ReshapeFrame(T, k4x6);
    ASSERT_TRUE(R);
    EXPECT_EQ(R->TL, T.TL);
    EXPECT_EQ(R->TR, T.TR);
    const double Top = std::hypot(T.TR.X - T.TL.X, T.TR.Y - T.TL.Y);
    EXPECT_NEAR(std::hypot(R->BL.X - R->TL.X, R->BL.Y - R->TL.Y), Top * 1.5, 1.5);
    EXPECT_EQ(R->BR.X - R->TR.X, R->BL.X - R->TL.X);
    EXPECT_EQ(R->BR.Y - R->TR.Y, R->BL.Y - R->TL.Y);
    EXPECT_FALSE(ReshapeFrame(Box(10, 20, 300, 100), kFree));
    EXPECT_FALSE(ReshapeFrame(Box(10, 20, 300, 0), k4x6));
}

TEST(ScanRules, ADrawnFrameFollowsTheSizesProportions) {
    // Mostly down: the height follows the width.
    EXPECT_EQ(DrawnFrame({10, 10}, {50, 200}, k4x6), Box(10, 10, 40, 60));
    // Mostly across: the width follows the height by the same proportion, so the frame
    // lies across.
    EXPECT_EQ(DrawnFrame({10, 10}, {200, 50}, k4x6), Box(10, 10, 60, 40));
    EXPECT_EQ(DrawnFrame({10, 10}, {200, 50}, kFree), Box(10, 10, 190, 40));
}

TEST(ScanRules, TheCropTurnsTheFrameUpright) {
    const auto Plain = CropGeometry(Box(5, 5, 300, 200), nullptr);
    ASSERT_TRUE(Plain);
    EXPECT_EQ(Plain->Width, 300);
    EXPECT_EQ(Plain->Height, 200);
    EXPECT_NEAR(Plain->Angle, 0, 1e-9);
    // A frame turned by 60°: its sides change places and it turns back by 30°.
    const auto Steep = CropGeometry(Turned(400, 400, 300, 200, 60), nullptr);
    ASSERT_TRUE(Steep);
    EXPECT_NEAR(Steep->Width, 200, 1);
    EXPECT_NEAR(Steep->Height, 300, 1);
    EXPECT_NEAR(Steep->Angle, -30, 0.5);
    const auto Back = CropGeometry(Turned(400, 400, 300, 200, -20), nullptr);
    ASSERT_TRUE(Back);
    EXPECT_NEAR(Back->Width, 300, 1);
    EXPECT_NEAR(Back->Angle, -20, 0.5);
    // A custom size sets the height from the width.
    const TPictureSize Custom{"", 4, 5, luInch};
    const auto Sized = CropGeometry(Box(0, 0, 400, 123), &Custom);
    ASSERT_TRUE(Sized);
    EXPECT_EQ(Sized->Width, 400);
    EXPECT_EQ(Sized->Height, 500);
    EXPECT_FALSE(CropGeometry(Box(3, 3, 0, 0), nullptr));
}

TEST(ScanRules, TheResultIsResampledToThePrintsPixels) {
    const TPictureSize Pixels{"", 1200, 1800, luPixel};
    EXPECT_EQ(TargetSize(Pixels, 600, 1190, 1795, 600), (TPixelSize{1200, 1800})); // upright picture
    EXPECT_EQ(TargetSize(Pixels, 600, 1795, 1190, 600), (TPixelSize{1800, 1200})); // lying picture
    EXPECT_EQ(TargetSize(k4x6, 400, 1500, 2300, 400), (TPixelSize{1600, 2400}));
    EXPECT_EQ(TargetSize({"", 10.16, 15.24, luCm}, 400, 1500, 2300, 400), (TPixelSize{1600, 2400}));
    // Without a size the picture's own size at the print's resolution.
    EXPECT_EQ(TargetSize(kFree, 300, 1200, 800, 600), (TPixelSize{600, 400}));
    EXPECT_FALSE(TargetSize(kFree, 300, 1200, 800, 0));
    EXPECT_FALSE(TargetSize({"", 1e12, 1, luPixel}, 300, 10, 10, 300));
}

TFinalScanInput Input(const TTransformFrame& Frame, TPictureSize Size, double Dpi) {
    TFinalScanInput In;
    In.Frame = Frame;
    In.PreviewWidth = 720;
    In.PreviewHeight = 540;
    In.PreviewDpi = 72;
    In.Size = Size;
    In.Dpi = Dpi;
    In.MemoryUnits = 8192; // 16 GB
    In.Choices = kRange50To1200;
    return In;
}

TEST(ScanRules, TheFinalScanTakesTheFramesBoxWithATenthOfAnInch) {
    const auto Plan = PlanFinalScan(Input(Box(144, 72, 288, 432), k4x6, 400));
    ASSERT_TRUE(Plan);
    // Margin round(72 × 0.1) = 7 pixels.
    EXPECT_DOUBLE_EQ(Plan->Area.Left, (144 - 7) / 72.0);
    EXPECT_DOUBLE_EQ(Plan->Area.Top, (72 - 7) / 72.0);
    EXPECT_DOUBLE_EQ(Plan->Area.Right, (432 + 7) / 72.0);
    EXPECT_DOUBLE_EQ(Plan->Area.Bottom, (504 + 7) / 72.0);
    // 4 inches drawn 4 inches wide want the print's 400 dpi, stepped up.
    EXPECT_EQ(Plan->Resolution, 600);
    // Drawn 2 inches wide: twice the resolution, stepped up.
    EXPECT_EQ(PlanFinalScan(Input(Box(144, 72, 144, 216), k4x6, 400))->Resolution, 800);
    // No size: the resolution as chosen.
    EXPECT_EQ(PlanFinalScan(Input(Box(144, 72, 144, 216), kFree, 333))->Resolution, 333);
    // The frame's box stays inside the preview.
    const auto Corner = PlanFinalScan(Input(Box(2, 3, 100, 100), kFree, 300));
    EXPECT_EQ(Corner->Area.Left, 0);
    EXPECT_EQ(Corner->Area.Top, 0);
    const auto Edge = PlanFinalScan(Input(Box(600, 500, 120, 40), kFree, 300));
    EXPECT_DOUBLE_EQ(Edge->Area.Right, 10);
    EXPECT_DOUBLE_EQ(Edge->Area.Bottom, 7.5);
}

TEST(ScanRules, TheFinalScanRefusesWhatItCannotDivideBy) {
    auto NoDpi = Input(Box(144, 72, 288, 432), k4x6, 400);
    NoDpi.PreviewDpi = 0;
    EXPECT_FALSE(PlanFinalScan(NoDpi));
    EXPECT_FALSE(PlanFinalScan(Input(Box(144, 72, 0, 432), k4x6, 400)));
    EXPECT_FALSE(PlanFinalScan(Input(Box(144, 72, 288, 0), kFree, 400)));
    EXPECT_FALSE(PlanFinalScan(Input(Box(144, 72, 288, 432), k4x6, 0)));
    auto NoPreview = Input(Box(144, 72, 288, 432), k4x6, 400);
    NoPreview.PreviewWidth = 0;
    EXPECT_FALSE(PlanFinalScan(NoPreview));
    auto NoMemory = Input(Box(144, 72, 288, 432), k4x6, 400);
    NoMemory.MemoryUnits = 0;
    EXPECT_FALSE(PlanFinalScan(NoMemory));
    EXPECT_FALSE(ResolutionCap({1, 1, 1, 5}, 100));
}

// A large glass at a high resolution asks for more bytes than 32 bits count; the cap keeps
// the framed area in 24-bit colour within half the memory.
TEST(ScanRules, TheMemoryCapHoldsOnALargeGlassAtAHighResolution) {
    const TResolutionChoices Fine{{}, 50, 19200};
    for (const uint64_t Units : {uint64_t(512), uint64_t(8192), uint64_t(1) << 20}) {
        auto In = Input(Box(0, 0, 720, 540), kFree, 9600);
        In.Choices = Fine;
        In.MemoryUnits = Units;
        const auto Plan = PlanFinalScan(In);
        ASSERT_TRUE(Plan);
        const double W = (Plan->Area.Right - Plan->Area.Left) * Plan->Resolution;
        const double H = (Plan->Area.Bottom - Plan->Area.Top) * Plan->Resolution;
        const uint64_t Bytes = uint64_t(W) * uint64_t(H) * 3;
        EXPECT_LE(Bytes, Units * 1048576) << Units;
        const double Cap = *ResolutionCap(Plan->Area, Units);
        EXPECT_EQ(Plan->Resolution, Cap >= 9600 ? 9600 : StepDpi(std::nearbyint(Cap), false, Fine)) << Units;
    }
    // At 9600 dpi the 10 × 7.5 inch glass holds 20 GB: far past 32 bits.
    EXPECT_NEAR(*ResolutionCap({0, 0, 10, 7.5}, uint64_t(1) << 20), std::sqrt((1ull << 40) / 225.0), 1e-6);
}

// The frame drawn on a turned or mirrored preview maps back onto the preview as scanned:
// turning the mapped frame as the preview was turned gives the drawn frame again.
TEST(ScanRules, CornersMapBackThroughEveryTurn) {
    const TTransformFrame Drawn = Turned(300, 250, 120, 80, 17);
    for (bool Flipped : {false, true})
        for (int Rotation = 0; Rotation < 4; ++Rotation) {
            auto In = Input(Drawn, kFree, 300);
            In.Turn = {Flipped, Rotation};
            const auto Plan = PlanFinalScan(In);
            ASSERT_TRUE(Plan);
            int W = In.PreviewWidth, H = In.PreviewHeight;
            EXPECT_EQ(TurnFrame(Plan->RawFrame, In.Turn, W, H), Drawn) << Flipped << Rotation;
            EXPECT_EQ(std::pair(W, H), Rotation % 2 ? std::pair(540, 720) : std::pair(720, 540));
        }
    // A frame at the view's top left after +90° lies at the raw preview's top right.
    auto In = Input(Box(0, 0, 10, 20), kFree, 300);
    In.Turn = {false, 1};
    const auto Plan = PlanFinalScan(In);
    EXPECT_EQ(Plan->RawFrame.TL, (TPoint{720, 0}));
    EXPECT_EQ(Plan->RawFrame.BR, (TPoint{700, 10}));
}

TEST(ScanRules, TheFrameIsPlacedInTheScansPixels) {
    const auto Plan = PlanFinalScan(Input(Box(144, 72, 288, 432), k4x6, 400));
    ASSERT_TRUE(Plan);
    // The device took the area from 1.9 inches across, 0.9 down, at 400 dpi.
    const TTransformFrame F = FrameInScan(*Plan, 72, 400, 1.9, 0.9);
    EXPECT_EQ(F.TL, (TPoint{40, 40}));
    EXPECT_EQ(F.BR, (TPoint{1640, 2440}));
    EXPECT_EQ(F.C, FrameCentre(F));
}

} // namespace
} // namespace tessel
