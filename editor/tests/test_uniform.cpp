// The uniform and gown workspace driven through the main window's Adjustments menu on the
// synthetic portrait, with the sample catalogue laid beside the program: a male uniform on
// the 4 × 6 inch canvas at 360 dpi, the portrait enlarged by its frame with undo and redo,
// OK resizing the document as one step that undo takes back whole; Cancel; a garment
// whose picture is gone; the face-colour pick kept to the preview; the settings kept under
// the running edition's root.
#include "LibraryBackground.h"
#include "PortraitHost.h"
#include "ToolWindow.h"
#include "WhenModal.h"
#include "WorkspaceDriver.h"

#include "adjust/untAdjustColor.h"
#include "catalogue/LibraryChooser.h"
#include "catalogue/frmOpenAcadGrown.h"
#include "catalogue/frmOpenUniform.h"
#include "catalogue/tests/PickerDriver.h"
#include "editions/Edition.h"
#include "widgets/SelectionBorder.h"
#include "widgets/ViewCanvas.h"
#include "widgets/WorkspaceFrame.h"
#include "widgets/myshape.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/FrmAddUniform.h"
#include "workspaces/frmXtract.h"
#include "workspaces/tests/CatalogueCopy.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <functional>

namespace tessel {

namespace {


// The layer's place and size.
QRect Extent(const TDABLayer& L) {
    return QRect(L.Left, L.Top, L.W, L.H);
}


// Answers the next uniform picker: the male uniform 0 of the first type on the size shown
// (a new catalogue shows the seventh, 4 × 6 inches at 360 dpi).
void PickMaleUniform() {
    WhenModal<TOpenUniformDlg>([](TOpenUniformDlg* Picker) {
        test::ClickItem(Picker->grpsex, 0);
        QCOMPARE(Picker->cmbUniform->currentIndex(), 0);
        QTest::mouseClick(Picker->BitBtn1, Qt::LeftButton);
    });
}

// Answers the next message box with Button, keeping its text in Text.
void AnswerMessage(QMessageBox::StandardButton Button, std::string* Text = nullptr) {
    WhenModal<QMessageBox>([Button, Text](QMessageBox* Box) {
        if (Text) *Text = Box->text().toStdString();
        QTest::mouseClick(Box->button(Button), Qt::LeftButton);
    });
}

// Waits until the workspace holds a garment (its picker answered).
bool GarmentOn(TFrmAddUniforms& X) {
    return QTest::qWaitFor([&] { return X.Session().HasGarment() && QApplication::activeModalWidget() == &X; });
}

// A press, held moves and the release through document points on the workspace's view.
void Drag(TFrmAddUniforms& X, const std::vector<QPoint>& Doc) {
    std::vector<QPoint> View;
    for (const QPoint& P : Doc) {
        const QPoint To = X.Frame->ViewPoint(P);
        if (!View.empty())
            for (int i = 1; i < 8; ++i)
                View.push_back(View.back() + (To - View.back()) * i / 8);
        View.push_back(To);
    }
    ViewStroke(X.Image1, View);
}

// Answers the next background chooser with the library background Type/Name.
void ChooseLibraryBackground(const QString& Type, const QString& Name) {
    WhenModal<TFormImportBg>([Type, Name](TFormImportBg* Chooser) {
        const int Index = Chooser->CBFolder->findText(Type);
        QVERIFY(Index >= 0);
        Chooser->CBFolder->setCurrentIndex(Index);
        emit Chooser->CBFolder->activated(Index);
        Chooser->EditFileName->setText(Name);
        QTest::mouseClick(Chooser->btnSelect, Qt::LeftButton);
    });
}

} // namespace

class TestUniform : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    int W = 0, H = 0;

    // Runs Script inside the workspace opened by Command once its garment is on.
    void InWorkspace(QAction* Command, const std::function<void(TFrmAddUniforms&)>& Script) {
        TFrmAddUniforms* X = Window->frmAddUniform;
        RunInWorkspace(*Window, X, Command, X->RzBitBtn2, [&] {
            QVERIFY(GarmentOn(*X));
            Script(*X);
        });
    }

