// TfrmBatch: the list of files, the thumbnails, selection, view modes and rotation.
#include "services/frmBatchprocessing.h"

#include "services/ThreadLoad2ImageList.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include <QTreeWidget>

#include <algorithm>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Keeps three sequences in step, the TBatchList, the rows of the list widget and the entries of
// the thumbnail grid, so that one index means the same file in each. Adding, removing, selecting
// and rotating work on such indices. The view in use holds the current selection, which is carried
// over when the mode changes. A selection change settles PendingIndex and restarts a timer, after
// which LoadPreview loads that file. Resetting ShownIndex or setting ForceReload makes it load
// even if the row number is the same as before.
QString nameOf(const fs::path& File) {
    return QString::fromStdString(File.filename().string());
}

QString folderOf(const fs::path& File) {
    return QString::fromStdString(File.parent_path().string());
}

} // namespace

void TfrmBatch::btnAddFolderClick() {
    QFileDialog Dialog(this, btnAddFolder->text());
    Dialog.setObjectName("RzSelectFolderDialog1");
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
        AddFolder(Dialog.selectedFiles().constFirst());
}

// The name filter only guides the dialog; AddFiles checks every path again.
void TfrmBatch::btnAddFilesClick() {
    QFileDialog Dialog(this, btnAddFiles->text(), {},
                       QString::fromStdString(Texts("frmBatch_AllSupported")) +
                           " (*.jpg *.jpeg *.bmp *.tif *.tiff *.psd *.JPG *.JPEG *.BMP *.TIF *.TIFF *.PSD)");
    Dialog.setObjectName("OpenDialog1");
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setFileMode(QFileDialog::ExistingFiles);
    if (Dialog.exec() == QDialog::Accepted) AddFiles(Dialog.selectedFiles());
}

void TfrmBatch::AddFolder(const QString& Folder) {
    // New files go to the end, so the count before the append is the index of the first one: with
    // 3 files and 2 added, rows 3 and 4 are selected and row 3 is previewed. If nothing was taken,
    // the selection stays as it was.
    const int First = FileCount();
    AppendFiles(BatchFolderFiles(Folder.toStdString()));
    if (FileCount() > First) {
        SelectRange(First, FileCount() - 1);
        // Set after SelectRange, because the selection handlers may move PendingIndex themselves.
        PendingIndex = First;
        ForceReload = true;
    }
    RefreshFileList();
}

void TfrmBatch::AddFiles(const QStringList& Files) {
    std::vector<fs::path> Taken;
    for (const QString& File : Files) {
        const fs::path Path = File.toStdString();
        // The overload with an error code returns false for a path it cannot query instead of
        // throwing, so one such path does not stop the others.
        std::error_code Error;
        if (BatchExtension(Path) && fs::is_regular_file(Path, Error)) Taken.push_back(Path);
    }
    const int First = FileCount();
    AppendFiles(Taken);
    if (FileCount() > First) {
        SelectRange(First, FileCount() - 1);
        PendingIndex = First;
        ForceReload = true;
    }
    RefreshFileList();
}

void TfrmBatch::AppendFiles(const std::vector<fs::path>& Files) {
    FList.Add(Files);
    // An empty square holds each thumbnail's place until its picture comes (and stays for a
    // file that cannot be read), so every item is laid out at the thumbnails' size.
    QImage Empty(Load2ImagelistThread::kThumbnailSide, Load2ImagelistThread::kThumbnailSide, QImage::Format_RGB32);
    Empty.fill(palette().color(QPalette::Window));
    for (const fs::path& File : Files) {
        // Naming ListView1 as the parent appends the item and hands it to the tree. The grid gets
        // its entry in the same pass, so both views number the files alike.
        new QTreeWidgetItem(ListView1, {nameOf(File), folderOf(File)});
        ImageEnMView1->Model()->Add(nameOf(File), Empty);
    }
}

// After files came or went: the bar's total, the view mode (a running loader starts
// again), the list usable when it holds files, and the preview follows.
void TfrmBatch::RefreshFileList() {
    RzProgressBar1->setRange(0, FileCount());
    RzProgressBar1->setValue(FList.LoadedThumbnailCount());
    ApplyViewMode();
    ListView1->setEnabled(FileCount() > 0);
    if (FileCount() > 0) {
        // PendingIndex can lie past the end after a removal. The clamp needs at least one file, as
        // its upper bound would otherwise be -1, below the lower one.
        const int First = std::clamp(PendingIndex, 0, FileCount() - 1);
        if (ViewMode == 1)
            ImageEnMView1->scrollTo(ImageEnMView1->Model()->index(First));
        else
            ListView1->scrollToItem(ListView1->topLevelItem(First));
    }
    RestartLoadTimer();
}

