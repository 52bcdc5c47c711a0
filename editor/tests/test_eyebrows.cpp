// Eyebrow templates placed on the portrait through the window: the line drawn across the
// brows with the mouse, the curves and their preview, a handle dragged, Apply as one
// history step that undo takes back byte for byte, Cancel and the leaving question, the
// right button, and a template set with missing files.
#include "ToolWindow.h"
#include "engine/slider_maps.h"
#include "imaging/common.h"
#include "widgets/myshape.h"

#include <QAction>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace tessel {

namespace {

// Across the outer ends of both brows of the portrait, and the curves' ends it gives.
const QPoint kBrowStart{4, 34}, kBrowEnd{75, 30};
constexpr int kZoom = 300;

// Presses Button of the next message box as soon as it shows and keeps its text.
void AnswerNextBox(QMessageBox::StandardButton Button, QString* Text = nullptr) {
    auto* Poll = new QTimer;
    QObject::connect(Poll, &QTimer::timeout, Poll, [Poll, Button, Text] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box) return;
        if (Text) *Text = Box->text();
        Poll->deleteLater();
        Box->button(Button)->click();
    });
    Poll->start(5);
}

void ClickOnView(TForm1& Window, QPoint Doc) {
    QTest::mouseClick(Window.Image1, Qt::LeftButton, {}, ViewPoint(Window, Doc));
}

// The view pixel of a document point as the curves map it.
QPoint CurveView(const TForm1& Window, TPoint P) {
    return {P.X * Window.FZoom / 100 + Window.FViewOffset.x(),
            P.Y * Window.FZoom / 100 + Window.FViewOffset.y()};
}

// The box around the placed brows' points, grown by Margin.
QRect BrowArea(const TForm1& Window, int Margin) {
    QRect Area;
    for (const TBrowHandles* Brow : {&Window.FLeftBrow, &Window.FRightBrow})
        for (TPoint P : {Brow->S, Brow->C, Brow->E, Brow->LowerC})
            Area |= QRect(P.X, P.Y, 1, 1);
    return Area.adjusted(-Margin, -Margin, Margin, Margin);
}

// The points of the photo whose pixels differ between two exports of its planes.
std::vector<QPoint> ChangedPoints(const TForm1& Window, const std::vector<uint8_t>& A,
                                  const std::vector<uint8_t>& B) {
    const int W = Window.Document()->GetWidth(), H = Window.Document()->GetHeight();
    const size_t N = size_t(W) * size_t(H);
    std::vector<QPoint> Points;
    for (size_t i = 0; i < N; ++i)
        if (A[i] != B[i] || A[N + i] != B[N + i] || A[2 * N + i] != B[2 * N + i])
            Points.emplace_back(int(i % size_t(W)), int(i / size_t(W)));
    return Points;
}

} // namespace

class TestEyebrows : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    std::vector<uint8_t> Before;
    size_t StepsBefore = 0;

    // Eyebrow adding started from its command and the line drawn with two clicks.
    void DrawTheBrowLine() {
        Window->actAddEB->trigger();
        QCOMPARE(Window->FCurrentTool, 41);
        ClickOnView(*Window, kBrowStart);
        ClickOnView(*Window, kBrowEnd);
    }
    // ... and the curves placed along it, their controls open.
    void PlaceOnTheBrows() {
        DrawTheBrowLine();
        QVERIFY(Window->FEyebrowAdding);
        QVERIFY(Window->grpEBAdding->isVisible());
        QVERIFY(Window->FEyebrowCurvesShown);
        QVERIFY(!Window->RzLine1->isVisible());
        QVERIFY(Window->QvShape1->isVisible());
        QVERIFY(Window->grpEBAdding->trbLeftEB->isEnabled());
    }

