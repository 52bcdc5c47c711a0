// The scanner dialog's work with the device and the preview: choosing the scanner, the
// preview scan, the preview's turns, levels and crop, and the final scan with its result.
#include "services/frmAcquire.h"

#include "services/ScanFile.h"
#include "services/ScanPictures.h"
#include "services/selectScannerDLG.h"
#include "widgets/myshape.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Also bounds how long a finished job goes unnoticed: the wait loop looks at its flag once per
// tick.
constexpr int kPollMs = 30;
// The bar counts in thousandths, so 64-bit scan amounts never have to fit its int range.
constexpr int kProgressSteps = 1000;

// The save dialog's types, in the order of TSaveKind.
const QStringList kSaveFilters = {"JPEG Bitmap (JPG) (*.jpg)", "TIFF Bitmap (TIF) (*.tif)",
                                  "Windows Bitmap (BMP) (*.bmp)"};

// The wait cursor for as long as it lives.
struct TBusyCursor {
    // Override cursors form a stack, so each set needs exactly one restore. A copy would restore
    // twice and take away an outer cursor, hence no copying.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

QString DeviceLabel(const TScannerInfo& Info) {
    return QString::fromStdString(Info.Vendor + " " + Info.Model + " (" + Info.Name + ")");
}

} // namespace

// ---- start ----

void TFrmAcquireImage::Timer1Timer() {
    // Choosing and previewing below run nested event loops, in which a repeating timer would fire
    // again and start a second round.
    Timer1->stop();
    FResultReady = false;
    if (!SelectScanner() || !PreviewScan()) {
        reject();
        return;
    }
    // The default frame is computed from FPrintSize and the size of FView, so the size is read and
    // the preview taken before it is placed.
    ReadSize();
    PlaceDefaultFrame();
    FUnit = cmbUnit->currentIndex();
    UpdateButtons();
}

// Listing and opening the scanners run as scan jobs on the worker thread, while the choice between
// them runs here on the GUI thread. False means a failure, an empty list or a declined choice;
// Timer1Timer then closes the dialog.
bool TFrmAcquireImage::SelectScanner() {
    std::vector<TScannerInfo> Devices;
    if (!TryScanJob([&] {
            FSession = std::make_unique<TSaneSession>();
            Devices = FSession->Devices();
        }))
        return false;
    if (Devices.empty()) {
        ShowError(Text("frm_acquire_NoScanner_text"));
        return false;
    }
    TfrmSelectScanner Select(this);
    Select.Texts = Texts;
    for (const TScannerInfo& Device : Devices)
        Select.ListBox1->addItem(DeviceLabel(Device));
    Select.chkVisibleScannerDLG->setChecked(false);
    // With no row selected currentRow is -1, which the cast to size_t below would turn into a huge
    // index. Rows were added in the order of Devices, so a valid row is its index.
    if (Select.exec() != QDialog::Accepted || Select.ListBox1->currentRow() < 0) return false;
    const std::string Name = Devices[size_t(Select.ListBox1->currentRow())].Name;
    if (!TryScanJob([&] {
            FDevice = std::make_unique<TSaneDevice>(*FSession, Name);
            FChoices = FDevice->Resolutions();
        }))
        return false;
    UpdateButtons();
    return true;
}

// The device was opened with a reference to the session, so it goes first.
void TFrmAcquireImage::CloseScanner() {
    FDevice.reset();
    FSession.reset();
}

