// One opening of the change-background workspace, without its window: the document's
// layers it works on, the label map and the cut-out, the background behind the person,
// the workspace's own undo history, the person's levels that travel with it, and what OK,
// Cancel and Save As give back. The window calls these and paints the view.
#pragma once

#include <QPoint>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Composite.h"
#include "engine/HistoryRecorder.h"
#include "engine/WorkspaceView.h"
#include "engine/op_cutout.h"
#include "imageio/ImageBuffer.h"

namespace tessel {

// The memory a change of background works with for each pixel of the photo: what the
// document frees of its history before the workspace opens.
inline constexpr int kExtractBytesPerPixel = 14;

// Layer kinds of the workspace history.
enum TExtractKind : int {
    ekSource = 0,     // the unedited portrait
    ekPerson = 1,     // the person: the portrait's colours with the cut-out's alpha
    ekBackground = 2, // the new background
    ekLabels = 3,     // the label map
};

class TExtractSession final : private THistoryOwner {
public:
    TExtractSession();
    ~TExtractSession();
    TExtractSession(const TExtractSession&) = delete;
    TExtractSession& operator=(const TExtractSession&) = delete;

    // ---- entry points, in the caller's order ----
    // The document's history snapshot (the unedited portrait), its displayed layer
    // (edited in place) and its selection; a garment kept above the person, or none.
    void SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection,
                           const TDABLayer* Garment = nullptr);
    // A canvas of Width × Height for the next opening when both are above 0.
    void SetFixedCanvasSize(int Width, int Height);
    // The opening: the canvas, the stroke plane, the person fully opaque, an empty label
    // map and history (5 steps), the person's levels reset, the cut-out step.
    void Begin();
    bool Active() const { return FLabels != nullptr; }
    // OK: the person over the background (and the garment over both) into the target,
    // canvas-sized at (0, 0).
    void ApplyResult();
    // Cancel in garment mode: the unedited portrait on the canvas with the garment over it.
    void ApplyOriginalWithGarment();
    // The window closes: the target gets its own stroke plane back, a fixed canvas request
    // is forgotten.
    void End();
    // After every use: the layers forgotten, the work data freed.
    void ReleaseWorkData();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QSize Canvas() const { return QSize(FWidth, FHeight); }
    bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }

    TDABLayer* Source() const { return FSource; }
    TDABLayer* Person() const { return FTarget; }
    TDABLayer* Background() const { return FBackground.get(); }
    const TDABLayer* Garment() const { return FGarment; }
    TDABSelect* Labels() const { return FLabels.get(); }
    TDABSelect* DocumentSelection() const { return FSelection; }
    // What the view composes: garment over person over background (each present and shown).
    TCompositeLayers CompositeSet() const;
    bool GarmentShown = true, PersonShown = true, BackgroundShown = true;

    // The composite at 25 % kept for the view, brought up to date for Set (the view's set,
    // of this session's layers).
    const TQuarterComposite& QuarterView(const TCompositeLayers& Set);

    // ---- change rectangles ----
    // Every change of the layers' pixels is marked here (the kept quarter view with it).
    void MarkChanged(int Left, int Top, int Right, int Bottom);
    void MarkChanged(const TRect& R) { MarkChanged(R.Left, R.Top, R.Right, R.Bottom); }
    TRect PendingRect, DisplayRect, OverallRect, HistoryRect;

    // ---- history ----
    THistoryRecorder& History() { return FRecorder; }
    int64_t MemoryBudget = 0; // KB; 0 none
    // Set when a background step or a label step was undone or redone last.
    bool BackgroundStepMoved = false, LabelStepMoved = false;

    // ---- steps ----
    int Step() const { return FStep; }
    // Step 0 from 1: the person from the photo again, opaque, the background gone, the
    // history cleared. Step 1 from 0: the history cleared.
    void SetStep(int Step);
    // The person back to the photo, opaque; the history cleared; the cut-out step.
    void Reset();
    bool CutEnabled = false; // the label map holds body labels

    // ---- the label map ----
    // The label brushes' radius (the label map's brush).
    void SetLabelBrush(int Size);
    // One dab of Label (0 erases within the document selection when it is active);
    // returns the rectangle marked changed.
    TRect LabelDab(uint8_t Label, int X, int Y);
    // Fills the 4-connected region of unlabelled pixels around the seed with body labels;
    // records "act_Fill_Select" (a step of the whole canvas even when nothing changed).
    void Fill(int X, int Y, const std::string& Caption);
    // The label map cleared as one step.
    void DeselectLabels(const std::string& Caption);
    // A border line (label 196) from (X0, Y0) to (X1, Y1), 8-connected; each written
    // pixel is passed to Written.
    void DrawBorderLine(int X0, int Y0, int X1, int Y1, const std::function<void(int, int)>& Written = {});
    // A point within 4 pixels of the canvas border moved onto it.
    QPoint SnapToCanvasBorder(QPoint P) const;
    // The nearest border-line pixel within Range in the fixed search order, or P.
    QPoint SnapToBorderLabel(QPoint P, int Range) const;
    // Where a click of the line tool lands at Zoom: on the canvas border within 4 pixels
    // of it; strictly inside the canvas at 300 % or less, on a border line within
    // Round(600 / zoom) − 1 pixels.
    QPoint LinePoint(QPoint P, int Zoom) const;
    // The magic wand's marks: cleared when the mode starts; a click adds the connected
    // pixels of similar colour (Add: keep the marks and labels made before); leaving the
    // mode with marks turns them into labels with an edge band around the person.
    void StartMagicWand();
    void MagicWandClick(int X, int Y, int Fuzziness, bool Add);
    // True when marks were turned into labels.
    bool FinishMagicWand();
    // Whether any label is body (255): the cut-out can run.
    bool HasBodyLabels() const;

    // ---- the cut-out ----
    TCutOutParams CutParams;
    // The person's alpha from the labels; the history starts over; with a background the
    // hair edge is blended toward it.
    void CutOut();

    // ---- the person's brushes (step 1) ----
    // The person's brush: size (diameter), opacity and hardness (at most 254).
    void SetPersonBrush(int Size, int Opacity, int Hardness);
    int PersonRadius() const;
    TRect EraseAlphaDab(int X, int Y);
    TRect RecoverDab(int X, int Y);
    // The background-colour brush: the stroke starts with the background's colour under
    // the press, then follows it by 1/16 per dab.
    void StartBackgroundColourStroke(int X, int Y);
    TRect BackgroundColourDab(int X, int Y);
    // Ends a stroke: the coverage plane cleared inside the step's area.
    void EndStroke();

    // ---- the polygon cut ----
    // The person's alpha cut inside the feathered polygon as one step; false when the
    // mask misses the person (nothing recorded).
    bool PolygonCut(const std::vector<TPoint>& Points, double Feather, const std::string& Caption);

    // ---- the background ----
    // A small picture of the person (and the garment over it) fitted into Side × Side for
    // the chooser, with its transparency; empty when the person is too small to show.
    ImageBuffer PersonPicture(int Side) const;
    // The new background behind the person: fitted, colours sampled, hair blended; the
    // person's colours and levels start over; the background step.
    void SetBackground(const ImageBuffer& Picture);
    uint32_t BackgroundColor = 0, OldBackgroundColor = 0;
    // The mean colours of the new background under the hair labels and of the photo's
    // old background.
    void SampleBackgroundColors();
    // The hair edge blended toward the background (after a first blend, back toward the
    // photo's colours first).
    void BlendHairEdge(bool LightenOnly);
    // The person's colours from the photo; its alpha stays.
    void RestorePersonColors();
    // The person's colours from Colours (a copy of the person); its alpha stays.
    void PutPersonColors(const TDABLayer& Colours);

    // ---- the transform target and its steps ----
    int TransformKind = ekBackground;
    TDABLayer* TransformTarget() const { return TransformKind == ekPerson ? FTarget : FBackground.get(); }
    // Moves, scales and turns the transform target as one step (class 3, or 4 for a move).
    void TransformTargetLayer(int Left, int Top, double Angle, double ScaleX, double ScaleY,
                              const std::string& Caption);
    // Hue and saturation, levels and blur of the transform target as one step each.
    void AdjustHueSaturation(int Hue, int Saturation, int Lightness, const std::string& Caption);
    void BackgroundLevels(const TDABLayer::TLevelPoints& Points, double Gamma, const std::string& Caption);
    void PersonLevelsStep(const TPersonLevels& Levels, const std::string& Caption);
    void Blur(double Radius, const std::string& Caption);
    TPersonLevels PersonLevels;

    // ---- make translucent ----
    TTranslucentParams Translucent;
    void ApplyTranslucent(const std::string& Caption);

    // ---- Save As of the background step ----
    // The composite in the target for Save (canvas-sized at (0, 0)) while Save runs; the
    // person is restored afterwards whatever Save does.
    void WithComposite(const std::function<void(const TDABLayer&)>& Save);

