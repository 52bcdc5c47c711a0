// The scanner dialog driven as a user drives it, on SANE's virtual scanner: the scanner
// chosen, the preview with its frame, the frame drawn, scaled and turned with the mouse, the
// size controls, the scan and its file, a jam, a cancelled scan, and the main window opening
// the scan as its document.
#include "SaneTestBackend.h"
#include "editor/tests/TestEditions.h"
#include "editor/tests/ToolWindow.h"
#include "editor/tests/WhenModal.h"
#include "editor/FormTable.h"
#include "editor/LanguageTexts.h"
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"
#include "services/frmAcquire.h"
#include "services/selectScannerDLG.h"
#include "widgets/ViewCanvas.h"
#include "widgets/myshape.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <sys/stat.h>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Chooses line Row in the scanner list and presses Select, as a user does.
void ChooseScanner(int Row) {
    WhenModal<TfrmSelectScanner>([Row](TfrmSelectScanner* Select) {
        QTest::mouseClick(Select->ListBox1->viewport(), Qt::LeftButton, {},
                          Select->ListBox1->visualItemRect(Select->ListBox1->item(Row)).center());
        QTest::mouseClick(Select->Button1, Qt::LeftButton);
    });
}

void Press(TFrmAcquireImage& D, QPoint P) {
    QTest::mousePress(D.ImageEnView1, Qt::LeftButton, {}, P);
}

// A move with the left button held (QTest's own moves carry no buttons).
void Drag(TFrmAcquireImage& D, QPoint P) {
    QMouseEvent Move(QEvent::MouseMove, QPointF(P), QPointF(D.ImageEnView1->mapToGlobal(P)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(D.ImageEnView1, &Move);
}

void Release(TFrmAcquireImage& D, QPoint P) {
    QTest::mouseRelease(D.ImageEnView1, Qt::LeftButton, {}, P);
}

// A drag from the first point through the others.
void Stroke(TFrmAcquireImage& D, const std::vector<QPoint>& Points) {
    Press(D, Points.front());
    for (const QPoint& P : Points)
        Drag(D, P);
    Release(D, Points.back());
}

// A click on a radio button or check box where its mark is.
void Click(QAbstractButton* Button) {
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2));
}

double Length(TPoint A, TPoint B) {
    return std::hypot(B.X - A.X, B.Y - A.Y);
}

double TopEdgeDegrees(const TTransformFrame& F) {
    return std::atan2(F.TR.Y - F.TL.Y, F.TR.X - F.TL.X) * 180 / 3.14159265358979;
}

} // namespace

class TestAcquire : public QObject {
    Q_OBJECT

    TCapturingReporter Messages;
    std::unique_ptr<TFrmAcquireImage> Dialog;

    // The dialog shown (not waited for) on device Row; true once its preview is there.
    bool OpenOnPreview(int Row = 0) {
        ChooseScanner(Row);
        Dialog->open();
        return QTest::qWaitFor([&] { return !Dialog->ViewImage().empty() && !Dialog->Scanning(); }, 20000);
    }

    // The dialog has closed with Result.
    bool ClosedWith(int Result) {
        return QTest::qWaitFor([&] { return !Dialog->isVisible(); }, 20000) && Dialog->result() == Result;
    }

private slots:
    void initTestCase() {
        sanetest::UseTestBackend();
        setReporter(&Messages);
        LanguageIndex = kEnglishIndex;
    }
    void cleanupTestCase() { setReporter(nullptr); }

    void init() {
        fs::remove(SettingsStore::user().file());
        Messages.Messages.clear();
        Dialog = std::make_unique<TFrmAcquireImage>();
        Dialog->Texts = [](std::string_view Key) { return LanguageText(Key); };
    }

    void cleanup() {
        if (Dialog->isVisible()) Dialog->reject();
        QTRY_VERIFY(!Dialog->isVisible());
        Dialog.reset();
    }

    void thePreviewShowsTheGlassWithTheSizesFrame() {
        QVERIFY(OpenOnPreview(1));
        QCOMPARE(Dialog->windowTitle(), QString("Acquire from Scanner"));
        QCOMPARE(Dialog->ViewImage().width(), 566);
        QCOMPARE(Dialog->ViewImage().height(), 566);
        QCOMPARE(Dialog->PreviewDpi(), 72.0);
        // 4 × 6 inches, upright, as tall as the preview and centred.
        QVERIFY(Dialog->FrameActive());
        QVERIFY(Dialog->DMShape1->isVisible());
        const TTransformFrame& F = Dialog->Frame();
        QCOMPARE(F.TL, (TPoint{94, 0}));
        QCOMPARE(F.BR, (TPoint{94 + 377, 566}));
        // The whole preview fits the view.
        QVERIFY(Dialog->ViewImage().width() * Dialog->Zoom() / 100 <= Dialog->ImageEnView1->width());
        QVERIFY(Messages.Messages.empty());
    }

