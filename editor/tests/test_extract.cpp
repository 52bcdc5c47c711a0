// The change of background and the vignette driven through the main window's menus on a
// synthetic portrait with hair strands: the magic wand and its band, the hair brush, the
// cut-out, a library background moved and scaled by dragging its frame, undone and redone,
// OK as one step; each tool's own brush slots, the undo and deselect keys and the held
// untouched view; the person saved as PNG with its alpha; Cancel changing nothing; the
// vignette as one step; and the move tool's pointers over its frame.
// With TESSEL_SCREENSHOTS set the test saves pictures of the workspaces there; the portrait's
// size can be raised with TESSEL_PORTRAIT_WIDTH (its height three quarters of it).
#include "LibraryBackground.h"
#include "PortraitHost.h"
#include "WorkspaceDriver.h"

#include "adjust/ClickSlider.h"
#include "adjust/frmFloatPic.h"
#include "adjust/tests/DialogDriver.h"
#include "adjust/tests/Screenshot.h"
#include "catalogue/BackgroundEntry.h"
#include "catalogue/LibraryChooser.h"
#include "catalogue/LibraryFolders.h"
#include "catalogue/Thumbnails.h"
#include "imageio/ImageFile.h"
#include "widgets/ViewCanvas.h"
#include "widgets/WorkspaceFrame.h"
#include "widgets/myshape.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/frmXtract.h"
#include "workspaces/tests/PortraitFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <functional>

namespace tessel {

namespace {

// The view pixel of document point Doc in the workspace.
QPoint InView(TFrmExtract& W, QPoint Doc) {
    return W.Frame->ViewPoint(Doc);
}

// A stroke through document points on the workspace's view, with moves every few view
// pixels along the path as a hand on a mouse gives them.
void Drag(TFrmExtract& W, const std::vector<QPoint>& Points, Qt::KeyboardModifiers Keys = {}) {
    std::vector<QPoint> View{InView(W, Points.front())};
    for (const QPoint& P : Points) {
        const QPoint From = View.back(), To = InView(W, P);
        const int Steps = std::max(1, (To - From).manhattanLength() / 4);
        for (int i = 1; i <= Steps; ++i)
            View.push_back(From + (To - From) * i / Steps);
    }
    ViewStroke(W.Image1, View, Keys);
}

} // namespace

class TestExtract : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    int W = 0, H = 0;

    // Runs Script inside the workspace opened from the menu, then waits for it to close.
    void InWorkspace(const std::function<void(TFrmExtract&)>& Script) {
        TFrmExtract* X = Window->frmXtract;
        RunInWorkspace(*Window, X, Window->ActExtract, X->RzBitBtn2, [&] { Script(*X); });
    }

