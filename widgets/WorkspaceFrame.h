// The frame every workspace window shares: a zoomable, scrollable view of a canvas in a
// panel, the zoom box, panning with the hand tool, the held keys and the keys every
// workspace answers the same way, the brush outline under the pointer, the interface
// timer, and a progress bar with a hidden log that long pixel loops step while the window
// is shown. The window paints the view itself: the frame tells it which view rectangles
// to paint.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QWidget;

namespace tessel {

class TViewCanvas;
class TProgressBarSink;
class TMemoLogSink;

// The brush values the floating brush options window shows for a workspace's tool and
// gives back.
struct TWorkspaceBrush {
    int Size = 0, Opacity = 0, Hardness = 0, Fuzziness = 0;
};

// What a workspace's current tool has of a brush, for the brush options window.
class TWorkspaceBrushTools {
public:
    // The window's layout for the current tool; −1 for a tool without one.
    virtual int ToolOptionsLayout() const = 0;
    // The caption of the workspace's brush option group.
    virtual QString BrushOptionsCaption() const = 0;
    virtual TWorkspaceBrush BrushOptionValues() const = 0;
    virtual void TakeBrushOptionValues(const TWorkspaceBrush& Values) = 0;
    virtual void HideBrushOutline() = 0;

protected:
    ~TWorkspaceBrushTools() = default;
};

// What the window gives the frame.
class TWorkspaceFrameOwner {
public:
    // The canvas in document pixels (empty while nothing is open).
    virtual QSize CanvasSize() const = 0;
    // Paints view rectangle R of the view bitmap from the window's layers.
    virtual void PaintViewRect(const QRect& R) = 0;
    // After a zoom change and its repaint: what the window keeps on the view follows.
    virtual void ViewZoomed() {}
    // After the view moved (scroll or zoom).
    virtual void ViewScrolled() {}
    // A key the frame does not answer itself; true when the window answered it.
    virtual bool WorkspaceKeyDown(int /*Key*/, Qt::KeyboardModifiers /*Modifiers*/) { return false; }
    // Enter outside the zoom box.
    virtual void EnterPressed() {}
    // The held keys changed or a key was answered: the tool follows them.
    virtual void HeldKeysChanged() {}
    // Whether the current tool paints with a brush, whose size the bracket keys step.
    virtual bool BrushToolCurrent() const { return false; }
    virtual int BrushSize() const { return 0; }
    virtual void SetBrushSize(int /*Size*/) {}
    // The brush size the bracket keys step to from Size (the painting brushes' table).
    virtual int NextBrushSize(int Size, bool Up) const;

protected:
    ~TWorkspaceFrameOwner() = default;
};

class TWorkspaceFrame : public QObject {
    Q_OBJECT
public:
    // The widgets are made as children of Window, which lays them out. Margin is how far
    // (view pixels) a canvas larger than the view may scroll past its edges.
    TWorkspaceFrame(QWidget* Window, TWorkspaceFrameOwner& Owner, int Margin);
    ~TWorkspaceFrame() override;

    // ---- zoom and scrolling ----
    int Zoom() const { return FZoom; }
    QPoint ViewOffset() const { return FOffset; }
    QSize ViewSize() const;
    // The zoom, at least 1 and at most 1600, with Anchor (zoomed canvas pixels) at the
    // view centre; the view is repainted whole and the zoom box shows the zoom.
    void SetZoom(int Zoom, QPoint Anchor);
    // The zoom with the document point under the view centre kept there.
    void SetZoomKeepingCentre(int Zoom);
    // The zoom that fits the canvas into the view (100 when it fits at 100 %).
    void FitZoom();
    // Moves the view to the wanted offset, kept within the limits; the view bitmap shifts
    // and only the strips it uncovers are painted.
    void ScrollViewTo(QPoint Wanted);
    // The zoom box's text as a zoom: letters give back the current zoom, numbers are kept
    // within 1..1600.
    void ApplyZoomText();
    // Paints the whole view, or R of it.
    void RepaintAll();
    void Repaint(const QRect& R);
    // The document point under view pixel P (Trunc) and the view pixel of document point P
    // (Round).
    QPoint DocumentPoint(QPoint View) const;
    QPoint ViewPoint(QPoint Document) const;

    // ---- the hand tool ----
    // While on, a drag on the view pans it.
    void SetPanTool(bool On);
    bool Panning() const { return FPanning; }

    // ---- the brush outline ----
    // Places the outline of a brush of Diameter document pixels at the pointer (−1: none).
    // Above 8 view pixels the outline shows and the pointer hides; at 8 or less the view
    // shows the cross pointer.
    void PlaceBrushOutline(double Diameter);
    void HideBrushOutline();
    // The dotted outline of a stamp's source: the brush outline's size and place less Offset
    // document pixels; shown while a stamp stroke runs, hidden with the brush outline.
    void PlaceStampSourceOutline(double Diameter, QPoint Offset);
    void HideStampSourceOutline();
    QPoint Pointer() const { return FPointer; }
    void SetPointer(QPoint View) { FPointer = View; }

    // ---- keys ----
    bool Space() const { return FSpace; }
    bool Alt() const { return FAlt; }
    bool Ctrl() const { return FCtrl; }
    bool Shift() const { return FShift; }
    // Forgets the held keys (their releases may go to another window).
    void ClearHeldKeys();
    // While the window is the active modal one, every key of the program passes the frame.
    void ListenToKeys(bool On);

    // ---- showing ----
    // The window shows: this window's bar and log take the long loops' progress and the
    // interface timer runs. Hidden: the timer stops and the opener's bar comes back
    // through its own call.
    void Shown();
    void Hidden();
    // Where the long loops report while the window is shown.
    TProgressBarSink& ProgressSink() { return *FProgressSink; }

    // Set by the program: a right click at view pixel (X, Y) opens the brush options window
    // or closes it; CloseBrushOptions closes it.
    std::function<void(int X, int Y)> ToggleBrushOptions;
    std::function<void()> CloseBrushOptions;

    QWidget* PnImage = nullptr;
    TViewCanvas* Image1 = nullptr;
    QWidget* CirCursor = nullptr;
    QWidget* StampOrigCursor = nullptr;
    QComboBox* cmbZoom = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* tmrUpdateUI = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool KeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool InZoomBox);
    bool KeyUp(int Key);
    void cmbZoomExit();
    void PanStep();
    void tmrUpdateUITimer();

    QWidget* FWindow;
    TWorkspaceFrameOwner& FOwner;
    int FMargin;
    int FZoom = 100;
    QPoint FOffset;
    QPoint FPointer;
    bool FSpace = false, FAlt = false, FCtrl = false, FShift = false;
    bool FPanning = false;
    QPoint FPanPressCursor, FPanCursor, FPanStartCursor, FPanStartOrigin;
    bool FListening = false;
    std::unique_ptr<TProgressBarSink> FProgressSink;
    std::unique_ptr<TMemoLogSink> FLogSink;
};

} // namespace tessel
