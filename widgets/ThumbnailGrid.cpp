/*
 * A list model holds the items and a list view shows them; changes are announced through the
 * model's begin and end calls or dataChanged, which keep the view in step. Rows shift when an item
 * is removed but tags do not, so a late icon names its item by tag and SetIcon looks up the row.
 * Edits run the other way: the view's editor calls setData, which only reports the text, and the
 * caption changes when SetCaption is called.
 */
#include "widgets/ThumbnailGrid.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tessel {

namespace {

// Items as wide as their grid cell, so that picture and caption stand in its middle.
class TCellDelegate : public QStyledItemDelegate {
public:
    explicit TCellDelegate(QListView* View) : QStyledItemDelegate(View), FView(View) {}
    // The hint stays just under the cell's width: with icons of 96 the cell is 124 wide and the
    // item at least 122.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
        Size.setWidth(std::max(Size.width(), FView->gridSize().width() - 2));
        return Size;
    }

private:
    QListView* FView;
};

} // namespace

TThumbnailModel::TThumbnailModel(QObject* Parent) : QAbstractListModel(Parent) {
    // Queued, so SetIcon runs later from the event loop of the model's thread, whichever thread
    // emits. The conversion to QPixmap must happen there, as pixmaps belong to the GUI thread.
    connect(this, &TThumbnailModel::IconPosted, this, &TThumbnailModel::SetIcon, Qt::QueuedConnection);
}

TThumbnailTag TThumbnailModel::Add(const QString& Caption, const QImage& Icon) {
    const int Row = Count();
    // The view must hear of the new row before FItems grows and again after; Row is the count
    // before the insertion, which is the new item's index.
    beginInsertRows({}, Row, Row);
    FItems.push_back({Caption, Icon.isNull() ? QPixmap() : QPixmap::fromImage(Icon), FNextTag++});
    endInsertRows();
    return FItems.back().Tag;
}

void TThumbnailModel::Remove(int Row) {
    if (Row < 0 || Row >= Count()) return;
    beginRemoveRows({}, Row, Row);
    FItems.erase(FItems.begin() + Row);
    endRemoveRows();
}

// FNextTag is not reset: an icon still queued for a cleared item then finds no row, where a reused
// tag would put it on a new item.
void TThumbnailModel::Clear() {
    if (FItems.empty()) return;
    beginResetModel();
    FItems.clear();
    endResetModel();
}

// A linear search; the row it gives holds only until items are removed, so look it up again rather
// than keep it.
int TThumbnailModel::RowOf(TThumbnailTag Tag) const {
    const auto It = std::find_if(FItems.begin(), FItems.end(), [Tag](const TItem& I) { return I.Tag == Tag; });
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

void TThumbnailModel::SetCaption(int Row, const QString& Caption) {
    if (Row < 0 || Row >= Count()) return;
    FItems[size_t(Row)].Caption = Caption;
    const QModelIndex At = index(Row);
    emit dataChanged(At, At, {Qt::DisplayRole, Qt::EditRole});
}

// A null Icon takes the picture away, since data then returns no decoration.
void TThumbnailModel::SetIcon(TThumbnailTag Tag, const QImage& Icon) {
    const int Row = RowOf(Tag);
    if (Row < 0) return;
    FItems[size_t(Row)].Icon = QPixmap::fromImage(Icon);
    const QModelIndex At = index(Row);
    emit dataChanged(At, At, {Qt::DecorationRole});
}

// Emitting reads no item, which is what lets other threads call this while the model changes; the
// queued call carries its own QImage.
void TThumbnailModel::PostIcon(TThumbnailTag Tag, const QImage& Icon) {
    emit IconPosted(Tag, Icon);
}

// The list is flat: an item has no children, so a valid Parent has no rows.
int TThumbnailModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : Count();
}

QVariant TThumbnailModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= Count()) return {};
    const TItem& Item = FItems[size_t(Index.row())];
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return Item.Caption;
    case Qt::DecorationRole:
        return Item.Icon.isNull() ? QVariant() : QVariant(Item.Icon);
    default:
        return {};
    }
}

bool TThumbnailModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (!FEditable || Role != Qt::EditRole || !Index.isValid() || Index.row() >= Count()) return false;
    emit CaptionEdited(Index.row(), Value.toString());
    // False even after the report, because the model itself has stored nothing.
    return false;
}

Qt::ItemFlags TThumbnailModel::flags(const QModelIndex& Index) const {
    Qt::ItemFlags Flags = QAbstractListModel::flags(Index);
    if (FEditable && Index.isValid()) Flags |= Qt::ItemIsEditable;
    return Flags;
}

TThumbnailGrid::TThumbnailGrid(QWidget* Parent, int IconSide)
    : QListView(Parent), FModel(new TThumbnailModel(this)), FIconSide(IconSide) {
    // setModel creates the selection model that is connected further down, so it must come first.
    // Setting another model later would replace that selection model and lose ItemSelected.
    setModel(FModel);
    setItemDelegate(new TCellDelegate(this));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(IconSide, IconSide));
    // Room for the picture and two lines of caption under it.
    setGridSize(QSize(IconSide + 28, IconSide + 2 * fontMetrics().height() + 8));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit ItemSelected(SelectedRow()); });
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& Index) {
        if (Index.isValid()) emit ItemActivated(Index.row());
    });
    // A scroll area gives this position in viewport coordinates, so indexAt takes it as it is and
    // the viewport, not the view, maps it to the screen.
    connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint At) {
        const QModelIndex Index = indexAt(At);
        emit MenuRequested(Index.isValid() ? Index.row() : -1, viewport()->mapToGlobal(At));
    });
}

int TThumbnailGrid::SelectedRow() const {
    const QModelIndexList Selected = selectionModel()->selectedIndexes();
    return Selected.isEmpty() ? -1 : Selected.first().row();
}

void TThumbnailGrid::SelectRow(int Row) {
    if (Row < 0 || Row >= FModel->Count()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex Index = FModel->index(Row);
    selectionModel()->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect);
    scrollTo(Index);
}

void TThumbnailGrid::SetSingleColumn(bool On) {
    // Set before FitGridWidth, which reads it to choose the width.
    FSingleColumn = On;
    setFlow(On ? QListView::TopToBottom : QListView::LeftToRight);
    setWrapping(!On);
    FitGridWidth();
}

void TThumbnailGrid::resizeEvent(QResizeEvent* Event) {
    QListView::resizeEvent(Event);
    if (FSingleColumn) FitGridWidth();
}

// A single column is as wide as the view, so its items stand in the middle.
void TThumbnailGrid::FitGridWidth() {
    const int Width = FSingleColumn ? std::max(viewport()->width(), FIconSide + 28) : FIconSide + 28;
    // Setting the grid size lays all items out again, so it is done only when the width differs.
    // With icons of 96 a single column never gets narrower than 124.
    if (gridSize().width() != Width) setGridSize(QSize(Width, gridSize().height()));
}

} // namespace tessel