private:
    // The workspace as its history's owner: kinds 0 source, 1 person, 2 background, 3 labels.
    THistoryKindClass HistoryKindClass(int Kind) const override;
    TDABLayer* HistoryLayer(int Kind) const override;
    TDABSelect* HistorySelection(int Kind) const override;
    void HistoryPrepared(int Kind) override;
    void StampHistorySide(TEventBufferSpace& Side, bool After) const override;
    void HistoryMoveBegins() override;
    void HistoryMoveEnds() override;
    void HistorySideRestored(const TEvent& Event, const TEventBufferSpace& Side) override;
    void MarkHistoryChanged(const TRect* Area) override;

    // The target composed over the background inside the canvas (the garment over it).
    void ComposeInto(TDABLayer& Target, const TDABLayer& Front);
    void ClearRectangles();
    TRect DabSquare(int X, int Y, int Radius);

    TDABLayer* FSource = nullptr;
    TDABLayer* FTarget = nullptr;
    TDABSelect* FSelection = nullptr;
    const TDABLayer* FGarment = nullptr;
    std::unique_ptr<TDABLayer> FBackground;
    std::unique_ptr<TDABSelect> FLabels;
    TChannel* FTargetStrokeMask = nullptr; // the target's own, attached again at End
    std::unique_ptr<TChannel> FOwnStrokeMask; // the fixed canvas's
    TChannel* FStrokeMask = nullptr;
    int FFixedW = 0, FFixedH = 0;
    int FWidth = 0, FHeight = 0;
    int FStep = 0;
    bool FHairBlended = false;
    uint32_t FBrushColour = 0;
    TPersonLevels FLevelsAtPrepare;
    std::unique_ptr<THistory> FHistory;
    TQuarterComposite FQuarterView;
    THistoryRecorder FRecorder{*this, FHistory, HistoryRect, MemoryBudget};
};

} // namespace tessel