    // The document on the male uniform's 1440 × 2160 canvas at 360 dpi, without alpha, the
    // selection outline made for that size, the composition one step after the base state.
    void ComposedAsOneStep() {
        const TMyFilter& Doc = *Window->Document();
        QCOMPARE(Doc.GetWidth(), 1440);
        QCOMPARE(Doc.GetHeight(), 2160);
        QCOMPARE(Doc.FDpi, 360);
        QVERIFY(!Doc.FTarget->Alpha);
        QCOMPARE(Window->SelectionBorder()->GetWidth(), 1440);
        QCOMPARE(Window->SelectionBorder()->GetHeight(), 2160);
        const std::vector<std::string> Lines = HistorySteps(*Window);
        QCOMPARE(Lines.size(), size_t(2));
        QCOMPARE(Lines.back(), Window->GetLanguageText("act_addUniform"));
    }

    // The uniform's opaque body at the bottom of the document as Garment (its pixels at
    // Place) shows it.
    void BodyShows(const std::vector<uint8_t>& Garment, QRect Place) {
        const TDABLayer& Target = *Window->Document()->GetDisplayedLayer();
        const int Bx = 720, By = 2100;
        QCOMPARE(Target.R.GetPixel(Bx, By), Garment[size_t(Bx - Place.x()) * Place.height() + size_t(By - Place.y())]);
    }

    // Picks the male uniform, presses Retry in the workspace (after Check) and runs Script
    // in the change-background workspace it hands over to.
    void RetryInto(TFrmExtract* Extract, const std::function<void()>& Script,
                   const std::function<void(TFrmAddUniforms&)>& Check = {}) {
        PickMaleUniform();
        InWorkspace(Window->actAddUniform, [&](TFrmAddUniforms& X) {
            if (Check) Check(X);
            WhenModal(Extract, Script);
            // Leaving the portrait's free transform asks first.
            AnswerMessage(QMessageBox::No);
            QTest::mouseClick(X.RzBitBtn3, Qt::LeftButton);
        });
        QVERIFY(QTest::qWaitFor([&] { return !Extract->isVisible() && !Window->FCommandBusy; }));
    }

private slots:
    void init() {
        W = PortraitWidth();
        H = W * 3 / 4;
        Host = PortraitHost(W, H);
        Window = OpenToolWindow(*Host);
        QVERIFY(Window);
    }
    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void menusShowTheCommands() {
        QCOMPARE(Window->actAddUniform->text().toStdString(), Window->GetLanguageText("Menu_AdjustMents_addUniform"));
        QCOMPARE(Window->ActaddAcadGrown->text().toStdString(),
                 Window->GetLanguageText("Menu_AdjustMents_addAcadgrown"));
        QVERIFY(Window->mnuAdjustments->actions().contains(Window->actAddUniform));
        QVERIFY(Window->mnuAdjustments->actions().contains(Window->ActaddAcadGrown));
        QVERIFY(Window->actAddUniform->isVisible() && Window->actAddUniform->isEnabled());
    }