    // Labels by the wand and the hair brush, then the cut-out.
    void CutThePersonOut(TFrmExtract& X) {
        QCOMPARE(X.CurrentTool(), int(etMagicWand));
        QCOMPARE(X.EditMode(), 2);
        // The person starts fully opaque.
        const TDABLayer& Person = *X.Session().Person();
        QVERIFY(Person.Alpha);
        QCOMPARE(Person.Alpha->GetPixel(3, 3), uint8_t(255));
        QTest::mouseClick(X.Image1, Qt::LeftButton, {}, InView(X, QPoint(4, 4)));
        QVERIFY(X.Session().Labels()->HardMask[4][4]);
        testing::SaveScreenshot(X, "change-background-wand.png");
        QTest::mouseClick(X.GrpMagicwand->Button4, Qt::LeftButton);
        QCOMPARE(X.EditMode(), 1);
        const TDABSelect& Labels = *X.Session().Labels();
        QCOMPARE(Labels.Mask.GetPixel(4, 4), kCutBackground);
        QCOMPARE(Labels.Mask.GetPixel(W / 2, H * 42 / 100), kCutBody);
        // The hair brush over the strands above the head.
        QTest::mouseClick(X.btnHairSelect, Qt::LeftButton);
        QCOMPARE(X.CurrentTool(), int(etHairBrush));
        // Two strokes across the band of strands, above the crown and beside it.
        X.GroupBox1->trbBrushSize->setValue(std::max(8, W / 10));
        const int HairY = H * 42 / 100 - H * 22 / 100;
        for (const int Y : {HairY - H * 5 / 100, HairY + H * 5 / 100})
            Drag(X, {QPoint(W * 30 / 100, Y), QPoint(W / 2, Y - H / 50), QPoint(W * 70 / 100, Y)});
        QCOMPARE(Labels.Mask.GetPixel(W / 2, HairY - H / 50), kCutHair);
        testing::SaveScreenshot(X, "change-background-labels.png");
        QVERIFY(X.CutOut->Button1->isEnabled());
        QTest::mouseClick(X.CutOut->Button1, Qt::LeftButton);
        QCOMPARE(X.CurrentTool(), int(etHand));
        QCOMPARE(Person.Alpha->GetPixel(2, 2), uint8_t(0));
        QCOMPARE(Person.Alpha->GetPixel(W / 2, H * 42 / 100), uint8_t(255));
        int Soft = 0;
        for (int x = 0; x < W; ++x)
            for (int y = 0; y < H; ++y)
                if (Labels.Mask.GetPixel(x, y) == kCutHair) Soft += Person.Alpha->GetPixel(x, y) % 255 != 0;
        QVERIFY2(Soft > 0, "the hair has a soft matte");
        QVERIFY(X.btnNextstep->isEnabled());
    }

private slots:
    void init() {
        W = PortraitWidth();
        H = W * 3 / 4;
        Host = PortraitHost(W, H);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
        randomGenerator().seed(7);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void menusShowTheCommands() {
        QCOMPARE(Window->ActExtract->text().toStdString(),
                 Window->GetLanguageText("Menu_adjustments_ChangeBG"));
        QCOMPARE(Window->actFloatPic->text().toStdString(), Window->GetLanguageText("Menu_Filter_Floatpic"));
        QVERIFY(Window->mnuFilter->actions().contains(Window->actFloatPic));
    }

    void backgroundChangedAsOneStep() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        AddLibraryBackground("Sunsets", "Evening", W * 2, H);
        // The background chosen from the library, the person tried on it.
        bool SawPerson = false;
        QTimer Poll;
        Poll.setInterval(10);
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            auto* Chooser = qobject_cast<TFormImportBg*>(QApplication::activeModalWidget());
            if (!Chooser) return;
            Poll.stop();
            SawPerson = Chooser->ImageEnPrev->isVisible() && !Chooser->ImageEnPrev->pixmap().isNull();
            const int Type = Chooser->CBFolder->findText("Sunsets");
            QVERIFY(Type >= 0);
            Chooser->CBFolder->setCurrentIndex(Type);
            emit Chooser->CBFolder->activated(Type);
            Chooser->EditFileName->setText("Evening");
            QTest::mouseClick(Chooser->btnSelect, Qt::LeftButton);
        });
        Poll.start();
        std::vector<uint8_t> Composed;
        InWorkspace([&](TFrmExtract& X) {
            CutThePersonOut(X);
            // The person with its alpha as PNG.
            const std::string Png = (tempFolder() / "person.png").string();
            X.SavePerson(Png);
            const QImage Saved(QString::fromStdString(Png));
            QVERIFY(Saved.hasAlphaChannel());
            QCOMPARE(qAlpha(Saved.pixel(2, 2)), 0);
            QCOMPARE(qAlpha(Saved.pixel(W / 2, H * 42 / 100)), 255);
            testing::SaveScreenshot(X, "change-background-matte.png");

            // The library background behind the person, in the background step.
            QTest::mouseClick(X.btnNextstep, Qt::LeftButton);
            QCOMPARE(X.Session().Step(), 1);
            const TDABLayer& Background = *X.Session().Background();
            QCOMPARE(Background.W, int(std::nearbyint(std::nearbyint(W * 2.0 * 1.05))));
            const TRect Placed{Background.Left, Background.Top, Background.W, Background.H};
            const auto Pixels = LayerPixels(Background);

            // Moved and scaled with the frame, applied as one step.
            QTest::mouseClick(X.btnPFreetransForm, Qt::LeftButton);
            QCOMPARE(X.EditMode(), 3);
            Drag(X, {QPoint(W / 4, H / 4), QPoint(W / 4 + 10, H / 4 + 6), QPoint(W / 4 + 20, H / 4 + 12)});
            const QPoint Corner(Background.Left + Background.W, Background.Top + Background.H);
            const int Step = std::max(4, W / 20);
            Drag(X, {Corner + QPoint(20, 12), Corner + QPoint(20 - Step, 12 - Step),
                     Corner + QPoint(20 - 2 * Step, 12)});
            QTest::mouseClick(X.GrpFreetransform->Button2, Qt::LeftButton);
            QCOMPARE(X.EditMode(), 0);
            const TRect Transformed{Background.Left, Background.Top, Background.W, Background.H};
            QVERIFY(!(Transformed == Placed));
            QCOMPARE(X.Session().History().Lines().back(), Window->GetLanguageText("act_Freetransform"));
            const auto TransformedPixels = LayerPixels(Background);
            // Undone to the fitted background, redone to the transformed one.
            QTest::mouseClick(X.grpHistory->btnUndo, Qt::LeftButton);
            QVERIFY((TRect{Background.Left, Background.Top, Background.W, Background.H}) == Placed);
            QVERIFY(LayerPixels(Background) == Pixels);
            QTest::mouseClick(X.grpHistory->btnRedo, Qt::LeftButton);
            QVERIFY((TRect{Background.Left, Background.Top, Background.W, Background.H}) == Transformed);
            QVERIFY(LayerPixels(Background) == TransformedPixels);
            testing::SaveScreenshot(X, "change-background-result.png");
            QVERIFY(X.RzBitBtn1->isEnabled());
            QTest::mouseClick(X.RzBitBtn1, Qt::LeftButton);
        });
        QVERIFY(SawPerson);
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), Steps + 1);
        QCOMPARE(Lines.back(), Window->GetLanguageText("act_Extract"));
        Composed = TargetPixels(*Window);
        QVERIFY(Composed != Before);
        QVERIFY(!Window->Document()->FTarget->Alpha);
        // Undo gives the photo back byte for byte; redo the new background.
        Window->Document()->Undo(1);
        QVERIFY(TargetPixels(*Window) == Before);
        Window->Document()->Redo(1);
        QVERIFY(TargetPixels(*Window) == Composed);
    }

    void toolWindowKeepsEachToolsSlotsAndAnswersItsKeys() {
        InWorkspace([&](TFrmExtract& X) {
            const TExtractBrushGroup& Brush = *X.GroupBox1;
            // The brush options window reads the wand's tolerance.
            QCOMPARE(X.CurrentTool(), int(etMagicWand));
            QCOMPARE(X.ToolOptionsLayout(), 5);
            QCOMPARE(X.BrushOptionValues().Fuzziness, X.GrpMagicwand->trbMagicwandFuzzy->value());
            // Each label brush keeps its own size: its button shows it again.
            const std::pair<QToolButton*, int> Sizes[] = {{X.btnSelect, 23}, {X.btnHairSelect, 41}};
            for (const auto& [Button, Size] : Sizes) {
                QTest::mouseClick(Button, Qt::LeftButton);
                Brush.trbBrushSize->setValue(Size);
            }
            for (const auto& [Button, Size] : Sizes) {
                QTest::mouseClick(Button, Qt::LeftButton);
                QCOMPARE(Brush.trbBrushSize->value(), Size);
                QCOMPARE(X.BrushOptionValues().Size, Size);
                QCOMPARE(X.ToolOptionsLayout(), 3);
                QVERIFY(!Brush.trbBrushOpacity->isEnabled());
            }

            // Ctrl+Z takes a hair stroke back, Ctrl+Alt+Z brings it again; Ctrl+D clears the
            // marks as a step of its own.
            const TDABSelect& Labels = *X.Session().Labels();
            const auto Marks = [&] {
                std::vector<uint8_t> M;
                for (int x = 0; x < W; ++x)
                    for (int y = 0; y < H; ++y)
                        M.push_back(Labels.Mask.GetPixel(x, y));
                return M;
            };
            const auto Unmarked = Marks();
            Drag(X, {QPoint(W * 30 / 100, H / 5), QPoint(W * 70 / 100, H / 5)});
            const auto Marked = Marks();
            QVERIFY(Marked != Unmarked);
            const int Line = X.Session().History().SelectedLine();
            QTest::keyClick(X.Image1, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(X.Session().History().SelectedLine(), Line - 1);
            QVERIFY(Marks() != Marked);
            QTest::keyClick(X.Image1, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
            QCOMPARE(X.Session().History().SelectedLine(), Line);
            QVERIFY(Marks() == Marked);
            QTest::keyClick(X.Image1, Qt::Key_D, Qt::ControlModifier);
            QVERIFY(Marks() != Marked);
            QCOMPARE(X.Session().History().Lines().back(), Window->GetLanguageText("act_DeSelect"));
            QTest::keyClick(X.Image1, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(Marks() == Marked);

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
        InWorkspace([&](TFrmExtract& X) {
            CutThePersonOut(X);
            QTest::mouseClick(X.RzBitBtn2, Qt::LeftButton);
        });
        QVERIFY(TargetPixels(*Window) == Before);
        QCOMPARE(HistorySteps(*Window).size(), Steps);
        QVERIFY(!Window->Document()->FTarget->Alpha);
        QVERIFY(!Window->frmXtract->Session().Active());
    }

    void vignetteIsOneStep() {
        const auto Before = TargetPixels(*Window);
        const size_t Steps = HistorySteps(*Window).size();
        TFrmFloatpicture* V = Window->frmFloatpicture;
        bool Ran = false;
        WhenModal(V, [&] {
            Ran = true;
            QVERIFY(!V->Fitted.isEmpty());
            testing::SaveScreenshot(*V, "vignette.png");
            // A hard edge: outside the ellipse black, inside the photo as it was.
            test::TypeAndLeave(V->edtfeather, "0");
            QTest::mouseClick(V->BitBtn1, Qt::LeftButton);
        });
        QVERIFY(QTest::qWaitFor([this] { return !Window->FCommandBusy; }));
        Window->actFloatPic->trigger();
        QVERIFY(Ran);
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), Steps + 1);
        QCOMPARE(Lines.back(), Window->GetLanguageText("act_Floatpic"));
        // The corners black, the middle as it was.
        const TDABLayer& Target = *Window->Document()->FTarget;
        const TDABLayer Photo = test::PortraitLayer(W, H);
        QCOMPARE(Target.R.GetPixel(0, 0), uint8_t(0));
        QCOMPARE(Target.R.GetPixel(W / 2, H / 2), Photo.R.GetPixel(W / 2, H / 2));
        Window->Document()->Undo(1);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    void moveToolPointersFollowTheFrame() {
        ClickTool(*Window, "btnMove");
        QVERIFY(Window->FFreeTransform);
        TQvShape* Frame = Window->QvShape1;
        const auto HoverAt = [&](QPoint View) {
            QMouseEvent Move(QEvent::MouseMove, QPointF(View), QPointF(Window->Image1->mapToGlobal(View)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(Window->Image1, &Move);
            return Window->Image1->cursor().shape();
        };
        const QPoint Centre = Frame->Centre();
        const auto& Corners = Frame->Corners(); // TL, BL, TR, BR
        QCOMPARE(HoverAt(Centre + QPoint(15, 15)), Qt::SizeAllCursor);
        QCOMPARE(HoverAt(Corners[0]), Qt::SizeFDiagCursor); // top-left: left of and above the centre
        QCOMPARE(HoverAt(Corners[2]), Qt::SizeBDiagCursor); // top-right
        QCOMPARE(HoverAt(Frame->EdgeMiddles()[3]), Qt::SizeVerCursor); // the top edge's middle
        QCOMPARE(HoverAt(Frame->EdgeMiddles()[0]), Qt::SizeHorCursor); // the left edge's middle
        QCOMPARE(HoverAt(Frame->RotateHandle()), Qt::PointingHandCursor);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestExtract)
#include "test_extract.moc"
