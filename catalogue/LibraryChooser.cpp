/*
 * Shows a library one type folder at a time as a grid of thumbnails, yields the path of the chosen
 * file, and lets entries and types be renamed, moved and deleted on disk. Grid rows, FPaths and
 * FThumbnails run in parallel and are cleared and refilled together, so one row number serves all
 * three. Deletes, moves and imports end in a fresh listing, while renames patch the stored paths
 * in place. FSelectedFile follows both the name box and the grid, and is checked against the disk
 * only when the user confirms. The subclasses supply the import window, and the background one
 * adds a try-on preview and a file dialog.
 */
#include "catalogue/LibraryChooser.h"

#include "catalogue/ImportLayer.h"
#include "catalogue/LibraryListing.h"
#include "catalogue/LibraryWindowParts.h"
#include "catalogue/NameDialogs.h"
#include "catalogue/Thumbnails.h"
#include "widgets/ThumbnailGrid.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// The widget belongs to Parent, which deletes it, so the raw pointers kept in the window need no
// cleanup.
template <class T> T* named(QWidget* Parent, const char* Name) {
    auto* Widget = new T(Parent);
    Widget->setObjectName(Name);
    return Widget;
}

QAction* namedAction(QMenu* Menu, const char* Name) {
    // The text stays empty here because ApplyLanguage fills it in at each showing.
    QAction* Action = Menu->addAction(QString());
    Action->setObjectName(Name);
    return Action;
}

// Qt splits the string at ";;" and offers the first filter at the start.
constexpr const char* kOpenFilter =
    "All Supported Files (*.jpg *.jpeg *.bmp *.tif *.tiff *.psd *.crw *.cr2 *.nef *.raw *.pef *.raf *.x3f *.bay "
    "*.orf *.mrw *.srf *.qvf);;BMP Image (*.bmp);;JPEG Image (*.jpg *.jpeg);;PSD Image (*.psd);;"
    "TIFF Image (*.tif *.tiff);;Camera RAW (*.crw *.cr2 *.nef *.raw *.pef *.raf *.x3f *.bay *.orf *.mrw *.srf);;"
    "All File (*)";

} // namespace

