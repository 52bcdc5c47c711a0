// The colour balance dialog driven through its controls: zones, the settling Changed
// flag, the face-colour match with a pick from the view.
#include "adjust/ClickSlider.h"
#include "adjust/tests/DialogDriver.h"
#include "adjust/untAdjustColor.h"
#include "imaging/common.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>

namespace tessel {

using namespace test;

namespace {

// The target given the face's luma, less the face.
std::array<int8_t, 3> ExpectedOffsets(std::array<uint8_t, 3> Face, std::array<uint8_t, 3> Target) {
    // Target is a by-value copy, so giving it the face's luma here leaves the caller's array
    // alone. For the face 200, 150, 120 that luma is 59.8 + 88.05 + 13.68 = 161.53.
    SetPixelLuminance(Target[0], Target[1], Target[2], 0.299 * Face[0] + 0.587 * Face[1] + 0.114 * Face[2]);
    // The differences are ints and have to fit -128..127, which holds for the colours used below;
    // brace initialisation would reject the narrowing without the casts.
    return {int8_t(Target[0] - Face[0]), int8_t(Target[1] - Face[1]), int8_t(Target[2] - Face[2])};
}

} // namespace

// Each test builds its own dialog, so no zone, colour or flag carries over from one test to the
// next.
class TestColorBalance : public QObject {
    Q_OBJECT

private slots:
    // Slider positions run to 255 for 100 percent, while the edits hold whole percentages. A move
    // is therefore rounded to a percentage and the slider is put back on that percentage's
    // position.
    void SlidersSettleOnTheirPercentages() {
        TfrmAdjustColor Dialog;
        Dialog.show();
        MoveSlider(Dialog.trbred, 100);
        // 100 / 2.55 = 39.2 shows as 39, and 39 × 2.55 = 99.45 puts the slider on 99.
        QCOMPARE(Dialog.edtRed->value(), 39.0);
        QCOMPARE(Dialog.trbred->value(), 99);
        // Any typed value sets all five sliders from their edits.
        TypeInto(Dialog.edtContrast, "-20");
        // -20 × 2.55 = -51. Red has to stay on 99 when the sliders are set again from the edits,
        // so the rounding must not drift on a second pass.
        QCOMPARE(Dialog.trbContrast->value(), -51);
        QCOMPARE(Dialog.trbred->value(), 99);
        // At 528 pixels the usable track is 510 pixels for the 510 steps of -255..255, one pixel a
        // step, with 0 at x = 262. A click 102 pixels further right gives 102, which is exactly 40
        // percent.
        Dialog.trbBrightness->setFixedWidth(528);
        ClickSliderAt(Dialog.trbBrightness, 262 + 102);
        QCOMPARE(Dialog.trbBrightness->value(), 102);
        QCOMPARE(Dialog.edtBrightness->value(), 40.0);
        QCOMPARE(Dialog.Params.Brightness, int8_t(40));
        QCOMPARE(Dialog.Params.Contrast, int8_t(-20));
        QCOMPARE(Dialog.Params.CyanRed[1], int8_t(39));
    }

    void ZonesKeepTheirOwnShifts() {
        TfrmAdjustColor Dialog;
        Dialog.show();
        // Zone 1 is the one checked at the start, which is why shifts typed before any zone click
        // are expected at index 1.
        QVERIFY(Dialog.ZoneButtons[1]->isChecked());
        TypeAndLeave(Dialog.edtRed, "50");
        TypeAndLeave(Dialog.edtBlue, "-30");
        // The click goes near the left edge, onto the radio indicator, because a button wider than
        // its label need not react at its centre.
        QTest::mouseClick(Dialog.ZoneButtons[3], Qt::LeftButton, {},
                          QPoint(4, Dialog.ZoneButtons[3]->height() / 2));
        QCOMPARE(Dialog.CurrentZone, 3);
        // Zone 3 has no red shift yet, so the edit must drop the 50 that belongs to zone 1.
        QCOMPARE(Dialog.edtRed->value(), 0.0);
        TypeAndLeave(Dialog.edtGreen, "12");
        QTest::mouseClick(Dialog.ZoneButtons[1], Qt::LeftButton, {},
                          QPoint(4, Dialog.ZoneButtons[1]->height() / 2));
        QCOMPARE(Dialog.edtRed->value(), 50.0);
        // -30 × 2.55 = -76.5 is expected to land on -76; rounding the half away from zero would
        // give -77.
        QCOMPARE(Dialog.trbBlue->value(), -76);
        // The arrays are indexed by zone, so only entries 1 and 3 may be filled, each in the
        // colour axis that was typed.
        QCOMPARE(Dialog.Params.CyanRed, (TColorBalanceParams::TZoneShifts{0, 50, 0, 0}));
        QCOMPARE(Dialog.Params.MagentaGreen, (TColorBalanceParams::TZoneShifts{0, 0, 0, 12}));
        QCOMPARE(Dialog.Params.YellowBlue, (TColorBalanceParams::TZoneShifts{0, -30, 0, 0}));
    }

