// The click forms of the sliders, and the soft blur, blur radius, unsharp mask and
// shadow/highlight dialogs driven through their controls.
#include "adjust/ClickSlider.h"
#include "adjust/frmGaussianRadius.h"
#include "adjust/frmShadowHighlight.h"
#include "adjust/frmSoftBlur.h"
#include "adjust/frmUnsharp.h"
#include "adjust/tests/DialogDriver.h"
#include "platform/Settings.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace tessel {

using namespace test;

namespace {

// Put together at each call, so the tests clear and read the same key for the current edition.
std::string SoftBlurKey() {
    return editionRoot() + "\\SoftBlur";
}

// Puts the four shadow points before the four highlight points, so that one comparison covers both
// ranges.
std::array<int, 8> TonePoints(const TShadowHighlightParams& P) {
    return {P.Shadow.Low,    P.Shadow.LowFull,    P.Shadow.HighFull,    P.Shadow.High,
            P.Highlight.Low, P.Highlight.LowFull, P.Highlight.HighFull, P.Highlight.High};
}

} // namespace

class TestFilterDialogs : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test. The soft blur dialog leaves its values in the user's settings, and
    // without this the tests that expect its defaults would depend on which test ran before.
    void init() { SettingsStore::user().deleteKey(SoftBlurKey()); }

    void SliderPressesLandByTheirForm() {
        // Form A counts 0..Max over the width less a 6-pixel track at each end, A' from Min,
        // B over the width less 18 from a 7-pixel margin, BTrunc likewise but cut.
        const struct {
            TClickForm Form;
            int Min, Max, Width, X, Position;
        } Cases[] = {
            {TClickForm::A, 0, 100, 112, 6, 0},        {TClickForm::A, 0, 100, 112, 56, 50},
            {TClickForm::A, 0, 100, 112, 111, 100},    {TClickForm::A, 28, 200, 184, 6, 28},
            {TClickForm::A1, 28, 200, 184, 6, 28},     {TClickForm::A1, 28, 200, 184, 92, 114},
            {TClickForm::A1, 28, 200, 184, 178, 200},  {TClickForm::B, -255, 255, 528, 7, -255},
            {TClickForm::B, -255, 255, 528, 262, 0},   {TClickForm::B, -255, 255, 528, 600, 255},
            {TClickForm::B, 0, 255, 273, 135, 128},    {TClickForm::BTrunc, -255, 255, 1038, 10, -254},
            {TClickForm::B, -255, 255, 1038, 10, -253}};
        // With form B at width 1038, x = 10 is 3 pixels past the margin: 3 × 510 / 1020 = 1.5
        // steps, rounded to -253, while BTrunc cuts it to 1 and gives -254. For A1, x = 92 gives
        // 28 + 86 = 114. Clicks beyond the track, such as 600 on a width of 528, stop at the end.
        for (const auto& Case : Cases) {
            TClickSlider Slider("trbTest", Case.Min, Case.Max, Case.Form);
            Slider.setFixedWidth(Case.Width);
            Slider.show();
            // A click has to end in exactly one release signal, so that work done on release
            // happens once.
            QSignalSpy Released(&Slider, &QSlider::sliderReleased);
            ClickSliderAt(&Slider, Case.X);
            QCOMPARE(Slider.value(), Case.Position);
            QCOMPARE(Released.count(), 1);
        }
    }

    void UnsharpAmountAndRadiusMaps() {
        TfrmUnsharps Dialog;
        Dialog.show();
        // The expected figures fit two pieces. Up to 200 it is half the position, cut, plus one:
        // 100 gives 51 and 200 gives 101. Above that it is 100 + 400 × ((p - 200) / 300)², cut:
        // 400 gives 277.8, shown as 277. The reading therefore steps back from 101 to 100 between
        // 200 and 201.
        const int Positions[] = {1, 100, 199, 200, 201, 250, 300, 400, 500};
        const int Shown[] = {1, 51, 100, 101, 100, 111, 144, 277, 500};
        for (size_t i = 0; i < std::size(Positions); ++i) {
            MoveSlider(Dialog.trbAmount, Positions[i]);
            QCOMPARE(Dialog.edtAmount->value(), double(Shown[i]));
        }
        const struct {
            QDoubleSpinBox* Edit;
            const char* Typed;
            QSlider* Slider;
            int Position;
            const char* Stays;
        } Typing[] = {{Dialog.edtAmount, "101", Dialog.trbAmount, 215, "101 %"},
                      {Dialog.edtAmount, "50", Dialog.trbAmount, 100, "50 %"},
                      {Dialog.edtRadius, "1", Dialog.trbRadius, 58, "1"},
                      {Dialog.edtRadius, "40", Dialog.trbRadius, 200, "40"},
                      {Dialog.edtRadius, "0.1", Dialog.trbRadius, 28, "0.1"}};
        for (const auto& Case : Typing) {
            TypeInto(Case.Edit, Case.Typed);
            // Typing is not the exact reverse of dragging: 50 goes to position 100, although
            // dragging there shows 51. On the upper piece 101 gives 200 + 300 × √(1 / 400) = 215.
            QCOMPARE(Case.Slider->value(), Case.Position);
            // While typing the edit keeps what was typed.
            QCOMPARE(Case.Edit->text(), QString(Case.Stays));
        }
        // Params takes the typed figures and not what the sliders would give back; the amount is
        // stored as a fraction, so 50 percent becomes 0.5.
        QCOMPARE(Dialog.Params.Radius, 0.1);
        QCOMPARE(Dialog.Params.Amount, 0.5);
    }

    void UnsharpOpensAtTheSameValuesAndOkTakesTyped() {
        TfrmUnsharps Dialog;
        // The flag is down after construction and up once the dialog is open, so the first showing
        // already counts as a change.
        QCOMPARE(Dialog.Changed, uint8_t(0));
        int Result = RunModal(Dialog, [&] {
            QCOMPARE(Dialog.Changed, uint8_t(1));
            QCOMPARE(Dialog.trbRadius->value(), 58);
            QCOMPARE(Dialog.edtRadius->text(), QString("1.0"));
            QCOMPARE(Dialog.trbAmount->value(), 100);
            QCOMPARE(Dialog.edtAmount->value(), 50.0);
            TypeInto(Dialog.edtRadius, "2.5");
            TypeInto(Dialog.edtAmount, "300");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        // OK is pressed with the last edit not yet left, and the typed values still arrive, 300
        // percent as 3.0.
        QCOMPARE(Dialog.Params, (TUnsharpParams{2.5, 3.0, 0}));
        // 200 + 300 × √(200 / 400) = 412.1, so the slider stands on 412.
        QCOMPARE(Dialog.trbAmount->value(), 412);
        Result = RunModal(Dialog, [&] {
            // The accepted 2.5 is not carried over; a new opening begins at 1.0 again.
            QCOMPARE(Dialog.edtRadius->text(), QString("1.0"));
            TypeInto(Dialog.edtRadius, "7");
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        QCOMPARE(Dialog.Params.Radius, 7.0); // read while typing; the caller ignores it after Cancel
    }

    void SoftBlurDefaultsSettingsAndTyping() {
        {
            // The inner block ends this dialog's life before the settings are read, because its
            // values have to be stored by then.
            TfrmSoftBlurs Dialog;
            Dialog.show();
            QCOMPARE(Dialog.edtRadius->text(), QString("3.0"));
            QCOMPARE(Dialog.trbOpacity->value(), 40);
            QCOMPARE(Dialog.Params, (TSoftBlurParams{3.0, 0.4, 1, 0, 0}));
            TypeInto(Dialog.edtRadius, "12.34");
            // The edit holds one decimal, so the last digit typed is not taken. The slider counts
            // tenths, hence 123 for 12.3.
            QCOMPARE(Dialog.edtRadius->text(), QString("12.3"));
            QCOMPARE(Dialog.trbRadius->value(), 123);
            // Brightness follows on leaving its edit: 50 × 2.55 = 127.5 rounds to 128.
            TypeAndLeave(Dialog.edtBrightness, "50");
            QCOMPARE(Dialog.trbBrightness->value(), 128);
            MoveSlider(Dialog.trbContrast, 128);
            // 128 / 2.55 = 50.2, shown as 50.
            QCOMPARE(Dialog.edtContrast->value(), 50.0);
            MoveSlider(Dialog.trbOpacity, 65);
            QCOMPARE(Dialog.Params, (TSoftBlurParams{12.3, 0.65, 1, 50, 50}));
        }
        const SettingsStore& Store = SettingsStore::user();
        // An entry that was not written reads as 0 here and fails the comparison.
        QCOMPARE(Store.readFloat(SoftBlurKey(), "Radius").value_or(0), 12.3);
        QCOMPARE(Store.readFloat(SoftBlurKey(), "Opacity").value_or(0), 0.65);
        QCOMPARE(Store.readInteger(SoftBlurKey(), "Soft").value_or(0), 1);
        TfrmSoftBlurs Again;
        Again.show();
        QCOMPARE(Again.trbRadius->value(), 123);
        QCOMPARE(Again.edtOpacity->value(), 65.0);
        // Brightness and contrast are not remembered.
        QCOMPARE(Again.Params.Brightness, 0);
    }

    void SoftBlurStoredValuesFollowOneRule() {
        SettingsStore& Store = SettingsStore::user();
        Store.writeFloat(SoftBlurKey(), "Radius", std::nan("")); // counts as absent
        Store.writeFloat(SoftBlurKey(), "Opacity", 7.5);         // clamped to 1
        Store.writeInteger(SoftBlurKey(), "Soft", -40);          // clamped to 1
        TfrmSoftBlurs Dialog;
        // The dialog is not shown, so the stored values have to be read and put right during
        // construction.
        QCOMPARE(Dialog.Params, (TSoftBlurParams{3.0, 1.0, 1, 0, 0}));
        Store.writeFloat(SoftBlurKey(), "Radius", HUGE_VAL);
        Store.writeString(SoftBlurKey(), "Soft", "7");
        TfrmSoftBlurs Second;
        // Infinity is not clamped to the largest radius but counts as absent, like the value that
        // is not a number, so the default of 3.0 returns.
        QCOMPARE(Second.Params.Radius, 3.0);
        QCOMPARE(Second.Params.Soft, 1);
    }

    void SoftBlurOkCommitsTypedAndCancelKeepsTheLastRead() {
        TfrmSoftBlurs Dialog;
        int Result = RunModal(Dialog, [&] {
            // Typed without leaving the edit, so OK itself has to bring the value into Params and
            // move the slider.
            TypeInto(Dialog.edtContrast, "-30");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Params.Contrast, -30);
        QCOMPARE(Dialog.trbContrast->value(), -76);
        Result = RunModal(Dialog, [&] {
            TypeInto(Dialog.edtBrightness, "90");
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
        // Unlike the unsharp mask dialog, this one does not take a brightness while it is being
        // typed: the 90 is lost on Cancel, and the contrast accepted before remains.
        QCOMPARE(Dialog.Params.Brightness, 0);
        QCOMPARE(Dialog.Params.Contrast, -30);
    }

    // The radius follows 50 × (p / 160)² for slider position p, so only some radii can be had. A
    // typed radius moves to the nearest position once it is committed, and Radius then holds that
    // position's exact value.
    void GaussianRadiusSettlesOnItsSteps() {
        TFrmGaussianBlur Dialog;
        int Result = RunModal(Dialog, [&] {
            QCOMPARE(Dialog.Radius, 0.5);
            // 50 × (16 / 160)² = 0.5, the opening radius.
            QCOMPARE(Dialog.trbradius->value(), 16);
            QCOMPARE(Dialog.Changed, uint8_t(1));
            TypeAndLeave(Dialog.edtradius, "10");
            // 160 × √(10 / 50) = 71.6 goes to 72, and 50 × (72 / 160)² = 10.125, which the edit
            // shows as 10.1.
            QCOMPARE(Dialog.trbradius->value(), 72);
            QCOMPARE(Dialog.edtradius->text(), QString("10.1"));
            QCOMPARE(Dialog.Radius, 10.125);
            MoveSlider(Dialog.trbradius, 255);
            QCOMPARE(Dialog.edtradius->text(), QString("127.0"));
            TypeInto(Dialog.edtradius, "20");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        // 160 × √(20 / 50) = 101.2 goes to 101, so OK stores about 19.92 and not the typed 20.
        QCOMPARE(Dialog.trbradius->value(), 101);
        QCOMPARE(Dialog.Radius, 50 * (101 / 160.0) * (101 / 160.0));
        // Every opening starts at 0.5 again.
        Result = RunModal(Dialog, [&] {
            QCOMPARE(Dialog.edtradius->text(), QString("0.5"));
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        // Opening sets the radius back to 0.5, and Cancel does not bring the accepted one back.
        QCOMPARE(Dialog.Radius, 0.5);
    }

    void ShadowHighlightRadiiAndTonePoints() {
        TfrmShadowHighlights Dialog;
        // The keys stand in for the texts, so the dialog opens without a language file.
        Dialog.Texts = KeysAsTexts;
        Dialog.show();
        // The lower piece is plain halving, without the extra one of the unsharp amount, so 200
        // and 201 both show 100 and the reading does not step back.
        const int Positions[] = {120, 200, 201, 500};
        const int Shown[] = {60, 100, 100, 500};
        for (size_t i = 0; i < std::size(Positions); ++i) {
            MoveSlider(Dialog.trbRadius, Positions[i]);
            QCOMPARE(Dialog.edtRadius->value(), double(Shown[i]));
        }
        const char* Typed[] = {"60", "101", "500"};
        // The reverse doubles up to 100 and uses the square root above it: 60 gives 120 and 101
        // gives 215.
        const int Settled[] = {120, 215, 500};
        for (size_t i = 0; i < std::size(Typed); ++i) {
            TypeInto(Dialog.edtRadiusHL, Typed[i]);
            QCOMPARE(Dialog.trbRadiusHL->value(), Settled[i]);
        }
        QCOMPARE(Dialog.Params.Highlight.Radius, 500.0);
        // The image type and the protections move the tone points.
        MoveSlider(Dialog.trbRadius, 120);
        // In each group the two middle points coincide halfway between the ends. At this setting
        // the highlights mirror the shadows: 255 - 200 = 55 and 255 - 100 = 155.
        QCOMPARE(TonePoints(Dialog.Params), (std::array<int, 8>{0, 100, 100, 200, 55, 155, 155, 255}));
        QTest::mouseClick(Dialog.rbGeneral, Qt::LeftButton);
        // The general type narrows each range from 200 to 150 levels and recentres its middle,
        // here on 75 and 180.
        QCOMPARE(TonePoints(Dialog.Params), (std::array<int, 8>{0, 75, 75, 150, 105, 180, 180, 255}));
        QTest::mouseClick(Dialog.rbPortrait, Qt::LeftButton);
        MoveSlider(Dialog.trbGraphSd, 100);
        MoveSlider(Dialog.trbGraphHl, 100);
        // Protection moves the outer end inwards by 0.6 of its value: 100 lifts the shadow start
        // to 60 and lowers the highlight end to 195. The middles follow, (60 + 200) / 2 = 130.
        QCOMPARE(TonePoints(Dialog.Params), (std::array<int, 8>{60, 130, 130, 200, 55, 125, 125, 195}));
        TypeInto(Dialog.edtColorCorrect, "-45");
        QCOMPARE(Dialog.trbColorCorrect->value(), -45);
        QCOMPARE(Dialog.Params.ColourCorrect, -45);
    }

    void ShadowHighlightOpensAtItsStartValuesKeepingTheType() {
        TfrmShadowHighlights Dialog;
        Dialog.Texts = KeysAsTexts;
        int Result = RunModal(Dialog, [&] {
            QCOMPARE(Dialog.Params.Shadow.Amount, 0.5);
            QCOMPARE(Dialog.Params.Shadow.Radius, 60.0);
            QCOMPARE(Dialog.Params.Highlight.Amount, 0.0);
            QCOMPARE(Dialog.Params.Shadow.Gamma, 0.2);
            QCOMPARE(Dialog.Params.Highlight.Gamma, 1.11);
            // The type is changed before OK, so the second opening can show that it is kept while
            // the other controls go back to their start values.
            QTest::mouseClick(Dialog.rbGeneral, Qt::LeftButton);
            TypeInto(Dialog.edtAmountHL, "35");
            TypeInto(Dialog.edtGraphSd, "50");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Params.Highlight.Amount, 0.35);
        // A shadow protection of 50 lifts the start to 30, and the middle becomes (30 + 150) / 2 =
        // 90. The highlights keep the general type's points, since their protection was left at 0.
        QCOMPARE(TonePoints(Dialog.Params), (std::array<int, 8>{30, 90, 90, 150, 105, 180, 180, 255}));
        Result = RunModal(Dialog, [&] {
            QVERIFY(Dialog.rbGeneral->isChecked());
            // The accepted 35 percent is gone at the next opening, in contrast to the image type
            // checked just above.
            QCOMPARE(Dialog.trbAmountHL->value(), 0);
            QCOMPARE(Dialog.edtGraphSd->value(), 0.0);
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Rejected));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestFilterDialogs)
#include "test_filterdialogs.moc"
