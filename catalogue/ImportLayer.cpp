/*
 * Runs the import window shared by both libraries. A picked or dropped file goes through
 * LoadSourceFile, which empties the window, fills FSource and FThumbnails in step and has
 * ShowSource list the layers and preview the first. BtnSaveClick writes the layer at
 * FCurrentLayer, while RunFolderImport hands a whole folder to ImportFolder, with the window as
 * host for progress, layer choice and disk space. FBusy is set during that run; events are still
 * processed then, so the handlers that load, save or close test it first. An empty FSource.Path
 * means that no source is loaded.
 */
#include "catalogue/ImportLayer.h"

#include "catalogue/BackgroundEntry.h"
#include "catalogue/DefaultLayers.h"
#include "catalogue/LibraryWindowParts.h"
#include "catalogue/NameDialogs.h"
#include "catalogue/Thumbnails.h"
#include "widgets/ThumbnailGrid.h"
#include "widgets/ViewSteps.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// The checkerboard behind transparent pictures: 8 × 8 cells of silver and white.
QBrush checkerBrush() {
    // The tile holds two cells each way, so the brush repeats it without a seam.
    QImage Pattern(16, 16, QImage::Format_RGB32);
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X) {
            const int Grey = CheckerGrey(X, Y);
            Pattern.setPixel(X, Y, qRgb(Grey, Grey, Grey));
        }
    return QBrush(Pattern);
}

fs::path pathOf(const QString& Path) {
    return fs::path(Path.toStdString());
}

QString textOf(const fs::path& Path) {
    return QString::fromStdString(Path.string());
}

// Sets a flag for as long as it lives.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    // Writes false, not the earlier value, so two guards on one flag must not nest.
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

} // namespace

// ---- the preview ----

TLayerPreview::TLayerPreview(QWidget* Parent) : QWidget(Parent) {
    setObjectName("ImageEnShow");
}

void TLayerPreview::SetPicture(const ImageBuffer& Picture) {
    FPicture = ToQImage(Picture);
    FScaled = {};
    // Setting the unchanged zoom again resizes the control to the new picture and rebuilds the
    // reduced copy.
    SetZoom(FZoom);
}

void TLayerPreview::SetZoom(double Percent) {
    FZoom = Percent;
    // Each side stays at least 1 pixel: a width of 3 at 10 % rounds to 0 and becomes 1, and so
    // does the 0 of a null picture.
    const QSize Size(std::max(1, int(std::nearbyint(FPicture.width() * Percent / 100))),
                     std::max(1, int(std::nearbyint(FPicture.height() * Percent / 100))));
    // Below 100 % the picture is reduced once, smoothly; above it is drawn pixel by pixel.
    FScaled = Percent < 100 && !FPicture.isNull()
                  ? FPicture.scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  : QImage();
    resize(Size);
    update();
}

void TLayerPreview::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    const QRect Area = Event->rect();
    Painter.fillRect(Area, checkerBrush());
    if (FPicture.isNull()) return;
    if (!FScaled.isNull()) {
        // The reduced copy has exactly the control's size, so the same rectangle serves as target
        // and source.
        Painter.drawImage(Area.topLeft(), FScaled, Area);
        return;
    }
    const double Scale = FZoom / 100;
    // Maps the exposed area back to picture pixels: at 200 % an area at (100, 40) of 60 × 20 reads
    // 30 × 10 pixels from (50, 20).
    const QRectF Source(Area.left() / Scale, Area.top() / Scale, Area.width() / Scale, Area.height() / Scale);
    Painter.drawImage(QRectF(Area), FPicture, Source);
}

void TLayerPreview::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton || Event->button() == Qt::RightButton)
        emit ZoomAsked(Event->button() == Qt::LeftButton);
}

// ---- the window ----