void TfrmBatch::btnRemoveClick() {
    RemoveSelected();
}

void TfrmBatch::RemoveSelected() {
    const std::vector<int> Selected = SelectedIndices();
    if (Selected.empty()) return;
    const int Focused = ListView1->currentIndex().row();
    FList.Remove(Selected);
    // From the highest index down, so that the indices still to come stay valid: of rows 1 and 3,
    // taking 1 first would turn 3 into 2. This relies on the ascending order SelectedIndices
    // returns.
    for (auto It = Selected.rbegin(); It != Selected.rend(); ++It) {
        // takeTopLevelItem only detaches the item and leaves its deletion to the caller.
        delete ListView1->takeTopLevelItem(*It);
        ImageEnMView1->Model()->Remove(*It);
    }
    if (ViewMode != 1 && FileCount() > 0) {
        // The old focus row number is used again, limited to the rows left: if row 4 was focused
        // and 4 files remain, row 3 is taken. Without a current row Focused is -1 and the clamp
        // gives 0.
        QTreeWidgetItem* Item = ListView1->topLevelItem(std::clamp(Focused, 0, FileCount() - 1));
        ListView1->setCurrentItem(Item);
        Item->setSelected(true);
    }
    // Rows may have shifted, so the old number no longer identifies the file shown. -1 equals no
    // index LoadPreview accepts, so the next load is not skipped.
    ShownIndex = -1;
    RzProgressBar1->setRange(0, FileCount());
    RzProgressBar1->setValue(FList.LoadedThumbnailCount());
    ListView1->setEnabled(FileCount() > 0);
    if (FileCount() == 0) ClearPreview();
    if (ViewMode == 1) FLoader->Start();
    RestartLoadTimer();
}

void TfrmBatch::btnRemoveAllClick() {
    std::vector<int> All(static_cast<size_t>(FileCount()));
    for (int i = 0; i < FileCount(); ++i)
        All[size_t(i)] = i;
    // The loader stays stopped here; ApplyViewMode starts it again when files are next added in
    // thumbnail mode.
    FLoader->Stop();
    FList.Remove(All);
    ListView1->clear();
    ImageEnMView1->Model()->Clear();
    ClearPreview();
    RzProgressBar1->setRange(0, 0);
    RzProgressBar1->setValue(0);
    ShownIndex = -1;
    ListView1->setEnabled(false);
}

void TfrmBatch::actSelectAllExecute() {
    // With an empty list this passes 0 and -1, and SelectRange returns before it clamps.
    SelectRange(0, FileCount() - 1);
    (ViewMode == 1 ? static_cast<QWidget*>(ImageEnMView1) : ListView1)->setFocus();
}

