// The side panels on their own, without a main window: the values their controls take and
// what they report.
#include "editor/panels/EffectPanels.h"
#include "editor/panels/FaceWarpPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace tessel {

// Builds single side panels on a bare page and checks their starting values, how sliders and edits
// follow each other, and the signals they send. init() makes a new page for every test and every
// data row, so a panel always starts from its constructor's values. The warp brush tests type into
// an edit, then compare the bar, the text, the getter and the last signal, which must all agree.
// Panels are created with plain new because the page owns them.
class TestPanelUnits : public QObject {
    Q_OBJECT

    // A page column as the window's side pages have: panels go above its closing stretch.
    std::unique_ptr<QWidget> Page;

    static void Type(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        Edit->setText(Text);
        // setText() alone does not finish an edit; the Return key does, and that makes the panel
        // read the text.
        QTest::keyClick(Edit, Qt::Key_Return);
    }

private slots:
    void init() {
        Page = std::make_unique<QWidget>();
        (new QVBoxLayout(Page.get()))->addStretch(1);
        // The page has to be on screen for its children to take focus and be laid out, which the
        // typing and grid tests need.
        Page->show();
    }
    // Deletes the panels along with the page, so tests must not delete them or keep pointers to
    // them.
    void cleanup() { Page.reset(); }

    void panelsGoAboveThePageStretchHiddenUntilOpened() {
        auto* First = new TUnsharpPanel(Page.get());
        auto* Second = new TSoftBlurPanel(Page.get());
        auto* Column = static_cast<QVBoxLayout*>(Page->layout());
        // Panels line up in the order they are created, each put before the last item, so the
        // stretch moves from index 0 to index 2.
        QCOMPARE(Column->indexOf(First), 0);
        QCOMPARE(Column->indexOf(Second), 1);
        QVERIFY(Column->itemAt(2)->spacerItem());
        QVERIFY(First->isHidden() && Second->isHidden());
        QSignalSpy Opened(First, &TSidePanel::Opened);
        // Changed while the panel is still hidden, so the minimum found below must come from
        // Open().
        First->trbRadiusUnsharp->setValue(150);
        First->Open();
        QVERIFY(!First->isHidden());
        QCOMPARE(Opened.count(), 1);
        QCOMPARE(First->trbRadiusUnsharp->value(), First->trbRadiusUnsharp->minimum());
    }

    void redEyePanelOpensAtItsStartingValuesWithEditsFollowingTheSliders() {
        auto* Panel = new TRedEyePanel(Page.get());
        Panel->trbSelectionSize->setValue(40);
        Panel->trbDarkness->setValue(90);
        Panel->trbExpand->setValue(5);
        QCOMPARE(Panel->edtSelectionSize->value(), 70); // the area size counts from 30
        QCOMPARE(Panel->edtExpand->value(), 5);
        // Resets size and darkness only: size 40 goes back to 20, shown as 20 + 30 = 50, and
        // darkness 90 to 25.
        Panel->Open();
        QCOMPARE(Panel->trbSelectionSize->value(), 20);
        QCOMPARE(Panel->edtSelectionSize->value(), 50);
        QCOMPARE(Panel->trbDarkness->value(), 25);
        QCOMPARE(Panel->edtDarkness->value(), 25);
        QCOMPARE(Panel->trbExpand->value(), 5); // the border is kept
        Panel->EnableControls(false);
        QVERIFY(!Panel->trbDarkness->isEnabled() && !Panel->chkShowSelection3->isEnabled());
        Panel->EnableControls(true);
        QVERIFY(Panel->edtExpand->isEnabled() && Panel->chkShowSelection3->isEnabled());
    }

    void softBlurPanelOpensAtTheSmallestRadius() {
        auto* Panel = new TSoftBlurPanel(Page.get());
        Panel->trbRadiusSoft->setValue(700);
        Panel->trbOpacitySoft->setValue(40);
        Panel->edtRadiusSoft->setValue(70);
        Panel->Open();
        // The slider counts tenths, so position 1 is a radius of 0.1, as 700 was 70 above.
        QCOMPARE(Panel->trbRadiusSoft->value(), 1);
        QCOMPARE(Panel->trbOpacitySoft->value(), 0);
        QCOMPARE(Panel->edtRadiusSoft->value(), 0.1);
    }

    void warpBrushSizeEditTakesWholeSizesUpTo400_data() {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<int>("Position");
        QTest::newRow("in range") << "250" << 250;
        QTest::newRow("spaces around") << " 7 " << 7;
        QTest::newRow("largest") << "400" << 400;
        // A size out of range is refused, not clamped: the bar stays at its starting 99 instead of
        // going to 400. Opacity, further down, does clamp.
        QTest::newRow("above the range") << "401" << 99;
        QTest::newRow("zero") << "0" << 99;
        QTest::newRow("negative") << "-5" << 99;
        QTest::newRow("not a number") << "big" << 99;
        // A fraction is refused too, not rounded to 12 or 13.
        QTest::newRow("fraction") << "12.5" << 99;
        QTest::newRow("empty") << "" << 99;
    }
    void warpBrushSizeEditTakesWholeSizesUpTo400() {
        QFETCH(QString, Typed);
        QFETCH(int, Position);
        auto* Panel = new TFaceWarpPanel(Page.get());
        Panel->Open();
        // Connected after Open(), so that only reports caused by the typing are counted.
        QSignalSpy Sizes(Panel, &TFaceWarpPanel::BrushSizeChanged);
        Type(Panel->edtBrushSize_iwarp, Typed);
        QCOMPARE(Panel->trbBrushSize_iwarp->value(), Position);
        // The edit shows the bar again, and the size is reported even when refused.
        QCOMPARE(Panel->edtBrushSize_iwarp->text(), QString::number(Position));
        QCOMPARE(Panel->BrushSize(), Position);
        // Only the last report matters here; the number of reports is left open.
        QVERIFY(!Sizes.isEmpty());
        QCOMPARE(Sizes.last().at(0).toInt(), Position);
    }

