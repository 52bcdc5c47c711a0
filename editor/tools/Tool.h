// A tool of the working view: what choosing it does to the window, how far apart its dabs
// lie, the brush options layout a right click opens, the history step it records, what a
// press, a held move and the release do, and the shapes it shows over the view.
#pragma once
#include <QColor>
#include <QKeyCombination>
#include <QPoint>
#include <QSize>

#include <optional>
#include <string>
#include <string_view>

class QFrame;

namespace tessel {

class TMyFilter;
class TOutlineShape;
class TGuideLine;

// A document point that no tool has touched (both coordinates).
inline constexpr int kNoToolPoint = -2147483647;

// The options group controls a tool's choice changes.
enum TToolOption : unsigned {
    kSizeOff = 1,        // brush size and opacity controls disabled
    kOpacityOff = 2,     // brush opacity controls disabled
    kStampControls = 4,  // align box and stamp opacity pair shown
    kHealAlign = 8,      // heal align box shown
    kLightZone = 16,     // dodge and burn tone zone shown
    kSpongeMode = 32,    // sponge mode shown
    kColorBrush = 64,    // colour-brush options shown
    kDragAutomatic = 128 // a press on the view starts a pan
};
inline constexpr int kKeepSetting = -2; // selection mode or slot left as it is

// What choosing the tool does to the window.
struct TToolSetup {
    int SelectMode = kKeepSetting;         // 1 on, 0 off, kKeepSetting
    int Slot = kKeepSetting;               // brush slot, -1 none, kKeepSetting
    std::optional<Qt::CursorShape> Cursor; // the view's pointer; none keeps it
    unsigned Options = 0;                  // TToolOption bits
};

// How the window treats the tool apart from its strokes.
enum TToolTrait : unsigned {
    kGatedByButton = 1,        // taken only while its button is enabled
    kSelectionGroup = 2,       // its button shows the selection option group
    kNoOptionGroup = 4,        // its button shows no option group
    kEyedropPanel = 8,         // its button shows the swatch and the eyedropper
    kRepeatsWhileHeld = 16,    // a held button keeps it working at the pointer
    kRefreshOnRightClick = 32, // a right click re-reads the current tool first
    kShowsSlimGuide = 64,      // the slim guide line shows while it is current
    kBlankWarpPointer = 128,   // over the face-warp view the pointer hides behind the outline
    kStampOpacity = 256,       // its opacity is the stamp opacity pair's
    kSelectionPainter = 512,   // paints the selection: leaving its page leaves the selection mode
    kHealsBrush = 2048,        // the document's heal brush follows the painting brush
    kLeavesSelectMode = 4096,  // its button leaves the selection mode
    kWarpMask = 8192,          // paints the face-warp mask, which shows while it is current
    kPaintsByDabs = 16384,     // its strokes change the layer only through the document's brush dabs
};

// Which brush size the tool uses (the "[" and "]" keys step it; dab spacing scales with it).
enum class TBrushKind { None, Selection, Paint, Warp };

// The tool's button: object name, icon of the data folder and language key of its hint.
// Tools without a button of their own have no name.
// AdjustPanels: the pick buttons of the levels and colour balance panels.
enum class TButtonPlace { None, ToolsPage, EyedropPanel, WarpPanel, AdjustPanels };
struct TToolButtonSpec {
    const char* Name = nullptr;
    const char* Icon = nullptr;
    const char* HintKey = nullptr;
    TButtonPlace Place = TButtonPlace::None;
    bool Shown = true; // tools whose work is not part of the program yet are made but not shown
};

// The shortcut of the tools page that presses the tool's button: action name and key.
struct TToolShortcut {
    const char* Action = nullptr;
    QKeyCombination Key;
};

// The pimple strength slider's range and the position it starts at.
inline constexpr int kPimplePositionMin = 10, kPimplePositionMax = 50, kPimplePositionDefault = 29;

// The brush and option values the window's controls hold.
struct TBrushValues {
    int Size = 0;          // painting brush diameter
    int SelectionSize = 0; // selection brush diameter
    int Opacity = 0;       // 0..255
    int StampOpacity = 0;  // 0..255
    bool StampAlign = false, HealAlign = false;
    int LightZone = 0;  // 0 highlights, 1 midtones, 2 shadows
    int SpongeMode = 0; // 0 desaturate, 1 saturate
    int ColorPreset = 0;
    bool AutoColor = false, MultiplyColor = false;
    int WarpSize = 0; // face-warp brush diameter
    // The pimple strength slider's position, 10..50: the stroke heals with 6 - position / 10.
    int PimplePosition = kPimplePositionDefault;
};

// The shapes tools draw over the view.
struct TToolOverlays {
    TOutlineShape* Outline = nullptr; // the brush outline under the pointer
    TOutlineShape* Source = nullptr;  // the source circle of the clone and heal brushes
    TGuideLine* Line = nullptr;       // the guide line of two-click tools
    QFrame* Box = nullptr;            // the red-eye box
};

// The face-warp work layers as the warp tools see them.
class TWarpCanvas {
public:
    virtual ~TWarpCanvas() = default;
    // The work layers exist.
    virtual bool Ready() const = 0;
    virtual int Radius() const = 0;
    virtual int MaskRadius() const = 0;
    // Grows the stroke rectangle by the square of half-side R about P.
    virtual void AddStrokeRect(QPoint P, int R) = 0;
    // Moves the field under a dab from From to To (Mode 0 push, 1 shrink, 2 grow, 3/4 swirl, 5 remove).
    virtual void WarpDab(QPoint From, QPoint To, int Mode) = 0;
    // Renders the stroke rectangle through the field and repaints what changed.
    virtual void RenderStroke() = 0;
    // Paints the slim guide's vector at P; false without a guide.
    virtual bool PaintSlimVector(QPoint P) = 0;
    virtual bool SlimGuideSet() const = 0;
    virtual bool SlimGuideStarted() const = 0;
    // The guide's first point, or its second when the first is placed.
    virtual void AddSlimGuidePoint(QPoint P) = 0;
    // A mask dab at P, adding or removing, shown with the mask tint.
    virtual void MaskDab(QPoint P, bool Add) = 0;
};

class TLayerCanvas;
class TEyebrowCanvas;

// The colours picked from the view for the levels (black and white points) and the colour
// balance (the face colour matched to the skin target).
enum class TLevelPick { Black, White, Original };

// What a tool works against: the document, the brush values, the view and the history.
class TToolContext {
public:
    virtual ~TToolContext() = default;
    virtual TMyFilter& Document() = 0;
    virtual TBrushValues Brush() const = 0;
    virtual std::string Text(std::string_view Key) const = 0;
    // Shows the changed area (or the whole view) and keeps the window responsive.
    virtual void Redraw(bool ChangedOnly) = 0;
    virtual void KeepResponsive() = 0;
    // Prepares the stroke's history step of Kind; false (nothing prepared) while another is open.
    virtual bool BeginStroke(int Kind) = 0;
    // Records the step the press prepared under the current tool's caption; nothing without one.
    virtual void RecordStroke() = 0;
    // Drops the step the press prepared.
    virtual void DropStroke() = 0;
    virtual void RecordStep(int Kind, std::string_view CaptionKey) = 0;
    // Ends the press with the message of Key (a message box takes the release).
    virtual void Refuse(std::string_view MessageKey) = 0;
    // The press is over at once (two-click tools).
    virtual void EndPress() = 0;
    // A view left on the original layer is turned to the working layers.
    virtual void ShowWorkingLayers() = 0;
    virtual void SetSelectMode(bool On) = 0;
    // The selection mode flag alone, for a stroke that paints its own selection.
    virtual void MarkSelectMode(bool On) = 0;
    virtual void SetBrushColor(QColor Color) = 0;
    virtual void ZoomAt(bool Up, QPoint Doc) = 0;
    virtual void ChooseHand() = 0;
    virtual void RefreshCurrentTool() = 0;
    virtual void PlaceOverlays() = 0;
    virtual void FinishProgress() = 0;
    // Whether the button of the current tool is down.
    virtual bool ButtonDown() const = 0;
    virtual void SetViewCursor(Qt::CursorShape Shape) = 0;
    virtual TToolOverlays Overlays() = 0;
    virtual TWarpCanvas& Warp() = 0;
    virtual TLayerCanvas& Layer() = 0;
    virtual TEyebrowCanvas& Eyebrows() = 0;
    virtual int Zoom() const = 0;
    virtual QPoint ViewOffset() const = 0;
    virtual QSize ViewSize() const = 0;
    virtual QPoint Pointer() const = 0;
    virtual bool PointerOverView() const = 0;
    // The document point of the last dab or tool click.
    virtual QPoint LastToolPoint() const = 0;
    // Runs the current tool, or Tool, once at P through the dispatcher (which keeps the point).
    virtual void ApplyAt(QPoint Doc) = 0;
    virtual void ApplyTool(int Tool, QPoint Doc) = 0;
    // A held button keeps the tool working at the pointer.
    virtual void StartRepeating() = 0;
    // Places the face-warp brush outline and the slim guide for the pointer.
    virtual void PlaceWarpOverlays() = 0;
    // Marks a red eye at view pixel View for the red-eye panel.
    virtual void MarkRedEye(QPoint View) = 0;
    // The red-eye panel shows the correction of the marked eyes.
    virtual void PreviewRedEyes() = 0;
    // The face-width line from Start to End (document points) is drawn: the skin sampled
    // around it becomes the selection.
    virtual void SelectFaceAlongLine(QPoint Start, QPoint End) = 0;
    // The re-retouch strength the user chose, none when the user cancelled.
    virtual std::optional<double> AskRetouchAgainStrength() = 0;
    // Colour was picked from the photo for Pick; the open panel takes it.
    virtual void TakePickedColour(TLevelPick Pick, QColor Colour) = 0;
};

// A press, move or release: the document point and the view pixel under the pointer.
struct TToolPoint {
    QPoint Doc;
    QPoint View;
};

// The target layer as the move and rotate tools change it. The window keeps the free-transform
// frame (it follows zoom and scrolling) and the rotate tool's press.
class TLayerCanvas {
public:
    virtual ~TLayerCanvas() = default;
    // The move tool was made current: the frame is switched on.
    virtual void ShowFrame() = 0;
    // The rotate tool was made current: the visible area becomes the preview region.
    virtual void PrepareRotation() = 0;
    virtual void Press(bool Rotate, const TToolPoint& P) = 0;
    // A move with the left button held.
    virtual void Drag(bool Rotate, const TToolPoint& P) = 0;
    virtual void Release(bool Rotate) = 0;
    // Paints the frame's or the rotation's preview for the pointer where it rests.
    virtual void PaintPreview(bool Rotate) = 0;
    // The pointer over the view without a button: over the frame the pointer tells what a
    // press would grab.
    virtual void Hover(QPoint View) = 0;
};

// The eyebrow curves the eyebrow tool places along its line and whose handles it drags.
// The window keeps the curves (they follow zoom and scrolling) and their preview.
class TEyebrowCanvas {
public:
    virtual ~TEyebrowCanvas() = default;
    // The tool was made current: the eyebrow group shows and waits for the line.
    virtual void EnterEyebrowMode() = 0;
    virtual bool CurvesShown() const = 0;
    // The line from Start to End (document points) is drawn: the curves placed along it
    // with the chosen template's preview.
    virtual void PlaceCurves(QPoint Start, QPoint End) = 0;
    // A press: the handle under the pointer is grabbed.
    virtual void GrabHandle(const TToolPoint& P) = 0;
    // A move with the button held drags the grabbed handle.
    virtual void DragHandle(const TToolPoint& P) = 0;
    // The release renders the preview of the dragged brow.
    virtual void ReleaseHandle() = 0;
    // The pointer over the view without a button: the cursor tells what a press would grab.
    virtual void HoverHandle(QPoint View) = 0;
};

class TTool {
public:
    explicit TTool(int Id) : FId(Id) {}
    virtual ~TTool() = default;
    TTool(const TTool&) = delete;
    TTool& operator=(const TTool&) = delete;

