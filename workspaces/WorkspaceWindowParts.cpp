/*
 * Free functions that the workspace windows build their controls with and call while tools work on
 * the view. They keep no state: the caller passes in the frame, slot values, polygon or last dab,
 * and some of these are changed in place. Document points become view points through the frame's
 * zoom percentage and offset.
 */
#include "workspaces/WorkspaceWindowParts.h"

#include "adjust/DialogParts.h"
#include "widgets/ViewCanvas.h"
#include "widgets/ViewSteps.h"
#include "widgets/WorkspaceFrame.h"
#include "widgets/myshape.h"
#include "workspaces/WorkspaceParts.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace tessel {

QToolButton* NewToolButton(QWidget& Bar, const char* Name, const char* Icon, QButtonGroup* Group, int Id) {
    auto* B = new QToolButton(&Bar);
    B->setObjectName(Name);
    B->setIcon(WorkspaceIcon(Icon));
    B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    B->setFocusPolicy(Qt::NoFocus);
    // Without a group the button stays a plain push action and Id is ignored.
    if (Group) {
        B->setCheckable(true);
        Group->addButton(B, Id);
    }
    return B;
}

QPushButton* NewPanelButton(QWidget* Parent, const char* Name) {
    QPushButton* B = NewButton(Parent, Name);
    B->setAutoDefault(false);
    return B;
}

void KeepSlotValue(const TWorkspaceTool* Tool, TWorkspaceSlot Slot,
                   std::array<int, kWorkspaceToolSlots>& Values, int Value) {
    // The id indexes the array unchecked, so it must lie below kWorkspaceToolSlots. With no tool,
    // or one that lacks the slot, the values stay as they were.
    if (Tool && (Tool->Slots() & Slot)) Values[size_t(Tool->Id())] = Value;
}

void PlaceToolOutline(TWorkspaceFrame& Frame, const TWorkspaceTool* Tool, int Size) {
    const double D = Tool ? Tool->OutlineDiameter(Size) : -1;
    // A negative diameter stands for no outline, for a missing tool as well as for one that
    // reports it.
    if (D < 0) return Frame.HideBrushOutline();
    Frame.PlaceBrushOutline(D);
}

TViewShapes NewViewShapes(TViewCanvas& Image) {
    TViewShapes S{new TQvShape(&Image), new TQvShape(&Image), new TQvShape(&Image)};
    S.Outline->setObjectName("QvShape1");
    S.Line1->setObjectName("RzLine1");
    S.Line2->setObjectName("RzLine2");
    for (TQvShape* Shape : {S.Outline, S.Line1, S.Line2}) {
        Shape->SetPen(QPen(QColor(0, 255, 0)));
        Shape->SetInvertingPen(true);
        Shape->SetShape(stPolyLine);
        Shape->hide();
    }
    S.Line1->SetPen(QPen(QColor(255, 0, 255)));
    S.Line2->SetPen(QPen(QColor(255, 0, 255)));
    // The lambda copies S because the local struct is gone when the signal fires. Outline as the
    // context ends the connection when that shape is destroyed.
    QObject::connect(&Image, &TViewCanvas::Resized, S.Outline, [Image = &Image, S] {
        for (TQvShape* Shape : {S.Outline, S.Line1, S.Line2})
            Shape->setGeometry(Image->rect());
    });
    return S;
}

void ShowPolygonOutline(const TWorkspaceFrame& Frame, TQvShape& Outline, TQvShape& Rubber, bool On,
                        const std::vector<TPoint>& Polygon) {
    std::vector<QPoint> Points;
    if (On && Polygon.size() >= 2)
        for (const TPoint& P : Polygon)
            Points.push_back(Frame.ViewPoint(QPoint(P.X, P.Y)));
    // The same shape also serves as the transform frame, and its points are left alone then. With
    // fewer than two polygon points the empty list clears the old outline.
    if (Outline.Shape() == stPolyLine) Outline.SetPolyPoints(Points);
    if (!On || Polygon.empty()) Rubber.hide();
}

