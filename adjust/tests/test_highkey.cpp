// The high-key dialog driven through its controls, with its remembered settings.
#include "adjust/ClickSlider.h"
#include "adjust/frmHighkey.h"
#include "adjust/tests/DialogDriver.h"
#include "platform/Settings.h"

#include <QDoubleSpinBox>
#include <QPushButton>

namespace tessel {

using namespace test;

// Works the high-key dialog's sliders, edits and buttons as a user would, then compares the
// controls with one another, with Params and with the stored settings. The init slot runs before
// each test and removes the stored values, so a test meets a first opening unless it writes values
// itself. Such values go into the store before the dialog is built. Input is followed at once by
// the checks, so the dialog has to react within the call that delivers it.
class TestHighKey : public QObject {
    Q_OBJECT

    static void ClearSettings() {
        SettingsStore& Store = SettingsStore::user();
        // Closing the dialog writes these values to the same user store, so a setting left off
        // this list would carry over into the next test's opening.
        for (const char* Name : {"Highkey_Amount", "Highkey_InputLow", "Highkey_InputHigh", "Highkey_Gamma",
                                 "Highkey_Hue", "Highkey_Sat"})
            Store.deleteValue(editionRoot(), Name);
    }

private slots:
    void init() { ClearSettings(); }

    // Saturation sets how far the channels away from the hue fall below 255: at 50 they keep half,
    // 127.5 rounded to 128, and at 20 they keep 255 × 0.8 = 204. Saturation 0 gives white, and hue
    // 360 gives the same red as hue 0.
    void TintFromHueAndSaturation() {
        const struct {
            int Hue, Sat;
            std::array<uint8_t, 3> Tint;
        } Cases[] = {{0, 0, {255, 255, 255}}, {120, 50, {128, 255, 128}}, {0, 100, {255, 0, 0}},
                     {240, 100, {0, 0, 255}}, {360, 100, {255, 0, 0}},    {60, 20, {255, 255, 204}}};
        for (const auto& Case : Cases)
            QCOMPARE(HighKeyTint(Case.Hue, Case.Sat), Case.Tint);
    }

    void FirstOpeningAndControlsInStep() {
        TfrmHighkeys Dialog;
        Dialog.show();
        QCOMPARE(Dialog.trbAmount->value(), 0);
        QCOMPARE(Dialog.Params.Levels.Master.InLow, uint8_t(0));
        QCOMPARE(Dialog.Params.Levels.Master.InHigh, uint8_t(255));
        QCOMPARE(Dialog.edtGamma->value(), 1.0);
        QCOMPARE(Dialog.Params.Tint, (std::array<uint8_t, 3>{255, 255, 255}));
        QVERIFY(Dialog.Shape3->styleSheet().contains("#ffffff"));
        // The black point stops two short of the white point; a typed 254 is put back.
        MoveSlider(Dialog.trbInputLow, 255);
        QCOMPARE(Dialog.trbInputLow->value(), 253);
        // The limit is the white point less two, 255 - 2 = 253, and the held value reaches Params,
        // not just the slider.
        QCOMPARE(Dialog.Params.Levels.Master.InLow, uint8_t(253));
        TypeAndLeave(Dialog.edtInputLow, "254");
        QCOMPARE(Dialog.edtInputLow->value(), 253.0);
        // A hue typed past 255 stays as typed.
        TypeInto(Dialog.edtHue, "300");
        QCOMPARE(Dialog.trbHue->value(), 300);
        QCOMPARE(Dialog.edtHue->value(), 300.0);
        TypeInto(Dialog.edtHue, "120");
        TypeInto(Dialog.edtSat, "50");
        QCOMPARE(Dialog.Params.Tint, (std::array<uint8_t, 3>{128, 255, 128}));
        QVERIFY(Dialog.Shape3->styleSheet().contains("#80ff80"));
        MoveSlider(Dialog.trbAmount, 100);
        // Full strength is 0.7: the slider's 0 to 100 is scaled by 7 / 1000.
        QCOMPARE(Dialog.Params.Amount, 0.7);
        MoveSlider(Dialog.trbGamma, 0);
        QCOMPARE(Dialog.edtGamma->value(), 4.0);
        QCOMPARE(Shown(Dialog.edtGamma), QString("4"));
        // Params holds the reciprocal of the gamma shown: 4 in the edit is 0.25 here, and the far
        // end of the slider gives 4.0.
        QCOMPARE(Dialog.Params.Levels.Gamma, 0.25);
        MoveSlider(Dialog.trbGamma, 510);
        QCOMPARE(Dialog.Params.Levels.Gamma, 4.0);
        // Reset: sliders back, no tint, histograms as shown at opening.
        Dialog.Histograms[0][5] = 99;
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
        QCOMPARE(Dialog.trbInputLow->value(), 0);
        QCOMPARE(Dialog.trbHue->value(), 0);
        QCOMPARE(Dialog.Params.Amount, 0.0);
        QCOMPARE(Dialog.Params.Tint, (std::array<uint8_t, 3>{255, 255, 255}));
        // The 99 was written after the opening counts had been kept, so finding 0 shows that reset
        // copies those counts back.
        QCOMPARE(Dialog.Histograms[0][5], 0);
    }

