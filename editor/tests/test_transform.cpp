// The free-transform frame and the rotate tool on a gradient photo, driven with the mouse:
// the frame follows the drag and refuses to fold, applying it records one step that undo
// takes back byte for byte, declining it changes nothing, and the rotate tool's preview
// turns the way its release turns the layer.
#include "ToolWindow.h"
#include "widgets/myshape.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace tessel {

namespace {

constexpr int kW = 96, kH = 64;

// Smooth planes, so a pixel's neighbours differ little and a turn the wrong way a lot.
void PaintGradient(THostPlanesFixture& Host) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + x;
            Host.Red.data()[i] = uint8_t(2 * x);
            Host.Green.data()[i] = uint8_t(3 * y);
            Host.Blue.data()[i] = 128;
        }
}

// Presses Button of the question box that the next event loop turn shows.
void AnswerNextQuestion(QMessageBox::StandardButton Button) {
    QTimer::singleShot(0, [Button] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(Box);
        Box->button(Button)->click();
    });
}

// Mouse input in view pixels, the left button held between press and release.
void PressAt(TForm1& Window, QPoint View, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::mousePress(Window.Image1, Qt::LeftButton, Modifiers, View);
}
void DragTo(TForm1& Window, QPoint View) {
    QMouseEvent Move(QEvent::MouseMove, QPointF(View), QPointF(Window.Image1->mapToGlobal(View)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.Image1, &Move);
}
void ReleaseAt(TForm1& Window, QPoint View) {
    QTest::mouseRelease(Window.Image1, Qt::LeftButton, {}, View);
}

// The view pixel of document point Doc (rounded as the frame's mapping rounds).
QPoint ToView(const TForm1& Window, QPoint Doc) {
    const TPoint P =
        FramePointToView({Doc.x(), Doc.y()}, Window.FZoom, {Window.FViewOffset.x(), Window.FViewOffset.y()});
    return {P.X, P.Y};
}

double MeanDifference(const QImage& A, const QImage& B, const QRect& Area) {
    double Sum = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x) {
            const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
            Sum +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    return Sum / (3.0 * Area.width() * Area.height());
}

bool FrameIsFinite(const TForm1& Window) {
    const TFrameMetrics M = TFrameMetrics::Of(Window.FFrame, Window.FFrameReference);
    return std::isfinite(M.Angle) && std::isfinite(M.ScaleX) && std::isfinite(M.ScaleY) && M.ScaleX > 0 &&
           M.ScaleY > 0;
}

} // namespace

class TestTransform : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;

