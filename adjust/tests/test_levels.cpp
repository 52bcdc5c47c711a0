// The levels dialog driven through its controls, its histogram maps and the colour pick
// from the view.
#include "adjust/ClickSlider.h"
#include "adjust/HistogramView.h"
#include "adjust/ViewColorPick.h"
#include "adjust/frmLevel.h"
#include "adjust/tests/DialogDriver.h"

#include <QDoubleSpinBox>
#include <QPushButton>

#include <limits>

namespace tessel {

using namespace test;

using TPoints = TLevelsParams::TPoints;

// QCOMPARE is a template and finds this operator through the namespace of its arguments, so it has
// to stand here and not in the unnamed namespace below. All four points take part, in the order
// the braces in the tests use: input low, input high, output low, output high.
bool operator==(const TPoints& A, const TPoints& B) {
    return A.InLow == B.InLow && A.InHigh == B.InHigh && A.OutLow == B.OutLow && A.OutHigh == B.OutHigh;
}

namespace {

// Levels that are not named stay at 0. Slot 256, past the 256 levels, carries the highest count.
THistogram WithCounts(std::initializer_list<std::pair<int, int32_t>> Counts) {
    THistogram H{};
    for (auto [Level, Count] : Counts)
        H[size_t(Level)] = Count;
    // The range ends before slot 256, so the maximum is taken over the levels alone.
    H[256] = *std::max_element(H.begin(), H.begin() + 256);
    return H;
}

// 100,000 pixels at 128 make the threshold 50; the red channel's first level with 50 or
// more is 10, with 40 pixels spread over 2..9.
THistograms AutoFixture() {
    THistogram Red = WithCounts({{128, 100000}, {10, 60}, {240, 70}});
    // These counts go in after the maximum was stored, which stays right because 5 is far below
    // 100,000.
    for (int Level = 2; Level <= 9; ++Level)
        Red[size_t(Level)] = 5;
    const THistogram Green = WithCounts({{128, 100000}, {20, 55}, {200, 80}});
    // With a single filled level, the first and the last level over the threshold are the same
    // one, the narrowest case for automatic levels.
    const THistogram Blue = WithCounts({{128, 100000}});
    return {Red, Green, Blue};
}

} // namespace

// Checks the levels dialog together with the free functions for its histogram and for colour
// picking. The function tests use plain numbers; the dialog tests work the controls and compare
// them with Params, which holds the committed values and may differ from what is shown. Histograms
// are filled in before the dialog is shown, because showing keeps the copy that reset later
// restores. In the picking test the code plays the host: it waits for a request flag, supplies a
// colour and raises the ready flag.
class TestLevels : public QObject {
    Q_OBJECT

private slots:
    void HistogramMapsKeepToTheirRange() {
        // Columns are drawn wide enough for any counts.
        const struct {
            // The rows fit Height - 1 - round(Count × Height / (Highest + 1)). For 50 of 99 that
            // is 102 - round(51.5) = 50, and for an empty level it is 102, the bottom row. At the
            // largest 32-bit count the quotient rounds to the full 103, so the top is -1, one row
            // above the image. Both the + 1 and the product need 64 bits there.
            int Height;
            int64_t Count, Highest;
            int Top;
        } Bars[] = {{103, 0, 100, 102},
                    {103, 100, 100, 0},
                    {103, 50, 99, 50},
                    {103, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), -1},
                    {103, 2000000000, 2100000000, 4}};
        for (const auto& Bar : Bars)
            QCOMPARE(HistogramBarTop(Bar.Height, Bar.Count, Bar.Highest), Bar.Top);