// Blocks its caller, but not the window: a nested event loop keeps painting and Cancel working
// until the worker is done. Since it returns only after the join, Work may capture the caller's
// locals by reference. Work runs off the GUI thread and must not touch widgets.
void TFrmAcquireImage::RunScanJob(const std::function<void()>& Work) {
    FScanning = true;
    FCancelAsked = false;
    FProgress.Done = 0;
    FProgress.Expected = 0;
    // An empty range makes Qt show a busy bar, which stays until the job knows how much to expect.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->show();
    UpdateButtons();
    std::exception_ptr Failure;
    std::atomic<bool> Finished{false};
    std::thread Worker([&] {
        try {
            Work();
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is carried
            // over and rethrown on the GUI thread.
            Failure = std::current_exception();
        }
        Finished = true;
    });
    QEventLoop Loop;
    QTimer Poll;
    Poll.setInterval(kPollMs);
    connect(&Poll, &QTimer::timeout, &Loop, [&] {
        // Expected is 0 until the scan sets it, so the test also prevents a division by zero. With
        // 2,500,000 done of 10,000,000 the bar shows 250 of 1000; more than expected stays at
        // 1000.
        if (const int64_t Expected = FProgress.Expected; Expected > 0) {
            ProgressBar1->setRange(0, kProgressSteps);
            ProgressBar1->setValue(int(std::min<int64_t>(FProgress.Done * kProgressSteps / Expected, kProgressSteps)));
        }
        if (Finished) Loop.quit();
    });
    Poll.start();
    Loop.exec();
    // Failure may be read only after the join. The scanning state is cleared before the rethrow,
    // so a failed job leaves the dialog usable too.
    Worker.join();
    FScanning = false;
    ProgressBar1->hide();
    UpdateButtons();
    if (Failure) std::rethrow_exception(Failure);
}

// Both conditions must hold for silence: a cancellation the user did not ask for is shown, and so
// is another failure that comes after pressing Cancel.
bool TFrmAcquireImage::TryScanJob(const std::function<void()>& Work) {
    try {
        RunScanJob(Work);
        return true;
    } catch (const TScanError& Error) {
        // A scan the user cancelled needs no message.
        if (!(Error.Cancelled() && FCancelAsked)) ShowError(ScanErrorText(Error));
    } catch (const std::exception& Error) {
        ShowError(QString::fromUtf8(Error.what()));
    }
    return false;
}

void TFrmAcquireImage::BitBtn2Click() {
    if (!FScanning) {
        reject();
        return;
    }
    // Set before the device is told, so that TryScanJob finds it when the cancelled scan throws.
    // The dialog stays open; a second press after the job has ended closes it.
    FCancelAsked = true;
    if (FDevice) FDevice->Cancel();
}

// ---- the preview ----

bool TFrmAcquireImage::PreviewScan() {
    if (!FDevice) return false;
    // The scan goes into locals first, so a failed or cancelled one leaves the earlier preview and
    // its settings untouched.
    ImageBuffer Picture;
    TScanSettings Took;
    if (!TryScanJob([&] {
            Took = SetUpScan(*FDevice, PreviewSettings(*FDevice));
            Picture = FDevice->Scan(FProgress);
        }))
        return false;
    FPreviewTook = Took;
    FScanned = true;
    FPreviewDpi = FResetDpi = ScanDpi = PreviewResolution(Took);
    FRawPreview = std::move(Picture);
    // The size of the raw picture, before any turn; PlanFinalScan receives it together with FTurn.
    FPreviewWidth = FRawPreview.width();
    FPreviewHeight = FRawPreview.height();
    RestartPreview();
    return true;
}

void TFrmAcquireImage::btnpreviewClick() {
    if (!PreviewScan()) return;
    // The frame keeps its place from the earlier preview. It is switched on again because a crop
    // preview switches it off.
    FFrameActive = true;
    PlaceFrame();
}

void TFrmAcquireImage::RestartPreview() {
    FTurn = FTurn2 = {};
    FCropped = false;
    ResultOutdated();
    RebuildView(true);
    ZoomToFit();
    UpdateButtons();
}

// Starts from the raw preview each time, so levels and crops never pile up and unticking the
// levels needs no undo. The order matters: the frame lies in the coordinates of the turned
// preview, so FTurn comes before the crop and FTurn2 after it. Levels come last and so work on the
// cropped picture. Without a crop geometry the whole turned preview stays.
void TFrmAcquireImage::RebuildView(bool Level) {
    FView = FRawPreview;
    TurnPicture(FView, FTurn);
    if (FCropped) {
        if (const auto Geometry = CropGeometry(FFrame, CustomSize())) FView = CropToFrame(FView, FFrame, *Geometry);
        TurnPicture(FView, FTurn2);
    }
    if (Level && FScanned && chkAutoLevel->isChecked()) LevelPicture(FView);
    SetOrigin(FOrigin);
    PaintView();
    PlaceFrame();
}