TLibraryChooser::TLibraryChooser(QWidget* Parent, const TChooserKind& Kind)
    : QDialog(Parent), FKind(Kind), FRoot(LibraryRoot(Kind.Library)) {
    setObjectName(Kind.Name);
    setMinimumSize(450, 405);
    setMaximumSize(600, Kind.MaximumHeight);
    ListViewThumb = named<TThumbnailGrid>(this, "ListViewThumb");
    ListViewThumb->Model()->SetCaptionsEditable(true);
    // The filter sees the grid's key presses before the grid does, which eventFilter needs to
    // catch the "." key.
    ListViewThumb->installEventFilter(this);
    PopupThumb = new QMenu(this);
    PopupThumb->setObjectName("PopupThumb");
    PopDelete = namedAction(PopupThumb, "PopDelete");
    PopMove = PopupThumb->addMenu(QString());
    PopMove->setObjectName("PopMove");

    Panel1 = named<QWidget>(this, "Panel1");
    Label1 = named<QLabel>(Panel1, "Label1");
    EditFileName = named<QLineEdit>(Panel1, "EditFileName");
    Label2 = named<QLabel>(Panel1, "Label2");
    CBFolder = named<QComboBox>(Panel1, "CBFolder");
    const TTypeMenu TypeMenu = NewTypeMenu(this, CBFolder, "PopRenameType", "PopDelType");
    PopupType = TypeMenu.Menu;
    PopRenameType = TypeMenu.Rename;
    PopDelType = TypeMenu.Delete;
    btnSelect = named<QPushButton>(Panel1, "btnSelect");
    // As the default button, it is what Enter triggers in the dialog when the focused widget does
    // not use the key itself.
    btnSelect->setDefault(true);
    btnCancel = named<QPushButton>(Panel1, "btnCancel");
    BtnImport = named<QPushButton>(Panel1, "BtnImport");

    auto* Fields = new QGridLayout;
    Fields->addWidget(Label1, 0, 0, Qt::AlignRight);
    Fields->addWidget(EditFileName, 0, 1);
    Fields->addWidget(Label2, 1, 0, Qt::AlignRight);
    Fields->addWidget(CBFolder, 1, 1);
    Fields->setColumnStretch(1, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(btnSelect);
    Buttons->addWidget(btnCancel);
    Buttons->addWidget(BtnImport);
    auto* PanelColumn = new QVBoxLayout(Panel1);
    PanelColumn->setContentsMargins(0, 0, 0, 0);
    PanelColumn->addLayout(Fields);
    PanelColumn->addLayout(Buttons);
    auto* Column = new QVBoxLayout(this);
    Column->addWidget(ListViewThumb, 1);
    Column->addWidget(Panel1);

    connect(ListViewThumb, &TThumbnailGrid::ItemSelected, this, &TLibraryChooser::ListViewThumbSelected);
    connect(ListViewThumb, &TThumbnailGrid::ItemActivated, this, &TLibraryChooser::btnSelectClick);
    connect(ListViewThumb, &TThumbnailGrid::MenuRequested, this, &TLibraryChooser::ListViewThumbMenu);
    connect(ListViewThumb->Model(), &TThumbnailModel::CaptionEdited, this, &TLibraryChooser::CaptionEdited);
    // FMenuRow is read when the action fires, not when it is connected, so the row is the one the
    // menu was last opened on.
    connect(PopDelete, &QAction::triggered, this, [this] { DeleteItem(FMenuRow, " ?"); });
    // textChanged also fires when code sets the text, so each real change of the box recomputes
    // FSelectedFile. Code that knows the exact path must assign it after setting the text.
    connect(EditFileName, &QLineEdit::textChanged, this, &TLibraryChooser::EditFileNameChange);
    // activated fires only for a choice made by the user. ListTypesIntoCombo can therefore clear
    // and refill the box without running CBFolderChange halfway through.
    connect(CBFolder, &QComboBox::activated, this, &TLibraryChooser::CBFolderChange);
    connect(PopRenameType, &QAction::triggered, this, &TLibraryChooser::PopRenameTypeClick);
    connect(PopDelType, &QAction::triggered, this, &TLibraryChooser::PopDelTypeClick);
    connect(btnSelect, &QPushButton::clicked, this, &TLibraryChooser::btnSelectClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnImport, &QPushButton::clicked, this, &TLibraryChooser::BtnImportClick);
}

// Running at each showing lets a changed language or manage caption take effect the next time the
// window opens, without building it anew.
void TLibraryChooser::ApplyLanguage() {
    setWindowTitle(FManageCaption.isEmpty() ? LanguageQText(FKind.CaptionKey) : FManageCaption);
    btnCancel->setText(LanguageQText(FManageCaption.isEmpty() ? "Cancel_text" : "Close_text"));
    Label1->setText(LanguageQText(FKind.NameKey));
    Label2->setText(LanguageQText(FKind.TypeKey));
    btnSelect->setText(LanguageQText(FKind.SelectKey));
    BtnImport->setText(LanguageQText(FKind.ImportKey));
    PopDelete->setText(LanguageQText(FKind.DeleteKey));
    PopMove->setTitle(LanguageQText(FKind.MoveKey));
    PopRenameType->setText(LanguageQText(FKind.RenTypeKey));
    PopDelType->setText(LanguageQText(FKind.DelTypeKey));
}

// The order matters: ListTypesIntoCombo sets FCurrentFolder, which ListEntries reads, and fills
// the combo, from which BuildMoveMenu makes its items.
void TLibraryChooser::showEvent(QShowEvent* Event) {
    ListTypesIntoCombo();
    ListEntries();
    BuildMoveMenu();
    ApplyLanguage();
    QDialog::showEvent(Event);
}

// Frees the listing while the window is closed, since the next showing reads it again.
// FSelectedFile is left alone because the caller reads it after the dialog has ended.
void TLibraryChooser::done(int Result) {
    ListViewThumb->Model()->Clear();
    FPaths.clear();
    FThumbnails.clear();
    QDialog::done(Result);
}

// The types with the first one current; an empty library leaves the combo empty.
void TLibraryChooser::ListTypesIntoCombo() {
    CBFolder->clear();
    for (const std::string& Type : ListTypes(FRoot))
        CBFolder->addItem(QString::fromStdString(Type));
    CBFolder->setCurrentIndex(0);
    // An empty path stands for "no type at all". ListEntries and the thumbnail refresh test for
    // it, so that neither works on the library root by mistake.
    FCurrentFolder = CBFolder->count() > 0 ? FRoot / CBFolder->currentText().toStdString() : fs::path();
}

void TLibraryChooser::ListEntries() {
    ListViewThumb->Model()->Clear();
    FPaths.clear();
    FThumbnails.clear();
    if (!FCurrentFolder.empty()) {
        // The busy cursor lasts to the end of this block and is gone before SelectionChanged runs.
        const TBusyCursor Busy;
        for (TLibraryEntry& Entry : FKind.Library == TLibraryKind::Jackets ? ListJackets(FCurrentFolder)
                                                                         : ListBackgrounds(FCurrentFolder)) {
            // The checkerboard goes onto a copy. FThumbnails keeps the picture with its
            // transparency as listed, which is the one SelectedThumbnail hands out for the try-on
            // preview.
            ImageBuffer Shown = Entry.Thumbnail;
            CompositeOnChecker(Shown);
            ListViewThumb->Model()->Add(QString::fromStdString(Entry.Name), ToQImage(Shown));
            FPaths.push_back(std::move(Entry.Path));
            FThumbnails.push_back(std::move(Entry.Thumbnail));
        }
    }
    // Called for an empty library too, so that a subclass drops whatever it showed for the old
    // selection. It must follow the filling of FThumbnails, which SelectedThumbnail indexes.
    SelectionChanged();
}

// One item per type other than the current one; disabled with fewer than two types.
void TLibraryChooser::BuildMoveMenu() {
    PopMove->clear();
    PopMove->setEnabled(CBFolder->count() >= 2);
    for (int I = 0; I < CBFolder->count(); ++I) {
        if (I == CBFolder->currentIndex()) continue;
        const std::string Type = CBFolder->itemText(I).toStdString();
        // A single "&" in a menu text marks a shortcut letter, so "Rock & Pop" is written "Rock &&
        // Pop" to appear unchanged. The action therefore captures the plain type name instead of
        // reading its own text back.
        QAction* Item = PopMove->addAction(CBFolder->itemText(I).replace("&", "&&"));
        connect(Item, &QAction::triggered, this, [this, Type] { MoveEntryTo(FMenuRow, Type); });
    }
}

void TLibraryChooser::CBFolderChange() {
    const fs::path Folder = FRoot / CBFolder->currentText().toStdString();
    // Picking the current type again keeps the selection and the typed name.
    if (Folder == FCurrentFolder) return;
    FCurrentFolder = Folder;
    EditFileName->clear();
    ListEntries();
    // The move menu leaves out the current type, so it has to be rebuilt whenever that type
    // changes.
    BuildMoveMenu();
}

// Turns the typed name into the path such an entry would have in the current type. Whether the
// file exists is left to btnSelectClick, so half-typed names cause no message; a name that
// EntryPath rejects leaves no selection.
void TLibraryChooser::EditFileNameChange(const QString& Text) {
    try {
        FSelectedFile = EntryPath(FRoot / CBFolder->currentText().toStdString(), Text.toStdString(), FKind.Library);
    } catch (const TLibraryError&) {
        FSelectedFile.clear();
    }
}

// The pointer leads into FThumbnails and is valid only until the next listing or until the window
// closes.
const ImageBuffer* TLibraryChooser::SelectedThumbnail() const {
    const int Row = ListViewThumb->SelectedRow();
    return Row >= 0 && Row < int(FThumbnails.size()) ? &FThumbnails[size_t(Row)] : nullptr;
}

void TLibraryChooser::ListViewThumbSelected(int Row) {
    if (Row >= 0 && Row < int(FPaths.size())) {
        EditFileName->setText(ListViewThumb->Model()->CaptionAt(Row));
        // Comes after setText, whose signal has just derived a path from the caption; the listed
        // path replaces it. The assignment is also needed when the box already held this text, as
        // no signal is sent then.
        FSelectedFile = FPaths[size_t(Row)];
    }
    SelectionChanged();
}

// The menu acts on the item it was opened on, whatever the name box says.
void TLibraryChooser::ListViewThumbMenu(int Row, QPoint At) {
    // popup() returns at once and the action fires later, so the row is kept in a member. It is -1
    // or less when the menu was opened beside the items, and both commands are then disabled.
    FMenuRow = Row;
    if (Row >= 0) ListViewThumb->SelectRow(Row);
    PopDelete->setEnabled(Row >= 0);
    PopMove->setEnabled(Row >= 0 && CBFolder->count() >= 2);
    PopupThumb->popup(At);
}

bool TLibraryChooser::eventFilter(QObject* Watched, QEvent* Event) {
    // In the jacket chooser a "." typed in the grid deletes the selected entry.
    if (Watched == ListViewThumb && Event->type() == QEvent::KeyPress && FKind.Library == TLibraryKind::Jackets &&
        static_cast<QKeyEvent*>(Event)->text() == ".") {
        // With nothing selected the row is negative, and DeleteItem returns without asking.
        DeleteItem(ListViewThumb->SelectedRow(), "?");
        // Reporting the key as handled keeps the grid from also acting on it.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TLibraryChooser::btnSelectClick() {
    // A name made only of spaces counts as no name and gets the "no name" message; a name without
    // a matching file gets the other one below.
    if (EditFileName->text().trimmed().isEmpty()) {
        Warn(this, LanguageQText(FKind.NoNameKey));
        return;
    }
    if (!FSelectedFile.empty() && IsRegularFile(FSelectedFile)) {
        accept();
        return;
    }
    ShowError(this, LanguageQText(FKind.NoEntryKey));
}

// QuestionEnd closes the question after the name: for "Rock" the menu's " ?" gives "Rock ?" and
// the key's "?" gives "Rock?". A row out of range, or an entry whose file has vanished meanwhile,
// is ignored without a message.
void TLibraryChooser::DeleteItem(int Row, const char* QuestionEnd) {
    if (Row < 0 || Row >= int(FPaths.size()) || !IsRegularFile(FPaths[size_t(Row)])) return;
    const QString Name = ListViewThumb->Model()->CaptionAt(Row);
    if (!AskYesNo(this, LanguageQText("Msg_DeleteFile_text") + " " + Name + QuestionEnd)) return;
    try {
        DeleteEntry(FPaths[size_t(Row)], FKind.Library);
    } catch (const TLibraryError& Failure) {
        ShowError(this, LibraryFailureText(Failure, "Msg_DeleteFailed_text"));
        // After a failure the folder is read again, so the grid shows what is really there.
        ListEntries();
        return;
    }
    EditFileName->clear();
    // Needed besides clearing the box: if the box was already empty, clear() sends no signal and
    // the path of the deleted entry would remain selected.
    FSelectedFile.clear();
    ListEntries();
}

// A move never replaces without asking; after Yes the other entry is replaced.
void TLibraryChooser::MoveEntryTo(int Row, const std::string& Type) {
    if (Row < 0 || Row >= int(FPaths.size()) || !IsRegularFile(FPaths[size_t(Row)])) return;
    const fs::path From = FPaths[size_t(Row)];
    try {
        const fs::path Target = TypeFolder(FRoot, Type);
        try {
            // The first attempt forbids replacing, so the move itself finds out whether the name
            // is taken and no separate check is needed.
            MoveEntry(From, Target, false, FKind.Library);
        } catch (const TLibraryError& Failure) {
            // Only a taken name leads to the question. This rethrow, and a failure of the second
            // MoveEntry, leave the inner handler and are caught by the outer one, which reports
            // them. Answering No returns with the grid and selection untouched.
            if (Failure.Reason != TLibraryError::NameTaken) throw;
            if (!AskYesNo(this, LanguageQText(FKind.ReplaceKey))) return;
            MoveEntry(From, Target, true, FKind.Library);
        }
    } catch (const TLibraryError& Failure) {
        ShowError(this, LibraryFailureText(Failure, "Msg_MoveFailed_text"));
        ListEntries();
        return;
    }
    EditFileName->clear();
    FSelectedFile.clear();
    ListEntries();
}

// A failed rename leaves the item, its caption and the selection as they were.
void TLibraryChooser::CaptionEdited(int Row, const QString& Caption) {
    if (Row < 0 || Row >= int(FPaths.size())) return;
    try {
        // RenameEntry throws before the assignment takes place, so FPaths keeps the old path on
        // failure. The caption is set in the model only after the file has its new name.
        FPaths[size_t(Row)] = RenameEntry(FPaths[size_t(Row)], Caption.toStdString(), FKind.Library);
    } catch (const TLibraryError& Failure) {
        ShowError(this, LibraryFailureText(Failure, "Msg_RenameFailed_text"));
        return;
    }
    ListViewThumb->Model()->SetCaption(Row, Caption);
    EditFileName->setText(Caption);
    // Set last, because changing the name box has just made EditFileNameChange compute a path of
    // its own.
    FSelectedFile = FPaths[size_t(Row)];
}

void TLibraryChooser::PopRenameTypeClick() {
    const std::optional<std::string> NewName = AskAndRenameType(this, FRoot, CBFolder->currentText().toStdString());
    if (!NewName) return;
    // The combo text has to change first: EditFileNameChange and BuildMoveMenu below both read the
    // type's name from it.
    CBFolder->setItemText(CBFolder->currentIndex(), QString::fromStdString(*NewName));
    FCurrentFolder = FRoot / *NewName;
    // Only the folder part changes, so Old/a.qvt becomes New/a.qvt. Patching the paths keeps the
    // grid, its thumbnails and its selection without listing again.
    for (fs::path& Path : FPaths)
        Path = FCurrentFolder / Path.filename();
    EditFileNameChange(EditFileName->text());
    BuildMoveMenu();
}

void TLibraryChooser::PopDelTypeClick() {
    if (!AskAndDeleteType(this, FRoot, CBFolder->currentText().toStdString())) return;
    EditFileName->clear();
    // The deleted type was the current one, so the window falls back to the first type left, or to
    // an empty grid if there is none.
    ListTypesIntoCombo();
    ListEntries();
    BuildMoveMenu();
}

// Everything is listed again however the import window ended, since entries may have been added
// before a failure or a cancel. The first type becomes current again. TypesChanged is cleared
// because this full reload already covers new types.
void TLibraryChooser::BtnImportClick() {
    ShowFailures(this, [this] { RunImportWindow(); });
    NamingMemory(FKind.Library).TypesChanged = false;
    ListTypesIntoCombo();
    ListEntries();
    BuildMoveMenu();
}

// ---- the jacket chooser ----

TFormImportJacket::TFormImportJacket(QWidget* Parent)
    : TLibraryChooser(Parent, {TLibraryKind::Jackets, "FormImportJacket", "frmImportJacket_text",
                               "frmImportJacket_Name_text", "frmImportJacket_Type_text", "frmImportJacket_Select_text",
                               "frmImportJacket_Import_text", "frmImportJacket_DelFile_text",
                               "frmImportJacket_MoveFile_text", "frmImportJacket_RenType_text",
                               "frmImportJacket_DelType_text", "Msg_PlsSelJacket_text", "Msg_NoJacketName_text",
                               "Msg_ReplaceJacket_text", 500}) {}

void TFormImportJacket::RunImportWindow() {
    TFormImportLayer Import(this);
    // exec() returns only when the import window is closed, so BtnImportClick lists the library
    // after the import is over.
    Import.exec();
}

// ---- the background chooser ----

TFormImportBg::TFormImportBg(QWidget* Parent)
    : TLibraryChooser(Parent, {TLibraryKind::Backgrounds, "FormImportBg", "frmImportBg_text", "frmImportBg_Name_text",
                               "frmImportBg_Type_text", "frmImportBg_Select_text", "frmImportBg_Import_text",
                               "frmImportBg_DelFile_text", "frmImportBg_MoveFile_text", "frmImportBg_RenType_text",
                               "frmImportBg_DelType_text", "Msg_PlsSelBg_text", "Msg_NoBgName_text",
                               "Msg_ReplaceBg_text", 550}) {
    // The base constructor has already run, so Panel1 and its column layout exist and can be
    // extended here.
    BtnRefreshThumb = named<QPushButton>(Panel1, "BtnRefreshThumb");
    btnOpen = named<QPushButton>(Panel1, "btnOpen");
    ImageEnPrev = named<QLabel>(this, "ImageEnPrev");
    ImageEnPrev->setFixedSize(kPersonPreviewSide, kPersonPreviewSide);
    ImageEnPrev->hide();
    // A second row: opening a file, rebuilding thumbnails, and the try-on preview.
    auto* Row = new QHBoxLayout;
    Row->addWidget(btnOpen, 0, Qt::AlignTop);
    Row->addWidget(BtnRefreshThumb, 0, Qt::AlignTop);
    Row->addStretch(1);
    Row->addWidget(ImageEnPrev);
    // The cast relies on the base constructor giving Panel1 a QVBoxLayout; another layout type
    // there would make it invalid.
    static_cast<QVBoxLayout*>(Panel1->layout())->addLayout(Row);
    connect(BtnRefreshThumb, &QPushButton::clicked, this, &TFormImportBg::BtnRefreshThumbClick);
    connect(btnOpen, &QPushButton::clicked, this, &TFormImportBg::btnOpenClick);
}

// Call this before the window is shown: showEvent picks the height by whether a person is set, and
// closing the window drops the person again.
void TFormImportBg::SetPersonPreview(const ImageBuffer& Person) {
    FPerson = PersonPreview(Person);
}

void TFormImportBg::showEvent(QShowEvent* Event) {
    TLibraryChooser::showEvent(Event);
    BtnRefreshThumb->setText(LanguageQText("frmImportBg_RefreshThumb_text"));
    btnOpen->setText(LanguageQText("Menu_File_Open"));
    // Without a person the height is 405 + 20 = 425; with one it is 550 - 10 = 540, which leaves
    // room for the preview.
    resize(width(), FPerson.empty() ? minimumHeight() + 20 : maximumHeight() - 10);
    UpdateTryOnPreview();
}

void TFormImportBg::done(int Result) {
    // Dropped before the base clears the grid, so a selection change reported during closing finds
    // no person and draws nothing.
    FPerson = {};
    ImageEnPrev->hide();
    TLibraryChooser::done(Result);
}

void TFormImportBg::SelectionChanged() {
    UpdateTryOnPreview();
}

void TFormImportBg::UpdateTryOnPreview() {
    // Hiding first means that the early return leaves no outdated preview on screen.
    ImageEnPrev->hide();
    if (FPerson.empty()) return;
    // SelectedThumbnail may be null here; the preview is still drawn when a person is set but no
    // entry is selected.
    ImageEnPrev->setPixmap(QPixmap::fromImage(ToQImage(TryOnPicture(FPerson, SelectedThumbnail()))));
    ImageEnPrev->show();
}

void TFormImportBg::RunImportWindow() {
    TFormImportBgLayer Import(this);
    Import.exec();
}

void TFormImportBg::BtnRefreshThumbClick() {
    if (CurrentTypeFolder().empty()) return;
    bool Changed = false;
    {
        // The block ends the busy cursor before the message or the new listing below. A failure
        // leaves the method from inside it, with the grid unchanged.
        const TBusyCursor Busy;
        if (!ShowFailures(this, [&] { Changed = RefreshBackgroundThumbnails(CurrentTypeFolder()); })) return;
    }
    if (Changed)
        ListEntries();
    else
        Inform(this, LanguageQText("Msg_NoFileUpdate_text"));
}

// Any picture file may be chosen in place of an entry.
void TFormImportBg::btnOpenClick() {
    QFileDialog OpenDialog1(this, LanguageQText("Menu_File_Open"), QString(), kOpenFilter);
    OpenDialog1.setObjectName("OpenDialog1");
    OpenDialog1.setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1.setFileMode(QFileDialog::ExistingFile);
    if (OpenDialog1.exec() == QDialog::Accepted && !OpenDialog1.selectedFiles().isEmpty())
        SetSelectedFile(OpenDialog1.selectedFiles().first().toStdString());
    std::error_code Error;
    // The overload with an error code returns false instead of throwing when the path cannot be
    // examined, so that case ends in the message too.
    if (!SelectedFile().empty() && fs::is_regular_file(SelectedFile(), Error))
        accept();
    else
        ShowError(this, LanguageQText("Msg_NoBgName_text"));
}

} // namespace tessel