        THistogram Saved{};
        // Level n holds n + 1 pixels, so each level has a different count and sums over a run of
        // levels can be worked out by hand.
        for (int Level = 0; Level < 256; ++Level)
            Saved[size_t(Level)] = Level + 1;
        const THistogram Spread = RemapHistogram(Saved, 10, 20);
        QCOMPARE(Spread[0], 66);  // levels 0..10
        QCOMPARE(Spread[26], 12); // level 11 at round(255 / 10) = 26 (25.5 to even)
        // Levels 20 to 255 gather here: 21 + 22 + ... + 256 = 32686. The first term and the last
        // one make the formula begin at 21.
        QCOMPARE(Spread[255], 21 * 2 + (256 - 21) * (257 + 21) / 2 - 21);
        QCOMPARE(Spread[256], Spread[255]);
        // A white point at or below the black point divides nothing.
        for (const auto& [Black, White] : {std::pair{100, 100}, std::pair{120, 40}}) {
            const THistogram Flat = RemapHistogram(Saved, Black, White);
            // Levels 0 up to and including the black point go to 0: for 100 that is 1 + ... + 101
            // = 5151.
            QCOMPARE(Flat[0], (Black + 1) * (Black + 2) / 2);
            // The two ends together hold the whole 32896 pixels, so none are lost.
            QCOMPARE(int64_t(Flat[0]) + Flat[255], int64_t(256) * 257 / 2);
            // The range runs over levels 1 to 254, leaving out both ends, and each must be empty.
            QCOMPARE(std::count(Flat.begin() + 1, Flat.begin() + 255, 0), 254);
        }
        // Sums past 32 bits saturate.
        THistogram Huge{};
        Huge.fill(std::numeric_limits<int32_t>::max() / 2);
        // Levels 0 to 250 add 251 counts of about a thousand million; a wrapped sum could come out
        // negative.
        QCOMPARE(RemapHistogram(Huge, 250, 252)[0], std::numeric_limits<int32_t>::max());
    }

    void GammaSliderAndEditStayInStep() {
        TfrmLevels Dialog;
        Dialog.show();
        // Position 255 is gamma 1. Below it the gamma is 1 + 2.034 × ((255 - position) / 210)², so
        // 100 gives 2.108, shown as 2.11. Above it the same curve is used as a reciprocal: 300
        // gives 1 / 1.0934, shown as 0.91.
        const struct {
            int Position;
            double Shown;
        } Moves[] = {{0, 4.0}, {100, 2.11}, {200, 1.14}, {255, 1.0}, {300, 0.91}, {510, 0.25}};
        for (const auto& Move : Moves) {
            MoveSlider(Dialog.trbGamma, Move.Position);
            QCOMPARE(Dialog.edtGamma->value(), Move.Shown);
            // The committed gamma comes from the rounded number shown, 1 / 2.11 and not 1 / 2.108,
            // so the edit and the result agree.
            QCOMPARE(Dialog.Params.Gamma, 1 / Move.Shown);
        }
        // round(255 - 210 × sqrt(1.5 / 2.034)) = 75, and the gamma shown is the one typed.
        TypeAndLeave(Dialog.edtGamma, "2.5");
        QCOMPARE(Dialog.trbGamma->value(), 75);
        // Position 75 would read back as 2.49, so moving the slider to follow the edit must not
        // write the edit again.
        QCOMPARE(Dialog.edtGamma->value(), 2.5);
        QCOMPARE(Dialog.Params.Gamma, 0.4);
        TypeAndLeave(Dialog.edtGamma, "0.5");
        // Below 1 the reciprocal is used: 1 / 0.5 = 2, and round(255 + 210 × sqrt(1 / 2.034)) =
        // 402.
        QCOMPARE(Dialog.trbGamma->value(), 402);
        // The gamma shows no decimals it does not need.
        const struct {
            int Position;
            const char* Text;
        } Texts[] = {{0, "4"}, {255, "1"}, {100, "2.11"}, {510, "0.25"}, {300, "0.91"}};
        for (const auto& T : Texts) {
            MoveSlider(Dialog.trbGamma, T.Position);
            QCOMPARE(Shown(Dialog.edtGamma), QString(T.Text));
        }
    }

    void PointsKeepTheirGap() {
        TfrmLevels Dialog;
        Dialog.show();
        TypeAndLeave(Dialog.edtInputHigh, "251");
        QCOMPARE(Dialog.Params.Master.InHigh, uint8_t(251));
        TypeAndLeave(Dialog.edtInputLow, "250");
        // With the white point at 251, a black point of 250 leaves a gap of 1, so the edit returns
        // to the committed 0 and is not moved to the nearest allowed value. The 249 typed next
        // leaves exactly 2 and is taken.
        QCOMPARE(Dialog.edtInputLow->value(), 0.0);
        QCOMPARE(Dialog.trbInputLow->value(), 0);
        TypeAndLeave(Dialog.edtInputLow, "249");
        QCOMPARE(Dialog.trbInputLow->value(), 249);
        QCOMPARE(Dialog.Params.Master.InLow, uint8_t(249));
        // Dragging stops at the gap from the other's committed point.
        MoveSlider(Dialog.trbOutputLow, 255);
        QCOMPARE(Dialog.trbOutputLow->value(), 253);
        QCOMPARE(Dialog.edtOutputLow->value(), 253.0);
        TypeAndLeave(Dialog.edtOutputHigh, "254");
        // The same rule from the other side: 254 is only 1 above the output low of 253, so the
        // edit goes back to 255.
        QCOMPARE(Dialog.edtOutputHigh->value(), 255.0);
        QCOMPARE(Dialog.Params.Master, (TPoints{249, 251, 253, 255}));
        // A press on a slider lands by form B.
        Dialog.trbOutputLow->setFixedWidth(273);
        // The fixed width makes the landing place independent of the layout. One press moves the
        // point from 253 to 128 and commits it.
        ClickSliderAt(Dialog.trbOutputLow, 135);
        QCOMPARE(Dialog.trbOutputLow->value(), 128);
        QCOMPARE(Dialog.Params.Master.OutLow, uint8_t(128));
    }