// Points at the member itself, so a later change of FPrintSize shows through it. Null stands for
// the standard and free sizes.
const TPictureSize* TFrmAcquireImage::CustomSize() const {
    return rbtnCustomSize->isChecked() ? &FPrintSize : nullptr;
}

void TFrmAcquireImage::PlaceDefaultFrame() {
    const auto Frame = DefaultFrame(FPrintSize, FView.width(), FView.height());
    FFrameActive = Frame.has_value();
    if (Frame) FFrame = *Frame;
    PlaceFrame();
}

void TFrmAcquireImage::chkAutoLevelClick() {
    TBusyCursor Busy;
    RebuildView(true);
    ResultOutdated();
}

void TFrmAcquireImage::btnDocropClick() {
    // A second crop would need a frame on the cropped picture; reset or a new preview leads back
    // to the whole glass.
    if (FCropped) return;
    ReadSize();
    const auto Geometry = CropGeometry(FFrame, CustomSize());
    if (!Geometry) return;
    TBusyCursor Busy;
    FCropped = true;
    // Only hides the frame. FFrame keeps its values, because each later RebuildView and the final
    // scan crop by them.
    FFrameActive = false;
    RebuildView(true);
    UpdateButtons();
}

// The shown picture gets just this one step, through a fresh TPreviewTurn, while the same step is
// added to the stored turn. A later RebuildView thus arrives at the same picture from the raw
// preview.
void TFrmAcquireImage::TurnView(void (TPreviewTurn::*Step)()) {
    TPreviewTurn Picture;
    (Picture.*Step)();
    TurnPicture(FView, Picture);
    TPreviewTurn& Turn = FCropped ? FTurn2 : FTurn;
    (Turn.*Step)();
    ResultOutdated();
    SetOrigin(FOrigin);
    PaintView();
    PlaceFrame();
}

void TFrmAcquireImage::btnflipClick() {
    TurnView(&TPreviewTurn::Flip);
}

void TFrmAcquireImage::Button4Click() {
    TurnView(&TPreviewTurn::TurnCounterClockwise);
}

void TFrmAcquireImage::Button5Click() {
    TurnView(&TPreviewTurn::TurnClockwise);
}

void TFrmAcquireImage::Button3Click() {
    FPreviewDpi = FResetDpi;
    ReadSize();
    // Must precede the default frame, which is measured on the whole, uncropped view.
    RestartPreview();
    PlaceDefaultFrame();
}

// ---- the result ----

std::optional<double> TFrmAcquireImage::ChosenDpi() const {
    if (rbtnCustomdpi->isChecked()) return double(edtDpi->value());
    return AutoDpi(FPrintSize, FFrame, FPreviewDpi, FChoices);
}

// Plans the scan, runs it, then crops, turns and resamples the picture. ScanImage, ScanDpi and
// FResultReady are written at the very end, so a failure leaves them as they were. Saving and then
// accepting scans once, as both commands skip this while FResultReady holds.
bool TFrmAcquireImage::BuildResult() {
    ReadSize();
    const auto Dpi = ChosenDpi();
    // The rules work on copies: the preview, its frame and turns stay as they are shown.
    const auto Plan = Dpi ? PlanFinalScan({FFrame, FTurn, FPreviewWidth, FPreviewHeight, FPreviewDpi, FPrintSize,
                                           *Dpi, FMemoryUnits, FChoices})
                          : std::nullopt;
    if (!Plan || !FDevice) {
        ShowError(Text("frm_acquire_EmptyFrame_text"));
        return false;
    }
    ImageBuffer Scan;
    TScanSettings Took;
    const TScanSettings Wanted = FinalScanSettings(*Plan, FPreviewTook);
    if (!TryScanJob([&] {
            Took = SetUpScan(*FDevice, Wanted);
            Scan = FDevice->Scan(FProgress);
        }))
        return false;
    TBusyCursor Busy;
    ImageBuffer Result = FinishFinalScan(std::move(Scan), *Plan, FPreviewTook, Took, FTurn, FTurn2, CustomSize());
    if (Result.empty()) {
        ShowError(Text("frm_acquire_EmptyFrame_text"));
        return false;
    }
    // The device may take another resolution than the one wanted, so its own figure counts; the
    // planned one stands in when it gives none.
    const double ScanAt = Took.Dpi > 0 ? Took.Dpi : Plan->Resolution;
    if (const auto Target = TargetSize(FPrintSize, *Dpi, Result.width(), Result.height(), ScanAt);
        Target && (Target->Width != Result.width() || Target->Height != Result.height()))
        ResamplePicture(Result, *Target);
    // The picture carries whole dots, 299.6 becoming 300, while ScanDpi keeps the exact value;
    // WriteResult rounds it the same way.
    const double Dots = std::nearbyint(*Dpi);
    Result.metadata().dpiX = Result.metadata().dpiY = Dots;
    ScanImage = std::move(Result);
    ScanDpi = *Dpi;
    FResultReady = true;
    return true;
}

