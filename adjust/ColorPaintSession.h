// One opening of the colour painting workspace, without its window: the layers it works on,
// the region label map, the colour brushes, the one-step undo, Reset, painting every region
// at once and the preview of a region of the view.
#pragma once

#include "engine/WorkspaceView.h"
#include "adjust/PaintColors.h"
#include "imaging/Channel.h"
#include "imaging/dabElement.h"

#include <QPoint>
#include <QRect>

#include <memory>

namespace tessel {

// Tool ids of the workspace.
enum TColorPaintTool : int {
    cptNone = 0,
    cptHand = 1,
    cptZoomIn = 2,
    cptZoomOut = 3,
    cptMouthSelect = 4,
    cptFaceSelect = 5,
    cptEyesSelect = 6,
    cptHairSelect = 7,
    cptEraseSelect = 8,
    cptColorBrush = 9,
    cptPicker = 10,
    cptFaceBrush = 11,
    cptEyeBrush = 12,
    cptLipBrush = 13,
    cptHairBrush = 14,
    cptShirtSelect = 16,
    cptShirtBrush = 17,
    cptBackgroundBrush = 18,
};
inline constexpr int kColorPaintToolSlots = 21;
inline constexpr int kPersistedToolSlots = 19; // ids 0..18

bool IsRegionBrush(int Tool); // 4..8, 16
bool IsColourBrush(int Tool); // 9, 11..14, 17, 18
// The label a region brush writes.
uint8_t RegionBrushLabel(int Tool);

// The tool the buttons and held keys give (Current when no tool button is down).
struct TToolInputs {
    int DownButton = cptNone; // tool of the pressed tool button, cptNone for none
    bool Alt = false, Space = false, Ctrl = false;
};
int DeriveTool(const TToolInputs& In, int Current);

// The colour and opacity a brush tool paints with.
struct TBrushColour {
    uint32_t Colour = 0;
    int Opacity = 0;
};
TBrushColour BrushColourOf(int Tool, const TDABLayer::TRegionColours& Regions, uint32_t Swatch,
                           int OpacityBar, bool Multiply);

class TColorPaintSession {
public:
    TColorPaintSession() = default;
    ~TColorPaintSession();
    TColorPaintSession(const TColorPaintSession&) = delete;
    TColorPaintSession& operator=(const TColorPaintSession&) = delete;

    // The document's snapshot (read only), its target layer (edited in place) and its selection,
    // whose size is the workspace's.
    void AttachLayers(const TDABLayer* Source, TDABLayer* Work, TDABSelect* Selection);
    // A new opening: backup from the snapshot, an empty label map, nothing changed. Steps
    // the shared progress bar four times.
    void Begin();
    // The end of an opening: backup and label map freed. A second call finds nothing to do.
    void End();
    bool Active() const { return FRegions != nullptr; }

    int Width() const;
    int Height() const;
    bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < Width() && Y < Height(); }

    // The brush of the work layer and the label map.
    void SetBrush(int Size, int Hardness, const TBrushColour& Colour);
    int WorkRadius() const;

    // A region brush dab; returns the document rectangle it may have changed.
    TRect RegionDab(uint8_t Label, int X, int Y);
    // Clears every label.
    void ClearRegions();
    // A colour brush dab from the backup (the work layer at the stroke's start).
    TRect ColourDab(int Tool, int X, int Y, bool Multiply, const TRegionAdjustments& A);
    // The start and end of a colour-brush stroke.
    void BeginStroke(const TRegionAdjustments& A) { SaveUndoState(A); }
    void EndStroke();

    // The backup := the work layer; the saved adjustments := A.
    void SaveUndoState(const TRegionAdjustments& A);
    // Exchanges the work layer with the backup and A with the saved adjustments.
    void Undo(TRegionAdjustments& A);
    // The work layer back to the snapshot (undoable); nothing counts as changed.
    void Reset(const TRegionAdjustments& A);
    // Every region repainted from the backup with A's colours, as one undoable step.
    void PaintAll(const TRegionAdjustments& A);

    // The preview of view rectangle R at Zoom with the image at Offset, sampled from the
    // snapshot; RefreshPreview paints the regions into it with A's colours.
    void CreatePreviewRegion(int Zoom, QPoint Offset, QRect R);
    void RefreshPreview(const TRegionAdjustments& A);
    void FreePreviewRegion();

    const TDABLayer* Source() const { return FSource; }
    TDABLayer* Work() const { return FWork; }
    const TDABLayer* Backup() const { return FBackup.get(); }
    TDABSelect* Regions() const { return FRegions.get(); }
    const TDABLayer* Preview() const { return FPreview.get(); }
    const TDABSelect* PreviewRegions() const { return FPreviewRegions.get(); }
    // The block sums kept for the quarter-size view of the snapshot and of the work layer,
    // up to date after every dab, undo, reset and repaint of the regions; none for
    // other layers or outside an opening.
    const TQuarterSums* SumsOf(const TDABLayer* Layer) const;

    uint8_t Changed = 0;       // the work layer was painted since the opening began
    uint8_t ColorsApplied = 0; // every region was painted and not reset since

private:
    TRect Clipped(int X, int Y, int Radius) const;

    const TDABLayer* FSource = nullptr;
    TDABLayer* FWork = nullptr;
    TDABSelect* FSelection = nullptr;
    TChannel* FWorkStrokeMask = nullptr; // the work layer's own, put back at End
    std::unique_ptr<TChannel> FStrokeMask;
    std::unique_ptr<TDABLayer> FBackup;
    std::unique_ptr<TDABSelect> FRegions;
    TRegionAdjustments FSaved;
    TRect FStroke{};
    std::unique_ptr<TDABLayer> FPreview, FPreviewBase;
    std::unique_ptr<TDABSelect> FPreviewSelection, FPreviewRegions;
    TQuarterSums FSourceSums, FWorkSums, FBackupSums; // FBackupSums: of the backup
};

} // namespace tessel
