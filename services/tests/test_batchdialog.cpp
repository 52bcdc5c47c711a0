// The batch dialog driven as a user drives it: folders and files added, thumbnails filled
// while files are removed, values stored into the selected files, the output choice, the
// stored settings and the before/after viewer.
#include "BatchFixtures.h"
#include "adjust/ClickSlider.h"
#include "adjust/tests/DialogDriver.h"
#include "adjust/tests/Screenshot.h"
#include "imageio/ImageFile.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"
#include "services/BatchPreviewPicture.h"
#include "services/BatchRetouchControls.h"
#include "services/BatchRunner.h"
#include "services/SaveOptionDLG.h"
#include "services/ThreadLoad2ImageList.h"
#include "services/frmBatchprocessing.h"
#include "services/frmBatchprogress.h"
#include "services/frmImageViewer.h"
#include "widgets/ThumbnailGrid.h"
#include "widgets/ViewCanvas.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <fstream>

namespace tessel {

namespace fs = std::filesystem;
using namespace batchtest;
using testing::SaveScreenshot;

// Closes a modal dialog when a check inside its run fails, so that the test goes on.
struct TClosing {
    QDialog& Dialog;
    ~TClosing() {
        if (Dialog.isVisible()) Dialog.reject();
    }
};

class TestBatchDialog : public QObject {
    Q_OBJECT

    fs::path Photos; // a_portrait.jpg, b_turned.tif, c_faceless.bmp, d_corrupt.jpg, e_portrait.psd

    // A click near the button's left end, where check boxes and radio buttons take it too.
    static void Click(QAbstractButton* Button) {
        QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(std::min(8, Button->width() / 2), Button->height() / 2));
    }

    // The dialog shown with the fixture folder added, in Mode (0 list, 1 thumbnails, 2 report).
    static void ShowWith(TfrmBatch& Dialog, const fs::path& Folder) {
        Dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
        Dialog.AddFolder(QString::fromStdString(Folder.string()));
    }

    // Waits until every file has its thumbnail (or was found unreadable).
    static bool ThumbnailsDone(const TfrmBatch& Dialog) {
        return QTest::qWaitFor(
            [&] {
                const TBatchList& List = Dialog.List();
                return List.FirstUnloadedThumbnail() < 0 &&
                       Dialog.RzProgressBar1->value() == Dialog.RzProgressBar1->maximum();
            },
            20000);
    }

    // A thumbnail still empty: one colour all over.
    static bool IsBlank(const QImage& Icon) {
        for (int y = 0; y < Icon.height(); ++y)
            for (int x = 0; x < Icon.width(); ++x)
                if (Icon.pixel(x, y) != Icon.pixel(0, 0)) return false;
        return true;
    }

    static QImage IconOf(const TfrmBatch& Dialog, int Row) {
        const TThumbnailModel& Model = *Dialog.ImageEnMView1->Model();
        return Model.data(Model.index(Row), Qt::DecorationRole).value<QPixmap>().toImage();
    }

private slots:
    void initTestCase() {
        ProgramFolder();
        LanguageIndex = 1; // English
        LanguageFile = "English.lng";
        Photos = tempFolder() / "photos";
        MakePortraitFolder(Photos);
        WritePicture(Portrait(), Photos / "e_portrait.psd");
    }

