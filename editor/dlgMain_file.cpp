// Opening pictures and projects as the document, closing it, and saving it as JPEG or TIFF.
#include "editor/FormTable.h"
#include "editor/HostHandoff.h"
#include "editor/LanguageTexts.h"
#include "editor/SplashDialog.h"
#include "editor/dlgMain.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/panels/RetouchPanel.h"

#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "imageio/myCMS.h"
#include "platform/PhysicalMemory.h"
#include "platform/Sinks.h"
#include "services/PreferenceStore.h"
#include "services/frmAcquire.h"
#include "widgets/SelectionBorder.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace tessel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOpenFilter =
    "All Supported Files (*.jpg *.jpeg *.bmp *.tif *.tiff *.psd *.crw *.cr2 *.nef *.raw *.pef *.raf *.x3f "
    "*.bay *.orf *.mrw *.srf *.qvf);;BMP Image (*.bmp);;JPEG Image (*.jpg *.jpeg);;PSD Image (*.psd);;"
    "TIFF Image (*.tif *.tiff);;Pelmora Image Format (*.qvf);;All File (*)";
// The positions matter: RunSaveAs preselects by index and takes the second entry as TIFF, whatever
// else is selected as JPEG.
constexpr std::array<const char*, 2> kSaveFilters = {"JPEG Image (*.jpg)", "TIFF Image (*.tif)"};
// Extensions taken from a dropped file, lower-cased.
constexpr std::array<std::string_view, 17> kDropExtensions = {
    ".bmp", ".jpg", ".jpeg", ".psd", ".tif", ".tiff", ".crw", ".cr2", ".nef",
    ".raw", ".pef", ".raf",  ".x3f", ".bay", ".orf",  ".mrw", ".srf"};
constexpr int kPreviewSide = 160;

// Turns "Photo.TIF" into ".tif", dot included, and gives an empty string for a name without an
// extension. The cast to unsigned char is needed because std::tolower is undefined for negative
// values, which a plain char can hold for non-ASCII bytes.
std::string LowerExtension(const fs::path& Name) {
    std::string Ext = Name.extension().string();
    std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                   [](unsigned char C) { return char(std::tolower(C)); });
    return Ext;
}

// Expects the extension already in lower case, as LowerExtension returns it. Projects are accepted
// besides the pictures in the table.
bool DroppableExtension(const std::string& Ext) {
    return Ext == ".qvf" ||
           std::find(kDropExtensions.begin(), kDropExtensions.end(), Ext) != kDropExtensions.end();
}

// A thumbnail of the picture file, or a null image when it cannot be read.
QImage PreviewOf(const QString& Path) {
    QImageReader Reader(Path);
    Reader.setAutoTransform(true);
    const QSize Size = Reader.size();
    // Set before reading, so that a reader able to do so can decode at the small size. A 4000 by
    // 3000 picture is asked for at 160 by 120.
    if (Size.isValid()) Reader.setScaledSize(Size.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio));
    QImage Image = Reader.read();
    if (!Image.isNull()) return Image;
    // Formats the toolkit does not read (PSD, camera raw) through the program's own readers,
    // for files of a size a preview may read.
    std::error_code Error;
    const fs::path File = Path.toStdString();
    // The limit is 64 MiB. Both calls report through Error instead of throwing, and a size that
    // cannot be read comes back as the largest possible value, so such a file is refused as too
    // big.
    if (!fs::is_regular_file(File, Error) || fs::file_size(File, Error) > (64u << 20)) return {};
    try {
        const ImageBuffer Picture = readImageFile(File);
        // The stride is passed explicitly because QImage would otherwise assume rows padded to
        // four bytes.
        const QImage Whole(Picture.data(), Picture.width(), Picture.height(), int(Picture.stride()),
                           QImage::Format_BGR888);
        return Whole.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// Inserts before Quit1, so the commands stand in the menu in the order of the calls. The name
// serves as text until ApplyFileLanguage sets the translated one, and the window owns the action.
QAction* TForm1::AddFileCommand(const char* Name, void (TForm1::*Handler)()) {
    auto* A = new QAction(Name, this);
    A->setObjectName(Name);
    File1->insertAction(Quit1, A);
    connect(A, &QAction::triggered, this, Handler);
    return A;
}

void TForm1::BuildFileCommands() {
    Fileopen1 = AddFileCommand("Fileopen1", &TForm1::Fileopen1Execute);
    FileSaveAs1 = AddFileCommand("FileSaveAs1", &TForm1::FileSaveAs1Execute);
    actClose = AddFileCommand("actClose", &TForm1::actCloseExecute);
    Acquirefromscanner1 = AddFileCommand("Acquirefromscanner1", &TForm1::Acquirefromscanner1Click);
    smBatchProcessing = AddFileCommand("smBatchProcessing", &TForm1::actMultiRetouchExecute);
    File1->insertSeparator(Quit1);
    connect(ToolOpen, &QToolButton::clicked, this, &TForm1::Fileopen1Execute);
    connect(ToolSave, &QToolButton::clicked, this, &TForm1::FileSaveAs1Execute);
    setAcceptDrops(true);
}

void TForm1::ApplyFileLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(GetLanguageText(Key)); };
    Fileopen1->setText(Text("Menu_File_Open"));
    FileSaveAs1->setText(Text("Menu_File_SaveAs"));
    actClose->setText(Text("Menu_File_Close"));
    Acquirefromscanner1->setText(Text("Menu_File_Acquire"));
    smBatchProcessing->setText(Text("Menu_File_BatchProcessing"));
    ToolOpen->setToolTip(Text("act_Open"));
    ToolSave->setToolTip(Text("Menu_File_SaveAs"));
}

