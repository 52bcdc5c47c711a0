// The hue-range desaturation dialog driven through its controls, with its hue strip and
// hue picks.
#include "adjust/ClickSlider.h"
#include "adjust/frmDesaturation.h"
#include "adjust/tests/DialogDriver.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

namespace tessel {

using namespace test;

// The tests read the hue strip's pixels as well as the parameters, because the strip shows what
// the settings do to each hue. It runs from red at the left edge through cyan in the middle.
class TestDesaturation : public QObject {
    Q_OBJECT

    // The spread of a strip pixel's components: 255 at full saturation, 0 for grey.
    static int Chroma(QRgb C) {
        // Pure red gives 255 - 0 = 255, and three equal components give 0 whatever their
        // brightness.
        return std::max({qRed(C), qGreen(C), qBlue(C)}) - std::min({qRed(C), qGreen(C), qBlue(C)});
    }

    // Reads the middle row; X must lie within 0..StripWidth - 1.
    static QRgb StripAt(const TfrmDesaturations& Dialog, int X) {
        return Dialog.Image1->pixmap().toImage().pixel(X, TfrmDesaturations::StripHeight / 2);
    }

private slots:
    void OpensWithItsDesignValues() {
        TfrmDesaturations Dialog;
        Dialog.show();
        QCOMPARE(Dialog.Changed, uint8_t(1));
        QCOMPARE(Dialog.Params.Hue, 0.5);
        // QCOMPARE allows doubles only a tiny relative difference, so the widths are rounded to
        // the four decimals that are expected.
        QCOMPARE(std::round(Dialog.Params.HueWidth * 10000) / 10000, 0.1667);
        QCOMPARE(std::round(Dialog.Params.FuzzyWidth * 10000) / 10000, 0.1666);
        // The opening strength matches slider position 240: -240 / 255 = -0.941.
        QCOMPARE(std::round(Dialog.Params.Strength * 1000) / 1000, -0.941);
        // The band around cyan is nearly grey in the strip, red keeps its colour.
        QVERIFY(Chroma(StripAt(Dialog, TfrmDesaturations::StripWidth / 2)) < 40);
        QCOMPARE(StripAt(Dialog, 0), qRgb(255, 0, 0));
    }

    void SliderEndsMapToTheBand() {
        TfrmDesaturations Dialog;
        Dialog.show();
        MoveSlider(Dialog.trbFuzzyness, 150);
        // The core width and a soft edge on each side together span almost the whole hue circle:
        // 0.16667 + 2 × 0.41663 = 0.99993.
        QCOMPARE(std::round((2 * Dialog.Params.FuzzyWidth + Dialog.Params.HueWidth) * 100000) / 100000,
                 0.99993);
        // The widest band is still one the layer operation takes.
        const THueRangeParams Widest = Dialog.Params.Clamped();
        // At just under 1 the band has to pass Clamped unaltered, so the slider's end still gives
        // what it shows.
        QCOMPARE(Widest.HueWidth, Dialog.Params.HueWidth);
        QCOMPARE(Widest.FuzzyWidth, Dialog.Params.FuzzyWidth);
        MoveSlider(Dialog.trbDesaturationStrength, 255);
        // Strength is the position over 255 with its sign turned: 255 gives -1, and 1 gives
        // -0.0039.
        QCOMPARE(Dialog.Params.Strength, -1.0);
        MoveSlider(Dialog.trbDesaturationStrength, 1);
        QCOMPARE(std::round(Dialog.Params.Strength * 10000) / 10000, -0.0039);
        // Stored values out of range come back within it.
        const THueRangeParams Wide = THueRangeParams{1.25, 1.8, 0.7, -3}.Clamped();
        QCOMPARE(Wide.HueWidth, 1.0);
        QCOMPARE(Wide.FuzzyWidth, 0.5);
        // Hue is an angle and wraps round, so 1.25 becomes 0.25, while the widths and the strength
        // stop at their limits.
        QCOMPARE(Wide.Hue, 0.25);
        QCOMPARE(Wide.Strength, -1.0);
    }

    void TypingMovesTheSliderAndRedrawsOnlyAtRelease() {
        TfrmDesaturations Dialog;
        Dialog.show();
        Dialog.Changed = 0;
        // The cache key changes when a new pixmap is set, so an equal key shows that the strip was
        // not drawn again.
        const qint64 Before = Dialog.Image1->pixmap().cacheKey();
        TypeAndLeave(Dialog.edtHue, "0");
        QCOMPARE(Dialog.trbHue->value(), 0);
        QCOMPARE(Dialog.Params.Hue, 0.0);
        QCOMPARE(Dialog.Changed, uint8_t(1));
        QCOMPARE(Dialog.Image1->pixmap().cacheKey(), Before);
        // The slider already stands on 0, so no value changes here; the release alone has to
        // redraw the strip.
        MoveSlider(Dialog.trbHue, 0);
        // The grey band has moved to red at the left edge, and cyan in the middle has its full
        // colour back.
        QVERIFY(Chroma(StripAt(Dialog, 0)) < 40);
        QCOMPARE(Chroma(StripAt(Dialog, TfrmDesaturations::StripWidth / 2)), 255);
    }

    void PickedColoursSetTheHue() {
        TfrmDesaturations Dialog;
        Dialog.show();
        QTest::mouseClick(Dialog.btnColorPick, Qt::LeftButton);
        QVERIFY(Dialog.btnColorPick->isChecked());
        QWidget View;
        View.setGeometry(Dialog.frameGeometry().right() + 40, 0, 80, 80);
        View.show();
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(8, 9));
        QCOMPARE(Dialog.PickRequested, uint8_t(1));
        // The point is in screen coordinates, because the press was made on a window outside the
        // dialog.
        QCOMPARE(Dialog.PickPoint, View.mapToGlobal(QPoint(8, 9)));
        const struct {
            TPackedColor Color;
            int Hue;
        } Picks[] = {{0x0000FF, 0}, {0xFF0000, 240}, {0x00FF00, 120}};
        for (const auto& Pick : Picks) {
            Dialog.Changed = 0;
            // The test answers the pick as the dialog's owner would. Setting the hue must move the
            // slider and the edit, raise Changed and close the request.
            Dialog.SetHueFromColor(Pick.Color);
            QCOMPARE(Dialog.trbHue->value(), Pick.Hue);
            QCOMPARE(Dialog.edtHue->value(), double(Pick.Hue));
            QCOMPARE(Dialog.Changed, uint8_t(1));
            QCOMPARE(Dialog.PickRequested, uint8_t(0));
        }
        // Picking goes on until a slider is pressed.
        QVERIFY(Dialog.btnColorPick->isChecked());
        QTest::mousePress(Dialog.trbFuzzyness, Qt::LeftButton, {}, QPoint(10, 5));
        QVERIFY(!Dialog.btnColorPick->isChecked());
        // With the pick button released, the same press on the view must no longer ask for a
        // colour.
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(8, 9));
        QCOMPARE(Dialog.PickRequested, uint8_t(0));
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestDesaturation)
#include "test_desaturation.moc"
