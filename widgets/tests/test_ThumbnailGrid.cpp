// The thumbnail grid: items with captions and icons, icons that come later from other
// threads (a removed item's late icon dropped), selection, double clicks, the context
// menu's item, and in-place caption edits that the owner decides on.
#include "widgets/ThumbnailGrid.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <thread>
#include <vector>

namespace tessel {

namespace {

QImage Filled(QColor Colour) {
    QImage Image(96, 96, QImage::Format_RGB32);
    Image.fill(Colour);
    return Image;
}

QColor IconColour(const TThumbnailModel& Model, int Row) {
    const QPixmap Icon = Model.data(Model.index(Row), Qt::DecorationRole).value<QPixmap>();
    return Icon.isNull() ? QColor() : Icon.toImage().pixelColor(10, 10);
}

QPoint CentreOf(const TThumbnailGrid& Grid, int Row) {
    return Grid.visualRect(Grid.Model()->index(Row)).center();
}

// A double click as the window system delivers it: press, release, double click, release.
void DoubleClick(TThumbnailGrid& Grid, int Row) {
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, CentreOf(Grid, Row));
    QTest::mouseDClick(Grid.viewport(), Qt::LeftButton, {}, CentreOf(Grid, Row));
    QTest::mouseRelease(Grid.viewport(), Qt::LeftButton, {}, CentreOf(Grid, Row));
}

} // namespace

class TestThumbnailGrid : public QObject {
    Q_OBJECT

private slots:
    void TagsNameItemsForGood() {
        TThumbnailModel Model;
        const TThumbnailTag A = Model.Add("a");
        const TThumbnailTag B = Model.Add("b", Filled(Qt::red));
        const TThumbnailTag C = Model.Add("c");
        QCOMPARE(Model.Count(), 3);
        QCOMPARE(Model.RowOf(B), 1);
        QCOMPARE(IconColour(Model, 1), QColor(Qt::red));
        QVERIFY(!IconColour(Model, 0).isValid());
        Model.Remove(0);
        QCOMPARE(Model.RowOf(A), -1);
        QCOMPARE(Model.RowOf(C), 1);
        QCOMPARE(Model.CaptionAt(1), QString("c"));
        Model.Clear();
        const TThumbnailTag D = Model.Add("d");
        QVERIFY(D != A && D != B && D != C); // a tag is never given again
        QCOMPARE(Model.RowOf(B), -1);
    }

    // Icons posted from worker threads land on their items once the model's thread runs its
    // events; an icon for an item removed before that is dropped, and an item added in its
    // place (same row) keeps its own picture.
    void IconsFromWorkerThreadsReachOnlyLiveItems() {
        TThumbnailModel Model;
        std::vector<TThumbnailTag> Tags;
        for (int I = 0; I < 8; ++I)
            Tags.push_back(Model.Add(QString::number(I)));
        std::vector<std::thread> Workers;
        for (int I = 0; I < 8; ++I)
            Workers.emplace_back([&Model, Tag = Tags[size_t(I)], I] {
                Model.PostIcon(Tag, Filled(QColor(I * 30, 255 - I * 30, 7)));
            });
        for (std::thread& Worker : Workers)
            Worker.join();
        Model.Remove(3); // its icon is on its way
        const TThumbnailTag Late = Model.Add("late", Filled(Qt::blue));
        QVERIFY(!IconColour(Model, 0).isValid()); // nothing arrives before the events run
        QCoreApplication::processEvents();
        for (int I = 0; I < 8; ++I) {
            if (I == 3) {
                QCOMPARE(Model.RowOf(Tags[3]), -1);
                continue;
            }
            QCOMPARE(IconColour(Model, Model.RowOf(Tags[size_t(I)])), QColor(I * 30, 255 - I * 30, 7));
        }
        QCOMPARE(IconColour(Model, Model.RowOf(Late)), QColor(Qt::blue));
    }