    void uniformOnItsCanvasIsOneStepThatUndoTakesBack() {
        // A selection before the command comes back with undo.
        TMyFilter& Doc = *Window->Document();
        Doc.SelectAll();
        Doc.GetSelection()->Mask.Column(3)[4] = 0;
        if (Doc.GetSelection()->HasHardMask()) Doc.GetSelection()->HardMask[3][4] = false;
        std::vector<uint8_t> Mask;
        const auto Before = TargetPixels(*Window);
        PickMaleUniform();
        std::vector<uint8_t> Garment;
        QRect GarmentPlace;
        InWorkspace(Window->actAddUniform, [&](TFrmAddUniforms& X) {
            // The selection as the command found it (it is not active in the workspace).
            const TDABSelect& Selection = *Doc.GetSelection();
            QVERIFY(!Selection.HasSelection);
            Mask.assign(Selection.Mask.Column(3), Selection.Mask.Column(3) + H);
            QCOMPARE(Mask[4], uint8_t(0));
            QCOMPARE(X.OutputWidth(), 1440);
            QCOMPARE(X.OutputHeight(), 2160);
            QCOMPARE(X.OutputDpi(), 360);
            const TDABLayer& G = *X.Session().Garment();
            QCOMPARE(Extent(G), QRect(-49, 940, 1592, G.H));
            QVERIFY(X.windowTitle().toStdString() == Window->GetLanguageText("frmAddUniform_text"));
            // The portrait fits the canvas: it keeps its size and place; the workspace
            // starts in its free transform.
            const TDABLayer& Portrait = *X.Session().Portrait();
            QCOMPARE(Extent(Portrait), QRect(0, 0, W, H));
            QCOMPARE(X.CurrentTool(), int(utPortraitTransform));
            QVERIFY(X.FreeTransformOn());
            QVERIFY(X.Frame->Zoom() < 100);
            // Leaving the portrait's free transform asks; a stamp stroke without a source
            // point is refused with the message.
            AnswerMessage(QMessageBox::No);
            QTest::mouseClick(X.btnJStamp, Qt::LeftButton);
            QCOMPARE(X.CurrentTool(), int(utPortraitStamp));
            QVERIFY(!X.FreeTransformOn());
            std::string Refusal;
            AnswerMessage(QMessageBox::Ok, &Refusal);
            Drag(X, {QPoint(W / 2, H / 2), QPoint(W / 2 + 40, H / 2)});
            QCOMPARE(Refusal, Window->GetLanguageText("stamp_warning_message_text"));
            QCOMPARE(X.Session().History().Lines().size(), size_t(1));

            // The portrait enlarged by dragging its frame's bottom-right corner outward.
            QTest::mouseClick(X.btnPFreetransform, Qt::LeftButton);
            QVERIFY(X.FreeTransformOn());
            Drag(X, {QPoint(W, H), QPoint(W + W / 4, H + H / 4), QPoint(W + W / 2, H + H / 2)});
            QTest::mouseClick(X.GrpFreetransform->Button2, Qt::LeftButton);
            QVERIFY(!X.FreeTransformOn());
            const QRect Enlarged = Extent(Portrait);
            QVERIFY2(Enlarged.width() > W * 5 / 4 && Enlarged.height() > H * 5 / 4, "the portrait grew");
            QCOMPARE(X.Session().History().Lines().back(), Window->GetLanguageText("act_Freetransform"));
            const auto EnlargedPixels = LayerPixels(Portrait);
            // One step: undone to the smaller portrait, redone to the larger one.
            QTest::mouseClick(X.grpHistory->btnUndo, Qt::LeftButton);
            QCOMPARE(Extent(Portrait), QRect(0, 0, W, H));
            QTest::mouseClick(X.grpHistory->btnRedo, Qt::LeftButton);
            QCOMPARE(Extent(Portrait), Enlarged);
            QVERIFY(LayerPixels(Portrait) == EnlargedPixels);
            Garment = LayerPixels(G);
            GarmentPlace = Extent(G);
            QVERIFY(X.RzBitBtn1->isEnabled());
            QTest::mouseClick(X.RzBitBtn1, Qt::LeftButton);
        });
        // The document took the canvas, its resolution and the composition as one step.
        ComposedAsOneStep();
        if (QTest::currentTestFailed()) return;
        // The uniform's opaque body at the bottom shows as it was composed.
        BodyShows(Garment, GarmentPlace);
        const auto Composed = TargetPixels(*Window);
        // Undo gives the photo back with its size, pixels and selection; redo the composition.
        // The history panel answers in the selection mode.
        ClickTool(*Window, "btnSelect");
        QTest::mouseClick(Window->grpHistory->btnUndo2, Qt::LeftButton);
        QCOMPARE(Doc.GetWidth(), W);
        QCOMPARE(Doc.GetHeight(), H);
        QVERIFY(TargetPixels(*Window) == Before);
        QVERIFY(Doc.GetSelection()->HasSelection);
        QCOMPARE(Window->SelectionBorder()->GetWidth(), W);
        QTest::mouseClick(Window->grpHistory->btnRedo2, Qt::LeftButton);
        QCOMPARE(Doc.GetWidth(), 1440);
        QCOMPARE(Doc.FDpi, 360);
        QVERIFY(TargetPixels(*Window) == Composed);
        QCOMPARE(Window->SelectionBorder()->GetWidth(), 1440);
        // The selection comes back as it was (the selection mode shows it feathered).
        Doc.Undo(1);
        QVERIFY(std::equal(Mask.begin(), Mask.end(), Doc.GetSelection()->Mask.Column(3)));
        // The brush slots were kept under the running edition's root only.
        QVERIFY(SettingsStore::user().keyExists(std::string(kRetouchingEdition.SettingsRoot) + "\\AddUniform"));
        QVERIFY(!SettingsStore::user().keyExists(std::string(kVuzazovEdition.SettingsRoot) + "\\AddUniform"));
    }

