// What the workspace windows (the change of background and the garment windows) do alike
// around their frame: the window's row and timers, the tool buttons and their texts, the
// brush slots and outline of the current tool, the shapes over the view, the polygon
// outline, the zoom step at a point, the repaint of a changed document rectangle, the
// spacing of a stroke's dabs and the question and failures of an applied free transform.
#pragma once

#include "adjust/DialogTexts.h"
#include "imaging/common.h"
#include "workspaces/WorkspaceSlots.h"
#include "workspaces/WorkspaceTool.h"
#include "workspaces/WorkspaceTransform.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMessageBox>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <array>
#include <exception>
#include <string>
#include <vector>

class QDialog;
class QLayout;
class QPushButton;
class QTimer;
class QToolButton;

namespace tessel {

class TViewCanvas;
class TQvShape;
class TWorkspaceFrame;

// A button of the tool bar Bar with its icon; with a Group, a checkable tool in it under Id.
QToolButton* NewToolButton(QWidget& Bar, const char* Name, const char* Icon, QButtonGroup* Group = nullptr,
                           int Id = 0);

// A push button of the side panel that Enter does not press.
QPushButton* NewPanelButton(QWidget* Parent, const char* Name);

// Value kept in the slot of Tool (its id) when the tool loads that Slot.
void KeepSlotValue(const TWorkspaceTool* Tool, TWorkspaceSlot Slot,
                   std::array<int, kWorkspaceToolSlots>& Values, int Value);

// The brush outline of Tool for a brush of Size on the view, or none.
void PlaceToolOutline(TWorkspaceFrame& Frame, const TWorkspaceTool* Tool, int Size);

// The frame or polygon outline (green) and the two rubber lines (magenta) over the view,
// hidden, following the view's size.
struct TViewShapes {
    TQvShape* Outline = nullptr;
    TQvShape* Line1 = nullptr;
    TQvShape* Line2 = nullptr;
};
TViewShapes NewViewShapes(TViewCanvas& Image);

// The polygon's points in view coordinates on Outline while it has two or more; the rubber
// line hidden once there is no polygon.
void ShowPolygonOutline(const TWorkspaceFrame& Frame, TQvShape& Outline, TQvShape& Rubber, bool On,
                        const std::vector<TPoint>& Polygon);

// The rubber line from the polygon's last point to the pointer at View, while there is a polygon.
void ShowPolygonRubber(const TWorkspaceFrame& Frame, TQvShape& Rubber, bool On,
                       const std::vector<TPoint>& Polygon, QPoint View);

// Zooms one step in or out centred on Doc; false, nothing done, when Doc lies outside Canvas.
bool ZoomViewAt(TWorkspaceFrame& Frame, bool In, QPoint Doc, QSize Canvas);

// Repaints the view over the document rectangle Changed (nothing when empty), one view
// pixel more at the top and left and Outset more at the right and bottom.
void RepaintDocumentRect(TWorkspaceFrame& Frame, const TRect& Changed, int Outset);

// Whether a held move at Doc is far enough from the last dab (Last, moved there when so):
// every move when Spacing is 0, else farther than Spacing times Radius.
bool DabDue(QPoint& Last, QPoint Doc, double Spacing, double Radius);

// Whether the user applies the pending transform.
bool AskApplyTransform(QWidget& Window, const std::string& Question);

// The placement applied to the session's transform target as one step; a failure shown.
template <class TSession>
void ApplyTransformPlacement(QWidget& Window, TSession& Session,
                             const TWorkspaceTransform::TPlacement& Placed, const std::string& Caption) {
    const TFrameMetrics& M = Placed.Metrics;
    try {
        Session.TransformTargetLayer(Placed.Left, Placed.Top, M.Angle, M.ScaleX, M.ScaleY, Caption);
    } catch (const std::exception& Error) {
        QMessageBox::warning(&Window, Window.windowTitle(), QString::fromUtf8(Error.what()));
    }
}

// The window's row: the tool bar, the frame's view and the side panel of fixed width
// holding Side.
void LayOutWorkspace(QDialog& Window, QWidget& ToolBar, TWorkspaceFrame& Frame, QLayout* Side);

// A stopped timer of Parent named Name that fires every Interval ms.
QTimer* NewTimer(QObject& Parent, const char* Name, int Interval);

// The workspace fills the screen; laid out before it shows, so the first paint has its size.
void FillScreen(QDialog& Window);

} // namespace tessel
