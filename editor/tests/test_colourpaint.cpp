// Colour painting on the portrait, driven through the main window's menu and the
// workspace's own controls: region labels and strokes, undo, the paint colour dialog's
// live preview and OK, Reset/Undo/OK kept as one step, and Cancel putting the photo back.
#include "WorkspaceDriver.h"

#include "adjust/frmAdjustPaintColor.h"
#include "adjust/frmColorPaint.h"
#include "adjust/tests/Screenshot.h"
#include "adjust/tests/SliderDrag.h"
#include "imaging/common.h"
#include "widgets/ViewCanvas.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace tessel {

namespace {

// The view pixel showing document point Doc.
QPoint WorkspacePoint(const TfrmColorPainting& W, QPoint Doc) {
    return W.ViewOffset() + QPoint((Doc.x() * W.Zoom() + 99) / 100, (Doc.y() * W.Zoom() + 99) / 100);
}

// A stroke through document points on the workspace's view.
void WorkspaceStroke(TfrmColorPainting& W, const std::vector<QPoint>& Points) {
    std::vector<QPoint> View;
    for (const QPoint& P : Points)
        View.push_back(WorkspacePoint(W, P));
    ViewStroke(W.Image1, View);
}

const QPoint kCheek{40, 70}, kHair{60, 12}, kShirt{60, 112};

} // namespace

class TestColourPaint : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;

    // Runs Script inside the workspace once it is showing, then waits for it to close.
    void InWorkspace(const std::function<void(TfrmColorPainting&)>& Script) {
        TfrmColorPainting* W = Window->frmColorPainting;
        RunInWorkspace(*Window, W, Window->N15, W->RzBitBtn2, [&] { Script(*W); });
    }