// ---- opening ----

QString TForm1::RunOpenDialog() {
    QFileDialog Dialog(this, QString::fromStdString(GetLanguageText("act_Open")),
                       QString::fromStdString(CurrentFileName.parent_path().string()), kOpenFilter);
    Dialog.setObjectName("OpenDialog1");
    // The toolkit's own dialog, so that the picture under the cursor can be shown beside the list.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* Preview = new QLabel(&Dialog);
    Preview->setObjectName("OpenDialogPreview");
    Preview->setFixedSize(kPreviewSide, kPreviewSide);
    Preview->setAlignment(Qt::AlignCenter);
    // The label goes in a new column to the right of the existing ones. If the dialog's layout is
    // not a grid, the dialog works without the preview in its layout.
    if (auto* Grid = qobject_cast<QGridLayout*>(Dialog.layout()))
        Grid->addWidget(Preview, 1, Grid->columnCount(), 1, 1, Qt::AlignTop);
    connect(&Dialog, &QFileDialog::currentChanged, Preview, [Preview](const QString& Path) {
        const QImage Image = PreviewOf(Path);
        // A file without a thumbnail clears the label, so the picture of the file selected before
        // does not remain.
        Preview->setPixmap(Image.isNull() ? QPixmap() : QPixmap::fromImage(Image));
    });
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return {};
    return Dialog.selectedFiles().constFirst();
}

void TForm1::Fileopen1Execute() {
    OpenWithDialog();
}

void TForm1::OpenWithDialog() {
    const QString Name = RunOpenDialog();
    if (Name.isEmpty()) return;
    OpenDroppedFile(Name);
}

// The common way in for the dialog and for dropped files. The question about unsaved changes comes
// before the document is closed, because OpenDocument and CloseDocument do not ask.
void TForm1::OpenDroppedFile(const QString& FileName) {
    if (!MayDiscardChanges()) return;
    if (FDocument) CloseDocument();
    OpenDocument(FileName.toStdString());
    // After a successful opening one of the two soft light choices is on: a choice already made is
    // kept, otherwise the medium one is set.
    if (FDocument && !PanelRetouch->rbtnSoftLight2->isChecked() &&
        !PanelRetouch->rbtnMediumSoftLight2->isChecked())
        PanelRetouch->rbtnMediumSoftLight2->setChecked(true);
}

void TForm1::FormDblClick() {
    if (!FDocument) Fileopen1Execute();
}

void TForm1::mouseDoubleClickEvent(QMouseEvent* Event) {
    QMainWindow::mouseDoubleClickEvent(Event);
    FormDblClick();
}