TImportLayerWindow::TImportLayerWindow(QWidget* Parent, const TImportWindowKind& Kind)
    : QDialog(Parent), FKind(Kind), FRoot(LibraryRoot(Kind.Library)) {
    // FKind is a copy, but its texts are plain pointers that must outlive the window; both
    // subclasses pass string literals.
    setObjectName(Kind.Name);
    setAcceptDrops(true);
    setMinimumSize(Kind.MinimumSize);
    BuildControls();
    move(0, 0);
    if (QScreen* Screen = QGuiApplication::primaryScreen()) resize(Screen->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
}

TImportLayerWindow::~TImportLayerWindow() = default;

void TImportLayerWindow::BuildControls() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    FFolders = new QFileSystemModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFolders->setRootPath(QDir::rootPath());
    ShellTreeView = new QTreeView(Panel1);
    ShellTreeView->setObjectName("ShellTreeView");
    ShellTreeView->setModel(FFolders);
    // Column 0 holds the folder name; the model's other columns are hidden to leave a plain tree.
    for (int Column = 1; Column < FFolders->columnCount(); ++Column)
        ShellTreeView->hideColumn(Column);
    ShellTreeView->header()->hide();
    FFiles = new QFileSystemModel(this);
    FFiles->setFilter(QDir::Files);
    FFiles->setNameFilters(FKind.Mask);
    // Files that do not match the mask are left out of the list; by default the model would show
    // them greyed.
    FFiles->setNameFilterDisables(false);
    RzFileListBox = new QListView(Panel1);
    RzFileListBox->setObjectName("RzFileListBox");
    RzFileListBox->setModel(FFiles);
    btnImportFolder = new QPushButton(Panel1);
    btnImportFolder->setObjectName("btnImportFolder");
    auto* PanelColumn = new QVBoxLayout(Panel1);
    PanelColumn->setContentsMargins(0, 0, 0, 0);
    PanelColumn->addWidget(ShellTreeView, 1);
    PanelColumn->addWidget(RzFileListBox, 1);
    PanelColumn->addWidget(btnImportFolder);

    ImageScrollBox = new QScrollArea(this);
    ImageScrollBox->setObjectName("ImageScrollBox");
    ImageScrollBox->setAlignment(Qt::AlignCenter);
    // Created without a parent because setWidget makes the scroll area its owner. The area does
    // not resize its widget by default, so the preview keeps the size SetZoom gives it.
    ImageEnShow = new TLayerPreview;
    ImageScrollBox->setWidget(ImageEnShow);

    const TLayerPage Layers = NewLayerPages(this);
    RzPageControl = Layers.Pages;
    TabSheetLayer = Layers.Page;
    ListViewThumb = Layers.Thumbnails;
    BtnSave = new QPushButton(TabSheetLayer);
    BtnSave->setObjectName("BtnSave");
    BtnExit = new QPushButton(TabSheetLayer);
    BtnExit->setObjectName("BtnExit");
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(BtnSave);
    Buttons->addSpacing(20);
    Buttons->addWidget(BtnExit);
    Buttons->addStretch(1);
    Layers.Column->addLayout(Buttons);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    const int Widths[3] = {65, 120, 180};
    for (int I = 0; I < 3; ++I) {
        StatusPanels[I] = new QLabel(StatusBar);
        StatusPanels[I]->setObjectName(QString("StatusPanel%1").arg(I));
        StatusPanels[I]->setMinimumWidth(Widths[I]);
        if (I < 2) StatusPanels[I]->setAlignment(Qt::AlignCenter);
        // Only the last panel stretches; the other two keep to what their text and minimum width
        // need.
        StatusBar->addWidget(StatusPanels[I], I == 2 ? 1 : 0);
    }

    auto* Row = new QHBoxLayout;
    Row->addWidget(Panel1);
    Row->addWidget(ImageScrollBox, 1);
    Row->addWidget(RzPageControl);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Row, 1);
    Column->addWidget(StatusBar);

    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TImportLayerWindow::ShellTreeViewChange);
    connect(RzFileListBox, &QListView::clicked, this, &TImportLayerWindow::RzFileListBoxClick);
    connect(btnImportFolder, &QPushButton::clicked, this, &TImportLayerWindow::btnImportFolderClick);
    connect(ListViewThumb, &TThumbnailGrid::ItemSelected, this, &TImportLayerWindow::ListViewThumbClick);
    connect(BtnSave, &QPushButton::clicked, this, &TImportLayerWindow::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &TImportLayerWindow::BtnExitClick);
    // The preview only asks for a zoom. The window picks the next step and sets it through its own
    // SetZoom, so that the status bar follows.
    connect(ImageEnShow, &TLayerPreview::ZoomAsked, this, [this](bool In) {
        SetZoom(StepZoomPercent(int(std::nearbyint(ImageEnShow->Zoom())), In));
    });
    ShowFolder(pathOf(QDir::homePath()));
}

