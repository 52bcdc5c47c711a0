// A grid of captioned thumbnails: a list view in icon mode over a model of items, each
// with a caption, an icon and a tag the model gives it. Icons may come later and from
// any thread (PostIcon): they reach the model on its own thread, where an icon whose
// item has gone meanwhile is dropped.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QString>

#include <vector>

namespace tessel {

// Names one item of a model for as long as the model lives; never given twice.
using TThumbnailTag = quint64;

class TThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TThumbnailModel(QObject* Parent = nullptr);

    // Appends an item and returns its tag. An empty Icon leaves the item without a picture
    // until one is set or posted.
    TThumbnailTag Add(const QString& Caption, const QImage& Icon = {});
    void Remove(int Row);
    void Clear();
    int Count() const { return int(FItems.size()); }

    // The row of the item of Tag; -1 when it has gone.
    int RowOf(TThumbnailTag Tag) const;
    TThumbnailTag TagAt(int Row) const { return FItems.at(size_t(Row)).Tag; }
    QString CaptionAt(int Row) const { return FItems.at(size_t(Row)).Caption; }
    void SetCaption(int Row, const QString& Caption);

    // On the model's thread: the item of Tag shows Icon; nothing when it has gone.
    void SetIcon(TThumbnailTag Tag, const QImage& Icon);
    // From any thread: Icon is queued to the model's thread and set there as SetIcon does.
    void PostIcon(TThumbnailTag Tag, const QImage& Icon);

    // Whether a view may edit captions in place. An edit changes nothing by itself: it is
    // reported by CaptionEdited, and the owner calls SetCaption when it takes the text.
    void SetCaptionsEditable(bool On) { FEditable = On; }

    int rowCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

signals:
    void CaptionEdited(int Row, const QString& Caption);
    // Carries PostIcon's icons to the model's thread (connected queued to SetIcon).
    void IconPosted(tessel::TThumbnailTag Tag, const QImage& Icon);

private:
    struct TItem {
        QString Caption;
        QPixmap Icon;
        TThumbnailTag Tag = 0;
    };
    std::vector<TItem> FItems;
    TThumbnailTag FNextTag = 1;
    bool FEditable = false;
};

class TThumbnailGrid : public QListView {
    Q_OBJECT
public:
    // A grid of IconSide × IconSide thumbnails that wraps to the view's width, with its own
    // model; one item can be selected.
    explicit TThumbnailGrid(QWidget* Parent = nullptr, int IconSide = 96);

    TThumbnailModel* Model() const { return FModel; }

    // The selected item's row; -1 when none is selected.
    int SelectedRow() const;
    // Selects Row and makes it current; -1 clears the selection.
    void SelectRow(int Row);

    // Lays the items out in one column from top to bottom (a list of layers) in place of
    // rows that wrap.
    void SetSingleColumn(bool On);

signals:
    // The selection moved to Row, or to no item (-1).
    void ItemSelected(int Row);
    // Row was double-clicked.
    void ItemActivated(int Row);
    // The context menu was asked for over Row (-1 outside every item), at GlobalPos.
    void MenuRequested(int Row, QPoint GlobalPos);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void FitGridWidth();

    TThumbnailModel* FModel;
    int FIconSide;
    bool FSingleColumn = false;
};

} // namespace tessel
