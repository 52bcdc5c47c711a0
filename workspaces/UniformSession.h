// One opening of the uniform and gown workspace, without its window: the garment composed
// from the catalogue on an output canvas of the print size picked, the portrait made
// ready under it, Reset, and what OK gives back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "catalogue/CatalogueFolder.h"
#include "engine/op_color.h"
#include "workspaces/GarmentSession.h"

namespace tessel {

// The memory the workspace needs for each pixel of the output canvas.
inline constexpr int kUniformBytesPerPixel = 17;

// The garment sources: a civil-service uniform or an academic gown.
enum TGarmentSource : int { gsUniform = 0, gsGown = 1 };

// What a garment picker gives back after OK: the print canvas, the garment's place on it
// and the catalogue choice of the source in use.
struct TGarmentPick {
    int32_t OutputWidth = 0, OutputHeight = 0, OutputDpi = 0;
    int32_t GarmentWidth = 0, GarmentLeft = 0, GarmentTop = 0;
    // Both sources.
    bool Male = false;
    // A uniform.
    int32_t UniformTypeIndex = 0, UniformIndex = 0, OrgIndex = 0, LevelIndex = 0, BandListIndex = 0,
            BandIndex = 0, ExtraSignIndex = 0;
    bool UseExtraSigns = false;
    // A gown.
    int32_t UniversityIndex = 0, DegreeIndex = 0, FacultyIndex = 0;
};

class TUniformSession final : public TGarmentSession {
public:
    explicit TUniformSession(TCatalogueFolders Folders = TCatalogueFolders::Program());
    ~TUniformSession();

    // The document's history snapshot (the unedited portrait), its displayed layer (edited
    // in place: shrunk, moved, transformed, stamped) and the garment source.
    void SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, int GarmentSource);
    int GarmentSource() const { return FGarmentSource; }
    // Frees KB of the document's history; returns the KB freed (set by the main window).
    std::function<int64_t(int64_t KB)> FreeDocumentMemory;

    // The garment of Pick composed and placed on its canvas. Composed first: when the
    // catalogue gives no garment (or throws) nothing changes and false is returned.
    // Otherwise the canvas, the working objects and the garment are taken, the portrait
    // gets a fresh opaque alpha and the history starts over.
    bool TakePick(const TGarmentPick& Pick);
    // After the first pick: the portrait pre-shrunk and centred for the canvas, the
    // workspace in portrait free transform.
    void PlacePortrait();
    bool HasCanvas() const { return FWidth > 0 && FHeight > 0; }
    const TGarmentPick& Pick() const { return FPick; }
    int32_t OutputWidth() const { return FWidth; }
    int32_t OutputHeight() const { return FHeight; }
    int32_t OutputDpi() const { return FPick.OutputDpi; }
    // The portrait from the photo again (centred, not shrunk), the garment composed again
    // from the kept choice and place with every sign as picked, the history cleared.
    // False, with no garment left, when the catalogue gives none.
    bool Reset();
    void ReleaseWorkData();

    // The garment blurred by Radius where it shows (its alpha the mask), as one step.
    void GarmentBlur(double Radius, const std::string& Caption);
    // The colour balance and its contrast over the whole transform target, as one step.
    void ColorBalance(const TColorBalanceParams& Params, const std::string& Caption);

    TDABSelect* Selection() const { return FSelection.get(); }

private:
    // The composed garment of Pick, sized and placed on its canvas; null when the catalogue
    // gives none.
    std::unique_ptr<TDABLayer> ComposeGarment(const TGarmentPick& Pick) const;
    // Frees the histories, the workspace's first, until NeedKB fits the budget.
    void MakeRoom(int64_t NeedKB);

    TCatalogueFolders FFolders;
    TDABLayer* FPendingSource = nullptr;
    TDABLayer* FPendingTarget = nullptr;
    int FGarmentSource = gsUniform;
    TGarmentPick FPick;
    std::unique_ptr<TDABSelect> FSelection;
    std::unique_ptr<TChannel> FStrokeMask;
};

} // namespace tessel