void TImportLayerWindow::ApplyLanguage() {
    // With a source loaded the title also carries its path, which must not be overwritten.
    if (FSource.Path.empty()) setWindowTitle(LanguageQText(FKind.CaptionKey));
    BtnSave->setText(LanguageQText("save_text"));
    BtnExit->setText(LanguageQText("close_text"));
    btnImportFolder->setText(LanguageQText(FKind.FolderKey));
    RzPageControl->setTabText(0, LanguageQText(FKind.LayerTabKey));
}

void TImportLayerWindow::showEvent(QShowEvent* Event) {
    ApplyLanguage();
    // The side panels take a fifth of the screen each.
    const int Side = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() / 5 : 250;
    // A screen 1920 wide gives panels of 384; one 800 wide would give 160, so the minimum of 180
    // applies.
    Panel1->setFixedWidth(std::max(Side, 180));
    RzPageControl->setFixedWidth(std::max(Side, 180));
    // A file loaded before the window is shown is kept; otherwise the window starts out empty.
    if (FSource.Path.empty()) ClearSource();
    QDialog::showEvent(Event);
}

void TImportLayerWindow::closeEvent(QCloseEvent* Event) {
    // A folder import processes events while it runs on this window, so a close request can arrive
    // in the middle of it and has to be refused.
    if (FBusy)
        Event->ignore();
    else
        QDialog::closeEvent(Event);
}

void TImportLayerWindow::reject() {
    // Escape reaches reject without a close event, so the busy test is needed here as well.
    if (!FBusy) QDialog::reject();
}