void TForm1::dragEnterEvent(QDragEnterEvent* Event) {
    // Takes whatever carries addresses; dropEvent checks the kind of file, so that an unsupported
    // one gets a message instead of being silently refused.
    if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event) {
    Event->acceptProposedAction();
    const QList<QUrl> Urls = Event->mimeData()->urls();
    // A disabled open button also blocks dropping, so both ways of opening are shut off together.
    if (!ToolOpen->isEnabled() || Urls.isEmpty() || !Urls.constFirst().isLocalFile()) return;
    // Only the first of several files counts.
    const QString File = Urls.constFirst().toLocalFile();
    const std::string Ext = LowerExtension(File.toStdString());
    if (!DroppableExtension(Ext)) {
        reporter().showMessage(GetLanguageText("Msg_CannotSupport_text") + " \"" + Ext + "\" : error 30");
        return;
    }
    OpenDroppedFile(File);
}

// Opens FileName, or takes Picture as its content when the caller already holds the pixels, as the
// scanner command does. Projects go to OpenProjectFile. The old document is closed before loading
// starts, so after a failure none is open.
bool TForm1::OpenDocument(const fs::path& FileName, const ImageBuffer* Picture, int Dpi) {
    if (LowerExtension(FileName) == ".qvf") return OpenProjectFile(FileName);
    TLongCommand Busy(*this, 14);

    CloseDocument();
    ImageBuffer Loaded;
    if (Picture) {
        Loaded = *Picture;
        // A picture handed over without a usable resolution gets 72 dpi. For a file, the
        // resolution comes from its metadata, limited to 0 to 65535 and rounded: 299.7 becomes
        // 300, and a missing value of 0 stays 0.
        if (Dpi < 1) Dpi = 72;
    } else if (!GlobalCMS->LoadImageFile(FileName, Loaded)) {
        reporter().showMessage(GetLanguageText("Msg_LoadFailed_text") + ": " + FileName.string() +
                               " : error 12");
        return false;
    } else if (Dpi < 1) {
        // The reader has turned the pixels upright whatever the file's orientation said.
        Dpi = int(std::nearbyint(std::clamp(Loaded.metadata().dpiX, 0.0, 65535.0)));
    }
    Busy.Step();
    ShowCaption(FileName);
    Busy.Step();
    try {
        FDocument = CreateDocumentFromPicture(Loaded, &Loaded.metadata());
    } catch (const std::exception& Error) {
        reporter().showMessage(Error.what());
        return false;
    }
    FDocument->FDpi = Dpi;
    // The history's memory allowance follows the machine's physical memory and is set for a new
    // document and a loaded project alike.
    FDocument->FHistoryBudget = HistoryBudgetKB(PhysicalMemoryBytes());
    Busy.Step();
    ShowPhotoSize();
    RefreshHistoryList();
    RebuildSelectionBorder();
    SetDocumentStep(1);
    ResetViewForDocument();
    // Set only once the document exists, so a failed opening leaves the earlier name, from which
    // the open and save dialogs take their starting folder.
    CurrentFileName = FileName;
    EnableDocumentToolbar(true);
    actHandExecute();
    ScheduleUpdateCheck();
    return true;
}

bool TForm1::OpenProjectFile(const fs::path& FileName) {
    {
        TLongCommand Busy(*this, 14);
        CloseDocument();
        FDocument = TMyFilter::CreateFromFile(FileName);
    }
    if (!FDocument) return false;
    FDocument->FHistoryBudget = HistoryBudgetKB(PhysicalMemoryBytes());
    ShowCaption(FileName);
    ShowPhotoSize();
    RefreshHistoryList();
    RebuildSelectionBorder();
    ResetViewForDocument();
    CurrentFileName = FileName;
    // Step 0 stands for no document, as CloseDocument sets it, so a loaded project counts as step
    // 1 at least.
    SetDocumentStep(std::max(FDocument->GetStep(), 1));
    actBackToStep1->setEnabled(FDocument->CanGoBackToStep1());
    EnableDocumentToolbar(true);
    actHandExecute();
    return true;
}

void TForm1::Acquirefromscanner1Click() {
    auto* Acquire = FindLongLivedForm<TFrmAcquireImage>();
    if (!Acquire) return;
    Acquire->Texts = [](std::string_view Key) { return LanguageText(Key); };
    // The question about unsaved changes comes after the scan. If the user keeps the old document,
    // the scan is dropped, and ClearScan runs in every case to release it.
    if (Acquire->exec() == QDialog::Accepted && MayDiscardChanges())
        OpenDocument(Acquire->ScanFile, &Acquire->ScanImage, int(std::nearbyint(Acquire->ScanDpi)));
    Acquire->ClearScan();
}

