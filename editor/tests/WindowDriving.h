// Driving a main window as a user does, for the tests of several test programs: the page
// tabs, the message boxes and dialogs that the next turn of the event loop shows, and what
// the view shows of the selection.
#pragma once
#include "HostPlanesFixture.h"
#include "WhenModal.h"
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "widgets/SelectionBorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace tessel::drive {

// A click on the tab of Page, as a user changes pages.
inline void ClickPage(TForm1& Window, int Page) {
    QTabBar* Tabs = Window.PageControl1->tabBar();
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
}

// Edition's window on Host's photo in Window, shown at 1200 × 800, active and with its
// document loaded.
inline void ShowWindowOn(std::unique_ptr<TForm1>& Window, const TEditionTraits& Edition, const THostPlanesFixture& Host) {
    Window = std::make_unique<TForm1>(Edition, THostPlanes::Open(Host.Params()));
    Window->resize(1200, 800);
    Window->show();
    QVERIFY(QTest::qWaitForWindowActive(Window.get()));
    QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
    QTest::qWait(20);
}

// A right click in the middle of the view, as a user opens the brush options window.
inline void RightClickView(TForm1& Window) {
    const QPoint At = Window.Image1->rect().center();
    QTest::mousePress(Window.Image1, Qt::RightButton, {}, At);
    QTest::mouseRelease(Window.Image1, Qt::RightButton, {}, At);
}

// Replaces the text of Edit by Text, typed key by key.
inline void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClicks(Edit, Text);
}

// Presses Button of the next message box; its text goes to Text, and Then runs first.
inline void Answer(QMessageBox::StandardButton Button, QString* Text = nullptr,
                   std::function<void()> Then = {}) {
    WhenModal<QMessageBox>([=](QMessageBox* Box) {
        if (Text) *Text = Box->text();
        if (Then) Then();
        Box->button(Button)->click();
    });
}

// Runs the application's own event loop as the program does, with Step done inside it; the
// loop's result, or -1 when the program still runs Wait ms after Step. File > Exit ends the
// application's loops through its quit flag, which only the application's loop clears: run
// in a plain QEventLoop, it would stay set and end every later loop (a question box's) at once.
inline int RunUntilQuit(const std::function<void()>& Step, int Wait = 5000) {
    QTimer Deadline;
    Deadline.setSingleShot(true);
    QObject::connect(&Deadline, &QTimer::timeout, [] { QApplication::exit(-1); });
    QTimer::singleShot(0, &Deadline, [&] {
        Step();
        Deadline.start(Wait);
    });
    const int Result = QApplication::exec();
    Deadline.stop();
    return Result;
}

// The outline's view points drawn black or white on the view.
inline int DrawnOutlinePoints(TForm1& Window) {
    const TSelectionBorder* Border = Window.SelectionBorder();
    if (!Border) return 0;
    int Drawn = 0;
    for (const TBorderPoint& P : Border->Points()) {
        const QPoint V = QPoint(P.X, P.Y) + Window.FViewOffset;
        if (!Window.Image1->Bitmap().rect().contains(V)) continue;
        const QRgb C = Window.Image1->Bitmap().pixel(V);
        Drawn += (qRed(C) == 0 && qGreen(C) == 0 && qBlue(C) == 0) ||
                 (qRed(C) == 255 && qGreen(C) == 255 && qBlue(C) == 255);
    }
    return Drawn;
}

// The main selection's mask, column by column.
inline std::vector<uint8_t> MaskBytes(const TForm1& Window) {
    const TDABSelect& Selection = *Window.Document()->GetSelection();
    const uint8_t* First = Selection.Mask.Column(0);
    return {First, First + size_t(Selection.W) * size_t(Selection.H)};
}

} // namespace tessel::drive
