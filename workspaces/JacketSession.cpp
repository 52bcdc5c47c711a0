/*
 * Edits a portrait in place with one jacket laid over it. SetDocumentLayers only stores the
 * pointers, and Begin opens the session on them at the target's own width and height, so it must
 * come second. FTemplate keeps the path of the last jacket loaded, from which Reset builds it
 * again.
 */
#include "workspaces/JacketSession.h"

#include "engine/PictureFormats.h"
#include "engine/op_garment.h"

namespace tessel {

void TJacketSession::SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection) {
    FPendingSource = Source;
    FPendingTarget = Target;
    FSelection = Selection;
}

void TJacketSession::Begin() {
    if (!FPendingSource || !FPendingTarget || !FSelection) return;
    TDABLayer& target = *FPendingTarget;
    FWork = std::make_unique<TDABSelect>(target.W, target.H, false);
    target.CreateAlpha();
    FWork->Deselect();
    FTemplate.clear();
    Open(FPendingSource, FPendingTarget, target.W, target.H);
}

void TJacketSession::ReleaseWorkData() {
    TGarmentSession::ReleaseWorkData();
    FWork.reset();
}

bool TJacketSession::LoadJacket(const std::filesystem::path& Template) {
    if (!Active()) return false;
    std::error_code error;
    // With the error_code overload a failed lookup counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(Template, error)) {
        TakeGarment(nullptr, nullptr, nullptr);
        return false;
    }
    // Read before anything changes: a file that cannot be read leaves the jacket in place.
    auto jacket = JacketLayerFromPicture(LoadPicture(Template));
    PlaceJacket(*jacket, FWidth, FHeight);
    FTemplate = Template;
    TakeGarment(std::move(jacket), FSelection, FTarget->StrokeMask);
    return true;
}

void TJacketSession::Flip() {
    if (!FGarment) return;
    FRecorder.Clear();
    FGarment->Mirror();
    MarkChanged({0, 0, FWidth, FHeight});
}

void TJacketSession::Reset() {
    if (!Active()) return;
    FTarget->CopyOverlap(*FSource);
    FTarget->FillAlphaOpaque();
    FRecorder.Clear();
    // Dropped before the reload, so a template that throws leaves no jacket rather than the edited
    // one.
    FGarment.reset();
    if (!FTemplate.empty()) LoadJacket(FTemplate);
    MarkChanged({0, 0, FWidth, FHeight});
}

} // namespace tessel
