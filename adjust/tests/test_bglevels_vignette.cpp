// The background levels dialog and the vignette window driven through their controls.
#include "adjust/ClickSlider.h"
#include "adjust/frmFloatPic.h"
#include "adjust/frmbglevel.h"
#include "adjust/tests/DialogDriver.h"
#include "platform/Settings.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>

namespace tessel {

using namespace test;

// Each slot opens its window through RunModal, works the controls inside the lambda and closes it
// with a button; the results are then read from the window object, which outlives the showing. The
// zoom and feather functions are checked directly, without a window.
class TestBgLevelsVignette : public QObject {
    Q_OBJECT

private slots:
    // The caller fills in both parts beforehand. Showing the dialog resets the background, so 99
    // and 101 are lost, but leaves the portrait as it was written.
    void LevelsStartFromTheBackgroundAndKeepTheCallersPortrait() {
        Tfrmbglevels Dialog;
        Dialog.Portrait.Master = {30, 220, 0, 255};
        Dialog.Portrait.Gamma = 0.5;
        Dialog.Background.Master = {99, 101, 0, 255};
        const int Result = RunModal(Dialog, [&] {
            // Right after showing: changed, the background at 0, 255 and 1.
            QVERIFY(Dialog.Changed);
            QCOMPARE(Dialog.Background.Master.InLow, uint8_t(0));
            QCOMPARE(Dialog.Background.Master.InHigh, uint8_t(255));
            QCOMPARE(Dialog.Background.Gamma, 1.0);
            QVERIFY(Dialog.rbtnBackground->isChecked());
            // The portrait's part shows what the caller wrote.
            Dialog.rbtnportrait->click();
            QCOMPARE(Dialog.trbInputLow->value(), 30);
            QCOMPARE(Dialog.trbInputHigh->value(), 220);
            // The edit shows the reciprocal of the stored gamma: 0.5 is displayed as 2.0.
            QCOMPARE(Dialog.edtGamma->value(), 2.0);
            // Back to the background: the black point cannot come within 1 of the white one;
            // typing 254 while the white point is 255 puts the black point back.
            Dialog.rbtnBackground->click();
            MoveSlider(Dialog.trbInputLow, 254);
            // With the white point at 255 the highest black point is 253, so the slider falls back
            // from 254.
            QCOMPARE(Dialog.trbInputLow->value(), 253);
            TypeAndLeave(Dialog.edtInputHigh, "255");
            TypeAndLeave(Dialog.edtInputLow, "254");
            // The refused 254 must leave the edit and the stored level in agreement, so the two
            // are compared with each other and not with a fixed number.
            QCOMPARE(int(Dialog.edtInputLow->value()), int(Dialog.Background.Master.InLow));
            // Gamma 2 and 0.5 typed put the slider at 108 and 402.
            TypeAndLeave(Dialog.edtGamma, "2");
            QCOMPARE(Dialog.trbGamma->value(), 108);
            TypeAndLeave(Dialog.edtGamma, "0.5");
            QCOMPARE(Dialog.trbGamma->value(), 402);
            // The typed 0.5 is stored as 1 / 0.5 = 2. The slider positions 108 and 402 lie 147 on
            // either side of 255, so reciprocal gammas mirror each other.
            QCOMPARE(Dialog.Background.Gamma, 2.0);
            MoveSlider(Dialog.trbInputLow, 12);
            Dialog.RzBitBtn1->click();
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Background.Master.InLow, uint8_t(12));
        // Only the background was edited after the portrait had been looked at, so switching
        // between the parts must not carry levels across.
        QCOMPARE(Dialog.Portrait.Master.InLow, uint8_t(30));
        // Reset leaves Changed to the caller.
        Dialog.Changed = false;
        Dialog.ResetLevels();
        QVERIFY(!Dialog.Changed);
        // The reset returns the portrait's black point to 0, while its gamma keeps the caller's
        // 0.5.
        QCOMPARE(Dialog.Portrait.Master.InLow, uint8_t(0));
        QCOMPARE(Dialog.Portrait.Gamma, 0.5);
    }

    void VignetteStepsAndFeatherMap() {
        struct Step {
            int From;
            bool In;
            int To;
        };
        // A zoom between two steps goes to the next one, so 40 goes in to 50. The ends hold at 1
        // and 100, and 250 counts as 100: out gives 75, in gives 100.
        for (const Step& S : {Step{50, false, 33}, Step{50, true, 75}, Step{40, true, 50}, Step{1, false, 1},
                              Step{100, true, 100}, Step{250, false, 75}, Step{250, true, 100}})
            QCOMPARE(VignetteZoomStep(S.From, S.In), S.To);
        struct Feather {
            int Position;
            double Value;
        };
        // The feather grows with about the square of the position, 500 * 500 / 1000 = 250, which
        // gives finer control at the low end.
        for (const Feather& F : {Feather{100, 10.0}, Feather{250, 62.5}, Feather{500, 250.0}, Feather{750, 562.6},
                                 Feather{1000, 1000.1}})
            QVERIFY2(std::fabs(FeatherFromSlider(F.Position) - F.Value) < 0.05, qPrintable(QString::number(F.Position)));
        // The way back takes the root: 125 * 1000 has a root of 353.6, rounded to 354.
        QCOMPARE(SliderFromFeather(125), 354);
    }

    void VignetteEllipseDragsWithinItsLimitsAndIsKeptUnderTheEditionsRoot() {
        const std::string Root = "Software\\Tests\\Edition";
        // The root passed in decides where the settings go: they are kept in the Vignette key
        // below it.
        TFrmFloatpicture Window(nullptr, Root);
        QImage Photo(600, 400, QImage::Format_RGB32);
        Photo.fill(QColor(90, 120, 150));
        Window.SetPreview(Photo);
        const int Result = RunModal(Window, [&] {
            QVERIFY(!Window.Fitted.isEmpty());
            QCOMPARE(Window.EllipseRect.left(), 1);
            // The right-hand handle dragged left of Left + 10 stops there.
            const QPoint Offset((Window.ImageEnView1->width() - Window.Fitted.width()) / 2,
                                (Window.ImageEnView1->height() - Window.Fitted.height()) / 2);
            // A reference, so it reads the ellipse as the drag changes it. The move further down
            // needs a copy of the rectangle from before instead.
            const QRect& E = Window.EllipseRect;
            // The handle lies at left plus width, one more than QRect::right() would give, and
            // halfway down. Offset is added because the picture is centred in the view while the
            // ellipse is measured from the picture's corner.
            const QPoint Right = Offset + QPoint(E.left() + E.width(), (E.top() + E.top() + E.height()) / 2);
            QTest::mousePress(Window.ImageEnView1, Qt::LeftButton, {}, Right);
            QTest::mouseMove(Window.ImageEnView1, Offset + QPoint(E.left() - 50, Right.y() - Offset.y()));
            // Read while the button is still down; 6 is the mode that a press on the right-hand
            // handle starts.
            QCOMPARE(Window.DragMode, 6);
            QTest::mouseRelease(Window.ImageEnView1, Qt::LeftButton, {}, Offset + QPoint(E.left() - 50, 10));
            QCOMPARE(Window.EllipseRect.width(), 10);
            // A move keeps the size.
            const QRect Before = Window.EllipseRect;
            const QPoint Inside = Offset + Before.center();
            QTest::mousePress(Window.ImageEnView1, Qt::LeftButton, {}, Inside);
            QTest::mouseMove(Window.ImageEnView1, Inside + QPoint(20, 15));
            QTest::mouseRelease(Window.ImageEnView1, Qt::LeftButton, {}, Inside + QPoint(20, 15));
            QCOMPARE(Window.EllipseRect.size(), Before.size());
            // The ellipse is now 10 wide, which leaves room to follow the pointer by the full 20
            // and 15 without meeting a border.
            QCOMPARE(Window.EllipseRect.topLeft(), Before.topLeft() + QPoint(20, 15));
            TypeAndLeave(Window.edtOpa, "40");
            Window.BitBtn1->click();
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        const std::string Key = Root + "\\Vignette";
        // OK has written the typed opacity to the user's settings, where it is read back without
        // going through the window.
        QCOMPARE(SettingsStore::user().readInteger(Key, "Opacity"), std::optional<int32_t>(40));
        // Values out of their ranges come back within them.
        SettingsStore::user().writeInteger(Key, "Opacity", 900);
        // The shape is stored as a fraction of the picture, so 7.5 lies far outside it and the
        // right edge must come back to the fitted width.
        SettingsStore::user().writeFloat(Key, "ShapeRight", 7.5);
        SettingsStore::user().writeInteger(Key, "ColorG", -3);
        // The same window is shown again and has to read the settings anew, since the values were
        // changed behind its back; the opacity of 900 comes back as 100.
        RunModal(Window, [&] {
            QCOMPARE(EditInt(Window.edtOpa), 100);
            QCOMPARE(Window.EllipseRect.left() + Window.EllipseRect.width(), Window.Fitted.width());
            Window.BitBtn2->click();
        });
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestBgLevelsVignette)
#include "test_bglevels_vignette.moc"
