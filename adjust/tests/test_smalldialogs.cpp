// The hue/saturation, fuzziness and sepia dialogs driven through their controls.
#include "adjust/ClickSlider.h"
#include "adjust/frmFuzzyness.h"
#include "adjust/frmHueSat.h"
#include "adjust/frmSepia.h"
#include "adjust/tests/DialogDriver.h"
#include "platform/Settings.h"

#include <QDoubleSpinBox>
#include <QPushButton>

namespace tessel {

using namespace test;

namespace {

// The sepia values have a key of their own, so init can drop them all at once by deleting the key.
std::string SepiaKey() {
    return editionRoot() + "\\Sepia";
}

} // namespace

// Runs three small dialogs through their sliders, edits and closing buttons and checks when a
// shown value becomes the result. They differ in this: hue/saturation starts each showing at zero,
// fuzziness keeps its own value, and sepia starts from its last accepted values and also keeps
// them in the settings. Sepia writes its settings when it is destroyed, so the init slot deletes
// them before each test. Modal runs do their input and checks inside the function passed to
// RunModal, while the dialog is open.
class TestSmallDialogs : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsStore::user().deleteKey(SepiaKey()); }

    void HueSatSlidersAndEditsStayInStep() {
        TfrmHueSats Dialog;
        Dialog.show();
        // Slider to edit: the hue slider spans ±180 degrees, the others ±100.
        const struct {
            // The sliders run from -255 to 255. Hue scales by 180 / 255, so -100 gives -70.6,
            // shown as -71; the others scale by 100 / 255, so 128 gives 50.2, shown as 50.
            QSlider* Slider;
            int Position;
            QDoubleSpinBox* Edit;
            int Shown;
        } Moves[] = {{Dialog.trbHue, 255, Dialog.edtHue, 180},
                     {Dialog.trbHue, -100, Dialog.edtHue, -71},
                     {Dialog.trbSat, -255, Dialog.edtSat, -100},
                     {Dialog.trbSat, 128, Dialog.edtSat, 50},
                     {Dialog.trbLightness, 51, Dialog.edtLightness, 20}};
        for (const auto& Move : Moves) {
            MoveSlider(Move.Slider, Move.Position);
            QCOMPARE(Move.Edit->value(), double(Move.Shown));
        }
        // Each value is from the last move of its slider, so the second hue move has replaced the
        // 180 of the first.
        QCOMPARE(Dialog.Params, (THueSaturationParams{-71, 50, 20}));
        // Typing a hue moves its slider at once: 90 × 1.416667 = 127.50003.
        TypeInto(Dialog.edtHue, "90");
        QCOMPARE(Dialog.trbHue->value(), 128);
        QCOMPARE(Dialog.Params.Hue, 90);
        // A typed saturation follows on leaving the edit.
        TypeAndLeave(Dialog.edtSat, "-40");
        // -40 × 2.55 = -102.
        QCOMPARE(Dialog.trbSat->value(), -102);
        QCOMPARE(Dialog.Params.Saturation, -40);
    }

    void HueSatOkTakesTheTypedValuesAsShown() {
        TfrmHueSats Dialog;
        const int Result = RunModal(Dialog, [&] {
            TypeInto(Dialog.edtSat, "35");
            // Past its range the edit refuses the last key and shows -25.
            TypeInto(Dialog.edtLightness, "-250");
            QCOMPARE(Shown(Dialog.edtLightness), QString("-25"));
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        // OK reads the edits as they stand, so the result is the -25 left after the refused key,
        // not a lightness limited to -100.
        QCOMPARE(Dialog.Params, (THueSaturationParams{0, 35, -25}));
        QCOMPARE(Dialog.Changed, uint8_t(1));
    }

    void HueSatCancelAndShowingLeaveTheResult() {
        TfrmHueSats Dialog;
        RunModal(Dialog, [&] {
            MoveSlider(Dialog.trbHue, 100);
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        // A copy, so it keeps the accepted hue, 100 × 180 / 255 = 70.6 rounded to 71, whatever the
        // second showing does to Params.
        const THueSaturationParams Accepted = Dialog.Params;
        Dialog.Changed = 0;
        const int Result = RunModal(Dialog, [&] {
            // Each showing starts at 0, 0, 0 without raising Changed.
            QCOMPARE(Dialog.trbHue->value(), 0);
            QCOMPARE(Dialog.edtHue->value(), 0.0);
            QCOMPARE(Dialog.Changed, uint8_t(0));
            TypeInto(Dialog.edtLightness, "60");
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        // The typed 60 was still pending in the edit, and cancelling must not take it in.
        QCOMPARE(Dialog.Params.Lightness, 0);
        QCOMPARE(Accepted.Hue, 71);
    }

    // Reset raises Changed even though the values were zero already, so a caller that watches the
    // flag sees the press.
    void HueSatResetRaisesChangedAtZero() {
        TfrmHueSats Dialog;
        Dialog.show();
        QCOMPARE(Dialog.Changed, uint8_t(0));
        QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
        QCOMPARE(Dialog.Changed, uint8_t(1));
        QCOMPARE(Dialog.Params, THueSaturationParams{});
    }

    void HueSatSliderClicks() {
        TfrmHueSats Dialog;
        Dialog.show();
        // The casts give the list one element type. A fixed width of 1038 makes the click land the
        // same whatever the layout.
        for (QSlider* Slider : {static_cast<QSlider*>(Dialog.trbHue), static_cast<QSlider*>(Dialog.trbSat)})
            Slider->setFixedWidth(1038);
        // The hue slider cuts toward zero where the others round: 510 × 3 / 1020 = 1.5.
        ClickSliderAt(Dialog.trbHue, 10);
        ClickSliderAt(Dialog.trbSat, 10);
        // From -255 the click is 1.5 steps along: cut to 1 it gives -254, rounded to 2 it gives
        // -253.
        QCOMPARE(Dialog.trbHue->value(), -254);
        QCOMPARE(Dialog.trbSat->value(), -253);
        // -254 × 180 / 255 = -179.3, and the saturation of -253 × 100 / 255 = -99.2 comes to -99.
        QCOMPARE(Dialog.Params.Hue, -179);
        QCOMPARE(Dialog.Params.Saturation, -99);
    }

    // Fuzziness is the stored result and changes on OK, on releasing the slider or through
    // SetFuzziness; typing moves at most the controls.
    void FuzzinessTypedValueCountsAtOk() {
        TFrmFuzzynessval Dialog;
        QCOMPARE(Dialog.Fuzziness, 40);
        QCOMPARE(Dialog.trbfuzzyness->value(), 40);
        int Result = RunModal(Dialog, [&] {
            QCOMPARE(Dialog.Changed, uint8_t(1)); // showing reads the controls
            TypeInto(Dialog.edtFuzzyness, "70");
            QCOMPARE(Dialog.Fuzziness, 40); // typing alone stores nothing
            QTest::mouseClick(Dialog.btnOK, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Fuzziness, 70);
        // OK brings the slider into line with the typed value as well as storing it.
        QCOMPARE(Dialog.trbfuzzyness->value(), 70);
        Result = RunModal(Dialog, [&] {
            TypeAndLeave(Dialog.edtFuzzyness, "5");
            QCOMPARE(Dialog.trbfuzzyness->value(), 5);
            QTest::mouseClick(Dialog.btnCancel, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        // Leaving the edit had moved the slider to 5, yet after Cancel the result is still the 70
        // accepted before.
        QCOMPARE(Dialog.Fuzziness, 70);
        // Releasing the slider reads it; a caller's value is kept in range.
        Dialog.show();
        MoveSlider(Dialog.trbfuzzyness, 12);
        QCOMPARE(Dialog.Fuzziness, 12);
        Dialog.SetFuzziness(400);
        // 400 is cut to the upper limit of 100, and the edit shows the limited value too.
        QCOMPARE(Dialog.Fuzziness, 100);
        QCOMPARE(Dialog.edtFuzzyness->value(), 100.0);
    }

    void SepiaStartsFromDefaultsAndRemembersAtDestruction() {
        {
            // The inner block ends the dialog's life before the store is read, since the
            // destructor is what writes the settings.
            TfrmSepias Dialog;
            Dialog.show();
            QCOMPARE(Dialog.Params, TSepiaParams{});
            QCOMPARE(Dialog.trbHue->value(), 30);
            QCOMPARE(Dialog.edtSat->value(), 25.0);
            MoveSlider(Dialog.trbLightness, 102);
            QCOMPARE(Dialog.edtLightness->value(), 40.0);
            MoveSlider(Dialog.trbHue, 200);
            QCOMPARE(Dialog.Params, (TSepiaParams{200, 25, 40}));
        }
        const SettingsStore& Store = SettingsStore::user();
        QCOMPARE(Store.readInteger(SepiaKey(), "Hue").value_or(-1), 200);
        // The store holds the lightness itself, 40, and not the slider position 102; the next
        // dialog works the position out again as 40 × 2.55.
        QCOMPARE(Store.readInteger(SepiaKey(), "LightChange").value_or(-1), 40);
        TfrmSepias Again;
        Again.show();
        QCOMPARE(Again.trbLightness->value(), 102);
        QCOMPARE(Again.edtLightness->value(), 40.0);
        QCOMPARE(Again.Params, (TSepiaParams{200, 25, 40}));
    }

    void SepiaReadsStoredValuesByOneRule() {
        SettingsStore& Store = SettingsStore::user();
        Store.writeString(SepiaKey(), "Hue", "red");       // wrong type: absent
        Store.writeInteger(SepiaKey(), "Saturation", 900); // clamped
        Store.writeInteger(SepiaKey(), "LightChange", -7);
        TfrmSepias Dialog;
        // The dialog is not shown here, so the values must be read during construction. The
        // unusable hue gives the default 30, 900 is cut to 100, and -7 is in range and stays.
        QCOMPARE(Dialog.Params, (TSepiaParams{30, 100, -7}));
    }

    void SepiaOkTypedDefaultAndCancel() {
        TfrmSepias Dialog;
        int Result = RunModal(Dialog, [&] {
            TypeInto(Dialog.edtHue, "300");
            TypeInto(Dialog.edtSat, "80");
            TypeInto(Dialog.edtLightness, "-15");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Params, (TSepiaParams{300, 80, -15}));
        // The slider follows at OK: -15 × 2.55 = -38.25, rounded to -38.
        QCOMPARE(Dialog.trbLightness->value(), -38);
        Result = RunModal(Dialog, [&] {
            // The next showing starts from the accepted values.
            QCOMPARE(Dialog.trbHue->value(), 300);
            TypeInto(Dialog.edtSat, "5");
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        // The 5 typed before Cancel is dropped and the accepted 80 stays.
        QCOMPARE(Dialog.Params.Saturation, 80);
        Dialog.show();
        QTest::mouseClick(Dialog.btnDefault, Qt::LeftButton);
        // The default button works on the accepted values too, so 300, 80 and -15 all give way to
        // the defaults.
        QCOMPARE(Dialog.Params, TSepiaParams{});
        QCOMPARE(Dialog.trbLightness->value(), 0);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestSmallDialogs)
#include "test_smalldialogs.moc"