private slots:
    void init() {
        Host = std::make_unique<THostPlanesFixture>(kW, kH);
        PaintGradient(*Host);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        QVERIFY(Window->FZoom >= 100);
    }

    void cleanup() {
        if (Window && Window->FFreeTransform) Window->FinishFreeTransform(false, false);
        Window.reset();
        Host.reset();
    }

    void choosingTheMoveToolShowsTheFrameOverTheLayer() {
        auto* Move = Window->findChild<QAbstractButton*>("btnMove");
        QVERIFY(Move && Move->isVisibleTo(Window.get()));
        QVERIFY(Window->findChild<QAbstractButton*>("btnRotate")->isVisibleTo(Window.get()));
        ClickTool(*Window, "btnMove");
        QVERIFY(Window->FFreeTransform);
        QVERIFY(Window->QvShape1->isVisible());
        QCOMPARE(Window->QvShape1->Shape(), stLayerFrame);
        TTransformFrame Frame;
        Window->Document()->GetTargetCorners(Frame.TL, Frame.BL, Frame.TR, Frame.BR);
        Window->Document()->GetTargetCenter(Frame.C);
        QCOMPARE(Window->FFrame, Frame);
        QCOMPARE(Window->QvShape1->Corners()[3], ToView(*Window, QPoint(Frame.BR.X, Frame.BR.Y)));
        // Left untouched, the frame goes with the next tool without a question or a step.
        const size_t Steps = HistorySteps(*Window).size();
        ClickTool(*Window, "btnHand");
        QVERIFY(!Window->FFreeTransform);
        QVERIFY(Window->QvShape1->isHidden());
        QCOMPARE(HistorySteps(*Window).size(), Steps);
    }

    // Dragging the right edge records nothing until the frame is applied; applying records
    // one step, and undo gives the photo back byte for byte.
    void appliedFrameIsOneStepThatUndoTakesBack() {
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        const size_t StepsBefore = HistorySteps(*Window).size();
        ClickTool(*Window, "btnMove");
        const QPoint Right = Window->QvShape1->EdgeMiddles()[2];
        const QPoint To = Right - QPoint(30 * Window->FZoom / 100, 0);
        PressAt(*Window, Right);
        DragTo(*Window, Right - QPoint(10, 0));
        DragTo(*Window, To);
        QTest::qWait(250); // the pause renders the preview
        ReleaseAt(*Window, To);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);
        QVERIFY(Window->FFrameMetrics.ScaleX < 0.75);
        QCOMPARE(Window->FFrameMetrics.ScaleY, 1.0);
        QCOMPARE(TargetPixels(*Window), Before); // only the view shows the change so far

        AnswerNextQuestion(QMessageBox::Yes);
        Window->SetFreeTransform(false);
        QVERIFY(!Window->FFreeTransform);
        QVERIFY(Window->QvShape1->isHidden());
        const std::vector<std::string> Steps = HistorySteps(*Window);
        QCOMPARE(Steps.size(), StepsBefore + 1);
        QCOMPARE(Steps.back(), Window->GetLanguageText("act_Freetransform"));
        QVERIFY(TargetPixels(*Window) != Before);
        // The hand is current again.
        QVERIFY(Window->findChild<QAbstractButton*>("btnHand")->isChecked());

        Window->btnUndo2Click();
        QCOMPARE(TargetPixels(*Window), Before);
    }

    void declinedFrameChangesNothing() {
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        const size_t StepsBefore = HistorySteps(*Window).size();
        ClickTool(*Window, "btnMove");
        const QPoint Inside = ToView(*Window, QPoint(40, 30));
        PressAt(*Window, Inside);
        DragTo(*Window, Inside + QPoint(15, 12));
        ReleaseAt(*Window, Inside + QPoint(15, 12));
        QVERIFY(Window->FFrame.TL.X > 0 && Window->FFrame.TL.Y > 0);
        AnswerNextQuestion(QMessageBox::No);
        ClickTool(*Window, "btnBrushx"); // another tool leaves the frame
        QVERIFY(!Window->FFreeTransform);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);
        QCOMPARE(TargetPixels(*Window), Before);
    }

    // The left edge dragged onto the right one would fold the frame: the frame stays as the
    // last move left it and the next move still works.
    void edgeOntoTheOppositeEdgeIsIgnored() {
        ClickTool(*Window, "btnMove");
        const QPoint Left = Window->QvShape1->EdgeMiddles()[0];
        const QPoint RightEdge = ToView(*Window, QPoint(Window->FFrame.TR.X, kH / 2));
        PressAt(*Window, Left);
        DragTo(*Window, Left + QPoint(20, 0));
        const TTransformFrame Valid = Window->FFrame;
        QVERIFY(Valid.TL.X > 0);
        DragTo(*Window, QPoint(RightEdge.x(), Left.y()));
        QCOMPARE(Window->FFrame, Valid);
        QVERIFY(FrameIsFinite(*Window));
        DragTo(*Window, Left + QPoint(40, 0));
        QVERIFY(Window->FFrame.TL.X > Valid.TL.X);
        ReleaseAt(*Window, Left + QPoint(40, 0));
        QVERIFY(FrameIsFinite(*Window));
    }

    // A quarter turn from the right of the layer's centre to below it: the preview shown
    // while the pointer rests is the picture the release leaves.
    void rotatePreviewTurnsAsTheReleaseDoes() {
        const size_t StepsBefore = HistorySteps(*Window).size();
        const std::vector<uint8_t> Before = TargetPixels(*Window);
        ClickTool(*Window, "btnRotate");
        QCOMPARE(Window->FCurrentTool, 33);
        const QImage Unturned = Window->Image1->Bitmap().copy();
        TPoint C;
        Window->Document()->GetTargetCenter(C);
        const QPoint From = ToView(*Window, QPoint(C.X + 20, C.Y)),
                     To = ToView(*Window, QPoint(C.X, C.Y + 20));
        PressAt(*Window, From);
        DragTo(*Window, From + QPoint(-5, 5));
        DragTo(*Window, To);
        QTest::qWait(300); // the pause paints the preview
        const QImage Preview = Window->Image1->Bitmap().copy();
        ReleaseAt(*Window, To);
        const QImage Result = Window->Image1->Bitmap().copy();

        const std::vector<std::string> Steps = HistorySteps(*Window);
        QCOMPARE(Steps.size(), StepsBefore + 1);
        QCOMPARE(Steps.back(), Window->GetLanguageText("Menu_Adjustments_Rotate"));
        QVERIFY(Window->Memo1->toPlainText().contains("Rotate with angle 90.000000 succeed"));
        // Inside the square both the photo and the turned layer cover.
        const QRect Square(ToView(*Window, QPoint(C.X - 28, C.Y - 28)),
                           ToView(*Window, QPoint(C.X + 28, C.Y + 28)));
        QVERIFY(MeanDifference(Unturned, Result, Square) > 20);
        QVERIFY2(MeanDifference(Preview, Result, Square) < 3,
                 qPrintable(QString::number(MeanDifference(Preview, Result, Square))));
        Window->btnUndo2Click();
        QCOMPARE(TargetPixels(*Window), Before);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestTransform)
#include "test_transform.moc"