void TfrmBatch::SelectRange(int First, int Last) {
    if (FileCount() == 0) return;
    First = std::clamp(First, 0, FileCount() - 1);
    Last = std::clamp(Last, 0, FileCount() - 1);
    // Only the view in use is changed; CopySelection brings the other one up to date when the mode
    // switches.
    if (ViewMode == 1) {
        const QItemSelection Range(ImageEnMView1->Model()->index(First), ImageEnMView1->Model()->index(Last));
        ImageEnMView1->selectionModel()->select(Range, QItemSelectionModel::ClearAndSelect);
        return;
    }
    const QItemSelection Range(ListView1->model()->index(First, 0), ListView1->model()->index(Last, 1));
    ListView1->selectionModel()->select(Range, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> TfrmBatch::SelectedIndices() const {
    std::vector<int> Rows;
    if (ViewMode == 1) {
        for (const QModelIndex& Index : ImageEnMView1->selectionModel()->selectedIndexes())
            Rows.push_back(Index.row());
    } else {
        for (QTreeWidgetItem* Item : ListView1->selectedItems())
            Rows.push_back(ListView1->indexOfTopLevelItem(Item));
    }
    // Callers depend on ascending indices without duplicates: RemoveSelected deletes from the back
    // and RotateSelected searches by bisection.
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    return Rows;
}

// Replaces the selection of the view that is not in use with that of the other, row by row.
// FromGrid tells the direction.
void TfrmBatch::CopySelection(bool FromGrid) {
    QItemSelection Selection;
    if (FromGrid) {
        for (const QModelIndex& Index : ImageEnMView1->selectionModel()->selectedIndexes())
            Selection.select(ListView1->model()->index(Index.row(), 0), ListView1->model()->index(Index.row(), 1));
        ListView1->selectionModel()->select(Selection, QItemSelectionModel::ClearAndSelect);
    } else {
        for (QTreeWidgetItem* Item : ListView1->selectedItems()) {
            const QModelIndex Index = ImageEnMView1->Model()->index(ListView1->indexOfTopLevelItem(Item));
            Selection.select(Index, Index);
        }
        ImageEnMView1->selectionModel()->select(Selection, QItemSelectionModel::ClearAndSelect);
    }
}

void TfrmBatch::ListSelectionChanged() {
    if (ViewMode == 1) return;
    // An index left over from a longer list falls back to row 0.
    if (PendingIndex < 0 || PendingIndex >= FileCount()) PendingIndex = 0;
    const QTreeWidgetItem* Pending = ListView1->topLevelItem(PendingIndex);
    // A pending file that is still selected is kept, so extending a selection does not change the
    // preview. Otherwise the current item is taken if it is selected, else the first selected one;
    // an empty selection leaves PendingIndex alone.
    if ((!Pending || !Pending->isSelected()) && !ListView1->selectedItems().isEmpty())
        PendingIndex = ListView1->indexOfTopLevelItem(
            ListView1->currentItem() && ListView1->currentItem()->isSelected() ? ListView1->currentItem()
                                                                               : ListView1->selectedItems().first());
    // While Ctrl or Shift is held the selection is still being built, so no load is scheduled for
    // each step.
    if (!FCtrlDown && !FShiftDown) RestartLoadTimer();
}

void TfrmBatch::GridSelectionChanged() {
    if (ViewMode != 1) return;
    if (PendingIndex < 0 || PendingIndex >= FileCount()) PendingIndex = 0;
    const QItemSelectionModel* Selection = ImageEnMView1->selectionModel();
    if (!Selection->isSelected(ImageEnMView1->Model()->index(PendingIndex)) && Selection->hasSelection()) {
        const QModelIndex Current = Selection->currentIndex();
        PendingIndex = Current.isValid() && Selection->isSelected(Current) ? Current.row()
                                                                          : Selection->selectedIndexes().first().row();
    }
    if (!FCtrlDown && !FShiftDown) RestartLoadTimer();
}

void TfrmBatch::RestartLoadTimer() {
    // Starting a running QTimer begins its interval anew, so a quick series of changes ends in a
    // single load.
    tmrLoadImage->start();
}

void TfrmBatch::ApplyViewMode() {
    const int Mode = btnList->isChecked() ? 0 : btnThumb->isChecked() ? 1 : 2;
    // This must come before ViewMode changes: the selection handlers ignore the view not in use by
    // the old mode, so the copied selection neither moves PendingIndex nor schedules a load.
    if (Mode != ViewMode) CopySelection(ViewMode == 1);
    ViewMode = Mode;
    ListView1->setVisible(Mode != 1);
    ImageEnMView1->setVisible(Mode == 1);
    // The list shows names only; the report adds the folder under a header.
    ListView1->setHeaderHidden(Mode == 0);
    ListView1->setColumnHidden(1, Mode == 0);
    if (Mode == 1)
        FLoader->Start();
    else
        FLoader->Stop();
}

void TfrmBatch::ThumbnailLoaded(int Row, const QImage& Thumbnail) {
    if (!Thumbnail.isNull()) ImageEnMView1->Model()->SetIcon(ImageEnMView1->Model()->TagAt(Row), Thumbnail);
    // A null thumbnail counts as loaded too, so the progress bar can reach its end when some files
    // cannot be read.
    FList.SetThumbnailLoaded(Row, true);
    RzProgressBar1->setValue(FList.LoadedThumbnailCount());
}

void TfrmBatch::btnRotateCWallClick() {
    RotateSelected(true);
}

void TfrmBatch::btnRotateCCWAllClick() {
    RotateSelected(false);
}

void TfrmBatch::RotateSelected(bool Clockwise) {
    const std::vector<int> Selected = SelectedIndices();
    FList.Rotate(Selected, Clockwise);
    const QTransform Turn = QTransform().rotate(Clockwise ? 90 : -90);
    TThumbnailModel& Model = *ImageEnMView1->Model();
    for (int Row : Selected) {
        // Such a row still shows the blank placeholder, which has nothing to turn.
        if (!FList.ThumbnailLoaded(Row)) continue;
        const QVariant Icon = Model.data(Model.index(Row), Qt::DecorationRole);
        if (Icon.canConvert<QPixmap>())
            Model.SetIcon(Model.TagAt(Row), Icon.value<QPixmap>().toImage().transformed(Turn));
    }
    // The preview turns with its file.
    if (std::binary_search(Selected.begin(), Selected.end(), ShownIndex) && !FBackup.empty()) {
        // TurnBatchPicture counts angles the other way from QTransform, hence -90 here for the
        // clockwise turn that is +90 above.
        TurnBatchPicture(FBackup, Clockwise ? -90 : 90);
        RefreshPreview();
    }
}

} // namespace tessel
