// The jacket command driven through the main window's menu on the synthetic portrait: a
// starter-library jacket placed at the bottom with the portrait's width, warped, cut with
// a polygon and stamped, each undone and redone, merged on OK as one step; the document's
// selection untouched by the cut; each brush's own slots, the undo keys, Backspace in the
// polygon and the held untouched view; the change of background after it cancelled with the
// jacket still applied; Cancel and a closed chooser changing nothing.
// With TESSEL_SCREENSHOTS set the test saves a picture of the workspace there.
#include "PortraitHost.h"
#include "WorkspaceDriver.h"

#include "adjust/ClickSlider.h"
#include "adjust/frmHueSat.h"
#include "adjust/tests/DialogDriver.h"
#include "adjust/tests/Screenshot.h"
#include "catalogue/LibraryChooser.h"
#include "widgets/ViewCanvas.h"
#include "widgets/WorkspaceFrame.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/FrmAddJacket.h"
#include "workspaces/frmXtract.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace tessel {

namespace {

// The jacket chooser, once it shows, answered with the starter library's dark suit, or
// closed without a choice.
class TChooserAnswer {
public:
    explicit TChooserAnswer(bool Choose) {
        FPoll.setInterval(10);
        QObject::connect(&FPoll, &QTimer::timeout, [this, Choose] {
            auto* Chooser = qobject_cast<TFormImportJacket*>(QApplication::activeModalWidget());
            if (!Chooser) return;
            FPoll.stop();
            Shown = true;
            if (!Choose) return QTest::mouseClick(Chooser->btnCancel, Qt::LeftButton);
            const int Type = Chooser->CBFolder->findText("Suits");
            QVERIFY(Type >= 0);
            Chooser->CBFolder->setCurrentIndex(Type);
            emit Chooser->CBFolder->activated(Type);
            Chooser->EditFileName->setText("Dark suit");
            QTest::mouseClick(Chooser->btnSelect, Qt::LeftButton);
        });
        FPoll.start();
    }
    bool Shown = false;

private:
    QTimer FPoll;
};

// Answers the next message box with Button and remembers its text.
void AnswerMessage(QString& Text, QMessageBox::StandardButton Button = QMessageBox::Ok) {
    QTimer::singleShot(20, [&Text, Button] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Text = Box->text();
            QTest::mouseClick(Box->button(Button), Qt::LeftButton);
        } else {
            AnswerMessage(Text, Button);
        }
    });
}

std::vector<uint8_t> AlphaOf(const TDABLayer& L) {
    std::vector<uint8_t> A;
    for (int X = 0; X < L.W; ++X)
        A.insert(A.end(), L.Alpha->Column(X), L.Alpha->Column(X) + L.H);
    return A;
}

std::vector<uint8_t> MaskOf(const TDABSelect& S) {
    std::vector<uint8_t> M{uint8_t(S.HasSelection)};
    for (int X = 0; X < S.Mask.Width(); ++X)
        M.insert(M.end(), S.Mask.Column(X), S.Mask.Column(X) + S.Mask.Height());
    return M;
}

} // namespace

class TestJacket : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    int W = 0, H = 0;

    TFrmAddJackets& J() { return *Window->FrmaddJackets; }
    QPoint InView(QPoint Doc) { return J().Frame->ViewPoint(Doc); }
    void ClickAt(QPoint Doc, Qt::KeyboardModifiers Keys = {}) {
        QTest::mouseClick(J().Image1, Qt::LeftButton, Keys, InView(Doc));
    }
    void Drag(const std::vector<QPoint>& Doc) {
        std::vector<QPoint> View;
        for (const QPoint& P : Doc)
            View.push_back(InView(P));
        ViewStroke(J().Image1, View);
    }
    // Runs Script inside the jacket workspace opened from the menu with the dark suit chosen.
    void InWorkspace(const std::function<void(TFrmAddJackets&)>& Script) {
        TChooserAnswer Answer(true);
        RunInWorkspace(*Window, &J(), Window->actAddJacket, J().RzBitBtn2, [&] {
            // The chooser opens once the workspace shows.
            QVERIFY(QTest::qWaitFor([this] { return J().JacketLayer() && J().FreeTransformOn(); }));
            Script(J());
        });
        QVERIFY(Answer.Shown);
    }
    std::string LastStep() { return J().Session().History().Lines().back(); }

