/*
 * Builds a uniform or gown from a pick of catalogue indexes and lays it over the portrait on a
 * canvas of the pick's output size. SetDocumentLayers comes first, then TakePick, which composes
 * the garment and opens the session when needed; the other edits do nothing until then. The
 * accepted pick stays in FPick so that Reset can compose the same garment again. TransformKind
 * carries the choice of garment or portrait from one call to the next.
 */
#include "workspaces/UniformSession.h"

#include <algorithm>
#include <cmath>

#include "catalogue/UniformLoader.h"
#include "engine/core.h"
#include "engine/op_garment.h"
#include "platform/MemoryUse.h"

namespace tessel {

TUniformSession::TUniformSession(TCatalogueFolders Folders) : TGarmentSession(1), FFolders(std::move(Folders)) {}

TUniformSession::~TUniformSession() = default;

void TUniformSession::SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, int GarmentSource) {
    FPendingSource = Source;
    FPendingTarget = Target;
    FGarmentSource = GarmentSource == gsGown ? gsGown : gsUniform;
    // No pick can have a size of -1, so the next TakePick is bound to open the session again.
    FWidth = FHeight = -1;
}

std::unique_ptr<TDABLayer> TUniformSession::ComposeGarment(const TGarmentPick& Pick) const {
    std::unique_ptr<TDABLayer> garment;
    if (FGarmentSource == gsGown) {
        TAcadGrown gown(FFolders);
        gown.SetMale(Pick.Male);
        gown.SetUniversityIndex(Pick.UniversityIndex);
        gown.SetDegreeIndex(Pick.DegreeIndex);
        gown.SetFacultyIndex(Pick.FacultyIndex);
        gown.ComposeGown();
        if (gown.GownLayer()) garment = CopyLayer(*gown.GownLayer());
    } else {
        TGovUniform uniform(FFolders);
        uniform.SetUniformTypeIndex(Pick.UniformTypeIndex);
        uniform.SetMale(Pick.Male);
        uniform.SetUniformIndex(Pick.UniformIndex);
        uniform.SetOrgIndex(Pick.OrgIndex);
        uniform.SetLevelIndex(Pick.LevelIndex);
        uniform.SetBandListIndex(Pick.BandListIndex);
        uniform.SetBandIndex(Pick.BandIndex);
        uniform.SetUseExtraSigns(Pick.UseExtraSigns);
        uniform.SetExtraSignIndex(Pick.ExtraSignIndex);
        uniform.ComposeUniform();
        if (uniform.GarmentLayer()) garment = CopyLayer(*uniform.GarmentLayer());
    }
    // Catches an empty result before the height is divided by the width below.
    if (!garment || garment->W < 1 || garment->H < 1 || Pick.GarmentWidth < 1) return nullptr;
    if (!garment->HasAlpha()) garment->CreateAlpha();
    // The height follows the width in proportion: a 400 by 500 garment picked at width 600 becomes
    // 750 high.
    garment->Resize(Pick.GarmentWidth, int(std::nearbyint(double(Pick.GarmentWidth) * garment->H / garment->W)));
    // Computed after the resize because a gown's top depends on its final height.
    const int top = FGarmentSource == gsGown ? GownTop(Pick.GarmentTop, garment->H, Pick.OutputHeight) : Pick.GarmentTop;
    garment->SetPosition(Pick.GarmentLeft, top);
    return garment;
}

// History pays first and the document only for the rest. With a need of 900 and a budget of 700,
// history is asked for 200; if it frees 150, the need drops to 750 and the document is asked for
// 50.
void TUniformSession::MakeRoom(int64_t NeedKB) {
    // Signed throughout: a budget below zero frees history rather than passing for huge.
    if (NeedKB > MemoryBudget && FHistory) NeedKB -= FHistory->FreeOldest(NeedKB - MemoryBudget);
    if (NeedKB > MemoryBudget && FreeDocumentMemory) FreeDocumentMemory(NeedKB - MemoryBudget);
}

