// One opening of the jacket workspace, without its window: a jacket made from a library
// template and placed under the face of the portrait, on the portrait's own extent.
#pragma once

#include <filesystem>

#include "workspaces/GarmentSession.h"

namespace tessel {

class TJacketSession final : public TGarmentSession {
public:
    TJacketSession() : TGarmentSession(2) {}

    // The document's history snapshot (the unedited portrait), its displayed layer (edited
    // in place) and its selection (confines the stamps and brushes; never changed here).
    void SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection);
    // The opening: the portrait opaque, the work selection, an empty history (5 steps),
    // no jacket yet.
    void Begin();
    void ReleaseWorkData();

    // A template from the library as the jacket: padded, fitted to the portrait's width and
    // put on its bottom; the history starts over. False, with no jacket left, when the file
    // is gone. Throws ImageFileError for a file that cannot be read, the jacket and the
    // history as they were.
    bool LoadJacket(const std::filesystem::path& Template);
    // The jacket mirrored left to right in place; the history starts over.
    void Flip();
    // The portrait from the photo again, the jacket from its template again, the history
    // cleared.
    void Reset();

private:
    TDABSelect* WorkSelection() const override { return FWork.get(); }

    TDABLayer* FPendingSource = nullptr;
    TDABLayer* FPendingTarget = nullptr;
    TDABSelect* FSelection = nullptr;
    std::unique_ptr<TDABSelect> FWork;
    std::filesystem::path FTemplate;
};

} // namespace tessel