// ---- closing ----

void TForm1::CloseDocument() {
    // Must come before the reset: ending the eyebrow mode restores the backup and frees the layers
    // inside the document.
    EndEyebrowAdding(false, false);
    FDocument.reset();
    FSelectionBorder.reset();
    FDeselected.reset();
    SetDocumentStep(0);
    lstTool->clear();
    for (QWidget* W : std::initializer_list<QWidget*>{grpHistory->lstHistory, grpHistory->btnUndo2,
                                                      grpHistory->btnRedo2, grpHistory->btnClear})
        W->setEnabled(false);
    if (grpHistory2) grpHistory2->lstHistory->setEnabled(false);
    FreeWarpLayers();
    // Redrawn after the document is gone, so that the view shows it empty.
    RedrawView(false);
    Image2->Bitmap().fill(Qt::white);
    Image2->Invalidate();
    ShowCaption();
    StatusPanel0->clear();
    EnableDocumentToolbar(false);
}

// A fixed caption from the edition replaces everything, the file name too. Otherwise the title is
// the caption, the version and, if FileName is not empty, the name in brackets; the application
// name stays the bare caption.
void TForm1::ShowCaption(const std::filesystem::path& FileName) {
    if (!FEdition.FixedCaption.empty()) {
        const QString Fixed = QString::fromUtf8(FEdition.FixedCaption.data(), qsizetype(FEdition.FixedCaption.size()));
        setWindowTitle(Fixed);
        QApplication::setApplicationName(Fixed);
        return;
    }
    const QString Caption = QString::fromStdString(GetLanguageText("Main_Caption_text"));
    QString Title = Caption + " " + QString::fromStdString(VersionText);
    if (!FileName.empty()) Title += " - [" + QString::fromStdString(FileName.string()) + "]";
    setWindowTitle(Title);
    QApplication::setApplicationName(Caption);
}

void TForm1::actCloseExecute() {
    if (!FDocument || !MayDiscardChanges()) return;
    CloseDocument();
}

// ---- saving ----