    // The folder dialog of "Add folder" adds the folder's photos sorted by name, and only them.
    void AddFolderTakesThePhotosOfTheChosenFolder() {
        TfrmBatch Dialog;
        Dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
        QVERIFY(!Dialog.ListView1->isEnabled());
        QTimer::singleShot(0, [&] {
            auto* Chooser = Dialog.findChild<QFileDialog*>("RzSelectFolderDialog1");
            QVERIFY(Chooser);
            Chooser->setDirectory(QString::fromStdString(Photos.string()));
            Chooser->selectFile(QString::fromStdString(Photos.string()));
            QMetaObject::invokeMethod(Chooser, "accept");
        });
        Click(Dialog.btnAddFolder);
        QCOMPARE(Dialog.FileCount(), 5);
        QCOMPARE(Dialog.ListView1->topLevelItemCount(), 5);
        QCOMPARE(Dialog.ListView1->topLevelItem(1)->text(0), QString("b_turned.tif"));
        QCOMPARE(Dialog.ListView1->topLevelItem(1)->text(1), QString::fromStdString(Photos.string()));
        QCOMPARE(Dialog.List().FileParams(4).FileName, (Photos / "e_portrait.psd").string());
        QVERIFY(Dialog.ListView1->isEnabled());
        // The new files are selected, and the first of them is previewed.
        QCOMPARE(int(Dialog.SelectedIndices().size()), 5);
        QVERIFY(QTest::qWaitFor([&] { return Dialog.ShownIndex == 0; }));
        QVERIFY(!Dialog.Shown().empty());
        Dialog.reject();
    }

    // Files removed while their thumbnails are decoded leave no picture or flag behind, and
    // the others all get theirs; the unreadable file counts as loaded, without a picture.
    void ThumbnailsFillWhileFilesAreRemoved() {
        TfrmBatch Dialog;
        ShowWith(Dialog, Photos);
        Dialog.AddFolder(QString::fromStdString(Photos.string()));
        QCOMPARE(Dialog.FileCount(), 10);
        // The first file turned counter-clockwise before its thumbnail is made.
        Dialog.SelectRange(0, 0);
        Dialog.RzGroupBar1->setCurrentIndex(3);
        Click(Dialog.btnRotateCCWAll);
        QCOMPARE(Dialog.List().FileParams(0).Angle, 90.0);
        Click(Dialog.btnThumb);
        QCOMPARE(Dialog.ViewMode, 1);
        // Right away, while the loader works: two files go.
        Dialog.SelectRange(6, 7);
        Dialog.ImageEnMView1->setFocus();
        QTest::keyClick(Dialog.ImageEnMView1, Qt::Key_Delete);
        Dialog.SelectRange(1, 1);
        Click(Dialog.btnRemove);
        QCOMPARE(Dialog.FileCount(), 7);
        QCOMPARE(Dialog.ImageEnMView1->Model()->Count(), 7);
        QVERIFY(ThumbnailsDone(Dialog));
        QCOMPARE(Dialog.RzProgressBar1->maximum(), 7);
        const char* Names[7] = {"a_portrait.jpg", "c_faceless.bmp", "d_corrupt.jpg", "e_portrait.psd",
                                "a_portrait.jpg", "d_corrupt.jpg",  "e_portrait.psd"};
        for (int Row = 0; Row < 7; ++Row) {
            QCOMPARE(Dialog.ImageEnMView1->Model()->CaptionAt(Row), QString(Names[Row]));
            QCOMPARE(fs::path(Dialog.List().FileParams(Row).FileName).filename().string(), std::string(Names[Row]));
            const QImage Icon = IconOf(Dialog, Row);
            QCOMPARE(IsBlank(Icon), std::string(Names[Row]) == "d_corrupt.jpg");
            QVERIFY(std::max(Icon.width(), Icon.height()) <= 128);
        }
        // The portrait is square; the faceless gradient is wider than high, unless turned.
        QVERIFY(IconOf(Dialog, 1).width() > IconOf(Dialog, 1).height());
        // Turning a loaded thumbnail turns its picture at once.
        Dialog.SelectRange(1, 1);
        Dialog.RzGroupBar1->setCurrentIndex(3);
        Click(Dialog.btnRotateCWall);
        QVERIFY(IconOf(Dialog, 1).width() < IconOf(Dialog, 1).height());
        QCOMPARE(Dialog.List().FileParams(1).Angle, -90.0);
        // Back to the list: the grid's selection comes along, and loading new files waits.
        Click(Dialog.btnList);
        QCOMPARE(Dialog.SelectedIndices(), std::vector<int>{1});
        Dialog.reject();
    }