bool TUniformSession::TakePick(const TGarmentPick& Pick) {
    if (!FPendingSource || !FPendingTarget || Pick.OutputWidth < 1 || Pick.OutputHeight < 1) return false;
    std::unique_ptr<TDABLayer> garment = ComposeGarment(Pick);
    if (!garment) return false;
    // The cast comes first so that the pixel count is multiplied in 64 bits; the sum is in bytes
    // until the division makes it KB.
    MakeRoom((int64_t(Pick.OutputWidth) * Pick.OutputHeight * kUniformBytesPerPixel + ProgramMemoryUse().InUse) /
             1024);
    auto selection = std::make_unique<TDABSelect>(Pick.OutputWidth, Pick.OutputHeight, true);
    selection->Deselect();
    auto strokeMask = std::make_unique<TChannel>(Pick.OutputWidth, Pick.OutputHeight);
    // Everything is made: from here on the pick is taken whole.
    FPick = Pick;
    // A new pick of the same size keeps the open session and changes only the garment, selection
    // and stroke mask.
    if (!Active() || Pick.OutputWidth != FWidth || Pick.OutputHeight != FHeight)
        Open(FPendingSource, FPendingTarget, Pick.OutputWidth, Pick.OutputHeight);
    FTarget->CreateAlpha();
    FTarget->AttachStrokeMask(strokeMask.get());
    TakeGarment(std::move(garment), selection.get(), strokeMask.get());
    // The old selection and mask are freed only now, after the target and the session have been
    // given the new ones.
    FSelection = std::move(selection);
    FStrokeMask = std::move(strokeMask);
    TransformKind = gkGarment;
    return true;
}

void TUniformSession::PlacePortrait() {
    if (!Active()) return;
    PreShrinkPortrait(*FTarget, FWidth, FHeight);
    CentrePortrait(*FTarget, FWidth, FHeight);
    TransformKind = gkPortrait;
    MarkChanged({0, 0, FWidth, FHeight});
}

// The portrait is restored even when the garment cannot be composed again; the result tells only
// whether there is a garment.
bool TUniformSession::Reset() {
    if (!Active()) return false;
    // Copies of the photo's planes, so later edits of the portrait never reach it.
    FTarget->DropAlpha();
    FTarget->AssignPlanes(FSource->R.Pixels(), FSource->G.Pixels(), FSource->B.Pixels(), std::nullopt);
    FTarget->CreateAlpha();
    CentrePortrait(*FTarget, FWidth, FHeight);
    FSelection->Deselect();
    std::unique_ptr<TDABLayer> garment = ComposeGarment(FPick);
    TakeGarment(std::move(garment), FSelection.get(), FStrokeMask.get());
    TransformKind = gkPortrait;
    return HasGarment();
}

void TUniformSession::GarmentBlur(double Radius, const std::string& Caption) {
    if (!FGarment) return;
    TDABLayer& garment = *FGarment;
    FSelection->Deselect();
    // Only the part of the garment on the canvas is copied: with Left -20 and W 100 on a wide
    // canvas, x runs from 0 to 79 and reads alpha columns 20 to 99.
    for (int x = std::max(garment.Left, 0); x < std::min(garment.Left + garment.W, FWidth); ++x) {
        const uint8_t* alpha = garment.Alpha->Column(x - garment.Left);
        uint8_t* mask = FSelection->Mask.Column(x);
        for (int y = std::max(garment.Top, 0); y < std::min(garment.Top + garment.H, FHeight); ++y)
            mask[y] = alpha[y - garment.Top];
    }
    FSelection->SetHasSelection(true);
    // Clears the temporary selection on every way out, including an exception from the blur.
    struct TClear {
        TDABSelect& Selection;
        ~TClear() { Selection.Deselect(); }
    } clear{*FSelection};
    FRecorder.Prepare(gkGarment);
    MarkChanged({garment.Left, garment.Top, garment.Left + garment.W, garment.Top + garment.H});
    garment.FastBlur(*FHistory->SnapshotLayer, true, int(std::nearbyint(std::clamp(Radius, 0.0, 1000.0))));
    FRecorder.Add(gkGarment, Caption, kPixelRGB);
}

void TUniformSession::ColorBalance(const TColorBalanceParams& Params, const std::string& Caption) {
    TDABLayer* layer = TransformTarget();
    if (!layer) return;
    // The step is recorded under the same kind as the layer being changed, so TransformKind must
    // hold still until Add.
    FRecorder.Prepare(TransformKind);
    MarkChanged({layer->Left, layer->Top, layer->Left + layer->W, layer->Top + layer->H});
    Apply(*layer, Params, false);
    FRecorder.Add(TransformKind, Caption, kPixelRGB);
}

void TUniformSession::ReleaseWorkData() {
    // Detached while the mask still exists, since the target layer is not owned here and would
    // keep a pointer to freed memory.
    if (FTarget) FTarget->AttachStrokeMask(nullptr);
    TGarmentSession::ReleaseWorkData();
    FSelection.reset();
    FStrokeMask.reset();
    FWidth = FHeight = -1;
}

} // namespace tessel