bool TForm1::MayDiscardChanges() {
    if (!FDocument || !FDocument->FModified) return true;
    const auto Answer = QMessageBox::question(
        this, windowTitle(), QString::fromStdString(GetLanguageText("Save_message_text")),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (Answer == QMessageBox::No) return true;
    // A save the user cancels or that fails keeps the document, as Cancel does.
    return Answer == QMessageBox::Yes && RunSaveAs();
}

void TForm1::FileSaveAs1Execute() {
    RunSaveAs();
}

bool TForm1::RunSaveAs() {
    if (!FDocument) return false;
    // Brows, pending operations and the select mode are settled before the dialog opens, so the
    // file gets the finished picture. Cancel at the eyebrow question stops the saving.
    if (!EndEyebrowAdding(true, true)) return false;
    SettlePendingOperation();
    LeaveSelectMode();
    std::error_code Error;
    QFileDialog Dialog(this, QString::fromStdString(GetLanguageText("Menu_File_SaveAs")),
                       QString::fromStdString(SaveDialogStartFolder().string()));
    Dialog.setObjectName("FileSaveAs1SaveDialog");
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The question is asked below about the name that is really written.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setNameFilters({kSaveFilters[0], kSaveFilters[1]});
    const std::string Ext = LowerExtension(CurrentFileName);
    Dialog.selectNameFilter(kSaveFilters[Ext == ".tif" || Ext == ".tiff" ? 1 : 0]);
    Dialog.selectFile(QString::fromStdString(CurrentFileName.filename().string()));
    // Answering No to the overwrite question leads back to the dialog to choose another name;
    // cancelling the dialog leaves the loop with false.
    for (;;) {
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
        const TSaveKind Kind =
            Dialog.selectedNameFilter() == kSaveFilters[1] ? TSaveKind::Tiff : TSaveKind::Jpeg;
        // The name written may differ from the one typed, since SaveFileName also takes the chosen
        // kind into account. The existence test therefore uses this result.
        const fs::path Final = SaveFileName(Dialog.selectedFiles().constFirst().toStdString(), Kind);
        if (fs::exists(Final, Error)) {
            const QString Question =
                QString::fromStdString(Final.string() + GetLanguageText("replace_file_yORn_dlg"));
            if (QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes)
                continue;
        }
        return SaveDocument(Final, Kind);
    }
}

fs::path TForm1::SaveDialogStartFolder() const {
    return SaveStartFolder(Preferences().FixedSaveFolder, CurrentFileName, QDir::homePath().toStdString());
}

bool TForm1::SaveDocument(const fs::path& FileName, TSaveKind Kind) {
    if (!FDocument) return false;
    // Held in an optional so that it can be ended before the function does: the busy state is over
    // when ReportSaveFailure shows its message.
    std::optional<TLongCommand> Busy(std::in_place, *this, 5);
    QApplication::processEvents();
    TSaveResult Result;
    try {
        Busy->Step();
        ImageBuffer Picture = DocumentPicture(*FDocument);
        Busy->Step();
        Result = WritePicture(std::move(Picture), FileName, Kind);
    } catch (const std::exception& Error) {
        Result = {kSaveOtherError, Error.what()};
    }
    Busy.reset();
    if (Result.Ok()) {
        // Cleared only after a successful save, so after a failure MayDiscardChanges still asks
        // before the document is closed.
        FDocument->FModified = false;
        return true;
    }
    ReportSaveFailure(Result, FileName);
    return false;
}

// Turns an exception from the writer into a result, so the caller handles one kind of failure.
// Without a document the picture is written with no source parameters and a resolution of 0.
TSaveResult TForm1::WritePicture(ImageBuffer Picture, const fs::path& FileName, TSaveKind Kind) {
    TSaveOptions Options;
    Options.Kind = Kind;
    Options.Source = FDocument ? FDocument->GetIOParams() : nullptr;
    Options.Dpi = FDocument ? FDocument->FDpi : 0;
    // The working profile when colour management embeds it; otherwise the pixels are the
    // file's own and its profile still describes them.
    if (GlobalCMS && GlobalCMS->EmbedProfileEnabled())
        Options.Profile = GlobalCMS->ProfileBytes;
    else if (Options.Source)
        Options.Profile = Options.Source->icc;
    try {
        return WriteDocumentFile(std::move(Picture), FileName, Options);
    } catch (const std::exception& Error) {
        return {kSaveOtherError, Error.what()};
    }
}

void TForm1::ReportSaveFailure(const TSaveResult& Result, const fs::path& FileName) {
    const std::string Cannot = GetLanguageText("Msg_CannotCreate_text") + FileName.string();
    const std::string Code = " : error " + std::to_string(Result.Error);
    // An empty file points to a full disk, so the message adds the advice to check free space. The
    // two error kinds put the reason given by the writer first, and other codes show just the file
    // name and number.
    switch (Result.Error) {
    case kSaveEmpty:
        reporter().showMessage(Cannot + "\n" + GetLanguageText("Msg_CheckFreeSpace_text") + Code);
        break;
    case kSaveIOError:
    case kSaveOtherError:
        reporter().showMessage(Result.Reason + "\n" + Cannot + Code);
        break;
    default:
        reporter().showMessage(Cannot + Code);
    }
}

// ---- the working state ----

void TForm1::ActSaveStateExecute() {
    if (!FDocument) return;
    RunGuarded([this] { FDocument->SaveState(WorkingStateFolder()); });
}

void TForm1::actLoadStateExecute() {
    if (!FDocument) return;
    // The size is noted before loading replaces the document's content. The view is reset only
    // when the size differs, so a state of the same size keeps the zoom and position. If loading
    // fails, nothing in the window is refreshed.
    const int W = FDocument->GetWidth(), H = FDocument->GetHeight();
    if (!RunGuarded([this] { FDocument->LoadState(WorkingStateFolder()); })) return;
    SetDocumentStep(std::max(FDocument->GetStep(), 1));
    if (W != FDocument->GetWidth() || H != FDocument->GetHeight()) {
        ShowPhotoSize();
        ResetViewForDocument();
    }
    RebuildSelectionBorder();
    RedrawView(false);
    ShowReloadedRetouchParams();
}

} // namespace tessel