    // The values are typed without leaving the edits, so OK itself has to take in what is still
    // pending. Both ways of closing must store the settings.
    void OkTakesTypedValuesAndEveryCloseRemembers() {
        TfrmHighkeys Dialog;
        int Result = RunModal(Dialog, [&] {
            TypeInto(Dialog.edtAmount, "40");
            TypeInto(Dialog.edtHue, "200");
            TypeInto(Dialog.edtInputHigh, "240");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Params.Amount, 40 * 7 / 1000.0);
        QCOMPARE(Dialog.Params.Levels.Master.InHigh, uint8_t(240));
        const SettingsStore& Store = SettingsStore::user();
        // The -1 stands for a missing value, so an unwritten setting fails the comparison instead
        // of passing as 0.
        QCOMPARE(Store.readInteger(editionRoot(), "Highkey_Hue").value_or(-1), 200);
        QCOMPARE(Store.readInteger(editionRoot(), "Highkey_InputHigh").value_or(-1), 240);
        Result = RunModal(Dialog, [&] {
            // The values saved at the last close come back.
            QCOMPARE(Dialog.trbAmount->value(), 40);
            QCOMPARE(Dialog.trbInputHigh->value(), 240);
            QCOMPARE(Dialog.Params.Levels.Master.InHigh, uint8_t(240));
            // Saturation was not touched in the first showing, so a stored 70 can only come from
            // the cancelled one.
            MoveSlider(Dialog.trbSat, 70);
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        // Cancel writes the settings too.
        QCOMPARE(Store.readInteger(editionRoot(), "Highkey_Sat").value_or(-1), 70);
    }

    // Five bad or conflicting values are stored before construction; the dialog must bring them
    // into range without giving up the two-step gap.
    void StoredValuesFollowOneRule() {
        SettingsStore& Store = SettingsStore::user();
        Store.writeInteger(editionRoot(), "Highkey_InputHigh", 1); // at least the gap
        Store.writeInteger(editionRoot(), "Highkey_InputLow", 90); // kept below the white point
        Store.writeInteger(editionRoot(), "Highkey_Amount", 5000); // clamped
        Store.writeString(editionRoot(), "Highkey_Hue", "120");    // wrong type: absent
        Store.writeInteger(editionRoot(), "Highkey_Gamma", -3);
        TfrmHighkeys Dialog;
        Dialog.show();
        QCOMPARE(Dialog.trbInputHigh->value(), 2);
        // The white point is settled first, at 2, and the black point may then be at most 2 - 2 =
        // 0, whatever was stored.
        QCOMPARE(Dialog.trbInputLow->value(), 0);
        QCOMPARE(Dialog.trbAmount->value(), 100);
        // A string is not converted, even when it reads as a number, so the hue falls back to 0.
        QCOMPARE(Dialog.trbHue->value(), 0);
        QCOMPARE(Dialog.trbGamma->value(), 0);
        QCOMPARE(Dialog.Params.Levels.Master.InHigh, uint8_t(2));
    }
};

} // namespace tessel

// The test class is defined in a .cpp file, so moc's output has to be included after it for the
// slots to be found.
QTEST_MAIN(tessel::TestHighKey)
#include "test_highkey.moc"