    int Id() const { return FId; }
    virtual TToolSetup Setup() const { return {}; }
    virtual unsigned Traits() const { return 0; }
    virtual TBrushKind Brush() const { return TBrushKind::None; }
    virtual TToolButtonSpec Button() const { return {}; }
    virtual TToolShortcut Shortcut() const { return {}; }
    // The tool whose button decides whether this one can be taken (its own by default).
    virtual int ButtonTool() const { return FId; }
    // The tool Alt gives while this one's button is down; -1 the eyedropper.
    virtual int AltTool() const { return -1; }
    // The distance the pointer travels between two dabs, for a brush of Radius; 0 dabs at
    // every move.
    virtual double DabSpacing(int /*Radius*/) const { return 0; }
    // The brush options window's layout for this tool; -1 none.
    virtual int OptionsLayout() const { return -1; }
    // The face-warp brush slot of the tool; -1 none.
    virtual int WarpSlot() const { return -1; }
    // The language key of the brush group's caption on the face-warping panel; null leaves it.
    virtual const char* WarpCaptionKey() const { return nullptr; }
    // The caption of the history step a stroke records.
    virtual std::string HistoryCaption(const TToolContext& Context) const;

    // The tool was made current: work it needs before its first press.
    virtual void Chosen(TToolContext&) {}
    // Its button was pressed.
    virtual void ButtonChosen() {}
    // Delete pressed while the tool is current: true when it dropped work in progress.
    virtual bool Cancel(TToolContext&) { return false; }
    // One application at document point P (the dispatcher's entry).
    virtual void Apply(TToolContext&, QPoint) {}
    virtual void Press(TToolContext& Context, const TToolPoint& P) { Apply(Context, P.Doc); }
    // A move over the view; Held: the left button is down; Painting: in a stroke this view began.
    virtual void Drag(TToolContext&, const TToolPoint&, bool /*Held*/, bool /*Painting*/) {}
    virtual void Release(TToolContext&) {}
    // The pointer rested while the button is held: a tool that previews its drag paints the
    // preview and returns true (the repeat timer then stops).
    virtual bool PausePreview(TToolContext&) { return false; }
    // Places the brush outline, the source circle and the guide line for the pointer.
    virtual void PlaceOverlays(TToolContext& Context);
    // The outline diameter over the face-warp view for a brush of Size; -1 none.
    virtual int WarpOutlineDiameter(int /*Size*/) const { return -1; }

protected:
    // The history key of the tool's stroke; empty for tools that record none.
    virtual std::string_view HistoryKey() const { return {}; }
    // The brush outline's diameter in document pixels; -1 shows none.
    virtual double OutlineDiameter(const TBrushValues&) const { return -1; }
    // The guide line of two-click tools; hidden by default.
    virtual void PlaceGuide(TToolContext& Context);
    // Whether P lies farther from the last dab than the tool's spacing.
    bool FarFromLastDab(TToolContext& Context, QPoint P) const;
    // Dabs at P when it lies far enough from the last dab.
    void DabIfFar(TToolContext& Context, QPoint P);
    // A brush's move: the overlays follow the pointer; a stroke dabs at the tool's spacing.
    void DragBrush(TToolContext& Context, QPoint P, bool Painting);
    // Places the outline for Diameter document pixels; returns its width on the view.
    int PlaceOutline(TToolContext& Context, double Diameter);
    // After a dab: the changed area is shown, the window stays responsive.
    static void ShowDab(TToolContext& Context, bool Modifies);

private:
    int FId;
};

// A tool whose press prepares one history step for its stroke.
class TStrokeTool : public TTool {
public:
    using TTool::TTool;
    void Press(TToolContext& Context, const TToolPoint& P) override;

protected:
    // The history kind the stroke changes.
    virtual int StrokeKind(const TMyFilter& Doc) const = 0;
};

} // namespace tessel