    void AutoLevelsAndReset() {
        TfrmLevels Dialog;
        Dialog.Histograms = AutoFixture();
        Dialog.show();
        // Cleared after showing, so that the check below can only see what the button raised.
        Dialog.Changed = false;
        QTest::mouseClick(Dialog.btnAutolevel, Qt::LeftButton);
        QVERIFY(Dialog.Changed);
        // The points go one level outside the first and last level that reach the threshold: 10 -
        // 1 = 9 and 240 + 1 = 241. The levels 2 to 9, with 5 pixels each, are passed over.
        QCOMPARE(Dialog.Params.Red, (TPoints{9, 241, 0, 255}));
        QCOMPARE(Dialog.Params.Green, (TPoints{19, 201, 0, 255}));
        // Even a single level leaves 127 and 129, which just keeps the gap of two.
        QCOMPARE(Dialog.Params.Blue, (TPoints{127, 129, 0, 255}));
        // The red histogram shows the result: levels 0..9 gather at 0.
        QCOMPARE(Dialog.Histograms[0][0], 40);
        // (240 - 9) × 255 / (241 - 9) = 253.9, which rounds to 254.
        QCOMPARE(Dialog.Histograms[0][254], 70); // level 240, just inside the white point
        // Reset restores what was shown at opening, commits nothing.
        MoveSlider(Dialog.trbInputLow, 30);
        Dialog.Changed = false;
        Dialog.ResetLevels();
        QVERIFY(!Dialog.Changed);
        // The committed master point keeps its 30 while its slider goes to 0; the channel points
        // in Params do go back to their defaults.
        QCOMPARE(Dialog.Params.Master.InLow, uint8_t(30));
        QCOMPARE(Dialog.trbInputLow->value(), 0);
        QCOMPARE(Dialog.Params.Red, TPoints{});
        QCOMPARE(Dialog.Histograms, AutoFixture());
        // Too few pixels for a threshold: every channel keeps 0 and 255.
        TfrmLevels Small;
        // At 50 in 100,000, or one in 2,000, a count of 1999 comes to less than one pixel, so the
        // lone filled levels must not be taken as limits.
        Small.Histograms = {WithCounts({{128, 1999}}), WithCounts({{3, 10}}), WithCounts({{250, 10}})};
        Small.show();
        QTest::mouseClick(Small.btnAutolevel, Qt::LeftButton);
        for (const TPoints* P : {&Small.Params.Red, &Small.Params.Green, &Small.Params.Blue})
            QCOMPARE(*P, TPoints{});
    }

