// The batch command from the File menu over three portraits made from the shipped one (one
// stored turned, one with its face covered) and a file that is no picture: the dialog, the
// output choice, the run and its finish message.
#include "HostPlanesFixture.h"
#include "TestEditions.h"
#include "editor/FormTable.h"
#include "editor/dlgMain.h"
#include "imageio/ImageFile.h"
#include "imageio/Orientation.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"
#include "imaging/common.h"
#include "platform/FileIO.h"
#include "services/BatchRun.h"
#include "services/SaveOptionDLG.h"
#include "services/frmBatchprocessing.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBox>
#include <QtTest>

#include <fstream>

namespace tessel {

namespace fs = std::filesystem;

class TCollectingReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

class TestBatchCommand : public QObject {
    Q_OBJECT

    static void Click(QAbstractButton* Button) {
        QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(std::min(8, Button->width() / 2), Button->height() / 2));
    }

    // The mean difference of the two pictures' bytes inside the rectangle.
    static double Difference(const ImageBuffer& A, const ImageBuffer& B, QRect R) {
        int64_t Sum = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = 3 * R.left(); x < 3 * (R.right() + 1); ++x)
                Sum += std::abs(A.row(y)[x] - B.row(y)[x]);
        return double(Sum) / (3.0 * R.width() * R.height());
    }

private slots:
    void TheMenuRunsTheBatchOverAFolder() {
        std::filesystem::remove(SettingsStore::user().file());
        const fs::path Photos = tempFolder() / "shoot", Out = tempFolder() / "retouched";
        fs::create_directories(Photos);
        const ImageBuffer Portrait = readImageFile(programFolder() / "samples" / "portrait.png");
        ImageBuffer Turned = Portrait, Covered = Portrait;
        orientImage(Turned, 6); // stored a quarter turn clockwise
        for (int y = 40; y < 220; ++y)
            for (int x = 3 * 170; x < 3 * 330; ++x)
                Covered.row(y)[x] = 128; // the face under a grey patch
        writeImageFile(Portrait, Photos / "a_portrait.jpg", {.jpegQuality = 95});
        writeImageFile(Turned, Photos / "b_turned.tif");
        writeImageFile(Covered, Photos / "c_covered.bmp");
        std::ofstream(Photos / "d_corrupt.jpg") << "no picture at all";

        THostPlanesFixture Host(64, 48);
        TFormContext Context{WithStartPage(kRetouchingEdition, 0), THostPlanes::Open(Host.Params()), nullptr};
        CreateLongLivedForms(Context);
        struct TFree {
            ~TFree() { FreeLongLivedForms(); }
        } Free;
        TForm1* Window = FindLongLivedForm<TForm1>();
        auto* Batch = FindLongLivedForm<TfrmBatch>();
        QVERIFY(Window && Batch);
        Window->show();
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
        QVERIFY(Window->File1->actions().contains(Window->smBatchProcessing));
        QVERIFY(Window->smBatchProcessing->isVisible());
        QCOMPARE(Window->smBatchProcessing->text(), QString::fromStdString(Window->GetLanguageText("Menu_File_BatchProcessing")));
        TCollectingReporter Reporter;
        setReporter(&Reporter);

        QTimer::singleShot(0, [&] {
            struct TClose {
                QDialog& D;
                ~TClose() {
                    if (D.isVisible() && D.result() != QDialog::Accepted) D.reject();
                }
            } Close{*Batch};
            QTimer::singleShot(0, [&] {
                auto* Chooser = Batch->findChild<QFileDialog*>("RzSelectFolderDialog1");
                QVERIFY(Chooser);
                Chooser->selectFile(QString::fromStdString(Photos.string()));
                QMetaObject::invokeMethod(Chooser, "accept");
            });
            Click(Batch->btnAddFolder);
            QCOMPARE(Batch->FileCount(), 4);
            // The turned portrait turned back; the outputs into a folder of their own.
            Batch->SelectRange(1, 1);
            Batch->RzGroupBar1->setCurrentIndex(3);
            Click(Batch->btnRotateCCWAll);
            TSaveOptionDialog& Options = *Batch->SaveOptions();
            QTimer::singleShot(0, [&] {
                Options.edttargetFolder->setText(QString::fromStdString(Out.string()));
                Click(Options.rbtnSaveinNewFolder);
                Click(Options.BitBtn1);
            });
            Click(Batch->btnSaveOption);
            Click(Batch->BitBtn1);
        });
        Window->smBatchProcessing->trigger();
        setReporter(nullptr);

        // The window is back, without a document, and every picture was written.
        QVERIFY(Window->isEnabled());
        QVERIFY(Window->Document() == nullptr);
        for (const char* Name : {"a_portrait.jpg", "b_turned.jpg", "c_covered.jpg"})
            QVERIFY2(fs::is_regular_file(Out / Name), Name);
        QVERIFY(!fs::exists(Out / "d_corrupt.jpg"));
        QCOMPARE(int(std::distance(fs::directory_iterator(Out), fs::directory_iterator())), 3);
        // The finish message names the file that could not be read.
        QVERIFY(!Reporter.Messages.empty());
        const std::string& Finish = Reporter.Messages.back();
        QVERIFY2(Finish.find((Photos / "d_corrupt.jpg").string()) != std::string::npos, Finish.c_str());
        QVERIFY(Finish.find(Window->GetLanguageText("prog_Finish_FileError_text")) == 0);

        // Against the same run without the skin retouch: the faces differ, the backgrounds
        // and the covered face not at all.
        const fs::path Plain = tempFolder() / "plain";
        std::vector<TBatchJob> Jobs = Batch->Jobs();
        Jobs.pop_back();
        for (TBatchJob& Job : Jobs)
            Job.Params.Retouch = false;
        TBatchRunSink Quiet;
        SetProgressControls(nullptr, nullptr); // the window's bar is not to be stepped from the run's threads
        const std::atomic<bool> Cancel{false};
        TBatchRunOptions Options;
        Options.Output = {kSaveToFolder, Plain, {}, {}};
        QVERIFY(RunBatch(Jobs, Options, Quiet, Cancel).Failed.empty());
        const QRect Face(235, 90, 60, 70), Corner(0, 0, 40, 40);
        for (const char* Name : {"a_portrait.jpg", "b_turned.jpg"}) {
            const ImageBuffer Retouched = readImageFile(Out / Name), Adjusted = readImageFile(Plain / Name);
            QCOMPARE(Retouched.width(), Portrait.width());
            QVERIFY2(Difference(Retouched, Adjusted, Face) > 1.0, Name);
            QCOMPARE(Difference(Retouched, Adjusted, Corner), 0.0);
        }
        QVERIFY(readFileBytes(Out / "c_covered.jpg") == readFileBytes(Plain / "c_covered.jpg"));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestBatchCommand)
#include "test_batch.moc"