    void SelectionDoubleClickAndMenuNameTheirItem() {
        TThumbnailGrid Grid;
        Grid.resize(600, 400);
        for (int I = 0; I < 5; ++I)
            Grid.Model()->Add(QString("item %1").arg(I), Filled(Qt::gray));
        Grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Grid));
        QSignalSpy Selected(&Grid, &TThumbnailGrid::ItemSelected);
        QSignalSpy Activated(&Grid, &TThumbnailGrid::ItemActivated);
        QSignalSpy Menu(&Grid, &TThumbnailGrid::MenuRequested);

        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, CentreOf(Grid, 2));
        QCOMPARE(Grid.SelectedRow(), 2);
        QCOMPARE(Selected.last().at(0).toInt(), 2);
        DoubleClick(Grid, 4);
        QCOMPARE(Activated.count(), 1);
        QCOMPARE(Activated.last().at(0).toInt(), 4);

        // The menu names the item under the pointer, whatever is selected.
        Grid.SelectRow(1);
        const QPoint Over3 = CentreOf(Grid, 3);
        QContextMenuEvent Event(QContextMenuEvent::Mouse, Over3, Grid.viewport()->mapToGlobal(Over3));
        QCoreApplication::sendEvent(Grid.viewport(), &Event);
        QCOMPARE(Menu.count(), 1);
        QCOMPARE(Menu.last().at(0).toInt(), 3);
        QCOMPARE(Grid.SelectedRow(), 1);
        const QPoint Outside(590, 390);
        QContextMenuEvent Empty(QContextMenuEvent::Mouse, Outside, Grid.viewport()->mapToGlobal(Outside));
        QCoreApplication::sendEvent(Grid.viewport(), &Empty);
        QCOMPARE(Menu.last().at(0).toInt(), -1);

        Grid.SelectRow(-1);
        QCOMPARE(Grid.SelectedRow(), -1);
        QCOMPARE(Selected.last().at(0).toInt(), -1);
    }

    // An edit in place is reported and changes the caption only when the owner takes it.
    void CaptionEditsWaitForTheOwner() {
        TThumbnailGrid Grid;
        Grid.resize(400, 300);
        Grid.Model()->Add("first", Filled(Qt::gray));
        Grid.Model()->Add("second", Filled(Qt::gray));
        Grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Grid));
        QVERIFY(!(Grid.Model()->flags(Grid.Model()->index(0)) & Qt::ItemIsEditable));
        Grid.Model()->SetCaptionsEditable(true);
        bool Take = false;
        QStringList Edits;
        connect(Grid.Model(), &TThumbnailModel::CaptionEdited, &Grid, [&](int Row, const QString& Text) {
            Edits << QString("%1:%2").arg(Row).arg(Text);
            if (Take) Grid.Model()->SetCaption(Row, Text);
        });
        for (const bool Taken : {false, true}) {
            Take = Taken;
            Grid.SelectRow(1);
            Grid.setFocus();
            QTest::keyClick(Grid.viewport(), Qt::Key_F2);
            auto* Editor = Grid.findChild<QLineEdit*>();
            QVERIFY(Editor);
            Editor->selectAll();
            QTest::keyClicks(Editor, Taken ? "kept" : "refused");
            QTest::keyClick(Editor, Qt::Key_Return);
            QTRY_VERIFY(!Grid.findChild<QLineEdit*>() || !Grid.findChild<QLineEdit*>()->isVisible());
        }
        QCOMPARE(Edits, QStringList({"1:refused", "1:kept"}));
        QCOMPARE(Grid.Model()->CaptionAt(1), QString("kept"));
    }

    void SingleColumnStacksItemsInTheMiddle() {
        TThumbnailGrid Grid;
        Grid.resize(300, 600);
        Grid.SetSingleColumn(true);
        for (int I = 0; I < 3; ++I)
            Grid.Model()->Add(QString::number(I), Filled(Qt::gray));
        Grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Grid));
        const QRect First = Grid.visualRect(Grid.Model()->index(0));
        const QRect Third = Grid.visualRect(Grid.Model()->index(2));
        QCOMPARE(First.center().x(), Third.center().x());
        QVERIFY(Third.top() > First.bottom());
        const int Centre = Grid.viewport()->mapTo(&Grid, First.center()).x();
        QVERIFY2(qAbs(Centre - Grid.width() / 2) <= 3, qPrintable(QString("item at %1 of %2").arg(Centre).arg(Grid.width())));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestThumbnailGrid)
#include "test_ThumbnailGrid.moc"