    // Retry hands the uniform and the portrait to the change of background on the picked
    // canvas. Its OK puts the person on the chosen background under the uniform; the
    // document takes the canvas and its resolution as one step that undo takes back.
    void retryThenChangedBackgroundIsOneStepOnTheCanvas() {
        TMyFilter& Doc = *Window->Document();
        const auto Before = TargetPixels(*Window);
        AddLibraryBackground("Studio", "Blue", 1440, 2160);
        TFrmExtract* Extract = Window->frmXtract;
        bool OnCanvas = false;
        RetryInto(Extract, [&] {
            OnCanvas = Extract->Session().Canvas() == QSize(1440, 2160) && Extract->Session().Garment();
            // The wand on the backdrop, the cut-out, then the library background.
            QTest::mouseClick(Extract->Image1, Qt::LeftButton, {}, Extract->Frame->ViewPoint(QPoint(4, 4)));
            QTest::mouseClick(Extract->GrpMagicwand->Button4, Qt::LeftButton);
            QTest::mouseClick(Extract->CutOut->Button1, Qt::LeftButton);
            QVERIFY(Extract->btnNextstep->isEnabled());
            ChooseLibraryBackground("Studio", "Blue");
            QTest::mouseClick(Extract->btnNextstep, Qt::LeftButton);
            QCOMPARE(Extract->Session().Step(), 1);
            QVERIFY(Extract->RzBitBtn1->isEnabled());
            QTest::mouseClick(Extract->RzBitBtn1, Qt::LeftButton);
        });
        QVERIFY(OnCanvas);
        ComposedAsOneStep();
        if (QTest::currentTestFailed()) return;
        // The canvas beside the portrait shows the new background (red at its top), not a blank.
        const TDABLayer& Target = *Doc.GetDisplayedLayer();
        QVERIFY(Target.R.GetPixel(1400, 40) > Target.B.GetPixel(1400, 40) + 80);
        Doc.Undo(1);
        QCOMPARE(Doc.GetWidth(), W);
        QCOMPARE(Doc.GetHeight(), H);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    // Cancelled in the change of background, the uniform is still applied on its canvas
    // over the photo as the uniform workspace left it.
    void retryThenCancelStillAppliesTheUniform() {
        TMyFilter& Doc = *Window->Document();
        const auto Before = TargetPixels(*Window);
        const int DpiBefore = Doc.FDpi;
        TFrmExtract* Extract = Window->frmXtract;
        std::vector<uint8_t> Garment;
        QRect GarmentPlace;
        RetryInto(Extract, [&] {
            const TDABLayer& G = *Extract->Session().Garment();
            Garment = LayerPixels(G);
            GarmentPlace = Extent(G);
            QTest::mouseClick(Extract->RzBitBtn2, Qt::LeftButton);
        }, [&](TFrmAddUniforms& X) { QVERIFY(X.RzBitBtn3->isVisible() && X.RzBitBtn3->isEnabled()); });
        QVERIFY(!Extract->Session().Active());
        QVERIFY(!Window->frmAddUniform->Session().Active());
        ComposedAsOneStep();
        if (QTest::currentTestFailed()) return;
        // The uniform's opaque body at the bottom, the photo at the top left.
        BodyShows(Garment, GarmentPlace);
        const auto After = TargetPixels(*Window);
        QCOMPARE(After[size_t(3) * 1440 + W / 2], Before[size_t(3) * W + W / 2]);
        Doc.Undo(1);
        QCOMPARE(Doc.GetWidth(), W);
        QCOMPARE(Doc.GetHeight(), H);
        QCOMPARE(Doc.FDpi, DpiBefore);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    void cancelLeavesThePhoto() {
        const auto Before = TargetPixels(*Window);
        PickMaleUniform();
        InWorkspace(Window->actAddUniform, [&](TFrmAddUniforms& X) {
            // The portrait took an alpha plane and is edited in place: Cancel puts it back.
            QVERIFY(X.Session().Portrait()->Alpha);
            QTest::mouseClick(X.btnPFreetransform, Qt::LeftButton);
            Drag(X, {QPoint(W / 2, H / 2), QPoint(W / 2 + 30, H / 2 + 20)});
            QTest::mouseClick(X.GrpFreetransform->Button2, Qt::LeftButton);
            QTest::mouseClick(X.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Window->Document()->GetWidth(), W);
        QVERIFY(TargetPixels(*Window) == Before);
        QVERIFY(!Window->Document()->FTarget->Alpha);
        QCOMPARE(HistorySteps(*Window).size(), size_t(1));
        QVERIFY(!Window->frmAddUniform->Session().Active());
    }

    void pickerCancelledClosesTheWorkspace() {
        const auto Before = TargetPixels(*Window);
        WhenModal<TOpenAcadGrownDlg>([](TOpenAcadGrownDlg* Picker) { QTest::mouseClick(Picker->BitBtn2, Qt::LeftButton); });
        QVERIFY(QTest::qWaitFor([this] { return !Window->FCommandBusy; }));
        Window->ActaddAcadGrown->trigger();
        QVERIFY(!Window->frmAddUniform->isVisible());
        QCOMPARE(Window->Document()->GetWidth(), W);
        QVERIFY(TargetPixels(*Window) == Before);
    }

    // A garment whose pictures are gone: at the start the workspace closes as cancelled;
    // chosen later it leaves the garment there was, still attached, with OK merging it.
    void missingGarmentPictureLeavesAConsistentState() {
        const test::TCatalogueCopy Catalogue("uniform-window-catalogue");
        TDABLayer Source(W, H), Target(W, H);
        TFrmAddUniforms X(nullptr, std::string(kRetouchingEdition.SettingsRoot),
                          [this](std::string_view Key) { return Window->GetLanguageText(Key); },
                          TCatalogueFolders::Under(Catalogue.Root));
        TCapturingReporter Messages;
        setReporter(&Messages);
        // The picture removed before the first pick.
        Catalogue.RemovePictures();
        X.SetDocumentLayers(&Source, &Target, gsUniform);
        PickMaleUniform();
        QCOMPARE(X.exec(), int(QDialog::Rejected));
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QCOMPARE(Extent(Target), QRect(0, 0, W, H));
        QVERIFY(!Target.Alpha);
        QVERIFY(!X.Session().HasGarment());
        X.ReleaseWorkData();
        setReporter(nullptr);
    }

    void missingGarmentOnAnotherPickKeepsTheGarment() {
        const test::TCatalogueCopy Catalogue("uniform-window-catalogue");
        TDABLayer Source(W, H), Target(W, H);
        TFrmAddUniforms X(nullptr, std::string(kRetouchingEdition.SettingsRoot),
                          [this](std::string_view Key) { return Window->GetLanguageText(Key); },
                          TCatalogueFolders::Under(Catalogue.Root));
        X.SetDocumentLayers(&Source, &Target, gsUniform);
        TCapturingReporter Messages;
        PickMaleUniform();
        QTimer::singleShot(0, &X, [&] {
            QVERIFY(GarmentOn(X));
            const TDABLayer* Before = X.Session().Garment();
            const QRect Place = Extent(*Before);
            const auto Pixels = LayerPixels(*Before);
            setReporter(&Messages);
            Catalogue.RemovePictures();
            PickMaleUniform();
            QTest::mouseClick(X.GrpJacket->BtnOpenBackground, Qt::LeftButton);
            setReporter(nullptr);
            QCOMPARE(Messages.Messages.size(), size_t(1));
            // The garment there was stays, with the workspace's live selection and stroke
            // plane, and its tools and OK stay enabled.
            QCOMPARE(X.Session().Garment(), Before);
            QCOMPARE(Extent(*Before), Place);
            QVERIFY(LayerPixels(*Before) == Pixels);
            QCOMPARE(Before->Selection, X.Session().Selection());
            QCOMPARE(Before->StrokeMask, X.Session().Portrait()->StrokeMask);
            QVERIFY(X.btnDeleteAlpha->isEnabled());
            QVERIFY(X.RzBitBtn1->isEnabled());
            // The eraser still works on it.
            QTest::mouseClick(X.btnDeleteAlpha, Qt::LeftButton);
            Drag(X, {QPoint(720, 2000), QPoint(760, 2000)});
            QCOMPARE(X.Session().History().Lines().back(), Window->GetLanguageText("act_eraser"));
            QTest::mouseClick(X.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(X.exec(), int(QDialog::Accepted));
        X.ApplyResult();
        QCOMPARE(Extent(Target), QRect(0, 0, 1440, 2160));
        X.ReleaseWorkData();
    }

    // The face colour is picked only on the preview: a point left of it or above it is no
    // pick, whatever its other coordinate.
    void faceColourPickKeptToThePreview() {
        PickMaleUniform();
        InWorkspace(Window->actAddUniform, [&](TFrmAddUniforms& X) {
            TfrmAdjustColor& C = *X.frmAdjustColor;
            bool Checked = false;
            WhenModal(&C, [&] {
                struct TClose {
                    TfrmAdjustColor& C;
                    ~TClose() { QTest::mouseClick(C.RzBitBtn2, Qt::LeftButton); }
                } Close{C};
                QVERIFY(QTest::qWaitForWindowActive(&C));
                const QPoint Canvas = X.Frame->ViewOffset();
                struct TCase {
                    QPoint View;
                    bool Picked;
                };
                const TCase Cases[] = {{Canvas + QPoint(5, 5), true},
                                       {Canvas + QPoint(-3, 5), false},
                                       {Canvas + QPoint(5, -3), false},
                                       {QPoint(-3, 5), false}};
                for (const TCase& Case : Cases) {
                    C.PickedColorReady = false;
                    C.PickRequested = true;
                    C.PickPoint = X.Image1->mapToGlobal(Case.View);
                    X.AnswerFacePick();
                    QCOMPARE(C.PickedColorReady, Case.Picked);
                    QCOMPARE(C.PickRequested, Case.Picked);
                }
                Checked = true;
            });
            // Leaving the portrait's free transform asks first.
            AnswerMessage(QMessageBox::No);
            QTest::mouseClick(X.btnColorAdjust, Qt::LeftButton);
            QVERIFY(Checked);
            QCOMPARE(X.Session().History().Lines().size(), size_t(1));
        });
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestUniform)
#include "test_uniform.moc"