    void warpBrushOpacityEditTakesPercentages_data() {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<int>("Position");
        QTest::addColumn<QString>("Shown");
        // The bar runs to 255, so 50% is 127.5, which goes to 128.
        QTest::newRow("half, to the even neighbour") << "50" << 128 << "50%";
        QTest::newRow("with its sign") << "50%" << 128 << "50%";
        QTest::newRow("whole") << "100" << 255 << "100%";
        QTest::newRow("above 100") << "150" << 255 << "100%";
        QTest::newRow("below 0") << "-20" << 0 << "0%";
        // 10.5% of 255 is 26.775, which rounds to 27. Turned back, 27 is 10.59%, shown as 10%, so
        // the text drops the fraction and can differ from what was typed.
        QTest::newRow("fraction") << "10.5" << 27 << "10%";
        // Text that gives no usable number leaves the bar at its starting 125, which is 49.02% and
        // reads as 49%.
        QTest::newRow("not a number") << "lots" << 125 << "49%";
        // Qt reads "inf" as a valid double, so it needs a refusal of its own; clamping would have
        // given 255.
        QTest::newRow("infinite") << "inf" << 125 << "49%";
    }
    void warpBrushOpacityEditTakesPercentages() {
        QFETCH(QString, Typed);
        QFETCH(int, Position);
        QFETCH(QString, Shown);
        auto* Panel = new TFaceWarpPanel(Page.get());
        Panel->Open();
        QSignalSpy Opacities(Panel, &TFaceWarpPanel::BrushOpacityChanged);
        Type(Panel->edtBrushOpacity_iwarp, Typed);
        QCOMPARE(Panel->trbBrushOpacity_iwarp->value(), Position);
        QCOMPARE(Panel->BrushOpacity(), Position);
        QCOMPARE(Panel->edtBrushOpacity_iwarp->text(), Shown);
        QVERIFY(!Opacities.isEmpty());
        QCOMPARE(Opacities.last().at(0).toInt(), Position);
    }

    // A chosen tool's brush is reported even when the bars keep their positions; the mask
    // tools have no opacity, which stays as it was.
    void showingAToolsBrushReportsItOnce() {
        auto* Panel = new TFaceWarpPanel(Page.get());
        QSignalSpy Sizes(Panel, &TFaceWarpPanel::BrushSizeChanged);
        QSignalSpy Opacities(Panel, &TFaceWarpPanel::BrushOpacityChanged);
        // Passes the positions the bars already have. A QSlider sends no valueChanged for an
        // unchanged value, so ShowBrush() has to report the brush by itself, and exactly once.
        Panel->ShowBrush(Panel->trbBrushSize_iwarp->value(), Panel->trbBrushOpacity_iwarp->value());
        QCOMPARE(Sizes.count(), 1);
        QCOMPARE(Opacities.count(), 1);
        QCOMPARE(Panel->edtBrushSize_iwarp->text(), QString("99"));
        // With no opacity given, the opacity bar stays at 125 and its signal count stays at 1.
        Panel->ShowBrush(30, std::nullopt);
        QCOMPARE(Panel->trbBrushSize_iwarp->value(), 30);
        QCOMPARE(Sizes.last().at(0).toInt(), 30);
        QCOMPARE(Opacities.count(), 1);
        QCOMPARE(Panel->trbBrushOpacity_iwarp->value(), 125);
    }

    // Tool buttons fill the grid two a row; a tool without a place on the panel stays hidden.
    void toolButtonsFillTheGridTwoARow() {
        auto* Panel = new TFaceWarpPanel(Page.get());
        QToolButton* First = Panel->AddToolButton("btnFirst", true);
        // Added between two shown buttons to check that a hidden one takes up no cell.
        QToolButton* Hidden = Panel->AddToolButton("btnHidden", false);
        QToolButton* Second = Panel->AddToolButton("btnSecond", true);
        QToolButton* Third = Panel->AddToolButton("btnThird", true);
        Panel->Open();
        // Lets the layout place the buttons; until then their positions mean nothing.
        QApplication::processEvents();
        QCOMPARE(Panel->findChild<QToolButton*>("btnSecond"), Second);
        QVERIFY(First->isCheckable() && Second->isCheckable());
        QVERIFY(Hidden->isHidden() && !Third->isHidden());
        // First and Second share a row although btnHidden was added between them; Third then
        // starts the next row under First.
        QCOMPARE(First->y(), Second->y());
        QVERIFY(Second->x() > First->x());
        QVERIFY(Third->y() > First->y());
        QCOMPARE(Third->x(), First->x());
    }

    void holdingViewOriginalReportsThePressAndTheRelease() {
        auto* Panel = new TFaceWarpPanel(Page.get());
        Panel->Open();
        QSignalSpy Original(Panel, &TFaceWarpPanel::ShowOriginal);
        // Press and release are sent separately, as when the button is held down: the first must
        // report true, the second false.
        QTest::mousePress(Panel->btnShowtmp_Orig, Qt::LeftButton);
        QTest::mouseRelease(Panel->btnShowtmp_Orig, Qt::LeftButton);
        QCOMPARE(Original.count(), 2);
        QCOMPARE(Original.at(0).at(0).toBool(), true);
        QCOMPARE(Original.at(1).at(0).toBool(), false);
    }
};

} // namespace tessel

// This class has a main() of its own, so it is built as a program separate from the other tests.
QTEST_MAIN(tessel::TestPanelUnits)
#include "test_panelunits.moc"
