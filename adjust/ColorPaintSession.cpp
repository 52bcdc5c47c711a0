/*
 * Paints colours into a borrowed work layer, by brush or all regions at once, against a private
 * backup that is also the single undo step. AttachLayers hands over the layers and Begin creates
 * the backup, label map, stroke mask and block sums; before that and after End, the editing calls
 * do nothing. A stroke runs SetBrush, BeginStroke, ColourDab for each point, then EndStroke. Code
 * here that changes the work layer's pixels also brings FWorkSums up to date. The preview is
 * separate: sampled once from the snapshot, then repainted by RefreshPreview.
 */
#include "adjust/ColorPaintSession.h"

#include "engine/WorkspaceView.h"
#include "imaging/common.h"

#include <algorithm>
#include <cmath>

namespace tessel {

bool IsRegionBrush(int Tool) {
    return (Tool >= cptMouthSelect && Tool <= cptEraseSelect) || Tool == cptShirtSelect;
}

bool IsColourBrush(int Tool) {
    return Tool == cptColorBrush || (Tool >= cptFaceBrush && Tool <= cptHairBrush) || Tool == cptShirtBrush ||
           Tool == cptBackgroundBrush;
}

uint8_t RegionBrushLabel(int Tool) {
    switch (Tool) {
    case cptMouthSelect:
        return kLabelMouth;
    case cptFaceSelect:
        return kLabelFace;
    case cptEyesSelect:
        return kLabelEyes;
    case cptHairSelect:
        return kLabelHair;
    case cptShirtSelect:
        return kLabelShirt;
    // The erase brush ends up here: it counts as a region brush and writes kLabelNone.
    default:
        return kLabelNone;
    }
}

// Each line overrides the one before: held Space beats Alt, and Alt beats the button. Alt with the
// zoom-in button gives zoom out, and so does Space with both Alt and Ctrl.
int DeriveTool(const TToolInputs& In, int Current) {
    int Tool = In.DownButton != cptNone ? In.DownButton : Current;
    if (In.Alt) Tool = In.DownButton == cptZoomIn ? cptZoomOut : cptPicker;
    if (In.Space) Tool = In.Alt ? cptZoomOut : In.Ctrl ? cptZoomIn : cptHand;
    return Tool;
}

TBrushColour BrushColourOf(int Tool, const TDABLayer::TRegionColours& Regions, uint32_t Swatch,
                           int OpacityBar, bool Multiply) {
    TBrushColour B;
    switch (Tool) {
    case cptFaceBrush: {
        const TColorBrushPreset& Skin = ColorBrushPresets[0];
        B = {PackRGB(Skin.R, Skin.G, Skin.B), 255};
        break;
    }
    case cptEyeBrush:
        B = {Regions.EyeColour, Regions.EyeStrength};
        break;
    case cptLipBrush:
        B = {Regions.LipColour, Regions.LipOpacity >> 1};
        break;
    case cptHairBrush:
        B = {Regions.HairColour, Regions.HairOpacity};
        break;
    case cptShirtBrush:
        B = {Regions.ShirtColour, Regions.ShirtOpacity};
        break;
    case cptBackgroundBrush:
        B = {Regions.BgColour, Regions.BgOpacity};
        break;
    default:
        B = {Swatch, OpacityBar};
        break;
    }
    if (Multiply) B.Opacity = OpacityBar;
    return B;
}

TColorPaintSession::~TColorPaintSession() {
    End();
}

void TColorPaintSession::AttachLayers(const TDABLayer* Source, TDABLayer* Work, TDABSelect* Selection) {
    // Has to come before FWork changes, so that the old work layer gets its own stroke mask back.
    End();
    FSource = Source;
    FWork = Work;
    FSelection = Selection;
}

int TColorPaintSession::Width() const {
    return FSelection ? FSelection->Mask.Width() : 0;
}

int TColorPaintSession::Height() const {
    return FSelection ? FSelection->Mask.Height() : 0;
}

void TColorPaintSession::Begin() {
    End();
    if (!FSource || !FWork || !FSelection) return;
    const int W = Width(), H = Height();
    FBackup = std::make_unique<TDABLayer>(W, H);
    ProgressBar().step();
    FRegions = std::make_unique<TDABSelect>(W, H, false);
    ProgressBar().step();
    FBackup->CopyOverlap(*FSource);
    ProgressBar().step();
    FRegions->Deselect();
    ProgressBar().step();
    // Colour strokes are capped by a stroke mask of the workspace's own.
    FStrokeMask = std::make_unique<TChannel>(W, H);
    FWorkStrokeMask = FWork->StrokeMask;
    FWork->AttachStrokeMask(FStrokeMask.get());
    FStroke = TRect{};
    Changed = 0;
    ColorsApplied = 0;
    FSourceSums.Build(*FSource);
    FWorkSums.Build(*FWork);
    FBackupSums = FSourceSums;
}

void TColorPaintSession::End() {
    FreePreviewRegion();
    // The layer must let go of FStrokeMask before it is freed. Testing FStrokeMask keeps a second
    // End from overwriting the layer's mask with null.
    if (FWork && FStrokeMask) FWork->AttachStrokeMask(FWorkStrokeMask);
    FStrokeMask.reset();
    FWorkStrokeMask = nullptr;
    FRegions.reset();
    FBackup.reset();
    FSourceSums = FWorkSums = FBackupSums = TQuarterSums();
}

const TQuarterSums* TColorPaintSession::SumsOf(const TDABLayer* Layer) const {
    if (!Active() || !Layer) return nullptr;
    if (Layer == FWork) return &FWorkSums;
    return Layer == FSource ? &FSourceSums : nullptr;
}

// Size is a diameter, halved with the remainder dropped: 151 gives radius 75. The region brush
// keeps hardness 255, as its mask holds label numbers rather than coverage, while the colour brush
// stops at 254.
void TColorPaintSession::SetBrush(int Size, int Hardness, const TBrushColour& Colour) {
    if (!Active()) return;
    FWork->SetHardness(std::min(Hardness, 254));
    FWork->SetRadius(Size / 2);
    FWork->SetColor(Colour.Colour);
    FWork->SetOpacity(Colour.Opacity);
    FRegions->SetHardness(255);
    FRegions->SetRadius(Size / 2);
}

int TColorPaintSession::WorkRadius() const {
    return FWork ? FWork->GetRadius() : 0;
}

// Right and Bottom are exclusive, hence the +1: X 10 with radius 3 covers 7 to 13 and gives 7 and
// 14. A dab fully outside the image gives an empty or inverted rectangle.
TRect TColorPaintSession::Clipped(int X, int Y, int Radius) const {
    return TRect{std::max(0, X - Radius), std::max(0, Y - Radius), std::min(Width(), X + Radius + 1),
                 std::min(Height(), Y + Radius + 1)};
}

TRect TColorPaintSession::RegionDab(uint8_t Label, int X, int Y) {
    if (!Active()) return {};
    FRegions->SetOpacity(Label);
    FRegions->Dab(X, Y);
    return Clipped(X, Y, FRegions->GetRadius());
}

void TColorPaintSession::ClearRegions() {
    if (Active()) FRegions->Deselect();
}

// Dabs read the backup, so BeginStroke has to run first or they would start from an older state.
// Multiply is tested before the tool, so a face brush in multiply mode ignores the skin
// adjustments in A.
TRect TColorPaintSession::ColourDab(int Tool, int X, int Y, bool Multiply, const TRegionAdjustments& A) {
    if (!Active() || !IsColourBrush(Tool)) return {};
    if (Multiply)
        FWork->DabMultiply(*FBackup, X, Y);
    else if (Tool == cptFaceBrush)
        FWork->DabSkinColor(*FBackup, X, Y, A.SmodSat, A.SmodHue, 0);
    else
        FWork->DabColorize(*FBackup, X, Y);
    const TRect Dab = Clipped(X, Y, FWork->GetRadius());
    FWorkSums.Update(*FWork, Dab);
    // The first dab replaces the empty rectangle, since a union with its zeros would stretch it to
    // the corner of the image.
    FStroke = FStroke.Right > FStroke.Left
                  ? TRect{std::min(FStroke.Left, Dab.Left), std::min(FStroke.Top, Dab.Top),
                          std::max(FStroke.Right, Dab.Right), std::max(FStroke.Bottom, Dab.Bottom)}
                  : Dab;
    Changed = 1;
    return Dab;
}

void TColorPaintSession::EndStroke() {
    // Mask values left behind would hold back the next stroke; clearing just the painted rectangle
    // spares the rest.
    if (Active() && FStroke.Right > FStroke.Left) FWork->ClearStrokeMaskRect(FStroke);
    FStroke = TRect{};
}

void TColorPaintSession::SaveUndoState(const TRegionAdjustments& A) {
    if (!Active()) return;
    FBackup->CopyOverlap(*FWork);
    FBackupSums = FWorkSums;
    FSaved = A;
}

// Swaps rather than copies, so a second call brings back what the first took away.
void TColorPaintSession::Undo(TRegionAdjustments& A) {
    if (!Active()) return;
    const int W = std::min(FWork->R.Width(), FBackup->R.Width());
    const int H = std::min(FWork->R.Height(), FBackup->R.Height());
    for (auto Plane : {&TDABLayer::R, &TDABLayer::G, &TDABLayer::B})
        for (int X = 0; X < W; ++X)
            std::swap_ranges((FWork->*Plane).Column(X), (FWork->*Plane).Column(X) + H,
                             ((*FBackup).*Plane).Column(X));
    std::swap(FWorkSums, FBackupSums);
    // Sums swapped along with the pixels fit only if both layers have the same size; otherwise
    // both are rebuilt.
    if (!FWorkSums.Fits(*FWork) || !FBackupSums.Fits(*FBackup)) {
        FWorkSums.Build(*FWork);
        FBackupSums.Build(*FBackup);
    }
    std::swap(A, FSaved);
    // Whichever way the swap went, the work layer now holds pixels the caller has to keep:
    // after Reset, Undo brings the painting back.
    Changed = 1;
}

void TColorPaintSession::Reset(const TRegionAdjustments& A) {
    if (!Active()) return;
    // Saved before the snapshot goes in, or Undo would have no painting to bring back.
    SaveUndoState(A);
    FWork->CopyOverlap(*FSource);
    FWorkSums.Build(*FWork);
    Changed = 0;
    ColorsApplied = 0;
}

void TColorPaintSession::PaintAll(const TRegionAdjustments& A) {
    if (!Active()) return;
    // The range is measured before painting changes the pixels. SaveUndoState then makes the
    // backup equal to the work layer, which is the state the regions are painted from.
    FWork->MeasureLumaRange(*FRegions);
    SaveUndoState(A);
    FWork->PaintAllRegions(*FBackup, *FRegions, A.SmodHue, A.SmodSat, ComputeRegionColors(A));
    FWork->ClearStrokeMask();
    FWorkSums.Build(*FWork);
    ColorsApplied = 1;
    Changed = 1;
}

void TColorPaintSession::CreatePreviewRegion(int Zoom, QPoint Offset, QRect R) {
    FreePreviewRegion();
    if (!Active()) return;
    const int Z = std::clamp(Zoom, 1, 1600);
    const int W = Width(), H = Height();
    const int GX = Offset.x() <= 0 ? Offset.x() : 0, GY = Offset.y() <= 0 ? Offset.y() : 0;
    // QRect takes an inclusive bottom right corner, hence the -1: 1000 columns at 50 percent with
    // GX -100 run from -100 to 399, which is 500 columns.
    const QRect Image(QPoint(GX, GY), QPoint(int(std::trunc(W * Z / 100.0 + GX)) - 1,
                                             int(std::trunc(H * Z / 100.0 + GY)) - 1));
    const QRect Area = Image & R;
    // When R misses the image, the layers are still 1 by 1 and the sampling loops run no round.
    const int PW = std::max(Area.width(), 1), PH = std::max(Area.height(), 1);
    FPreview = std::make_unique<TDABLayer>(PW, PH);
    FPreviewSelection = std::make_unique<TDABSelect>(PW, PH, false);
    FPreviewSelection->Deselect();
    FPreviewSelection->SetHasSelection(FSelection->HasSelection);
    FPreview->AttachSelection(FPreviewSelection.get());
    FPreviewRegions = std::make_unique<TDABSelect>(PW, PH, false);
    FPreviewRegions->Deselect();
    FPreviewRegions->SetHasSelection(FRegions->HasSelection);

    const double Step = 100.0 / Z;
    const auto At = [W, H](const TChannel& Plane, int X, int Y) -> int {
        return Plane.Column(std::clamp(X, 0, W - 1))[std::clamp(Y, 0, H - 1)];
    };
    const TDABLayer& S = *FSource;
    for (int VY = 0; VY < Area.height(); ++VY) {
        const int Row = Area.top() + VY - GY;
        // Y0 to Y1 are the image rows under one view row: at 25 percent, row 3 covers 12 to 15
        // with YM 13. When enlarging, the end could fall before Y0, so max holds it there.
        const int Y0 = int(std::trunc(Row * Step)), Y1 = std::max(Y0, int(std::trunc((Row + 1) * Step)) - 1);
        const int YM = (Y0 + Y1) / 2;
        double C = (Area.left() - GX) * Step;
        for (int VX = 0; VX < Area.width(); ++VX, C += Step) {
            const int X0 = int(std::trunc(C)), X1 = std::max(X0, int(std::trunc(C + Step)) - 1);
            const int XM = (X0 + X1) / 2;
            const auto Sample = [&](const TChannel& Plane) -> uint8_t {
                if (Z >= 100) return uint8_t(At(Plane, X0, Y0));
                if (Z >= 50)
                    return uint8_t(
                        (At(Plane, X0, Y0) + At(Plane, X0, Y1) + At(Plane, X1, Y0) + At(Plane, X1, Y1)) / 4);
                return uint8_t((At(Plane, X0, Y0) + At(Plane, X0, YM) + At(Plane, X0, Y1) +
                                At(Plane, X1, Y0) + At(Plane, XM, Y0) + At(Plane, X1, YM) +
                                At(Plane, XM, Y1) + At(Plane, X1, Y1)) /
                               8);
            };
            FPreview->R.Column(VX)[VY] = Sample(S.R);
            FPreview->G.Column(VX)[VY] = Sample(S.G);
            FPreview->B.Column(VX)[VY] = Sample(S.B);
            FPreviewSelection->Mask.Column(VX)[VY] = Sample(FSelection->Mask);
            FPreviewRegions->Mask.Column(VX)[VY] = Sample(FRegions->Mask);
        }
    }
    FPreviewBase = std::make_unique<TDABLayer>(PW, PH);
    FPreviewBase->CopyOverlap(*FPreview);
    // The range comes from the whole work layer, as in PaintAll, not from the small preview.
    FWork->MeasureLumaRange(*FRegions);
    FPreview->SetLumaRange(FWork->GetLumaLow(), FWork->GetLumaHigh());
}

void TColorPaintSession::RefreshPreview(const TRegionAdjustments& A) {
    if (!FPreview) return;
    FPreview->CopyOverlap(*FPreviewBase);
    FPreview->PaintAllRegionsPreview(*FPreviewBase, *FPreviewRegions, A.SmodHue, A.SmodSat,
                                     ComputeRegionColors(A));
}

void TColorPaintSession::FreePreviewRegion() {
    // Goes first because it was given a pointer to FPreviewSelection.
    FPreview.reset();
    FPreviewBase.reset();
    FPreviewSelection.reset();
    FPreviewRegions.reset();
}

} // namespace tessel
