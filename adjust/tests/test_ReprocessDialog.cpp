// The re-retouch strength dialog driven through its controls: the maximum and the start
// values, typed strengths, a click on the slider, and the strength OK and Cancel hand back.
#include "adjust/ReprocessDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

namespace tessel {

class TestReprocessDialog : public QObject {
    Q_OBJECT

    static void TypeInto(QLineEdit* Edit, const QString& Keys) {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClicks(Edit, Keys);
    }

    // Shows the dialog modally, types Keys and closes it with Button; returns the result.
    static int TypeAndClose(TfrmReprocess& Dialog, const QString& Keys, QPushButton* Button) {
        QTimer::singleShot(0, &Dialog, [&] {
            TypeInto(Dialog.edtMedPiw, Keys);
            QTest::mouseClick(Button, Qt::LeftButton);
        });
        return Dialog.exec();
    }

private slots:
    void MaximumSetsTheRangeAndTheStart() {
        TfrmReprocess Dialog;
        Dialog.SetMaxStrength(4.0);
        QCOMPARE(Dialog.trbMedPiw->minimum(), 50);
        QCOMPARE(Dialog.trbMedPiw->maximum(), 400);
        QCOMPARE(Dialog.trbMedPiw->value(), 240);
        QCOMPARE(Dialog.edtMedPiw->text(), QString("2.4"));
        Dialog.SetMaxStrength(1.27);
        QCOMPARE(Dialog.trbMedPiw->maximum(), 127);
        QCOMPARE(Dialog.trbMedPiw->value(), 76);
    }

    void TypedStrengthsMoveTheSliderWithinItsRange() {
        TfrmReprocess Dialog;
        Dialog.SetMaxStrength(4.0);
        Dialog.show();
        const struct {
            const char* Typed;
            int Position;
        } Cases[] = {{"1.25", 125}, {"0.1", 50}, {"9", 400}, {"4", 400}, {"0.5", 50}};
        for (const auto& Case : Cases) {
            TypeInto(Dialog.edtMedPiw, Case.Typed);
            QCOMPARE(Dialog.trbMedPiw->value(), Case.Position);
        }
        // The slider shows its position in the edit.
        Dialog.trbMedPiw->setFocus();
        QTest::keyClick(Dialog.trbMedPiw, Qt::Key_End);
        QCOMPARE(Dialog.edtMedPiw->text(), QString("4.0"));
    }

    void AClickPutsTheThumbUnderThePointer() {
        TfrmReprocess Dialog;
        Dialog.SetMaxStrength(4.0);
        Dialog.show();
        QSlider* Slider = Dialog.trbMedPiw;
        const int W = Slider->width();
        QTest::mousePress(Slider, Qt::LeftButton, {}, QPoint(6, Slider->height() / 2));
        QCOMPARE(Slider->value(), 50);
        QTest::mouseRelease(Slider, Qt::LeftButton, {}, QPoint(6, Slider->height() / 2));
        QTest::mousePress(Slider, Qt::LeftButton, {}, QPoint(W - 6, Slider->height() / 2));
        QCOMPARE(Slider->value(), 400);
        QTest::mouseRelease(Slider, Qt::LeftButton, {}, QPoint(W - 6, Slider->height() / 2));
    }

    // A strength typed below the slider's minimum, or above its maximum, is never handed on.
    void StrengthIsKeptWithinTheRange() {
        TfrmReprocess Dialog;
        Dialog.SetMaxStrength(4.0);
        const struct {
            const char* Typed;
            bool Ok;
            double Strength;
        } Cases[] = {
            {"1.25", true, 1.25}, {"0.1", true, 0.5}, {"0", true, 0.5}, {"12", true, 4.0}, {"2", false, 2.0}};
        for (const auto& Case : Cases) {
            const int Result =
                TypeAndClose(Dialog, Case.Typed, Case.Ok ? Dialog.RzBitBtn1 : Dialog.RzBitBtn2);
            QCOMPARE(Result, Case.Ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
            QCOMPARE(Dialog.Strength, Case.Strength);
        }
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestReprocessDialog)
#include "test_ReprocessDialog.moc"
