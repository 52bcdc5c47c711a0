// Driving a full-screen workspace opened from the main window: waiting for its modal loop,
// strokes on its view, and the pixels of its layers.
#pragma once
#include "ToolWindow.h"

#include <QAction>
#include <QTimer>

#include <functional>

namespace tessel {

// Runs Then once Dialog shows (its modal loop running), polling from the event loop for up
// to ten seconds.
inline void WhenModal(QWidget* Dialog, std::function<void()> Then, int Tries = 1000) {
    QTimer::singleShot(10, Dialog, [Dialog, Then, Tries] {
        if (Dialog->isVisible() && QApplication::activeModalWidget() == Dialog)
            Then();
        else if (Tries > 0)
            WhenModal(Dialog, Then, Tries - 1);
    });
}

// Runs Script inside Workspace once Command has opened it, then waits for it to close; Cancel
// closes it when the script left it open (a failed check returns from the script), and any
// other modal window the script left open is closed first.
inline void RunInWorkspace(TForm1& Window, QWidget* Workspace, QAction* Command, QAbstractButton* Cancel,
                           const std::function<void()>& Script) {
    bool Ran = false;
    WhenModal(Workspace, [&] {
        Script();
        Ran = true;
        if (QWidget* Modal = QApplication::activeModalWidget(); Modal && Modal != Workspace) Modal->close();
        if (Workspace->isVisible()) Cancel->click();
    });
    QVERIFY(Command->isEnabled());
    // The command waits for the window's last command (a zoom, the start-up) to finish.
    QVERIFY(QTest::qWaitFor([&Window] { return !Window.FCommandBusy; }));
    Command->trigger();
    QVERIFY(Ran);
    QVERIFY(!Workspace->isVisible());
}

// A press, held moves through the view points and the release at the last, on View.
// A press at the first point and moves through all of them with the left button held.
inline void ViewStrokeHeld(QWidget* View, const std::vector<QPoint>& Points,
                           Qt::KeyboardModifiers Keys = {}) {
    QTest::mousePress(View, Qt::LeftButton, Keys, Points.front());
    for (const QPoint& P : Points) {
        QMouseEvent Move(QEvent::MouseMove, QPointF(P), QPointF(View->mapToGlobal(P)), Qt::NoButton,
                         Qt::LeftButton, Keys);
        QApplication::sendEvent(View, &Move);
    }
}

inline void ViewStroke(QWidget* View, const std::vector<QPoint>& Points, Qt::KeyboardModifiers Keys = {}) {
    ViewStrokeHeld(View, Points, Keys);
    QTest::mouseRelease(View, Qt::LeftButton, Keys, Points.back());
}

// The colour planes of a layer, column by column.
inline std::vector<uint8_t> LayerPixels(const TDABLayer& L) {
    std::vector<uint8_t> Pixels;
    for (const TChannel* Plane : {&L.R, &L.G, &L.B})
        for (int X = 0; X < Plane->Width(); ++X)
            Pixels.insert(Pixels.end(), Plane->Column(X), Plane->Column(X) + Plane->Height());
    return Pixels;
}

} // namespace tessel
