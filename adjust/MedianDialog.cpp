/*
 * Builds a modal dialog of two slider and edit rows and copies the slider positions into Params.
 * Each row is coupled by a TSliderEdit, whose Settled signal leads to ReadControls; showing the
 * dialog reads the controls as well. Captions are empty until ApplyLanguage has run, so it has to
 * be called before the first showing. Nothing here resets the sliders, which is how the last
 * values survive.
 */
#include "adjust/MedianDialog.h"

#include "adjust/SliderEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr int kSliderWidth = 273;
// The threshold edit takes any byte; the slider keeps it within its own range.
constexpr int kThresholdEditMax = 255;

// Name becomes the Qt object name, by which the control can be found with findChild. The range
// starts at 0, and QSlider limits any value set later to 0..Max.
QSlider* NewDialogSlider(QWidget* Parent, const char* Name, int Max) {
    auto* Slider = new QSlider(Qt::Horizontal, Parent);
    Slider->setObjectName(Name);
    Slider->setRange(0, Max);
    Slider->setFixedWidth(kSliderWidth);
    return Slider;
}

QSpinBox* NewDialogEdit(QWidget* Parent, const char* Name, int Max) {
    auto* Edit = new QSpinBox(Parent);
    Edit->setObjectName(Name);
    Edit->setRange(0, Max);
    return Edit;
}

// The label is returned without text so that the caller can keep it for ApplyLanguage. The form
// takes over the row layout, and the widgets stay children of the dialog.
QLabel* AddRow(QFormLayout* Form, QWidget* Parent, const char* Name, QSlider* Slider, QSpinBox* Edit) {
    auto* Label = new QLabel(Parent);
    Label->setObjectName(Name);
    auto* Row = new QHBoxLayout;
    Row->addWidget(Slider);
    Row->addWidget(Edit);
    Form->addRow(Label, Row);
    return Label;
}

QString Caption(const TTextLookup& Text, std::string_view Key) {
    return QString::fromStdString(Text(Key));
}

} // namespace

TfrmMedian::TfrmMedian(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmMedian");
    setModal(true);
    trbradius = NewDialogSlider(this, "trbradius", TDustParams::MaxRadius);
    edtradius = NewDialogEdit(this, "edtradius", TDustParams::MaxRadius);
    trbthreshold = NewDialogSlider(this, "trbthreshold", TDustParams::MaxThreshold);
    // This edit may hold a larger number than its slider can show, so the two can differ for a
    // value above MaxThreshold.
    edtthreshold = NewDialogEdit(this, "edtthreshold", kThresholdEditMax);
    auto* Form = new QFormLayout;
    Label2 = AddRow(Form, this, "Label2", trbradius, edtradius);
    Label1 = AddRow(Form, this, "Label1", trbthreshold, edtthreshold);
    auto* Buttons = new QDialogButtonBox(this);
    btnOK = Buttons->addButton(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    btnCancel = Buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    // Giving the dialog as parent installs this as its top layout; the form added next becomes
    // part of it.
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(Form);
    Column->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Both pairs report to the same slot, which reads both sliders again, so it does not matter
    // which one changed.
    for (auto [Slider, Edit] : {std::pair{trbradius, edtradius}, std::pair{trbthreshold, edtthreshold}})
        connect(new TSliderEdit(Slider, Edit), &TSliderEdit::Settled, this, &TfrmMedian::ReadControls);
}

void TfrmMedian::ApplyLanguage(const TTextLookup& Text) {
    setWindowTitle(Caption(Text, "frmMedian_text"));
    Label2->setText(Caption(Text, "frmMedian_radius_text"));
    Label1->setText(Caption(Text, "frmMedian_Threshold_text"));
    btnOK->setText(Caption(Text, "OK_text"));
    btnCancel->setText(Caption(Text, "Cancel_text"));
}

// Takes the sliders and not the edits, so a threshold typed above TDustParams::MaxThreshold still
// arrives here within the slider's range.
void TfrmMedian::ReadControls() {
    Params.Radius = trbradius->value();
    Params.Threshold = trbthreshold->value();
}

void TfrmMedian::showEvent(QShowEvent* Event) {
    // Makes Params match the controls before the user touches anything. Without it, pressing OK at
    // once could return values that were never read from the sliders.
    ReadControls();
    QDialog::showEvent(Event);
}

} // namespace tessel
