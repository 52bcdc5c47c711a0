// The workspace frame on its own: where the view may scroll, the zoom box, the fitted zoom
// of a huge canvas, and only the uncovered strips painted when the view moves.
#include "widgets/ViewCanvas.h"
#include "widgets/WorkspaceFrame.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace tessel {

namespace {

// A window with a frame over a canvas of a chosen size, noting what it is asked to paint.
class TFrameWindow : public QDialog, public TWorkspaceFrameOwner {
public:
    // FCanvas is set before the body runs, so CanvasSize() already answers if the frame calls back
    // while it is being built. The window is both the frame's parent and its owner, so the two
    // live and die together.
    TFrameWindow(QSize Canvas, int Margin) : FCanvas(Canvas) {
        Frame = new TWorkspaceFrame(this, *this, Margin);
        auto* Layout = new QVBoxLayout(this);
        Layout->addWidget(Frame->PnImage);
        Layout->addWidget(Frame->cmbZoom);
        // The view is pinned to 400 × 300 whatever the layout does; the offsets and strips
        // expected below are worked out from that size.
        Frame->Image1->setFixedSize(400, 300);
        resize(420, 360);
    }
    QSize CanvasSize() const override { return FCanvas; }
    // Nothing is drawn: the rectangle is only noted, in call order, so a test can compare exactly
    // what the frame asked for.
    void PaintViewRect(const QRect& R) override { Painted.push_back(R); }
    TWorkspaceFrame* Frame;
    std::vector<QRect> Painted;

private:
    QSize FCanvas;
};

} // namespace

class TestWorkspaceFrame : public QObject {
    Q_OBJECT
private slots:
    void aSmallCanvasIsCentredAndALargeOneScrollsTenPixelsPast() {
        TFrameWindow W(QSize(100, 50), 10);
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        W.Frame->SetZoom(100, QPoint(0, 0));
        // Centred means half the spare room on each axis: (400 − 100) / 2 = 150 and (300 − 50) / 2
        // = 125.
        QCOMPARE(W.Frame->ViewOffset(), QPoint(150, 125));
        // A canvas that fits has no room to scroll, so a far request on either axis leaves the
        // centred offset alone.
        W.Frame->ScrollViewTo(QPoint(-500, 900));
        QCOMPARE(W.Frame->ViewOffset(), QPoint(150, 125));
        // 2000 × 1000 at 100 %: from 10 to 400 − 2000 − 10 across, 10 to 300 − 1000 − 10 down.
        TFrameWindow L(QSize(2000, 1000), 10);
        L.show();
        QVERIFY(QTest::qWaitForWindowExposed(&L));
        L.Frame->SetZoom(100, QPoint(0, 0));
        struct Case {
            QPoint Wanted, Got;
        };
        // The rows ask for too far right and down, too far left and up, a place inside the range,
        // and a corner exactly on the limits, which must be kept.
        for (const Case& C : {Case{{50, 50}, {10, 10}}, Case{{-5000, -5000}, {-1610, -710}},
                              Case{{-300, -200}, {-300, -200}}, Case{{10, -710}, {10, -710}}}) {
            L.Frame->ScrollViewTo(C.Wanted);
            QCOMPARE(L.Frame->ViewOffset(), C.Got);
        }
        // Without a margin the canvas stops at the view's edges.
        TFrameWindow N(QSize(2000, 1000), 0);
        N.show();
        QVERIFY(QTest::qWaitForWindowExposed(&N));
        N.Frame->SetZoom(100, QPoint(0, 0));
        N.Frame->ScrollViewTo(QPoint(50, -5000));
        // Across, 50 is held at 0; down, −5000 is held at 300 − 1000 = −700.
        QCOMPARE(N.Frame->ViewOffset(), QPoint(0, -700));
    }

    void scrollingPaintsOnlyTheUncoveredStrips() {
        TFrameWindow W(QSize(2000, 1000), 10);
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        W.Frame->SetZoom(100, QPoint(0, 0));
        W.Frame->ScrollViewTo(QPoint(-100, -100));
        // Showing, zooming and the first scroll may have painted already; dropping those leaves
        // only the next move to count.
        W.Painted.clear();
        W.Frame->ScrollViewTo(QPoint(-130, -100));
        QCOMPARE(W.Painted.size(), size_t(1));
        // Moving the canvas 30 pixels left uncovers the view's last 30 columns, from 400 − 30 =
        // 370, at full height.
        QCOMPARE(W.Painted[0], QRect(370, 0, 30, 300));
    }

    void theZoomBoxTakesNumbersOnly() {
        TFrameWindow W(QSize(100, 50), 10);
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        W.Frame->SetZoom(100, QPoint(0, 0));
        QComboBox* Box = W.Frame->cmbZoom;
        struct Case {
            const char* Typed;
            int Zoom;
            const char* Shown;
        };
        // The rows share one frame and build on each other: "letters" must keep the 200 set by the
        // row before it. Numbers outside 1 to 1600 stop at the nearer limit, and the box is
        // rewritten with the percent sign.
        for (const Case& C : {Case{"200", 200, "200%"}, Case{"letters", 200, "200%"}, Case{"5000", 1600, "1600%"},
                              Case{"0", 1, "1%"}, Case{"-40%", 1, "1%"}, Case{"75%", 75, "75%"}}) {
            Box->setEditText(C.Typed);
            // Setting the text from code does not finish an edit, so the signal that Enter or a
            // loss of focus would send is emitted by hand.
            emit Box->lineEdit()->editingFinished();
            QCOMPARE(W.Frame->Zoom(), C.Zoom);
            QCOMPARE(Box->currentText(), QString(C.Shown));
        }
    }

    void aHugeCanvasFitsAtOnePercentAtLeast() {
        TFrameWindow W(QSize(2000000, 1500000), 10);
        W.show();
        QVERIFY(QTest::qWaitForWindowExposed(&W));
        // Fitting 2000000 pixels into 400 would need 0.02 %, which the lower limit raises to 1.
        W.Frame->FitZoom();
        QCOMPARE(W.Frame->Zoom(), 1);
        W.Frame->SetZoom(-20, QPoint(0, 0));
        QCOMPARE(W.Frame->Zoom(), 1);
        TFrameWindow S(QSize(100, 80), 10);
        S.show();
        QVERIFY(QTest::qWaitForWindowExposed(&S));
        S.Frame->FitZoom();
        // The small canvas would fit at more than 300 %, but fitting stops at 100 and does not
        // enlarge.
        QCOMPARE(S.Frame->Zoom(), 100);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestWorkspaceFrame)
#include "test_WorkspaceFrame.moc"