    // A drag with the left button from From by Delta, in Steps moves.
    static void Drag(QWidget* View, QPoint From, QPoint Delta, int Steps) {
        QTest::mousePress(View, Qt::LeftButton, {}, From);
        for (int Step = 1; Step <= Steps; ++Step) {
            const QPoint P = From + Delta * Step / Steps;
            QMouseEvent Move(QEvent::MouseMove, P, View->mapToGlobal(P), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(View, &Move);
            QTest::qWait(60);
        }
        QTest::mouseRelease(View, Qt::LeftButton, {}, From + Delta);
    }

    // A thumbnail of a turned file comes turned.
    void AThumbnailOfATurnedFileIsTurned() {
        const QImage Upright = Load2ImagelistThread::MakeThumbnail(Photos / "c_faceless.bmp", 0);
        const QImage Turned = Load2ImagelistThread::MakeThumbnail(Photos / "c_faceless.bmp", 90);
        QCOMPARE(Upright.size(), QSize(128, 85));
        QCOMPARE(Turned.size(), QSize(85, 128));
        // Counter-clockwise: the top-right corner comes to the top-left.
        QCOMPARE(Turned.pixel(2, 2), Upright.pixel(125, 2));
        QVERIFY(Load2ImagelistThread::MakeThumbnail(Photos / "d_corrupt.jpg", 0).isNull());
    }

    // A move of a level control reaches every selected file and no other.
    void StoresReachOnlyTheSelectedFiles() {
        TfrmBatch Dialog;
        ShowWith(Dialog, Photos);
        Click(Dialog.btnReport);
        Dialog.SelectRange(1, 3);
        Dialog.RzGroupBar1->setCurrentIndex(1);
        test::ClickSliderAt(Dialog.trbGamma, Dialog.trbGamma->width() / 4);
        const double Gamma = Dialog.List().FileParams(2).Levels.Gamma;
        QVERIFY(std::abs(Gamma - 1) > 0.1);
        Dialog.RzGroupBar1->setCurrentIndex(2);
        test::ClickSliderAt(Dialog.trbred, Dialog.trbred->width() - 10);
        Dialog.RzGroupBar1->setCurrentIndex(3);
        Click(Dialog.rbtnAutoColor);
        for (int i = 0; i < 5; ++i) {
            const TGeneralParam& P = Dialog.List().FileParams(i);
            const bool Selected = i >= 1 && i <= 3;
            QCOMPARE(P.Levels.Gamma == Gamma, Selected);
            QCOMPARE(P.ColorBalance.CyanRed[1] > 50, Selected); // the highlights zone is shown
            QCOMPARE(P.AutoColor, Selected);
        }
        // Each file shows its own values again when it is shown.
        Dialog.SelectRange(0, 0);
        QVERIFY(QTest::qWaitFor([&] { return Dialog.ShownIndex == 0; }));
        QCOMPARE(Dialog.trbGamma->value(), 255);
        QCOMPARE(Dialog.trbred->value(), 0);
        QVERIFY(Dialog.rbtnNoadjust->isChecked());
        Dialog.reject();
    }

    // A skin colour picked on the preview, off its edge, becomes the files' skin shift;
    // a pick on the edge does nothing.
    void ASkinPickOnThePreviewSetsTheSkinShift() {
        TfrmBatch Dialog;
        ShowWith(Dialog, Photos);
        Dialog.SelectRange(0, 0);
        QVERIFY(QTest::qWaitFor([&] { return Dialog.ShownIndex == 0 && !Dialog.Shown().empty(); }));
        Dialog.RzGroupBar1->setCurrentIndex(2);
        Click(Dialog.btnColorpick);
        const QPoint Origin((Dialog.Image2->width() - Dialog.Backup().width()) / 2,
                            (Dialog.Image2->height() - Dialog.Backup().height()) / 2);
        QTest::mouseClick(Dialog.Image2, Qt::LeftButton, {}, Origin);
        QCOMPARE(Dialog.List().FileParams(0).ColorBalance.FaceOffset, (std::array<int8_t, 3>{}));
        QTest::mouseClick(Dialog.Image2, Qt::LeftButton, {},
                          Origin + QPoint(Dialog.Backup().width() / 2, Dialog.Backup().height() / 3));
        QVERIFY(Dialog.List().FileParams(0).ColorBalance.FaceOffset != (std::array<int8_t, 3>{}));
        QCOMPARE(int(Dialog.List().FileParams(0).ColorBalance.TargetLevel), 202); // Shape12's mean
        QVERIFY(!Dialog.Shown().samePixels(Dialog.Backup()));
        Dialog.reject();
    }

    // The output choice: the dialog's controls, what the run takes, and what is stored.
    void TheOutputChoiceIsStoredAndShownAgain() {
        SettingsStore::user().deleteKey(editionRoot() + "\\BatchProcess");
        {
            TfrmBatch Dialog;
            ShowWith(Dialog, Photos);
            TSaveOptionDialog& Options = *Dialog.SaveOptions();
            const int Result = test::RunModal(Options, [&] {
                const TClosing Close{Options};
                // Opening shows the language's prefix.
                QCOMPARE(Options.edtPrefix->text(), QString("new_"));
                QVERIFY(!Options.edtPrefix->isEnabled()); // no prefix was stored
                Click(Options.chkAddPrefix);
                QVERIFY(Options.edtPrefix->isEnabled());
                Click(Options.chkAddSuffix);
                QVERIFY(Options.edtSuffix->isEnabled());
                Options.edtSuffix->setText("_b");
                Click(Options.rbtnRenameandSave);
                Click(Options.BitBtn1);
            });
            Q_UNUSED(Result);
            QCOMPARE(Dialog.OutputChoice().SaveMode, kSaveRename); // not taken until "Save Options" stores it
            QTimer::singleShot(0, [&] { Click(Dialog.SaveOptions()->BitBtn1); });
            Dialog.RzGroupBar1->setCurrentIndex(3);
            Click(Dialog.btnSaveOption);
            const TBatchOutputChoice Choice = Dialog.OutputChoice();
            QCOMPARE(Choice.SaveMode, kSaveRename);
            QCOMPARE(Choice.Prefix, std::string("new_"));
            QCOMPARE(Choice.Suffix, std::string("_b"));
            Click(Dialog.BitBtn1);
            QCOMPARE(Dialog.result(), int(QDialog::Accepted));
            QCOMPARE(int(Dialog.Jobs().size()), 5);
            QCOMPARE(Dialog.Jobs()[1].Params.SavePrefix, std::string("new_"));
        }
        TfrmBatch Again;
        Again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Again));
        QVERIFY(Again.SaveOptions()->rbtnRenameandSave->isChecked());
        QVERIFY(Again.SaveOptions()->chkAddSuffix->isChecked());
        QCOMPARE(Again.SaveOptions()->edtSuffix->text(), QString("_b"));
        // The files of the last showing are gone.
        QCOMPARE(Again.FileCount(), 0);
        // "Browse..." chooses a folder and the folder mode with it.
        TSaveOptionDialog& Options = *Again.SaveOptions();
        test::RunModal(Options, [&] {
            const TClosing Close{Options};
            QTimer::singleShot(0, [&] {
                auto* Chooser = Options.findChild<QFileDialog*>("RzSelectFolderDialog1");
                QVERIFY(Chooser);
                Chooser->setDirectory(QString::fromStdString(Photos.string()));
                Chooser->selectFile(QString::fromStdString(Photos.string()));
                QMetaObject::invokeMethod(Chooser, "accept");
            });
            Click(Options.Button1);
            QVERIFY(Options.rbtnSaveinNewFolder->isChecked());
            QCOMPARE(Options.edttargetFolder->text(), QString::fromStdString(Photos.string()));
            Click(Options.BitBtn1);
        });
        QCOMPARE(Options.Choice().SaveMode, kSaveToFolder);
        Again.reject();
    }

    // A missing settings key gives the form's defaults; the folder starts in the pictures folder.
    void MissingSettingsGiveTheDefaults() {
        SettingsStore::user().deleteKey(editionRoot() + "\\BatchProcess");
        TfrmBatch Dialog;
        Dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
        QVERIFY(Dialog.pnParams->btnMediumSkin->isChecked());
        QVERIFY(Dialog.pnParams->rbtnNormallight->isChecked());
        QVERIFY(Dialog.pnParams->rbtnNatural->isChecked());
        QCOMPARE(Dialog.pnParams->edtSkinMultiplier->value(), 1.0);
        QCOMPARE(Dialog.pnParams->edtSmoothness->value(), 15);
        QVERIFY(!Dialog.pnParams->chkUseHighContrast->isChecked());
        QCOMPARE(Dialog.pnParams->trbHighContrast->value(), 77);
        QVERIFY(Dialog.SaveOptions()->edtPrefix->text().isEmpty());
        QVERIFY(!Dialog.SaveOptions()->edttargetFolder->text().isEmpty());
        // "Set as Default" keeps the controls for the next showing and for files added later.
        Click(Dialog.pnParams->btnFineSkin);
        Click(Dialog.pnParams->RbtnHardLight);
        Click(Dialog.btnSetasDefault);
        Dialog.AddFolder(QString::fromStdString(Photos.string()));
        QVERIFY(!Dialog.List().FileParams(0).MediumSkin);
        QCOMPARE(int(Dialog.List().FileParams(0).LightMode), 2);
        Dialog.reject();
        TfrmBatch Again;
        Again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Again));
        QVERIFY(Again.pnParams->btnFineSkin->isChecked());
        QVERIFY(Again.pnParams->RbtnHardLight->isChecked());
        Again.reject();
    }

    // With no output chosen OK does not close the dialog: it asks for the choice first.
    void NoOutputChoiceAsksForOne() {
        TfrmBatch Dialog;
        ShowWith(Dialog, Photos);
        TSaveOptionDialog& Options = *Dialog.SaveOptions();
        // No mode checked, as no stored setting and no click can leave it.
        Options.findChild<QButtonGroup*>()->setExclusive(false);
        for (QRadioButton* Mode : {Options.rbtnReplace, Options.rbtnRenameandSave, Options.rbtnSaveinNewFolder})
            Mode->setChecked(false);
        Options.findChild<QButtonGroup*>()->setExclusive(true);
        bool Asked = false;
        QTimer::singleShot(0, [&] {
            auto* Message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(Message);
            Asked = true;
            // The save options open next; the choice is made there.
            QTimer::singleShot(0, [&] {
                QVERIFY(Options.isVisible());
                Options.rbtnReplace->setChecked(true);
                Click(Options.BitBtn1);
            });
            Message->accept();
        });
        Click(Dialog.BitBtn1);
        QVERIFY(Asked);
        QCOMPARE(Dialog.OutputChoice().SaveMode, kSaveReplace);
        QCOMPARE(Dialog.result(), int(QDialog::Accepted));
    }

    // The viewer pages through the files handed over (wrapping both ways) and OK gives back
    // only the retouch settings, into the file shown in the dialog.
    void TheViewerPagesAndGivesBackOnlyTheRetouch() {
        TfrmBatch Dialog;
        ShowWith(Dialog, Photos);
        Dialog.SelectRange(0, 0);
        QVERIFY(QTest::qWaitFor([&] { return Dialog.ShownIndex == 0; }));
        Dialog.SelectRange(1, 1);
        Dialog.RzGroupBar1->setCurrentIndex(3);
        Click(Dialog.btnRotateCCWAll); // the turned portrait upright again
        QCOMPARE(Dialog.List().FileParams(1).Angle, 90.0);
        Dialog.SelectRange(0, 2);
        QTimer::singleShot(0, [&] {
            auto* Viewer = Dialog.findChild<TImageViewDlg*>();
            QVERIFY(Viewer);
            const TClosing Close{*Viewer};
            QVERIFY(QTest::qWaitFor([&] { return Viewer->Ready(); }, 20000));
            QCOMPARE(Viewer->CurrentParams().FileName, Dialog.List().FileParams(0).FileName);
            QVERIFY(Viewer->FaceWidth() > 0);
            QVERIFY(Viewer->ImPreview->Bitmap() != Viewer->ImOriginal->Bitmap()); // retouched
            const std::string Names[3] = {"b_turned.tif", "c_faceless.bmp", "a_portrait.jpg"};
            for (const std::string& Name : Names) {
                Click(Viewer->btnNext);
                QCOMPARE(fs::path(Viewer->CurrentParams().FileName).filename().string(), Name);
            }
            Click(Viewer->btnPrevious);
            QCOMPARE(fs::path(Viewer->CurrentParams().FileName).filename().string(), std::string("c_faceless.bmp"));
            // No face: "After" is "Before".
            QCOMPARE(Viewer->FaceWidth(), 0);
            QCOMPARE(Viewer->ImPreview->Bitmap(), Viewer->ImOriginal->Bitmap());
            Click(Viewer->btnPrevious);
            // The zoom box: a number is taken with its "%", letters bring the zoom back.
            QLineEdit* Zoom = Viewer->cmbZoom->lineEdit();
            Zoom->selectAll();
            QTest::keyClicks(Zoom, "250");
            QTest::keyClick(Zoom, Qt::Key_Return);
            QCOMPARE(Viewer->Zoom(), 250);
            QCOMPARE(Viewer->cmbZoom->currentText(), QString("250%"));
            Zoom->selectAll();
            QTest::keyClicks(Zoom, "abc");
            QTest::keyClick(Zoom, Qt::Key_Return);
            QCOMPARE(Viewer->cmbZoom->currentText(), QString("250%"));
            Click(Viewer->btnzoomOut);
            QCOMPARE(Viewer->Zoom(), 200);
            // A drag moves both views with the pointer and renders "After" again at the drop.
            const QPoint Before = Viewer->Offset();
            Drag(Viewer->ImPreview, QPoint(100, 100), QPoint(-60, -40), 3);
            QCOMPARE(Viewer->Offset(), Before + QPoint(-60, -40));
            QVERIFY(Viewer->ImPreview->Bitmap() != Viewer->ImOriginal->Bitmap());
            test::TypeAndLeave(Viewer->pnRetouch->edtSmoothness, "27");
            Click(Viewer->pnRetouch->rbtnSmooth);
            Click(Viewer->BitBtn1);
        });
        Dialog.RzGroupBar1->setCurrentIndex(0);
        Click(Dialog.btnPreview);
        const TGeneralParam& Shown = Dialog.List().FileParams(0);
        QCOMPARE(Shown.Smoothness, 27);
        QCOMPARE(int(Shown.SkinStyle), 1);
        // The rest of the shown file stays its own, not the last viewed file's.
        QCOMPARE(fs::path(Shown.FileName).filename().string(), std::string("a_portrait.jpg"));
        QCOMPARE(Shown.Angle, 0.0);
        // The viewer's settings go to every selected file, as any retouch control's do.
        QCOMPARE(Dialog.List().FileParams(2).Smoothness, 27);
        QCOMPARE(Dialog.List().FileParams(3).Smoothness, 15);
        Dialog.reject();
    }

    // The progress window's Cancel, and closing it, raise the flag the run reads; showing
    // it lowers the flag again.
    void TheProgressWindowCancels() {
        TBatchProgressDlg Progress;
        Progress.show();
        QVERIFY(!Progress.Cancelled);
        QCOMPARE(Progress.Button1->text(), QString("Cancel"));
        Click(Progress.Button1);
        QVERIFY(Progress.Cancelled);
        Progress.hide();
        Progress.show();
        QVERIFY(!Progress.Cancelled);
        Progress.close();
        QVERIFY(Progress.Cancelled);
    }

    // The question after a failed save comes up while the run waits on its thread; "No"
    // stops it before a later file is written, and the finish message lists the file.
    void TheRunnerAsksAfterAFailedSave() {
        const fs::path Out = tempFolder() / "asked";
        fs::create_directories(Out / "a_portrait.jpg"); // a folder where the output goes
        std::vector<TBatchJob> Jobs{{Photos / "a_portrait.jpg", TGeneralParam{}},
                                    {Photos / "c_faceless.bmp", TGeneralParam{}}};
        Jobs[0].Params.Retouch = Jobs[1].Params.Retouch = false;
        TBatchProgressDlg Progress;
        struct TCollect : TReporter {
            void showMessage(const std::string& Text) override { Messages.push_back(Text); }
            std::vector<std::string> Messages;
        } Reporter;
        setReporter(&Reporter);
        bool Asked = false;
        QTimer Watch;
        connect(&Watch, &QTimer::timeout, [&] {
            auto* Question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!Question || Question->objectName() != "BatchErrorQuestion") return;
            Asked = true;
            Click(Question->button(QMessageBox::No));
        });
        Watch.start(20);
        TBatchRunOptions Options;
        Options.Output = {kSaveToFolder, Out, {}, {}};
        const TBatchRunResult Result = TBatchRunner(Progress, test::KeysAsTexts, nullptr).Run(Jobs, Options);
        setReporter(nullptr);
        QVERIFY(Asked);
        QVERIFY(Result.Stopped);
        QCOMPARE(Result.Failed, std::vector<fs::path>{Photos / "a_portrait.jpg"});
        QVERIFY(!fs::exists(Out / "c_faceless.jpg"));
        QVERIFY(!Progress.isVisible());
        QCOMPARE(Reporter.Messages.size(), size_t(1));
        QCOMPARE(Reporter.Messages[0], "prog_Finish_FileError_text\n" + (Photos / "a_portrait.jpg").string() + ".");
    }

    // Under Xvfb with TESSEL_SCREENSHOTS set: the dialog with its thumbnails and the viewer,
    // over 24-megapixel portraits.
    void Screenshots() {
        if (!std::getenv("TESSEL_SCREENSHOTS")) QSKIP("screenshots are made on request");
        const fs::path Large = tempFolder() / "large";
        fs::create_directories(Large);
        const QImage Small = QImage(QString::fromStdString((programFolder() / "samples" / "portrait.png").string()));
        for (int i = 0; i < 6; ++i) {
            QImage Canvas(6000, 4000, QImage::Format_RGB888);
            Canvas.fill(QColor(40 + 20 * i, 60, 90));
            QPainter(&Canvas).drawImage(QRect(1000 + 150 * i, 0, 4000, 4000), Small.mirrored(i % 2, false));
            Canvas.save(QString::fromStdString((Large / ("studio" + std::to_string(i) + ".jpg")).string()), "JPG", 92);
        }
        TfrmBatch Dialog;
        ShowWith(Dialog, Large);
        Click(Dialog.btnThumb);
        QVERIFY(ThumbnailsDone(Dialog));
        Dialog.SelectRange(1, 1);
        QVERIFY(QTest::qWaitFor([&] { return Dialog.ShownIndex == 1; }, 20000));
        Dialog.RzGroupBar1->setCurrentIndex(0);
        QTest::qWait(300);
        SaveScreenshot(Dialog, "batch-dialog.png");
        QTimer::singleShot(0, [&] {
            auto* Viewer = Dialog.findChild<TImageViewDlg*>();
            QVERIFY(Viewer);
            const TClosing Close{*Viewer};
            QVERIFY(QTest::qWaitFor([&] { return Viewer->Ready(); }, 60000));
            QTest::qWait(300);
            SaveScreenshot(*Viewer, "batch-viewer.png");
        });
        Click(Dialog.btnPreview);
        Dialog.reject();
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestBatchDialog)
#include "test_batchdialog.moc"