    void OkTakesTypedPointsAndCancelKeepsTheCommitted() {
        TfrmLevels Dialog;
        int Result = RunModal(Dialog, [&] {
            TypeInto(Dialog.edtOutputLow, "20");
            TypeInto(Dialog.edtGamma, "1.5");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Params.Master, (TPoints{0, 255, 20, 255}));
        QCOMPARE(Dialog.Params.Gamma, 1 / 1.5);
        // Cleared before the second showing, so the check after it covers both the opening and the
        // cancel.
        Dialog.Changed = false;
        Result = RunModal(Dialog, [&] {
            // Each showing starts the controls afresh and leaves the committed values.
            QCOMPARE(Dialog.trbOutputLow->value(), 0);
            QCOMPARE(Dialog.Params.Master.OutLow, uint8_t(20));
            TypeInto(Dialog.edtInputLow, "90");
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        QVERIFY(!Dialog.Changed);
        QCOMPARE(Dialog.Params.Master.InLow, uint8_t(0));
    }

    // Compact counts for one showing: it is taken back as the dialog is shown, so the next showing
    // has the output panel again without the caller doing anything.
    void CompactShowingLeavesOutTheOutputPanel() {
        TfrmLevels Dialog;
        Dialog.Compact = true;
        Dialog.show();
        QVERIFY(!Dialog.Panel2->isVisible());
        QVERIFY(!Dialog.Compact);
        Dialog.hide();
        Dialog.show();
        QVERIFY(Dialog.Panel2->isVisible());
    }

    void PickFromTheViewFillsTheBlackAndWhitePoints() {
        TfrmLevels Dialog;
        Dialog.show();
        QWidget View;
        // The view lies to the right of the dialog's frame, so a press in it cannot count as one
        // inside the dialog.
        View.setGeometry(Dialog.frameGeometry().right() + 50, 10, 200, 200);
        View.show();
        QTest::mouseClick(Dialog.btnPickBlack, Qt::LeftButton);
        QVERIFY(Dialog.btnPickBlack->isChecked());
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(30, 40));
        QVERIFY(Dialog.PickBlackRequested);
        QVERIFY(!Dialog.PickWhiteRequested);
        QCOMPARE(Dialog.PickPoint, View.mapToGlobal(QPoint(30, 40)));
        // A press inside the dialog is no pick.
        Dialog.PickBlackRequested = false;
        // The request flag was lowered by hand just before, so this press would show if it raised
        // it again.
        QTest::mousePress(Dialog.Image1, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!Dialog.PickBlackRequested);
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(30, 40));
        // The host answers with the colour (red in the low byte).
        Dialog.Changed = false;
        // The bytes run blue, green, red from the top: 0x302010 is red 0x10, green 0x20, blue
        // 0x30, and the style sheet writes it the other way round as #102030.
        Dialog.BlackColor = 0x302010;
        Dialog.PickedColorReady = true;
        // The answer is taken up from the event loop, not at the assignment, so the test has to
        // keep events running until the dialog lowers the flag.
        QTRY_VERIFY(!Dialog.PickedColorReady);
        QVERIFY(!Dialog.PickBlackRequested);
        QVERIFY(Dialog.Changed);
        QCOMPARE(Dialog.Params.Red.InLow, uint8_t(0x10));
        QCOMPARE(Dialog.Params.Green.InLow, uint8_t(0x20));
        QCOMPARE(Dialog.Params.Blue.InLow, uint8_t(0x30));
        QVERIFY(Dialog.Shape1->styleSheet().contains("#102030"));
        // The white button takes over; picking stays on for further clicks.
        QTest::mouseClick(Dialog.btnPickWhite, Qt::LeftButton);
        QVERIFY(!Dialog.btnPickBlack->isChecked());
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(Dialog.PickWhiteRequested);
        Dialog.WhiteColor = 0xE0F0C8;
        Dialog.PickedColorReady = true;
        QTRY_VERIFY(!Dialog.PickWhiteRequested);
        QCOMPARE(Dialog.Params.Red.InHigh, uint8_t(0xC8));
        QCOMPARE(Dialog.Params.Blue.InHigh, uint8_t(0xE0));
        // A slider press ends picking.
        QTest::mousePress(Dialog.trbGamma, Qt::LeftButton, {}, QPoint(5, 5));
        // The press must both release the button and stop the watch on other windows; the press in
        // the view that follows checks the second.
        QVERIFY(!Dialog.btnPickWhite->isChecked());
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!Dialog.PickWhiteRequested);
    }

    void HostPickKeepsToTheRegion() {
        // The region runs from 0 to width - 1 and height - 1, so (99, 49) is on it and (100, 4) is
        // not. Strict also leaves out column 0 and row 0: (0, 5) is off, (1, 1) is on.
        const struct {
            QPoint P;
            bool Strict, On;
        } Cases[] = {{{0, 0}, false, true},    {{0, 5}, true, false},   {{1, 1}, true, true},
                     {{-1, 4}, false, false},  {{4, -1}, false, false}, {{99, 49}, false, true},
                     {{100, 4}, false, false}, {{4, 50}, true, false}};
        for (const auto& Case : Cases)
            QCOMPARE(PickOnRegion(Case.P, QSize(100, 50), Case.Strict), Case.On);
        // A photo centred in a larger view: its top-left pixel is region point (0, 0).
        QCOMPARE(PickRegionPoint(QPoint(40, 25), QPoint(40, 25)), QPoint(0, 0));
        // A left edge scrolled out to -300 counts as 0, so x stays 40 instead of becoming 340; y
        // is 25 - 25 = 0.
        QCOMPARE(PickRegionPoint(QPoint(40, 25), QPoint(-300, 25)), QPoint(40, 0));
    }
};

} // namespace tessel

// QTEST_MAIN creates the QApplication first, which has to exist before a test builds its first
// widget.
QTEST_MAIN(tessel::TestLevels)
#include "test_levels.moc"