    // Switching the unit converts the custom size at the preview's resolution, and a size
    // change reshapes the frame.
    void theSizeControlsReshapeTheFrame() {
        QVERIFY(OpenOnPreview());
        Click(Dialog->rbtnCustomSize);
        QVERIFY(Dialog->pnCustomSize->isVisible());
        QVERIFY(!Dialog->cmbStandardsize->isVisible());
        Dialog->cmbUnit->setCurrentIndex(luCm);
        QCOMPARE(Dialog->edtwidth->value(), 10.16);
        QCOMPARE(Dialog->edtHeight->value(), 15.24);
        Dialog->cmbUnit->setCurrentIndex(luPixel);
        QCOMPARE(Dialog->edtwidth->value(), 288.0);
        QCOMPARE(Dialog->edtHeight->value(), 432.0);
        QCOMPARE(Dialog->PrintSize().Unit, uint8_t(luPixel));
        Dialog->edtHeight->setValue(288);
        const TTransformFrame& F = Dialog->Frame();
        QCOMPARE(Length(F.TL, F.BL), Length(F.TL, F.TR)); // square now
        Dialog->cmbUnit->setCurrentIndex(luInch);
        QCOMPARE(Dialog->edtwidth->value(), 4.0);
        Click(Dialog->rbtnFreeSize);
        QVERIFY(!Dialog->PrintSize().Sized());
        QVERIFY(!Dialog->pnCustomSize->isVisible());
    }