private slots:
    void init() {
        W = PortraitWidth();
        H = W * 5 / 4;
        Host = PortraitHost(W, H);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void menuShowsTheCommand() {
        QCOMPARE(Window->actAddJacket->text().toStdString(),
                 Window->GetLanguageText("Menu_Adjustments_ChangeJacket"));
        QVERIFY(Window->mnuAdjustments->actions().contains(Window->actAddJacket));
    }

    void jacketFittedAndMergedAsOneStep() {
        Window->actSelectAll->trigger();
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        const TDABSelect& DocumentSelection = *Window->Document()->GetSelection();
        const auto Selected = MaskOf(DocumentSelection);
        std::vector<uint8_t> Dressed;
        InWorkspace([&](TFrmAddJackets& X) {
            // The 1200 × 1500 template, padded by a tenth of its height, fitted to the
            // portrait's width and put on its bottom.
            const TDABLayer& Jacket = *X.JacketLayer();
            const auto Handed = MaskOf(DocumentSelection);
            QCOMPARE(Jacket.W, W);
            QCOMPARE(Jacket.H, int(std::nearbyint(1650.0 * W / 1200)));
            QCOMPARE(Jacket.Left, 0);
            QCOMPARE(Jacket.Top + Jacket.H, H);
            QCOMPARE(int(Jacket.Alpha->GetPixel(W / 2, 2)), 0);
            QCOMPARE(int(Jacket.Alpha->GetPixel(W / 4, Jacket.H * 3 / 4)), 255);
            // It opens in the jacket's free transform; leaving it changes nothing.
            QCOMPARE(X.CurrentTool(), int(jtFreeTransform));
            QVERIFY(X.FreeTransformOn());
            testing::SaveScreenshot(X, "workspace-jacket-start.png");
            QTest::mouseClick(X.GrpFreetransform->Button3, Qt::LeftButton);
            QVERIFY(!X.FreeTransformOn());
            QCOMPARE(X.Session().History().Lines().size(), size_t(1));

            // The warp: two clicks pull the shoulder's content right, as one step.
            const auto Placed = LayerPixels(Jacket);
            QTest::mouseClick(X.ToolButtonOf(jtWarp), Qt::LeftButton);
            QCOMPARE(X.CurrentTool(), int(jtWarp));
            X.GroupBox1->trbBrushSize->setValue(W / 8);
            const int Row = Jacket.Top + Jacket.H * 6 / 10;
            ClickAt({W / 3, Row});
            QVERIFY(X.WarpArmed());
            ClickAt({W / 3 + W / 12, Row + 30});
            QVERIFY(!X.WarpArmed());
            QCOMPARE(LastStep(), Window->GetLanguageText("act_warpJacket"));
            const auto Warped = LayerPixels(Jacket);
            QVERIFY(Warped != Placed);
            QTest::mouseClick(X.grpHistory->btnUndo, Qt::LeftButton);
            QVERIFY(LayerPixels(Jacket) == Placed);
            QTest::mouseClick(X.grpHistory->btnRedo, Qt::LeftButton);
            QVERIFY(LayerPixels(Jacket) == Warped);

            // The polygon cut: a triangle closed on its first point, its inside erased.
            const auto Whole = AlphaOf(Jacket);
            QTest::mouseClick(X.ToolButtonOf(jtCut), Qt::LeftButton);
            X.grpCutting->edtfeather->setValue(1);
            const QPoint A(W / 5, H - H / 4), B(W * 2 / 5, H - H / 4), C(W * 3 / 10, H - 20);
            const QPoint Inside = (A + B + C) / 3 - QPoint(Jacket.Left, Jacket.Top);
            const QPoint Mirrored(W - 1 - Inside.x(), Inside.y());
            QCOMPARE(int(Jacket.Alpha->GetPixel(Inside.x(), Inside.y())), 255);
            ClickAt(A);
            ClickAt(B);
            ClickAt(C);
            QVERIFY(X.PolygonCutOn());
            QCOMPARE(X.PolygonPoints().size(), size_t(3));
            ClickAt(A + QPoint(1, 1)); // within five view pixels of the first: closes it
            QVERIFY(!X.PolygonCutOn());
            QCOMPARE(LastStep(), Window->GetLanguageText("act_cuttool"));
            QCOMPARE(int(Jacket.Alpha->GetPixel(Inside.x(), Inside.y())), 0);
            QCOMPARE(int(Jacket.Alpha->GetPixel(Mirrored.x(), Mirrored.y())), 255);
            // The document's selection is not the cut's scratch.
            QVERIFY(MaskOf(DocumentSelection) == Handed);
            const auto Cut = AlphaOf(Jacket);
            QTest::mouseClick(X.grpHistory->btnUndo, Qt::LeftButton);
            QVERIFY(AlphaOf(Jacket) == Whole);
            QTest::mouseClick(X.grpHistory->btnRedo, Qt::LeftButton);
            QVERIFY(AlphaOf(Jacket) == Cut);

            // The jacket stamp: refused without a source, then cloned from an Alt click.
            QTest::mouseClick(X.ToolButtonOf(jtJacketStamp), Qt::LeftButton);
            QCOMPARE(X.CurrentTool(), int(jtJacketStamp));
            X.GroupBox1->trbBrushSize->setValue(W / 10);
            const auto Unstamped = LayerPixels(Jacket);
            const size_t Lines = X.Session().History().Lines().size();
            QString Message;
            AnswerMessage(Message);
            ClickAt({W * 3 / 4, H - H / 8});
            QTRY_COMPARE(Message.toStdString(), Window->GetLanguageText("stamp_warning_message_text"));
            QCOMPARE(X.Session().History().Lines().size(), Lines);
            QVERIFY(LayerPixels(Jacket) == Unstamped);
            QTest::keyPress(&X, Qt::Key_Alt, Qt::AltModifier);
            QCOMPARE(X.CurrentTool(), int(jtJacketSource));
            ClickAt({W / 2, H - H / 4}, Qt::AltModifier);
            QTest::keyRelease(&X, Qt::Key_Alt);
            QCOMPARE(X.CurrentTool(), int(jtJacketStamp));
            // While the stroke runs, the dotted source outline follows the brush at the offset.
            const QPoint StrokeEnd = InView({W * 3 / 4 + 40, H - H / 8});
            ViewStrokeHeld(X.Image1,
                           {InView({W * 3 / 4, H - H / 8}), InView({W * 3 / 4 + 20, H - H / 8}), StrokeEnd});
            QVERIFY(X.Frame->StampOrigCursor->isVisible());
            QVERIFY((X.Frame->StampOrigCursor->geometry().center() - InView({W / 2 + 40, H - H / 4}))
                        .manhattanLength() <= 3);
            QTest::mouseRelease(X.Image1, Qt::LeftButton, {}, StrokeEnd);
            QVERIFY(!X.Frame->StampOrigCursor->isVisible());
            QCOMPARE(LastStep(), Window->GetLanguageText("act_JacketStamp"));
            const auto Stamped = LayerPixels(Jacket);
            QVERIFY(Stamped != Unstamped);
            QTest::mouseClick(X.grpHistory->btnUndo, Qt::LeftButton);
            QVERIFY(LayerPixels(Jacket) == Unstamped);
            QTest::mouseClick(X.grpHistory->btnRedo, Qt::LeftButton);
            QVERIFY(LayerPixels(Jacket) == Stamped);

            // Hue/saturation of the jacket: the live preview, then one step on OK.
            bool Previewed = false;
            WhenModal(X.frmHueSats, [&] {
                test::TypeAndLeave(X.frmHueSats->edtHue, "90");
                QTest::qWait(50); // the preview timer
                Previewed = X.frmHueSats->Changed == 0;
                QTest::mouseClick(X.frmHueSats->RzBitBtn1, Qt::LeftButton);
            });
            QTest::mouseClick(X.BtnHueSat, Qt::LeftButton);
            QVERIFY(Previewed);
            QCOMPARE(LastStep(), Window->GetLanguageText("Act_HueSat"));
            QVERIFY(LayerPixels(Jacket) != Stamped);
            QTest::mouseClick(X.grpHistory->btnUndo, Qt::LeftButton);
            QVERIFY(LayerPixels(Jacket) == Stamped);
            QTest::mouseClick(X.grpHistory->btnRedo, Qt::LeftButton);
            testing::SaveScreenshot(X, "workspace-jacket.png");

            QVERIFY(X.RzBitBtn1->isEnabled());
            QTest::mouseClick(X.RzBitBtn1, Qt::LeftButton);
        });
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), Steps + 1);
        QCOMPARE(Lines.back(), Window->GetLanguageText("act_addJacket"));
        Dressed = TargetPixels(*Window);
        QVERIFY(Dressed != Before);
        QVERIFY(!Window->Document()->FTarget->Alpha);
        QVERIFY(MaskOf(DocumentSelection) == Selected);
        QVERIFY(!J().Session().Active());
        // Undo gives the photo back byte for byte; redo the jacket.
        Window->Document()->Undo(1);
        QVERIFY(TargetPixels(*Window) == Before);
        Window->Document()->Redo(1);
        QVERIFY(TargetPixels(*Window) == Dressed);
    }

    void changeBackgroundCancelledStillAppliesTheJacket() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        bool Handed = false;
        TFrmExtract* Extract = Window->frmXtract;
        InWorkspace([&](TFrmAddJackets& X) {
            QTest::mouseClick(X.GrpFreetransform->Button3, Qt::LeftButton);
            WhenModal(Extract, [&] {
                Handed = Extract->Session().Garment() != nullptr;
                QTest::mouseClick(Extract->RzBitBtn2, Qt::LeftButton);
            });
            QTest::mouseClick(X.RzBitBtn3, Qt::LeftButton);
        });
        QVERIFY(QTest::qWaitFor([&] { return !Extract->isVisible(); }));
        QVERIFY(Handed);
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), Steps + 1);
        QCOMPARE(Lines.back(), Window->GetLanguageText("act_addJacket"));
        const auto After = TargetPixels(*Window);
        // The jacket over the unchanged photograph: the top rows as they were, the bottom
        // dressed.
        const size_t Plane = size_t(W) * size_t(H);
        const auto At = [&](const std::vector<uint8_t>& P, int X, int Y) { return P[size_t(Y) * W + X]; };
        QCOMPARE(After.size(), Plane * 3);
        QCOMPARE(At(After, W / 2, 3), At(Before, W / 2, 3));
        QVERIFY(At(After, W / 4, H - H / 5) != At(Before, W / 4, H - H / 5));
        QVERIFY(!Window->Document()->FTarget->Alpha);
        QVERIFY(!Extract->Session().Active());
    }

    void toolWindowKeepsEachBrushAndAnswersItsKeys() {
        InWorkspace([&](TFrmAddJackets& X) {
            QTest::mouseClick(X.GrpFreetransform->Button3, Qt::LeftButton);
            const TExtractBrushGroup& Brush = *X.GroupBox1;
            // Each brush keeps its own size, opacity and hardness: its button shows them
            // again, and the brush options window reads them.
            const struct {
                int Tool, Size, Opacity, Hardness;
            } Slots[] = {{jtErase, 31, 51, 102}, {jtRestore, 57, 153, 204}};
            for (const auto& S : Slots) {
                QTest::mouseClick(X.ToolButtonOf(S.Tool), Qt::LeftButton);
                QVERIFY(Brush.trbBrushHardness->isVisible());
                Brush.trbBrushSize->setValue(S.Size);
                Brush.trbBrushOpacity->setValue(S.Opacity);
                Brush.trbBrushHardness->setValue(S.Hardness);
            }
            for (const auto& S : Slots) {
                QTest::mouseClick(X.ToolButtonOf(S.Tool), Qt::LeftButton);
                QCOMPARE(Brush.trbBrushSize->value(), S.Size);
                QCOMPARE(Brush.trbBrushOpacity->value(), S.Opacity);
                QCOMPARE(Brush.trbBrushHardness->value(), S.Hardness);
                const TWorkspaceBrush Values = X.BrushOptionValues();
                QCOMPARE(Values.Size, S.Size);
                QCOMPARE(Values.Opacity, S.Opacity);
                QCOMPARE(Values.Hardness, S.Hardness);
                QCOMPARE(X.ToolOptionsLayout(), 1);
            }
            // The bracket keys step the current brush's size, which it keeps.
            QTest::keyClick(X.Image1, Qt::Key_BracketRight);
            QVERIFY(Brush.trbBrushSize->value() > 57);
            QCOMPARE(X.BrushSizes[jtRestore], Brush.trbBrushSize->value());
            QCOMPARE(X.BrushSizes[jtErase], 31);
            // The warp has a size only, and no layout in the brush options window.
            QTest::mouseClick(X.ToolButtonOf(jtWarp), Qt::LeftButton);
            QVERIFY(!Brush.trbBrushHardness->isVisible());
            QVERIFY(!Brush.trbBrushOpacity->isEnabled());
            QCOMPARE(X.ToolOptionsLayout(), -1);

            // Ctrl+Z takes an erased stroke back, Ctrl+Alt+Z brings it again.
            const TDABLayer& Jacket = *X.JacketLayer();
            QTest::mouseClick(X.ToolButtonOf(jtErase), Qt::LeftButton);
            const auto Whole = AlphaOf(Jacket);
            Drag({{W / 4, H - 40}, {W / 2, H - 40}});
            const auto Erased = AlphaOf(Jacket);
            QVERIFY(Erased != Whole);
            QTest::keyClick(X.Image1, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(AlphaOf(Jacket) == Whole);
            QTest::keyClick(X.Image1, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
            QVERIFY(AlphaOf(Jacket) == Erased);

            // Backspace drops the polygon's last point; the polygon ends with its first.
            const size_t Lines = X.Session().History().Lines().size();
            QTest::mouseClick(X.ToolButtonOf(jtCut), Qt::LeftButton);
            for (const QPoint& P : {QPoint(W / 5, H - H / 4), QPoint(W * 2 / 5, H - H / 4), QPoint(W / 3, H - 20)})
                ClickAt(P);
            QCOMPARE(X.PolygonPoints().size(), size_t(3));
            QTest::keyClick(X.Image1, Qt::Key_Backspace);
            QCOMPARE(X.PolygonPoints().size(), size_t(2));
            QTest::keyClick(X.Image1, Qt::Key_Backspace);
            QTest::keyClick(X.Image1, Qt::Key_Backspace);
            QVERIFY(!X.PolygonCutOn());
            QCOMPARE(X.Session().History().Lines().size(), Lines);

            // The untouched picture shows while its button is held.
            QTest::mousePress(X.btnOrigView, Qt::LeftButton);
            QVERIFY(!X.ShowResult);
            QTest::mouseRelease(X.btnOrigView, Qt::LeftButton);
            QVERIFY(X.ShowResult);
            QTest::mouseClick(X.RzBitBtn2, Qt::LeftButton);
        });
    }

    void cancelChangesNothing() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        InWorkspace([&](TFrmAddJackets& X) {
            // Choosing the eraser asks whether to apply the pending transform.
            QString Question;
            AnswerMessage(Question, QMessageBox::No);
            QTest::mouseClick(X.ToolButtonOf(jtErase), Qt::LeftButton);
            QCOMPARE(Question.toStdString(), Window->GetLanguageText("Exit_Freetransform_text"));
            QVERIFY(!X.FreeTransformOn());
            Drag({{W / 4, H - 40}, {W / 2, H - 40}});
            QCOMPARE(LastStep(), Window->GetLanguageText("act_eraser"));
            QTest::mouseClick(X.RzBitBtn2, Qt::LeftButton);
        });
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window).size(), Steps);
        QVERIFY(!Window->Document()->FTarget->Alpha);
    }

    void closedChooserClosesTheWorkspace() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        TChooserAnswer Answer(false);
        QVERIFY(QTest::qWaitFor([this] { return !Window->FCommandBusy; }));
        Window->actAddJacket->trigger();
        QVERIFY(Answer.Shown);
        QVERIFY(!J().isVisible());
        QCOMPARE(J().result(), int(QDialog::Rejected));
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window).size(), Steps);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestJacket)
#include "test_jacket.moc"