void ShowPolygonRubber(const TWorkspaceFrame& Frame, TQvShape& Rubber, bool On,
                       const std::vector<TPoint>& Polygon, QPoint View) {
    if (!On || Polygon.empty()) return;
    Rubber.SetPolyPoints({Frame.ViewPoint(QPoint(Polygon.back().X, Polygon.back().Y)), View});
    Rubber.show();
}

bool ZoomViewAt(TWorkspaceFrame& Frame, bool In, QPoint Doc, QSize Canvas) {
    if (Doc.x() < 0 || Doc.y() < 0 || Doc.x() >= Canvas.width() || Doc.y() >= Canvas.height()) return false;
    const int Z = StepZoomPercent(Frame.Zoom(), In);
    // The centre is given in zoomed pixels: at 150 percent, a document x of 30 becomes 45.
    Frame.SetZoom(Z,
                  QPoint(int(std::nearbyint(Z * Doc.x() / 100.0)), int(std::nearbyint(Z * Doc.y() / 100.0))));
    return true;
}

void RepaintDocumentRect(TWorkspaceFrame& Frame, const TRect& Changed, int Outset) {
    if (Changed.Right <= Changed.Left || Changed.Bottom <= Changed.Top) return;
    const int Z = Frame.Zoom();
    const QPoint O = Frame.ViewOffset();
    // The product is widened to 64 bits before the division. At 50 percent, a Left of 11 gives 5,
    // and the extra pixel makes it 4 before the offset, so the cut-off fraction is still covered.
    // The area is then clipped to the view.
    const QRect Area(QPoint(int(int64_t(Changed.Left) * Z / 100) + O.x() - 1,
                            int(int64_t(Changed.Top) * Z / 100) + O.y() - 1),
                     QPoint(int(int64_t(Changed.Right) * Z / 100) + O.x() + Outset,
                            int(int64_t(Changed.Bottom) * Z / 100) + O.y() + Outset));
    Frame.Repaint(Area & Frame.Image1->rect());
}

bool DabDue(QPoint& Last, QPoint Doc, double Spacing, double Radius) {
    const double Step = Spacing * Radius;
    const double DX = Doc.x() - Last.x(), DY = Doc.y() - Last.y();
    // With Spacing 0.25 and Radius 20 the step is 5: a move of (3, 4) is exactly 5 away and gives
    // no dab, while (4, 4) does. Last stays put on a refusal, so slow small moves add up until a
    // dab is due.
    if (Spacing != 0 && DX * DX + DY * DY <= Step * Step) return false;
    Last = Doc;
    return true;
}

bool AskApplyTransform(QWidget& Window, const std::string& Question) {
    return QMessageBox::question(&Window, Window.windowTitle(), QString::fromStdString(Question),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void LayOutWorkspace(QDialog& Window, QWidget& ToolBar, TWorkspaceFrame& Frame, QLayout* Side) {
    auto* SidePanel = new QWidget(&Window);
    SidePanel->setLayout(Side);
    SidePanel->setFixedWidth(230);
    // The row installs itself as the window's layout, so the window must not have one yet. Only
    // the view has a stretch factor and takes the spare width.
    auto* Row = new QHBoxLayout(&Window);
    Row->addWidget(&ToolBar);
    Row->addWidget(Frame.PnImage, 1);
    Row->addWidget(SidePanel);
}

QTimer* NewTimer(QObject& Parent, const char* Name, int Interval) {
    auto* Timer = new QTimer(&Parent);
    Timer->setObjectName(Name);
    Timer->setInterval(Interval);
    return Timer;
}

void FillScreen(QDialog& Window) {
    // The available geometry leaves out areas the desktop reserves, such as a task bar. Without a
    // screen the window keeps its size.
    if (QScreen* Screen = Window.screen()) Window.setGeometry(Screen->availableGeometry());
}

} // namespace tessel
