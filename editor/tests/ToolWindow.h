// A main window on the host's photo for tests of the tools, with mouse strokes sent to the
// working view in document pixels.
#pragma once
#include "TestEditions.h"
#include "HostPlanesFixture.h"
#include "editor/CanvasOverlays.h"
#include "editor/dlgMain.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/EyebrowAddingPanel.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "engine/core.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <vector>

namespace tessel {

class TCapturingReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

// Fresh settings, then a shown window that has loaded Host's planes, its tools page open.
inline std::unique_ptr<TForm1> OpenToolWindow(THostPlanesFixture& Host) {
    std::filesystem::remove(SettingsStore::user().file());
    auto Window =
        std::make_unique<TForm1>(WithStartPage(kRetouchingEdition, 3), THostPlanes::Open(Host.Params()));
    Window->show();
    if (!QTest::qWaitFor([&] { return Window->Document() != nullptr; })) return nullptr;
    QTest::qWait(20);
    Window->PageControl1->setCurrentIndex(3);
    return Window;
}

// The view pixel whose document point is Doc (the zoom is 100 or more).
inline QPoint ViewPoint(const TForm1& Window, QPoint Doc) {
    return Window.FViewOffset +
           QPoint((Doc.x() * Window.FZoom + 99) / 100, (Doc.y() * Window.FZoom + 99) / 100);
}

inline void ClickTool(TForm1& Window, const char* Button) {
    auto* Found = Window.findChild<QAbstractButton*>(Button);
    QVERIFY2(Found, Button);
    QTest::mouseClick(Found, Qt::LeftButton);
}

inline void PressOnView(TForm1& Window, QPoint Doc) {
    QTest::mousePress(Window.Image1, Qt::LeftButton, {}, ViewPoint(Window, Doc));
}

// A move with the left button held (QTest's own moves carry no buttons).
inline void DragOnView(TForm1& Window, QPoint Doc) {
    const QPoint View = ViewPoint(Window, Doc);
    QMouseEvent Move(QEvent::MouseMove, QPointF(View), QPointF(Window.Image1->mapToGlobal(View)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.Image1, &Move);
}

inline void ReleaseOnView(TForm1& Window, QPoint Doc) {
    QTest::mouseRelease(Window.Image1, Qt::LeftButton, {}, ViewPoint(Window, Doc));
}

// A press at the first point, held moves through the others, the release at the last.
inline void Stroke(TForm1& Window, const std::vector<QPoint>& Points) {
    PressOnView(Window, Points.front());
    for (const QPoint& P : Points)
        DragOnView(Window, P);
    ReleaseOnView(Window, Points.back());
}

// The document's target as three planes, one after another.
inline std::vector<uint8_t> TargetPixels(const TForm1& Window) {
    const TMyFilter& Doc = *Window.Document();
    const size_t N = size_t(Doc.GetWidth()) * size_t(Doc.GetHeight());
    std::vector<uint8_t> Pixels(3 * N);
    Doc.ExportPlanes(Pixels.data(), Pixels.data() + N, Pixels.data() + 2 * N, Doc.GetWidth(),
                     Doc.GetHeight());
    return Pixels;
}

// The history's lines (the base state first) and the line of the current state.
inline TMyFilter::THistoryList History(const TForm1& Window) {
    TMyFilter::THistoryList List;
    Window.Document()->FillHistoryList(List);
    return List;
}

inline std::vector<std::string> HistorySteps(const TForm1& Window) {
    return History(Window).Lines;
}

} // namespace tessel