private slots:
    void init() {
        Host = PhotoHost(TESSEL_PORTRAIT_FIXTURE);
        QVERIFY(Host);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void menuShowsTheCommand() {
        QVERIFY(Window->mnuAdjustments->menuAction()->isVisible());
        QCOMPARE(Window->N15->text().toStdString(), Window->GetLanguageText("Menu_ColorPainting"));
        QVERIFY(Window->findChild<QAction*>("ColorSettings1")->isVisible());
    }

    void cancelPutsThePhotoBack() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        InWorkspace([](TfrmColorPainting& W) {
            QCOMPARE(W.CurrentTool(), int(cptHand));
            QTest::mouseClick(W.btnColorBrush, Qt::LeftButton);
            QCOMPARE(W.CurrentTool(), int(cptColorBrush));
            WorkspaceStroke(W, {kCheek, kCheek + QPoint(20, 0)});
            QCOMPARE(W.Changed(), uint8_t(1));
            QTest::mouseClick(W.RzBitBtn2, Qt::LeftButton);
        });
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window).size(), Steps);
        // The workspace freed its opening's layers, and a second FormDestroy finds nothing to free.
        QVERIFY(!Window->frmColorPainting->Session().Active());
        Window->frmColorPainting->FormDestroy();
    }

    void okWithoutChangesRecordsNothing() {
        const size_t Steps = HistorySteps(*Window).size();
        InWorkspace([](TfrmColorPainting& W) {
            QTest::mouseClick(W.btnFSelect, Qt::LeftButton);
            WorkspaceStroke(W, {kCheek});
            QTest::mouseClick(W.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(HistorySteps(*Window).size(), Steps);
    }

    void paintingSessionIsOneStep() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        std::vector<uint8_t> Painted;
        InWorkspace([&](TfrmColorPainting& W) {
            // At 300 %, the portrait fills the view.
            W.cmbZoom->lineEdit()->selectAll();
            QTest::keyClicks(W.cmbZoom->lineEdit(), "300");
            QTest::keyClick(W.cmbZoom->lineEdit(), Qt::Key_Return);
            QCOMPARE(W.Zoom(), 300);
            // Region labels: the overlay shows them tinted.
            QTest::mouseClick(W.btnFSelect, Qt::LeftButton);
            QVERIFY(W.LabelOverlay());
            testing::DragSlider(W.trbBrushSize, 20);
            WorkspaceStroke(W, {kCheek, kCheek + QPoint(10, 0), kCheek + QPoint(20, 0)});
            QCOMPARE(W.Session().Regions()->Mask.Column(kCheek.x())[kCheek.y()], kLabelFace);
            QTest::mouseClick(W.btnHSelect, Qt::LeftButton);
            testing::DragSlider(W.trbBrushSize, 20);
            WorkspaceStroke(W, {kHair, kHair + QPoint(15, 0)});
            QTest::mouseClick(W.btnShSelect, Qt::LeftButton);
            testing::DragSlider(W.trbBrushSize, 20);
            WorkspaceStroke(W, {kShirt, kShirt + QPoint(15, 0)});
            QCOMPARE(W.Session().Regions()->Mask.Column(kShirt.x())[kShirt.y()], kLabelShirt);
            const QRgb Tinted = W.Image1->Bitmap().pixel(WorkspacePoint(W, kCheek));
            QVERIFY2(qRed(Tinted) > qBlue(Tinted) + 30,
                     qPrintable(QString("the face tint leans to orange: %1 %2 %3 at %4,%5")
                                    .arg(qRed(Tinted))
                                    .arg(qGreen(Tinted))
                                    .arg(qBlue(Tinted))
                                    .arg(WorkspacePoint(W, kCheek).x())
                                    .arg(WorkspacePoint(W, kCheek).y())));
            QCOMPARE(W.Changed(), uint8_t(0)); // labels alone change no pixel
            testing::SaveScreenshot(W, "colour-painting-regions.png");

            // A colour stroke, taken back and brought back with Ctrl+Z.
            const auto Unpainted = LayerPixels(*W.Session().Work());
            QTest::mouseClick(W.btnColorBrush, Qt::LeftButton);
            QVERIFY(!W.LabelOverlay());
            testing::DragSlider(W.trbBrushSize, 30);
            WorkspaceStroke(W, {QPoint(20, 30), QPoint(30, 30)});
            const auto Stroked = LayerPixels(*W.Session().Work());
            QVERIFY(Stroked != Unpainted);
            QTest::keyClick(&W, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(LayerPixels(*W.Session().Work()) == Unpainted);
            QTest::keyClick(&W, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(LayerPixels(*W.Session().Work()) == Stroked);

            // Paint: the dialog's slider previews at once; OK paints every region.
            const QRgb ShirtBefore = W.Image1->Bitmap().pixel(WorkspacePoint(W, kShirt));
            const auto PreviewAndOK = [&W, ShirtBefore] {
                TfrmAdjustPaintColors* Dlg = W.frmAdjustPaintColors;
                QCOMPARE(W.ViewMode(), 2);
                QTest::mouseClick(Dlg->RBtnShirt, Qt::LeftButton, {},
                                  QPoint(6, Dlg->RBtnShirt->height() / 2));
                testing::DragSlider(Dlg->trbHue, 200);
                QVERIFY(QTest::qWaitFor([&] { return W.Adjustments.ShmodHue == 141; }));
                QVERIFY(QTest::qWaitFor(
                    [&] { return W.Image1->Bitmap().pixel(WorkspacePoint(W, kShirt)) != ShirtBefore; }));
                QTest::mouseClick(Dlg->RzBitBtn1, Qt::LeftButton);
            };
            WhenModal(W.frmAdjustPaintColors, [&W, PreviewAndOK] {
                PreviewAndOK();
                if (W.frmAdjustPaintColors->isVisible()) W.frmAdjustPaintColors->reject();
            });
            QTest::mouseClick(W.Button1, Qt::LeftButton);
            QCOMPARE(W.ViewMode(), 1);
            QCOMPARE(W.CurrentTool(), int(cptHand));
            QVERIFY(W.Session().ColorsApplied);
            const auto AllPainted = LayerPixels(*W.Session().Work());
            QVERIFY(AllPainted != Stroked);
            QCOMPARE(W.Button1->text().toStdString(),
                     Window->GetLanguageText("frmColorPaint_AdjustColor_text"));

            // Reset clears the change; Undo brings the painting back, and OK keeps it.
            QTest::mouseClick(W.BtnReset, Qt::LeftButton);
            QCOMPARE(W.Changed(), uint8_t(0));
            QTest::mouseClick(W.btnUndo, Qt::LeftButton);
            QVERIFY(LayerPixels(*W.Session().Work()) == AllPainted);
            Painted = AllPainted;
            QTest::mouseClick(W.RzBitBtn1, Qt::LeftButton);
        });
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), Steps + 1);
        QCOMPARE(Lines.back(), Window->GetLanguageText("Act_ColorPaint"));
        QVERIFY(TargetPixels(*Window) != Before);
        QVERIFY(LayerPixels(*Window->Document()->FTarget) == Painted);
        // The adjustment chosen in the dialog was kept under the edition's one key.
        QCOMPARE(SettingsStore::user().readInteger(std::string(kRetouchingRoot) + "\\colorize", "ShmodHue"),
                 std::optional<int32_t>(141));
    }

    // While open the workspace has the progress bar and log of long loops to itself; the
    // main window takes them back, its bar full, after it closes. Every tool button says
    // what it is with a caption from the language file, and an icon where there is one.
    void theWorkspaceHasItsOwnProgressBarAndLog() {
        Window->ProgressBar1->setValue(0);
        InWorkspace([this](TfrmColorPainting& W) {
            QCOMPARE(W.ProgressBar1->maximum(), 6);
            QCOMPARE(W.ProgressBar1->value(), 6);
            LogMemo().addLine("inside the workspace");
            QVERIFY(W.Memo1->toPlainText().contains("inside the workspace"));
            QVERIFY(W.Memo1->isHidden());
            QVERIFY(!Window->Memo1->toPlainText().contains("inside the workspace"));
            for (const QToolButton* B : W.Pntoolbar->findChildren<QToolButton*>())
                QVERIFY2(!B->text().isEmpty(), qPrintable(B->objectName()));
            QCOMPARE(W.btnFace->text().toStdString(), Window->GetLanguageText("frmColorPaint_FBrush_text"));
            for (const QToolButton* B : {W.btnHand, W.btnZoom, W.btnColorBrush, W.BtnMDeselect})
                QVERIFY2(!B->icon().isNull(), qPrintable(B->objectName()));
        });
        QCOMPARE(Window->ProgressBar1->value(), Window->ProgressBar1->maximum());
        LogMemo().addLine("back in the main window");
        QVERIFY(Window->Memo1->toPlainText().contains("back in the main window"));
    }

    void zoomBoxAndKeys() {
        InWorkspace([](TfrmColorPainting& W) {
            struct Case {
                const char* Typed;
                int Zoom;
                const char* Shown;
            };
            for (const Case& C : {Case{"200", 200, "200%"}, Case{"abc", 200, "200%"},
                                  Case{"5000", 1600, "1600%"}, Case{"0", 1, "1%"}, Case{"50%", 50, "50%"}}) {
                W.cmbZoom->setFocus();
                W.cmbZoom->lineEdit()->selectAll();
                QTest::keyClicks(W.cmbZoom->lineEdit(), C.Typed);
                QTest::keyClick(W.cmbZoom->lineEdit(), Qt::Key_Return);
                QVERIFY2(W.isVisible(), "Enter in the zoom box does not close the workspace");
                QCOMPARE(W.Zoom(), C.Zoom);
                QCOMPARE(W.cmbZoom->currentText(), QString(C.Shown));
            }
            // A small image is centred at every zoom.
            const QSize View = W.Image1->size();
            QCOMPARE(W.ViewOffset(), QPoint((View.width() - 60) / 2, (View.height() - 60) / 2));
            QTest::keyPress(&W, Qt::Key_Control);
            QTest::keyClick(&W, Qt::Key_Equal, Qt::ControlModifier);
            QTest::keyRelease(&W, Qt::Key_Control);
            QCOMPARE(W.Zoom(), 67);
            QTest::keyClick(W.RzBitBtn1, Qt::Key_Return);
            QVERIFY(!W.isVisible());
        });
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestColourPaint)
#include "test_colourpaint.moc"