bool TFrmAcquireImage::WriteResult(const fs::path& File, TSaveKind Kind) {
    TSaveResult Result;
    {
        TBusyCursor Busy;
        Result = WriteScanPicture(ScanImage, File, Kind, std::nearbyint(ScanDpi));
    }
    if (Result.Ok()) return true;
    const QString Cannot = Text("Msg_CannotCreate_text") + QString::fromStdString(File.string());
    const QString Code = QString(" : error %1").arg(Result.Error);
    if (Result.Error == kSaveEmpty)
        ShowError(Cannot + "\n" + Text("Msg_CheckFreeSpace_text") + Code);
    else if (Result.Error == kSaveIOError || Result.Error == kSaveOtherError)
        ShowError(QString::fromStdString(Result.Reason) + "\n" + Cannot + Code);
    else
        ShowError(Cannot + Code);
    return false;
}

void TFrmAcquireImage::BitBtn1Click() {
    if (FScanning || !FScanned) return;
    if (!FResultReady && !BuildResult()) return;
    fs::path File;
    // A private file is made anew for the scan and removed if writing fails; in a folder of the
    // user's choice the name is fixed and a failed file is left alone.
    const bool Private = !rbtnCustomfolder->isChecked();
    try {
        File = Private ? NewPrivateScanFile() : fs::path(edtCustomtempfolder->text().toStdString()) / kScanFileName;
    } catch (const std::exception& Error) {
        ShowError(QString::fromUtf8(Error.what()));
        return;
    }
    if (!WriteResult(File, TSaveKind::Tiff)) {
        std::error_code Ignored;
        if (Private) fs::remove(File, Ignored);
        return;
    }
    // Set before accept, as the caller reads it once the dialog has closed. After the failures
    // above the dialog stays open, and a finished result is kept for another try.
    ScanFile = File;
    accept();
}

void TFrmAcquireImage::btnSavefileClick() {
    if (FScanning || !FScanned) return;
    QFileDialog Dialog(this, Text("frm_acquire_SavetoFile_text"), QDir::homePath());
    Dialog.setObjectName("SaveImageEnDialog1");
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The question is asked below about the name that is really written.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setNameFilters(kSaveFilters);
    fs::path File;
    TSaveKind Kind = TSaveKind::Jpeg;
    for (;;) {
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return;
        File = Dialog.selectedFiles().constFirst().toStdString();
        // The name's own type, else the chosen type with its extension.
        if (const auto Named = SaveKindOfName(File)) {
            Kind = *Named;
        } else {
            // A filter not in the list gives index -1, which becomes 0, JPEG. A bare "photo" with
            // the third filter gives index 2, BMP, whereas "photo.tif" never gets here.
            Kind = TSaveKind(std::max<qsizetype>(0, kSaveFilters.indexOf(Dialog.selectedNameFilter())));
            File = SaveFileName(File, Kind);
        }
        std::error_code Error;
        // If the check itself fails, exists returns false and the loop ends; a real problem then
        // surfaces when writing.
        if (!fs::exists(File, Error)) break;
        const QString Question = QString::fromStdString(File.string()) + Text("replace_file_yORn_dlg");
        if (QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) == QMessageBox::Yes)
            break;
    }
    // Scans only once the name is settled, so leaving the file dialog costs no scan.
    if (!FResultReady && !BuildResult()) return;
    WriteResult(File, Kind);
}

} // namespace tessel