    void ChangedRisesOnceAfterTheLastCommitSettles() {
        TfrmAdjustColor Dialog;
        Dialog.show();
        // The second move comes 50 ms after the first, while the flag is still down, so it has to
        // start the wait afresh.
        MoveSlider(Dialog.trbred, 60);
        QTest::qWait(50);
        MoveSlider(Dialog.trbred, 80);
        QElapsedTimer SinceLast;
        SinceLast.start();
        QVERIFY(!Dialog.Changed);
        // The retrying check runs the event loop, without which the dialog's timer could not fire.
        QTRY_VERIFY(Dialog.Changed);
        // Counted from the second move. A wait still running from the first move would have had a
        // head start of at least 50 ms.
        QVERIFY(SinceLast.elapsed() >= 100);
        // Once: the timer has stopped.
        Dialog.Changed = false;
        QTest::qWait(250);
        QVERIFY(!Dialog.Changed);
    }

    void OkCommitsWithoutRaisingChanged() {
        TfrmAdjustColor Dialog;
        // OK with nothing edited must close the dialog as accepted and leave Changed down.
        int Result = RunModal(Dialog, [&] { QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton); });
        QCOMPARE(Result, int(QDialog::Accepted));
        QVERIFY(!Dialog.Changed);
        Result = RunModal(Dialog, [&] {
            // The edit is not left before OK is pressed, so the typed 25 has to reach Params
            // without a focus change made by the test.
            TypeInto(Dialog.edtBrightness, "25");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Dialog.Params.Brightness, int8_t(25));
        Result = RunModal(Dialog, [&] {
            // Each showing starts from nothing.
            QCOMPARE(Dialog.edtBrightness->value(), 0.0);
            TypeInto(Dialog.edtRed, "70");
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        // The 70 was typed but then cancelled, so it must not turn up in Params.
        QCOMPARE(Dialog.Params.CyanRed[1], int8_t(0));
        QVERIFY(!Dialog.Changed);
    }

    void FaceColourPickedFromTheViewMeetsTheTarget() {
        TfrmAdjustColor Dialog;
        Dialog.show();
        // The default target is shown and counts before any pick.
        const std::array<uint8_t, 3> Default{231, 189, 173};
        QCOMPARE(Dialog.FaceTarget, Default);
        // 593 / 3 = 197.67, cut to 197 by the integer division.
        QCOMPARE(Dialog.Params.TargetLevel, uint8_t((231 + 189 + 173) / 3));
        QVERIFY(Dialog.Shape2->styleSheet().contains("#e7bdad"));
        QVERIFY(Dialog.btnPickOrig->isChecked());
        // A target alone gives no offsets; they need a picked face colour as well.
        QCOMPARE(Dialog.Params.FaceOffset, (std::array<int8_t, 3>{}));
        QWidget View;
        // The view stands to the right of the dialog's frame, so the two windows do not overlap
        // and the press belongs to the view.
        View.setGeometry(Dialog.frameGeometry().right() + 40, 0, 100, 100);
        View.show();
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(Dialog.PickRequested);
        // The pick point is in screen coordinates, since the pressed widget is not part of the
        // dialog.
        QCOMPARE(Dialog.PickPoint, View.mapToGlobal(QPoint(10, 10)));
        // The test plays the part of the dialog's owner and answers the request. Red sits in the
        // lowest byte, and the colour is stored before the ready flag announces it.
        Dialog.PickedColor = 200 | 150 << 8 | 120 << 16;
        Dialog.PickedColorReady = true;
        // The dialog takes the colour while events run and clears the flag itself, which is the
        // sign that the values below can be read.
        QTRY_VERIFY(!Dialog.PickedColorReady);
        QVERIFY(!Dialog.PickRequested);
        QCOMPARE(Dialog.FaceOrig, (std::array<uint8_t, 3>{200, 150, 120}));
        QCOMPARE(Dialog.Params.FaceOffset, ExpectedOffsets({200, 150, 120}, Default));
        QVERIFY(Dialog.Shape1->styleSheet().contains("#c89678"));
        QTRY_VERIFY(Dialog.Changed);
        // Another skin swatch moves the target; the offsets follow.
        Dialog.Changed = false;
        QTest::mouseClick(Dialog.SkinSwatches[13], Qt::LeftButton);
        QCOMPARE(Dialog.FaceTarget, (std::array<uint8_t, 3>{146, 89, 59}));
        // The face stays 200, 150, 120, so its luma is still the one the new target is brought to;
        // only the target's own colour differs.
        QCOMPARE(Dialog.Params.FaceOffset, ExpectedOffsets({200, 150, 120}, {146, 89, 59}));
        QTRY_VERIFY(Dialog.Changed);
        // Reset clears the offsets but keeps the colours.
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
        QCOMPARE(Dialog.Params.FaceOffset, (std::array<int8_t, 3>{}));
        // Reset also releases the pick button, so picking has to be switched on again afterwards.
        QVERIFY(!Dialog.btnPickOrig->isChecked());
    }
};

} // namespace tessel

// The test class is declared in this source file, so its moc output has to be included here, after
// the class. The private slots run in the order they are declared.
QTEST_MAIN(tessel::TestColorBalance)
#include "test_colorbalance.moc"