private slots:
    void initTestCase() {
        // A user data folder of this run's own: the template folder a test copies there
        // stands in for the shipped one.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((privateTempFolder() / "data").string()));
    }

    void init() {
        Host = PhotoHost(TESSEL_PORTRAIT_FIXTURE);
        QVERIFY(Host);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        Window->SetZoom(kZoom, 60 * kZoom / 100, 40 * kZoom / 100);
        QCOMPARE(Window->FZoom, kZoom);
        Before = TargetPixels(*Window);
        StepsBefore = HistorySteps(*Window).size();
    }

    void cleanup() {
        std::filesystem::remove_all(userDataFolder() / "StoredImages");
        Window.reset();
        Host.reset();
    }

    // The curves lie along the drawn line, the preview shows on the photo without a step,
    // a dragged handle moves its point, and Apply paints the brows as one step near the
    // curves only; undo gives the photo back byte for byte.
    void placedDraggedAndAppliedAsOneStep() {
        PlaceOnTheBrows();
        QCOMPARE(Window->grpEBAdding->cmbEBselect->currentIndex(), 8);
        QCOMPARE(Window->QvShape1->Shape(), stEyebrowcurve);
        const auto [Left, Right] = PlaceEyebrowCurves({4, 34}, {75, 30}, TEyebrowKind::MaleEyebrows);
        QCOMPARE(Window->FLeftBrow.S, Left.S);
        QCOMPARE(Window->FRightBrow.C, Right.C);
        QCOMPARE(Window->QvShape1->Curve1()[0], CurveView(*Window, Left.S));
        QCOMPARE(Window->QvShape1->Curve2()[2], CurveView(*Window, Right.E));
        QCOMPARE(Window->grpEBAdding->trbLeftEB->value(), 60);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);
        QVERIFY(TargetPixels(*Window) != Before); // the preview

        // The right brow's middle dragged 4 pixels up; the other points stay.
        const QPoint Grab = CurveView(*Window, Window->FRightBrow.C);
        const TBrowHandles RightBefore = Window->FRightBrow;
        QTest::mousePress(Window->Image1, Qt::LeftButton, {}, Grab);
        QVERIFY(Window->FRightBrowSelected && !Window->FLeftBrowSelected);
        const QPoint To = Grab - QPoint(0, 4 * kZoom / 100);
        QMouseEvent Move(QEvent::MouseMove, QPointF(To), QPointF(Window->Image1->mapToGlobal(To)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window->Image1, &Move);
        QTest::mouseRelease(Window->Image1, Qt::LeftButton, {}, To);
        QCOMPARE(Window->FRightBrow.C, (TPoint{RightBefore.C.X, RightBefore.C.Y - 4}));
        QCOMPARE(Window->FRightBrow.S, RightBefore.S);
        QCOMPARE(Window->FRightBrow.E, RightBefore.E);
        QVERIFY(!Window->FRightBrowSelected);
        QCOMPARE(Window->QvShape1->Curve2()[1], CurveView(*Window, Window->FRightBrow.C));
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);

        QTest::mouseClick(Window->grpEBAdding->btnApplyEBAdding, Qt::LeftButton);
        const std::vector<std::string> Steps = HistorySteps(*Window);
        QCOMPARE(Steps.size(), StepsBefore + 1);
        QCOMPARE(Steps.back(), Window->GetLanguageText("act_EBAdding"));
        const std::vector<uint8_t> After = TargetPixels(*Window);
        const std::vector<QPoint> Changed = ChangedPoints(*Window, Before, After);
        QVERIFY(Changed.size() > 50);
        const QRect Near = BrowArea(*Window, 8);
        for (const QPoint& P : Changed)
            QVERIFY2(Near.contains(P), qPrintable(QString("(%1, %2)").arg(P.x()).arg(P.y())));
        // The mode is over: overlay gone, the hand current, the history open again.
        QVERIFY(!Window->FEyebrowAdding && !Window->FEyebrowCurvesShown);
        QVERIFY(Window->QvShape1->isHidden());
        QVERIFY(Window->grpEBAdding->isHidden());
        QCOMPARE(Window->FCurrentTool, 7);
        QVERIFY(Window->grpHistory->isEnabled());
        QVERIFY(!Window->Document()->FEyebrowLeft);

        Window->btnUndo2Click();
        QCOMPARE(TargetPixels(*Window), Before);
    }

    // Another template kind places the curves again; Cancel leaves the photo and the
    // history as they were.
    void cancelChangesNothing() {
        PlaceOnTheBrows();
        Window->grpEBAdding->cmbEBselect->setCurrentIndex(0);
        QCOMPARE(Window->QvShape1->Shape(), stEyeShape);
        QVERIFY(Window->FEyebrowFourPoint);
        const auto [Left, Right] = PlaceEyebrowCurves({4, 34}, {75, 30}, TEyebrowKind::Eyelashes);
        QCOMPARE(Window->FLeftBrow.S, Left.S);
        QCOMPARE(Window->FRightBrow.LowerC, Right.LowerC);
        QCOMPARE(Window->QvShape1->Curve2()[3], CurveView(*Window, Right.LowerC));
        QCOMPARE(Window->grpEBAdding->trbRightEB->value(), 70);
        QVERIFY(TargetPixels(*Window) != Before);

        QTest::mouseClick(Window->grpEBAdding->btnCancelEBAdding, Qt::LeftButton);
        QCOMPARE(TargetPixels(*Window), Before);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);
        QVERIFY(!Window->FEyebrowAdding);
        QVERIFY(Window->QvShape1->isHidden());
        QVERIFY(!Window->Document()->FEyebrowLeft);
    }

    // Choosing another tool asks: Cancel keeps everything, No discards, a right click only
    // uncovers the photo while the button is held.
    void leavingAsksAndTheRightButtonOnlyPeeks() {
        PlaceOnTheBrows();
        const std::vector<uint8_t> Preview = TargetPixels(*Window);
        const QPoint Away = ViewPoint(*Window, {60, 100});
        QTest::mousePress(Window->Image1, Qt::RightButton, {}, Away);
        QVERIFY(Window->QvShape1->isHidden());
        QTest::mouseRelease(Window->Image1, Qt::RightButton, {}, Away);
        QVERIFY(Window->QvShape1->isVisible());
        QVERIFY(Window->FEyebrowCurvesShown);

        AnswerNextBox(QMessageBox::Cancel);
        ClickTool(*Window, "btnBrushx");
        QVERIFY(Window->FEyebrowAdding && Window->FEyebrowCurvesShown);
        QCOMPARE(Window->FCurrentTool, 41);
        QCOMPARE(TargetPixels(*Window), Preview);
        QVERIFY(!Window->findChild<QAbstractButton*>("btnBrushx")->isChecked());

        AnswerNextBox(QMessageBox::No);
        ClickTool(*Window, "btnBrushx");
        QVERIFY(!Window->FEyebrowAdding);
        QCOMPARE(Window->FCurrentTool, 2);
        QCOMPARE(TargetPixels(*Window), Before);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);
    }

    // The opacity track bars jump to a press (7-pixel margin, 18 pixels of ends) and the
    // release renders the brow with the new opacity; one opacity moves both.
    void opacityTrackBarsJumpToThePress() {
        PlaceOnTheBrows();
        Window->grpEBAdding->chkSingleOpa->setChecked(false);
        const std::vector<uint8_t> Preview = TargetPixels(*Window);
        QSlider* Left = Window->grpEBAdding->trbLeftEB;
        const int X = Left->width() / 4;
        const int Expected = ClickPositionB(X, Left->width(), TSliderRange{0, 255});
        QVERIFY(Expected != Left->value());
        QTest::mouseClick(Left, Qt::LeftButton, {}, QPoint(X, Left->height() / 2));
        QCOMPARE(Left->value(), Expected);
        QCOMPARE(Window->grpEBAdding->EdtLeftEB->value(), Expected * 100 / 255);
        QVERIFY(TargetPixels(*Window) != Preview);

        QTest::mouseClick(Window->grpEBAdding->chkSingleOpa, Qt::LeftButton);
        QSlider* Right = Window->grpEBAdding->trbRightEB;
        const int RightX = Right->width() - 10;
        QTest::mouseClick(Right, Qt::LeftButton, {}, QPoint(RightX, Right->height() / 2));
        const int Both = ClickPositionB(RightX, Right->width(), TSliderRange{0, 255});
        QCOMPARE(Right->value(), Both);
        QCOMPARE(Left->value(), Both);
    }

    // With "change colour" on, the eyedropper under Alt colours the brows with the hue and
    // saturation of the picked pixel and eyebrow adding goes on.
    void eyedropperColoursTheBrows() {
        PlaceOnTheBrows();
        QCheckBox* ChangeColour = Window->grpEBAdding->chkEBChangeColor;
        QTest::mouseClick(ChangeColour, Qt::LeftButton, {}, QPoint(8, ChangeColour->height() / 2));
        QVERIFY(Window->grpEBAdding->chkEBChangeColor->isChecked());
        const std::vector<uint8_t> Coloured = TargetPixels(*Window);
        const QPoint Doc{60, 100};
        const uint32_t C = Window->Document()->GetColorAt(Doc.x(), Doc.y());
        double H = 0, S = 0, L = 0;
        ByteRGBToHSL(uint8_t(C & 0xFF), uint8_t((C >> 8) & 0xFF), uint8_t((C >> 16) & 0xFF), H, S, L);
        QTest::mouseClick(Window->Image1, Qt::LeftButton, Qt::AltModifier, ViewPoint(*Window, Doc));
        QCOMPARE(Window->grpEBAdding->trbEBHue->value(), int(std::lround(360 * H)));
        QCOMPARE(Window->grpEBAdding->trbEBSat->value(), int(std::lround(255 * S)));
        QCOMPARE(Window->FBrushColor, QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)));
        QVERIFY(Window->FEyebrowAdding && Window->FEyebrowCurvesShown);
        QVERIFY(TargetPixels(*Window) != Coloured);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);
    }

    // The menu commands end eyebrow adding first: Cancel leaves the brows and runs nothing,
    // Yes paints them as their own step before the command's, No drops them.
    void commandsAskFirst_data() {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<QString>("Key");
        QTest::newRow("select all") << "actSelectAll"
                                    << "act_Select_All";
        QTest::newRow("auto level") << "actAutoLevel"
                                    << "act_AutoLevel";
    }
    void commandsAskFirst() {
        QFETCH(QString, Command);
        QFETCH(QString, Key);
        QAction* Action = Command == "actSelectAll" ? Window->actSelectAll : Window->actAutoLevel;
        const std::string Caption = Window->GetLanguageText(Key.toStdString());
        PlaceOnTheBrows();
        const std::vector<uint8_t> Preview = TargetPixels(*Window);
        AnswerNextBox(QMessageBox::Cancel);
        Action->trigger();
        QTest::qWait(150); // past the selection commands' 100 ms guard
        QVERIFY(Window->FEyebrowAdding && Window->FEyebrowCurvesShown);
        QCOMPARE(TargetPixels(*Window), Preview);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);

        AnswerNextBox(QMessageBox::Yes);
        Action->trigger();
        QTest::qWait(150);
        QVERIFY(!Window->FEyebrowAdding);
        const std::vector<std::string> Steps = HistorySteps(*Window);
        QCOMPARE(Steps.size(), StepsBefore + 2);
        QCOMPARE(Steps[Steps.size() - 2], Window->GetLanguageText("act_EBAdding"));
        QCOMPARE(Steps.back(), Caption);
        Window->btnUndo2Click();
        Window->btnUndo2Click();
        QCOMPARE(TargetPixels(*Window), Before);
    }

    void noDropsTheBrowsBeforeTheCommand() {
        PlaceOnTheBrows();
        AnswerNextBox(QMessageBox::No);
        Window->actAutoLevel->trigger();
        QVERIFY(!Window->FEyebrowAdding);
        const std::vector<std::string> Steps = HistorySteps(*Window);
        QCOMPARE(Steps.size(), StepsBefore + 1);
        QCOMPARE(Steps.back(), Window->GetLanguageText("act_AutoLevel"));
    }

    // A set whose files are not all there: the message names the missing file with the
    // item's error number, and the mode ends with the photo untouched.
    void missingTemplateFilesAreNamed() {
        const auto Folder = userDataFolder() / "StoredImages" / "eyebrows";
        std::filesystem::create_directories(Folder);
        std::filesystem::copy_file(programFolder() / EyebrowTemplateFolder / "m001l.qvt",
                                   Folder / "m001l.qvt");
        QString Message;
        AnswerNextBox(QMessageBox::Ok, &Message);
        DrawTheBrowLine();
        QCOMPARE(Message, QString::fromStdString("Error: file- '" + (Folder / "m001r.qvt").string() +
                                                 "' is missing. : error 39"));
        QVERIFY(!Window->FEyebrowAdding && !Window->FEyebrowCurvesShown);
        QVERIFY(Window->QvShape1->isHidden());
        QCOMPARE(TargetPixels(*Window), Before);
        QCOMPARE(HistorySteps(*Window).size(), StepsBefore);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestEyebrows)
#include "test_eyebrows.moc"
