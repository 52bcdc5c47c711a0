/*
 * Keeps one percentage in step between a slider and a number edit and hands it to the caller as
 * Fuzziness. The edit is what gets read: a slider release, OK and each showing go through
 * ReadControls, which also raises Changed. SetFuzziness works the other way and writes a value
 * into both controls.
 */
#include "adjust/frmFuzzyness.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/SliderEdit.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel {

TFrmFuzzynessval::TFrmFuzzynessval(QWidget* Parent) : TParamsDialog(Parent, "FrmFuzzynessval") {
    setWindowTitle("Fuzzyness");
    trbfuzzyness = new TClickSlider("trbfuzzyness", MinFuzziness, MaxFuzziness, TClickForm::B, this);
    edtFuzzyness = NewNumberEdit(this, "edtFuzzyness", MinFuzziness, MaxFuzziness, 0, " %");
    auto* Grid = new QGridLayout;
    Label2 = AddSliderRow(Grid, "Label2", trbfuzzyness, edtFuzzyness);
    Label2->setText("Fuzzyness");
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Grid);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "btnOK", "btnCancel");
    btnOK = Buttons.OK;
    btnCancel = Buttons.Cancel;
    btnOK->setText("OK");
    btnCancel->setText("Cancel");
    // A typed value moves the slider when the edit is left; the value counts once the
    // slider is released or the dialog is closed with OK.
    AddPair(new TSliderEdit(
        trbfuzzyness, edtFuzzyness,
        {[](int P) { return double(P); }, [](double V) { return int(V); }, TEditMap::Leaving}));
    connect(trbfuzzyness, &QSlider::sliderReleased, this, &TFrmFuzzynessval::ReadControls);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        CommitTypedValues();
        ReadControls();
        accept();
    });
    // Puts the default of 40 into the controls; without it the first showing would read back the
    // edit's own starting value.
    SetFuzziness(Fuzziness);
}

void TFrmFuzzynessval::ReadControls() {
    Changed = 1;
    Fuzziness = EditInt(edtFuzzyness);
}

// Clamps first, so 0 becomes 1 and 250 becomes 100.
void TFrmFuzzynessval::SetFuzziness(int Value) {
    Fuzziness = std::clamp(Value, MinFuzziness, MaxFuzziness);
    trbfuzzyness->setValue(Fuzziness);
    SetEditQuietly(edtFuzzyness, Fuzziness);
}

// Reads the edit back without resetting it, so a value set beforehand survives.
void TFrmFuzzynessval::showEvent(QShowEvent* Event) {
    ReadControls();
    QDialog::showEvent(Event);
}

} // namespace tessel
