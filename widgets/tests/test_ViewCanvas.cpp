// The canvas driven with real mouse events.
#include "widgets/ViewCanvas.h"

#include <QSignalSpy>
#include <QtTest>

namespace tessel {

class TestViewCanvas : public QObject {
    Q_OBJECT

private slots:
    void bitmapFollowsTheWidgetSize() {
        TViewCanvas Canvas;
        QSignalSpy Resized(&Canvas, &TViewCanvas::Resized);
        Canvas.resize(320, 240);
        Canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Canvas));
        // Checked only once the window is exposed, because a hidden widget gets its resize event
        // when it is shown.
        QCOMPARE(Canvas.Bitmap().size(), QSize(320, 240));
        QCOMPARE(Canvas.Bitmap().format(), QImage::Format_RGB32);
        Canvas.resize(500, 210);
        QCOMPARE(Canvas.Bitmap().size(), QSize(500, 210));
        // A lower bound, since the window system may add resizes of its own to the two made here.
        QVERIFY(Resized.count() >= 2);
    }

    void pressMoveReleaseReportsViewPixels() {
        TViewCanvas Canvas;
        Canvas.resize(300, 300);
        Canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Canvas));
        // The signal arguments are read by position below: 1 holds the modifiers, 2 is x and 3 is
        // y.
        QSignalSpy Down(&Canvas, &TViewCanvas::MouseDown);
        QSignalSpy Up(&Canvas, &TViewCanvas::MouseUp);
        QTest::mousePress(&Canvas, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
        QTest::mouseRelease(&Canvas, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 50));
        QCOMPARE(Down.count(), 1);
        QCOMPARE(Down[0][2].toInt(), 10);
        QCOMPARE(Down[0][3].toInt(), 20);
        QCOMPARE(Down[0][1].value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(Up.count(), 1);
        // The release is 30 pixels away from the press, so reporting the press position again
        // would fail here.
        QCOMPARE(Up[0][2].toInt(), 40);
    }

    // In automatic drag mode a press that moves becomes a drag: the drag's moves and its
    // release are not reported as mouse events.
    void automaticDragModeTurnsAMovingPressIntoADrag() {
        TViewCanvas Canvas;
        Canvas.resize(300, 300);
        Canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Canvas));
        // Set before the press, so that the whole gesture runs in this mode.
        Canvas.SetDragAutomatic(true);
        QSignalSpy Start(&Canvas, &TViewCanvas::StartDrag);
        QSignalSpy End(&Canvas, &TViewCanvas::EndDrag);
        QSignalSpy Up(&Canvas, &TViewCanvas::MouseUp);
        QTest::mousePress(&Canvas, Qt::LeftButton, {}, QPoint(100, 100));
        // A move has no button as its cause, so the left button appears only among the held ones.
        // The pointer goes 30 pixels right and 10 down from the press.
        QMouseEvent Move(QEvent::MouseMove, QPointF(130, 110), Canvas.mapToGlobal(QPointF(130, 110)),
                         Qt::NoButton, Qt::LeftButton, {});
        // sendEvent returns after the canvas has handled the move, so the drag can be checked
        // without waiting.
        QApplication::sendEvent(&Canvas, &Move);
        QCOMPARE(Start.count(), 1);
        QVERIFY(Canvas.Dragging());
        QTest::mouseRelease(&Canvas, Qt::LeftButton, {}, QPoint(130, 110));
        QCOMPARE(End.count(), 1);
        QCOMPARE(Up.count(), 0);
        QVERIFY(!Canvas.Dragging());

        // A click without movement stays a click.
        QTest::mouseClick(&Canvas, Qt::LeftButton, {}, QPoint(50, 50));
        // The spies keep counting over both gestures: one start is still the earlier drag's, while
        // the one release belongs to this click.
        QCOMPARE(Start.count(), 1);
        QCOMPARE(Up.count(), 1);
    }
};

} // namespace tessel

// Supplies main() with the application object that widgets need before they can be created.
QTEST_MAIN(tessel::TestViewCanvas)
#include "test_ViewCanvas.moc"