    // A frame drawn beside the old one, grown from a corner and turned by its handle, then
    // scanned: the file holds the framed area, upright, at the chosen resolution.
    void aFrameDrawnAndTurnedIsScanned() {
        QVERIFY(OpenOnPreview());
        Click(Dialog->rbtnFreeSize);
        Click(Dialog->CheckBox1);
        Click(Dialog->rbtnCustomdpi);
        Dialog->edtDpi->setValue(100);
        const auto View = [&](TPoint P) {
            return QPoint(Dialog->ViewOrigin().x() + P.X * Dialog->Zoom() / 100,
                          Dialog->ViewOrigin().y() + P.Y * Dialog->Zoom() / 100);
        };
        // Without a size the bottom-right corner of the 4 × 6 frame moves alone.
        Stroke(*Dialog, {Dialog->DMShape1->Corners()[3], View({300, 300})});
        const TTransformFrame Shrunk = Dialog->Frame();
        QVERIFY(std::abs(Shrunk.BR.X - 300) <= 2 && std::abs(Shrunk.BR.Y - 300) <= 2);
        QCOMPARE(Shrunk.TL, (TPoint{94, 0}));
        // A new frame drawn outside it.
        Stroke(*Dialog, {View({380, 360}), View({420, 400}), View({500, 520})});
        const TTransformFrame Drawn = Dialog->Frame();
        QVERIFY(std::abs(Drawn.TL.X - 380) <= 2 && std::abs(Drawn.BR.Y - 520) <= 2);
        // Turned by 30° with the rotation handle, about the frame's centre.
        const QPoint Centre = Dialog->DMShape1->Centre(), Handle = Dialog->DMShape1->RotateHandle();
        const double R = std::hypot(Handle.x() - Centre.x(), Handle.y() - Centre.y());
        const double From = std::atan2(Handle.y() - Centre.y(), Handle.x() - Centre.x());
        std::vector<QPoint> Arc;
        for (int Step = 0; Step <= 6; ++Step) {
            const double A = From + Step * 5 * 3.14159265358979 / 180;
            Arc.push_back(Centre + QPoint(int(std::lround(R * std::cos(A))), int(std::lround(R * std::sin(A)))));
        }
        Stroke(*Dialog, Arc);
        const TTransformFrame F = Dialog->Frame();
        QVERIFY2(std::abs(TopEdgeDegrees(F) - 30) < 3, QByteArray::number(TopEdgeDegrees(F)));
        QCOMPARE(F.C, Drawn.C);
        QVERIFY(!Dialog->ResultReady());

        QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton);
        QVERIFY(ClosedWith(QDialog::Accepted));
        QVERIFY(Messages.Messages.empty());
        // The frame's sides at 100 dpi instead of 72.
        QVERIFY(std::abs(Dialog->ScanImage.width() - Length(F.TL, F.TR) * 100 / 72) <= 3);
        QVERIFY(std::abs(Dialog->ScanImage.height() - Length(F.TL, F.BL) * 100 / 72) <= 3);
        QCOMPARE(Dialog->ScanDpi, 100.0);
        // A file of its own in the private folder, for its owner only, holding the scan.
        const fs::path File = Dialog->ScanFile;
        QCOMPARE(File.parent_path(), privateTempFolder());
        struct stat Info {};
        QCOMPARE(::stat(File.c_str(), &Info), 0);
        QCOMPARE(Info.st_mode & 0777, 0600u);
        const ImageBuffer Read = readImageFile(File);
        QVERIFY(Read.samePixels(Dialog->ScanImage));
        QCOMPARE(Read.metadata().dpiX, 100.0);
        // The settings are kept for the next time.
        QCOMPARE(SettingsStore::user().readInteger(editionRoot() + "\\acquire", "CustomDpiVal"), 100);
        QCOMPARE(SettingsStore::user().readInteger(editionRoot() + "\\acquire", "SizeOptions"), int(soFree));
        Dialog->ClearScan();
        QVERIFY(Dialog->ScanImage.empty());
        QVERIFY(Dialog->ViewImage().empty());
    }

    // The preview's turns, levels and crop change the view only; a scan after a save to a
    // file takes the same area again (the state is never changed by a scan).
    void aSecondScanTakesTheSameArea() {
        QVERIFY(OpenOnPreview());
        QTest::mouseClick(Dialog->Button4, Qt::LeftButton); // +90°
        QTest::mouseClick(Dialog->btnflip, Qt::LeftButton);
        QCOMPARE(Dialog->Turn(), (TPreviewTurn{true, 3}));
        Click(Dialog->chkAutoLevel);
        const TTransformFrame Frame = Dialog->Frame();
        const fs::path Saved = privateTempFolder() / "saved.tif";
        WhenModal<QFileDialog>([Saved](QFileDialog* Save) {
            Save->selectFile(QString::fromStdString(Saved.string()));
            static_cast<QDialog*>(Save)->accept(); // the dialog's own accept, as its button does
        });
        QTest::mouseClick(Dialog->btnSavefile, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(Saved), 20000);
        QVERIFY(Dialog->isVisible());
        QVERIFY(Dialog->ResultReady());
        const ImageBuffer First = readImageFile(Saved);
        QCOMPARE(Dialog->Frame(), Frame);
        QCOMPARE(Dialog->Turn(), (TPreviewTurn{true, 3}));
        QCOMPARE(Dialog->PreviewDpi(), 72.0);
        // Out of date once the resolution changes: the same area scanned again.
        Click(Dialog->CheckBox1);
        Click(Dialog->rbtnCustomdpi);
        QVERIFY(!Dialog->ResultReady());
        Dialog->edtDpi->setValue(400);
        QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton);
        QVERIFY(ClosedWith(QDialog::Accepted));
        QCOMPARE(Dialog->ScanImage.width(), First.width());
        QCOMPARE(Dialog->ScanImage.height(), First.height());
        QVERIFY(Dialog->ScanImage.samePixels(First));
    }

    void aJamIsReportedAndTheDialogStays() {
        QVERIFY(OpenOnPreview());
        Dialog->Scanner()->SetOption("read-return-value", "SANE_STATUS_JAMMED");
        QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton);
        QCOMPARE(Messages.Messages.size(), size_t(1));
        QCOMPARE(Messages.Messages[0], LanguageText("frm_acquire_Jammed_text"));
        QVERIFY(Dialog->isVisible());
        QVERIFY(!Dialog->ResultReady());
        QVERIFY(Dialog->ScanImage.empty());
        QVERIFY(Dialog->ScanFile.empty());
        QVERIFY(Dialog->BitBtn1->isEnabled());
        Dialog->Scanner()->SetOption("read-return-value", "Default");
        QTest::mouseClick(Dialog->BitBtn1, Qt::LeftButton);
        QVERIFY(ClosedWith(QDialog::Accepted));
        QVERIFY(fs::exists(Dialog->ScanFile));
    }

    void cancelEndsAScanAndTheDialogStaysUsable() {
        QVERIFY(OpenOnPreview());
        const ImageBuffer Before = Dialog->ViewImage();
        Dialog->Scanner()->SetOption("read-delay", 1);
        Dialog->Scanner()->SetOption("read-delay-duration", 200000);
        // The scan runs inside the click; Cancel is pressed while it does.
        bool Scanning = false, ScanEnabled = true, CancelEnabled = false;
        QTimer::singleShot(500, Dialog.get(), [&] {
            Scanning = Dialog->Scanning();
            ScanEnabled = Dialog->BitBtn1->isEnabled();
            CancelEnabled = Dialog->BitBtn2->isEnabled();
            QTest::mouseClick(Dialog->BitBtn2, Qt::LeftButton);
        });
        QElapsedTimer Clock;
        Clock.start();
        QTest::mouseClick(Dialog->btnpreview, Qt::LeftButton);
        QVERIFY(Scanning);
        QVERIFY(!ScanEnabled);
        QVERIFY(CancelEnabled);
        QVERIFY(Clock.elapsed() < 5000); // the whole preview takes longer at this pace
        QVERIFY(!Dialog->Scanning());
        QVERIFY(Dialog->isVisible());
        QVERIFY(Messages.Messages.empty());
        QVERIFY(Dialog->ViewImage().samePixels(Before));
        QVERIFY(Dialog->BitBtn1->isEnabled());
        Dialog->Scanner()->SetOption("read-delay", 0.0);
        QTest::mouseClick(Dialog->btnpreview, Qt::LeftButton);
        QCOMPARE(Dialog->ViewImage().width(), 566);
        QVERIFY(Dialog->FrameActive());
    }

    // The main window asks about unsaved changes before the scan replaces its photo, opens the
    // scan as its document, and does not offer the private folder for Save As.
    void theMainWindowOpensTheScan() {
        TFormContext Context{WithStartPage(kRetouchingEdition, 3), std::nullopt, nullptr};
        CreateLongLivedForms(Context);
        struct TFree {
            ~TFree() { FreeLongLivedForms(); }
        } Free;
        auto* Window = FindLongLivedForm<TForm1>();
        auto* Acquire = FindLongLivedForm<TFrmAcquireImage>();
        QVERIFY(Window && Acquire);
        Window->show();
        QVERIFY(Window->Acquirefromscanner1->isVisible());
        QTRY_COMPARE(Window->Acquirefromscanner1->text(), QString("Acquire from Scanner..."));
        // The command runs the dialog modally: the scanner is chosen and Scan pressed from
        // timers while it does.
        const auto ScanFromMenu = [&] {
            auto* Poll = new QTimer;
            Poll->setInterval(20);
            QObject::connect(Poll, &QTimer::timeout, [Poll, Acquire] {
                if (!Acquire->isVisible() || Acquire->ViewImage().empty() || Acquire->Scanning() ||
                    !Acquire->FrameActive())
                    return;
                Poll->stop();
                Poll->deleteLater();
                QTest::mouseClick(Acquire->BitBtn1, Qt::LeftButton);
            });
            Poll->start();
            ChooseScanner(0);
            Window->Acquirefromscanner1->trigger();
        };
        ScanFromMenu();
        QVERIFY(!Acquire->isVisible());
        QVERIFY(Window->Document() != nullptr);
        // 4 × 6 inches at the automatic 400 dpi.
        QCOMPARE(Window->Document()->GetWidth(), 1600);
        QCOMPARE(Window->Document()->GetHeight(), 2400);
        QCOMPARE(Window->Document()->FDpi, 400);
        QVERIFY(Acquire->ScanImage.empty()); // cleared after the command
        QVERIFY(Window->SaveDialogStartFolder() != privateTempFolder());
        QCOMPARE(Window->SaveDialogStartFolder(), fs::path(QDir::homePath().toStdString()));

        // Unsaved changes: Cancel at the question keeps the photo.
        Window->Document()->FModified = true;
        const TMyFilter* Photo = Window->Document();
        bool Asked = false;
        WhenModal<QMessageBox>([&](QMessageBox* Box) {
            Asked = true;
            Box->button(QMessageBox::Cancel)->click();
        });
        ScanFromMenu();
        QVERIFY(Asked);
        QCOMPARE(Window->Document(), Photo);
        QVERIFY(Window->Document()->FModified);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestAcquire)
#include "test_frmAcquire.moc"
