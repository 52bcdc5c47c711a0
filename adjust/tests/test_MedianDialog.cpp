// The dust filter dialog driven through its controls.
#include "adjust/MedianDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace tessel {

// Qt Test runs each private slot as a test of its own, and each builds a fresh dialog, so no
// values carry over between them. Typing or sliding changes the controls, and the outcome is read
// from Params.
class TestMedianDialog : public QObject {
    Q_OBJECT

    // Selects the edit's text and types Keys, as a user would.
    static void TypeInto(QSpinBox* Edit, const QString& Keys) {
        Edit->setFocus();
        // With the old text selected, the first key replaces it instead of adding digits to it.
        Edit->selectAll();
        // keyClicks would send nothing for an empty string, so the selected text is deleted with
        // Backspace.
        if (Keys.isEmpty())
            QTest::keyClick(Edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(Edit, Keys);
    }

    // Shows Dialog modally, lets Act work on it, and returns the modal result.
    static int RunModal(TfrmMedian& Dialog, const std::function<void()>& Act) {
        // exec blocks until the dialog closes. The zero timer fires once its event loop runs, so
        // Act works on an open dialog, and Act has to close it or exec never returns.
        QTimer::singleShot(0, &Dialog, Act);
        return Dialog.exec();
    }

private slots:
    void TypedValuesStayWithinTheSliders() {
        TfrmMedian Dialog;
        Dialog.show();
        const struct {
            QSpinBox* Edit;
            QSlider* Slider;
            const char* Typed;
            int Position;
        } Cases[] = {{Dialog.edtthreshold, Dialog.trbthreshold, "150", 100},
                     {Dialog.edtthreshold, Dialog.trbthreshold, "42", 42},
                     {Dialog.edtradius, Dialog.trbradius, "7", 7}};
        // The rows share one dialog. The threshold stops at 100 for a typed 150 and then becomes
        // 42, which is the value Params holds after the loop.
        for (const auto& Case : Cases) {
            TypeInto(Case.Edit, Case.Typed);
            QCOMPARE(Case.Slider->value(), Case.Position);
        }
        QCOMPARE(Dialog.Params, (TDustParams{7, 42}));
        // An emptied edit changes nothing.
        TypeInto(Dialog.edtradius, "");
        QCOMPARE(Dialog.trbradius->value(), 7);
        QCOMPARE(Dialog.Params.Radius, 7);
    }

    void SliderMovesShowInTheEditAndAreReadAtRelease() {
        TfrmMedian Dialog;
        Dialog.show();
        Dialog.trbradius->setFocus();
        // End sends the slider to its maximum, 10, and the edit follows at once.
        QTest::keyClick(Dialog.trbradius, Qt::Key_End);
        QCOMPARE(Dialog.edtradius->value(), 10);
        // A key press causes no release signal, so it is emitted by hand; Params takes the radius
        // at that point.
        emit Dialog.trbradius->sliderReleased();
        QCOMPARE(Dialog.Params.Radius, 10);
    }

    void OkAcceptsTheValuesAndTheDialogKeepsThem() {
        TfrmMedian Dialog;
        const int Result = RunModal(Dialog, [&] {
            TypeInto(Dialog.edtradius, "4");
            TypeInto(Dialog.edtthreshold, "30");
            QTest::mouseClick(Dialog.btnOK, Qt::LeftButton);
        });
        QCOMPARE(Result, int(QDialog::Accepted));
        QCOMPARE(Dialog.Params, (TDustParams{4, 30}));
        // The next showing starts from the last values.
        const int Again = RunModal(Dialog, [&] { QTest::mouseClick(Dialog.btnCancel, Qt::LeftButton); });
        QCOMPARE(Again, int(QDialog::Rejected));
        // The dialog object outlives both showings, and cancelling the second one leaves the
        // accepted 4 and 30 in the controls.
        QCOMPARE(Dialog.trbradius->value(), 4);
        QCOMPARE(Dialog.edtthreshold->value(), 30);
    }

    void CaptionsComeFromTheLanguage() {
        TfrmMedian Dialog;
        Dialog.ApplyLanguage([](std::string_view Key) { return "<" + std::string(Key) + ">"; });
        QCOMPARE(Dialog.windowTitle(), QString("<frmMedian_text>"));
        QCOMPARE(Dialog.Label2->text(), QString("<frmMedian_radius_text>"));
        QCOMPARE(Dialog.Label1->text(), QString("<frmMedian_Threshold_text>"));
        QCOMPARE(Dialog.btnCancel->text(), QString("<Cancel_text>"));
    }
};

} // namespace tessel

// Supplies main with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tessel::TestMedianDialog)
#include "test_MedianDialog.moc"