void TImportLayerWindow::dragEnterEvent(QDragEnterEvent* Event) {
    if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TImportLayerWindow::dropEvent(QDropEvent* Event) {
    const QList<QUrl> Urls = Event->mimeData()->urls();
    // Only the first of several dropped files is used, and it must be a local one; the drag was
    // accepted for URLs of any sort.
    if (Urls.isEmpty() || !Urls.first().isLocalFile() || FBusy) return;
    const fs::path File = pathOf(Urls.first().toLocalFile());
    Event->acceptProposedAction();
    LoadSourceFile(File);
    ShellTreeView->setCurrentIndex(FFolders->index(textOf(File.parent_path())));
    // Setting the tree's index signals only a change of folder, so the list is also set directly
    // for a folder that was current already.
    ShowFolder(File.parent_path());
}

void TImportLayerWindow::ShowFolder(const fs::path& Folder) {
    // Each model has its own indexes: the list needs the one FFiles returns for its new root, the
    // tree one from FFolders.
    RzFileListBox->setRootIndex(FFiles->setRootPath(textOf(Folder)));
    const QModelIndex Index = FFolders->index(textOf(Folder));
    ShellTreeView->scrollTo(Index);
    ShellTreeView->expand(Index);
}

void TImportLayerWindow::ShellTreeViewChange() {
    const QModelIndex Current = ShellTreeView->currentIndex();
    if (Current.isValid()) ShowFolder(pathOf(FFolders->filePath(Current)));
}

void TImportLayerWindow::RzFileListBoxClick() {
    const QModelIndex Current = RzFileListBox->currentIndex();
    if (FBusy || !Current.isValid()) return;
    // LoadSourceFile processes events, so an enabled list could start a second load inside the
    // first.
    RzFileListBox->setEnabled(false);
    LoadSourceFile(pathOf(FFiles->filePath(Current)));
    // Clicks queued during the load are delivered while the list is still disabled, and so have no
    // effect.
    QCoreApplication::processEvents();
    RzFileListBox->setEnabled(true);
}

// Returns the window to its state without a source. The list, FThumbnails, FSource and
// FCurrentLayer are reset together because a row number indexes all of them.
void TImportLayerWindow::ClearSource() {
    ListViewThumb->Model()->Clear();
    ListViewThumb->hide();
    FThumbnails.clear();
    FSource = {};
    FCurrentLayer = -1;
    ImageEnShow->SetPicture({});
    ImageEnShow->hide();
    BtnSave->setEnabled(false);
    setWindowTitle(LanguageQText(FKind.CaptionKey));
    UpdateStatus();
}

void TImportLayerWindow::LoadSourceFile(const fs::path& Path) {
    const TBusyCursor Busy;
    QCoreApplication::processEvents();
    // The old source goes before the new one is read, so a load that fails leaves an empty window,
    // not the previous file.
    ClearSource();
    ShowFailures(this, [&] {
        TImportSource Source;
        // Reads into a local that is moved to FSource only when there are layers to show; on the
        // early returns FSource stays empty.
        const TSourceLoad Load = LoadImportSource(Path, FKind.Library, Source);
        if (Load == TSourceLoad::NothingShown) return;
        setWindowTitle(LanguageQText(FKind.CaptionKey) + " - " + textOf(Path));
        if (Load == TSourceLoad::NoLayers) {
            Inform(this, LanguageQText("Msg_NoLayer_text"));
            return;
        }
        FSource = std::move(Source);
        // One entry per layer in the same order, so that FCurrentLayer indexes both vectors.
        for (const TSourceLayer& Layer : FSource.Layers)
            FThumbnails.push_back(MakeLayerThumbnails(Layer.Picture));
        ShowSource();
    });
    // Stands outside the lambda so that its early returns are followed by a status update too.
    UpdateStatus();
}

void TImportLayerWindow::ShowSource() {
    for (size_t I = 0; I < FSource.Layers.size(); ++I)
        ListViewThumb->Model()->Add(QString::fromStdString(FSource.Layers[I].Name), ToQImage(FThumbnails[I].Shown));
    ListViewThumb->show();
    ListViewThumb->setFocus();
    BtnSave->setEnabled(true);
    // The preview has no picture yet, so this only fixes the zoom; SetPicture applies it once
    // ShowLayer supplies the layer.
    FitZoom();
    // Must precede ShowLayer, since UpdateStatus blanks the panels while the preview is hidden.
    ImageEnShow->show();
    ListViewThumb->SelectRow(0);
    ShowLayer(0);
}

void TImportLayerWindow::ListViewThumbClick(int Row) {
    // Ignores a cleared selection and the layer already shown, which spares scaling the same
    // picture again.
    if (Row >= 0 && Row != FCurrentLayer) ShowLayer(Row);
}

// The layer in the preview, its transparency over the checkerboard.
void TImportLayerWindow::ShowLayer(int Index) {
    if (Index < 0 || Index >= int(FSource.Layers.size())) return;
    FCurrentLayer = Index;
    ImageEnShow->SetPicture(FSource.Layers[size_t(Index)].Picture);
    UpdateStatus();
}

// 100 %, or just under what shows the whole canvas when it is larger than the box.
void TImportLayerWindow::FitZoom() {
    double Zoom = 100;
    const QSize Box = ImageScrollBox->viewport()->size();
    const int W = FSource.CanvasWidth, H = FSource.CanvasHeight;
    // The canvas is measured, not the layer, so one zoom suits the whole file. A canvas of 1600 ×
    // 1000 in a box of 800 × 600 gives 50 and 60, hence 49 %; the result never drops below 1 %.
    if (W > Box.width() || H > Box.height()) {
        const int A = int(std::nearbyint(Box.width() * 100.0 / W));
        const int B = int(std::nearbyint(Box.height() * 100.0 / H));
        Zoom = std::max(1, std::min(A, B) - 1);
    }
    ImageEnShow->SetZoom(Zoom);
}

void TImportLayerWindow::SetZoom(double Percent) {
    ImageEnShow->SetZoom(Percent);
    UpdateStatus();
}

void TImportLayerWindow::UpdateStatus() {
    // isHidden reports the preview's own state, so the panels are also filled when a file is
    // loaded before the window itself is visible.
    if (ImageEnShow->isHidden() || FCurrentLayer < 0) {
        for (QLabel* Panel : StatusPanels)
            Panel->clear();
        return;
    }
    StatusPanels[0]->setText(QString::asprintf("%.0f%%", ImageEnShow->Zoom()));
    StatusPanels[1]->setText(
        QString::asprintf("%d x %d", ImageEnShow->PictureSize().width(), ImageEnShow->PictureSize().height()));
    // When the disk cannot be queried, the panel keeps the text it had.
    if (const std::optional<TDiskSpace> Space = Disk())
        StatusPanels[2]->setText(QString::fromStdString(DiskStatusText(*Space)));
}

std::optional<TDiskSpace> TImportLayerWindow::Disk() {
    return QueryLibraryDisk(FRoot);
}

std::unique_ptr<TNamedEntryDialog> TImportLayerWindow::NewNamingDialog() {
    if (FKind.Library == TLibraryKind::Jackets) return std::make_unique<TfrmNamedJackets>(this);
    return std::make_unique<TfrmNamedBgs>(this);
}

void TImportLayerWindow::BtnSaveClick() {
    if (FBusy || FCurrentLayer < 0) return;
    ShowFailures(this, [&] {
        const std::unique_ptr<TNamedEntryDialog> Naming = NewNamingDialog();
        // Proposes the source's file name without its extension: suit.psd gives suit.
        Naming->EntryName = FSource.Path.stem().string();
        if (Naming->exec() != QDialog::Accepted) return;
        TSourceLayer& Layer = FSource.Layers[size_t(FCurrentLayer)];
        // Without a disk reading both space checks are skipped and the save goes ahead.
        if (const std::optional<TDiskSpace> Space = Disk()) {
            // Answering no only stops this warning for the life of the window; the save continues
            // with either answer.
            if (WarnsOfLowDisk(FWarnLowDisk, Space->Free) &&
                !AskYesNo(this, LanguageQText("Msg_DiskLess_text") + "\n" + LanguageQText("Msg_ShowAgain_text")))
                FWarnLowDisk = false;
            // Tested even after the warning, and before anything is written, so a refusal here
            // leaves no partial entry.
            if (Space->Free < BytesNeededFor(Layer.Picture.width(), Layer.Picture.height(), FKind.Library)) {
                Warn(this, LanguageQText("Msg_DiskFull_text"));
                return;
            }
        }
        const fs::path Target = EntryPath(TypeFolder(FRoot, Naming->TypeName), Naming->EntryName, FKind.Library);
        {
            // Lets the closed naming dialog disappear from the screen before the write. The
            // enclosing block ends the busy cursor before the success message opens.
            QCoreApplication::processEvents();
            const TBusyCursor Busy;
            if (FKind.Library == TLibraryKind::Jackets) {
                // A jacket entry is given the whole source and the layer's index, whereas a
                // background gets only the metadata and the one picture.
                SaveJacketEntry(Target, FSource, FCurrentLayer, FThumbnails[size_t(FCurrentLayer)].Stored);
            } else {
                // The layer becomes opaque here, as the entry's picture.
                ImageBuffer Thumbnail = FThumbnails[size_t(FCurrentLayer)].Stored;
                // The thumbnail passed is a copy, so the one in FThumbnails stays as it is; Layer
                // refers into FSource, so a change to its picture remains in the window.
                WriteBackgroundEntry(FSource.Metadata, Target, Thumbnail, Layer.Picture);
            }
        }
        UpdateStatus();
        Inform(this, LanguageQText("Msg_SaveSuccess_text"));
    });
}

void TImportLayerWindow::BtnExitClick() {
    if (!FBusy) reject();
}

void TImportLayerWindow::btnImportFolderClick() {
    if (FBusy) return;
    QFileDialog SelectFolderDlg(this, LanguageQText(FKind.FolderKey),
                                FFolders->filePath(ShellTreeView->currentIndex()));
    SelectFolderDlg.setObjectName("SelectFolderDlg");
    SelectFolderDlg.setOption(QFileDialog::DontUseNativeDialog);
    SelectFolderDlg.setOption(QFileDialog::ShowDirsOnly);
    SelectFolderDlg.setFileMode(QFileDialog::Directory);
    if (SelectFolderDlg.exec() != QDialog::Accepted || SelectFolderDlg.selectedFiles().isEmpty()) return;
    const fs::path Folder = pathOf(SelectFolderDlg.selectedFiles().first());
    std::error_code Error;
    // With an error code the test does not throw, so an unreachable drive leads to the message
    // below.
    if (!fs::is_directory(Folder, Error)) {
        Inform(this, LanguageQText("Msg_NoDiskInDrive_text"));
        return;
    }
    // Counted before the naming dialog opens, so nobody is asked for a type when there is nothing
    // to import.
    if (CountImportableFiles(Folder, FKind.Library) == 0) {
        Inform(this, LanguageQText(FKind.NoFilesKey));
        return;
    }
    ShowFailures(this, [&] {
        const std::unique_ptr<TNamedEntryDialog> Naming = NewNamingDialog();
        // One type is chosen for the whole folder; its folder is the target of the run.
        Naming->SetTypeOnly(true);
        if (Naming->exec() != QDialog::Accepted) return;
        RunFolderImport(Folder, TypeFolder(FRoot, Naming->TypeName));
    });
}

// Whatever ends the run, the window is no longer busy, the cursor and the status bar are
// as before and the naming dialog is gone with its mode.
void TImportLayerWindow::RunFolderImport(const fs::path& Folder, const fs::path& Target) {
    // The three guards live until the function returns, so the window still counts as busy while
    // the closing message is open. They are undone in reverse order: progress bar, cursor, then
    // the flag, also when ImportFolder throws.
    const TFlagGuard Busy(FBusy);
    const TBusyCursor Cursor;
    struct TProgressEnd {
        TImportLayerWindow& Window;
        ~TProgressEnd() { Window.ImageLoadProgress(-1); }
    } ProgressEnd{*this};
    // Calls back into this window through TFolderImportHost, so ChooseLayer, Progress and Disk can
    // run before it returns.
    const TFolderRunEnd End = ImportFolder(Folder, Target, FKind.Library, *this);
    if (const std::optional<TDiskSpace> Space = Disk())
        StatusPanels[2]->setText(QString::fromStdString(DiskStatusText(*Space)));
    switch (End) {
    case TFolderRunEnd::DiskFull:
        Warn(this, LanguageQText("Msg_DiskFull_text"));
        break;
    case TFolderRunEnd::NoFiles:
        Inform(this, LanguageQText(FKind.NoFilesKey));
        break;
    case TFolderRunEnd::Done:
        // Brings the bar to its end before the message; ProgressEnd removes it afterwards.
        ImageLoadProgress(100);
        Inform(this, LanguageQText("Msg_SaveSuccess_text"));
        break;
    }
}

std::optional<TLayerChoice> TImportLayerWindow::ChooseLayer(const TPSDGraphic& File, const fs::path& Path) {
    // Made on first need and then reused for each further file while the window lives.
    if (!FDefaultLayers) FDefaultLayers = std::make_unique<TfrmDefaultLayers>(this);
    FDefaultLayers->SetPSDFile(File, Path);
    // The run has a busy cursor set. Override cursors stack, so the arrow covers it while the
    // dialog waits for an answer, and the restore brings it back; the two calls must stay paired.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int Result = FDefaultLayers->exec();
    QApplication::restoreOverrideCursor();
    // Cancelling is reported to the import as no choice.
    if (Result != QDialog::Accepted) return std::nullopt;
    return TLayerChoice{FDefaultLayers->SelectedLayer(), FDefaultLayers->SetAsDefault()};
}

void TImportLayerWindow::Progress(int Percent) {
    ImageLoadProgress(Percent);
}

void TImportLayerWindow::ImageLoadProgress(int Percent) {
    if (Percent < 0) {
        // Deleting is harmless when the run ended before a bar was made, and the null lets the
        // next run create a new one.
        delete FProgress;
        FProgress = nullptr;
        StatusPanels[2]->clear();
        return;
    }
    if (!FProgress) {
        FProgress = new QProgressBar(StatusBar);
        FProgress->setObjectName("ImageLoadProgressBar");
        FProgress->setRange(0, 100);
        StatusBar->addPermanentWidget(FProgress, 1);
    }
    FProgress->setValue(Percent);
    StatusPanels[2]->setText(LanguageQText("frmImportJLayer_Saving_text") + QString(" %1%").arg(Percent));
    // Repaints the bar during the run. User input is delivered here too, which is why the handlers
    // test FBusy.
    QCoreApplication::processEvents();
}

// The values follow the field order of TImportWindowKind; two exchanged keys would still compile.
// The mask limits only the file list, as a dropped file goes to LoadSourceFile without it.
TFormImportLayer::TFormImportLayer(QWidget* Parent)
    : TImportLayerWindow(Parent, {TLibraryKind::Jackets, "FormImportLayer", "frmImportJLayer_text",
                                  "frmImportJLayer_Folder_text", "frmImportJLayer_LayerTab_text",
                                  "Msg_NoJacketFile_text", {"*.psd", "*.tif", "*.tiff"}, QSize(560, 400)}) {}

// Differs from the jacket window only in these values. The library kind selects the naming dialog
// and the way an entry is saved, and the mask also admits plain pictures.
TFormImportBgLayer::TFormImportBgLayer(QWidget* Parent)
    : TImportLayerWindow(Parent,
                         {TLibraryKind::Backgrounds, "FormImportBgLayer", "frmImportBgLayer_text",
                          "frmImportBgLayer_Folder_text", "frmImportBgLayer_LayerTab_text", "Msg_NoBgFile_text",
                          {"*.jpg", "*.jpeg", "*.bmp", "*.tif", "*.tiff", "*.psd"}, QSize()}) {}

} // namespace tessel
