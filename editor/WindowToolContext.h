// The main window as the tools see it: the brush values its controls hold, its view, its
// history and the face-warp work layers. The only place where tools meet widgets.
#pragma once
#include "editor/tools/Tool.h"

namespace tessel {

class TForm1;

// One object stands behind four interfaces: tools get the general TToolContext, and the warp,
// layer and eyebrow tools reach their own canvas through it. A tool thus depends on the interface
// it is given and not on TForm1 or its widgets.
class TWindowToolContext : public TToolContext,
                           public TWarpCanvas,
                           public TLayerCanvas,
                           public TEyebrowCanvas {
public:
    // Stores the reference and touches nothing in the form, so the context can be made while the
    // window is still being built.
    explicit TWindowToolContext(TForm1& Form) : F(Form) {}

    // Gives a reference, while TForm1::Document gives a pointer that is null without a photo, so a
    // tool may call this only while a document is open.
    TMyFilter& Document() override;
    TBrushValues Brush() const override;
    std::string Text(std::string_view Key) const override;
    void Redraw(bool ChangedOnly) override;
    void KeepResponsive() override;
    bool BeginStroke(int Kind) override;
    void RecordStroke() override;
    void DropStroke() override;
    void RecordStep(int Kind, std::string_view CaptionKey) override;
    void Refuse(std::string_view MessageKey) override;
    void EndPress() override;
    void ShowWorkingLayers() override;
    void SetSelectMode(bool On) override;
    void MarkSelectMode(bool On) override;
    void SetBrushColor(QColor Color) override;
    void ZoomAt(bool Up, QPoint Doc) override;
    void ChooseHand() override;
    void RefreshCurrentTool() override;
    void PlaceOverlays() override;
    void FinishProgress() override;
    bool ButtonDown() const override;
    void SetViewCursor(Qt::CursorShape Shape) override;
    TToolOverlays Overlays() override;
    // This and the next two hand out the same object under a narrower type: nothing is allocated,
    // and the result lives exactly as long as the context.
    TWarpCanvas& Warp() override { return *this; }
    TLayerCanvas& Layer() override { return *this; }
    TEyebrowCanvas& Eyebrows() override { return *this; }
    int Zoom() const override;
    QPoint ViewOffset() const override;
    QSize ViewSize() const override;
    QPoint Pointer() const override;
    bool PointerOverView() const override;
    QPoint LastToolPoint() const override;
    void ApplyAt(QPoint Doc) override;
    void ApplyTool(int Tool, QPoint Doc) override;
    void StartRepeating() override;
    void PlaceWarpOverlays() override;
    // View means view pixels here, while parameters named Doc are document pixels. The two differ
    // once the view is zoomed or scrolled, so convert before passing one on.
    void MarkRedEye(QPoint View) override;
    void PreviewRedEyes() override;
    void SelectFaceAlongLine(QPoint Start, QPoint End) override;
    std::optional<double> AskRetouchAgainStrength() override;
    void TakePickedColour(TLevelPick Pick, QColor Colour) override;

    // The face-warp work layers (dlgMain_warp.cpp).
    bool Ready() const override;
    int Radius() const override;
    int MaskRadius() const override;
    void AddStrokeRect(QPoint P, int R) override;
    void WarpDab(QPoint From, QPoint To, int Mode) override;
    void RenderStroke() override;
    bool PaintSlimVector(QPoint P) override;
    bool SlimGuideSet() const override;
    bool SlimGuideStarted() const override;
    void AddSlimGuidePoint(QPoint P) override;
    void MaskDab(QPoint P, bool Add) override;

    // The target layer's frame and rotation (dlgMain_transform.cpp).
    void ShowFrame() override;
    void PrepareRotation() override;
    // Rotate tells the two gestures on the target layer apart, the frame drag and the rotate tool.
    // Pass the same value from press to release.
    void Press(bool Rotate, const TToolPoint& P) override;
    void Drag(bool Rotate, const TToolPoint& P) override;
    void Release(bool Rotate) override;
    void PaintPreview(bool Rotate) override;
    void Hover(QPoint View) override;

    // The eyebrow curves (dlgMain_eyebrows.cpp).
    void EnterEyebrowMode() override;
    bool CurvesShown() const override;
    void PlaceCurves(QPoint Start, QPoint End) override;
    void GrabHandle(const TToolPoint& P) override;
    void DragHandle(const TToolPoint& P) override;
    void ReleaseHandle() override;
    void HoverHandle(QPoint View) override;

private:
    // Not owned: the form must outlive the context. TForm1 itself holds the context in
    // FToolContext, which ties the two lifetimes together.
    TForm1& F;
};

} // namespace tessel
