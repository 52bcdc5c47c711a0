/*
 * Keeps operation panels hidden in a shared page column and builds the controls they hold. A panel
 * adds itself above the page's closing stretch when constructed; Open then resets its values,
 * shows it and emits Opened, in that order. The builders name and preset widgets but leave
 * captions to the caller, and OnSliderSettled filters raw slider signals down to finished changes.
 */
#include "editor/panels/SidePanel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessel {

TSidePanel::TSidePanel(const char* Name, QWidget* Page) : QWidget(Page) {
    setObjectName(Name);
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    // An explicit hide keeps the panel down when the page itself is shown, until Open.
    hide();
    auto* Column = static_cast<QVBoxLayout*>(Page->layout());
    Column->insertWidget(Column->count() - 1, this);
}

void TSidePanel::Open() {
    // Resetting while still hidden keeps OnSliderSettled quiet, since it ignores value changes of
    // sliders that are not visible.
    ResetValues();
    show();
    emit Opened();
}

QSlider* NewSlider(QWidget* Parent, const char* Name, int Min, int Max, int Position, TClickForm Form) {
    auto* Slider = new TClickSlider(Name, Min, Max, Form, Parent);
    Slider->setMinimumWidth(0);
    Slider->setValue(Position);
    return Slider;
}

// A value typed into a panel's edit counts once the user ends it (Enter, leaving the edit
// or its arrows): a preview after every keystroke would take the edit's focus from under
// the typing.
QSpinBox* NewSpinEdit(QWidget* Parent, const char* Name, int Min, int Max, int Value) {
    auto* Edit = new QSpinBox(Parent);
    Edit->setObjectName(Name);
    Edit->setKeyboardTracking(false);
    // The range goes before the value: a new spin box ends at 99 and would cut 150 down to that.
    Edit->setRange(Min, Max);
    Edit->setValue(Value);
    return Edit;
}

QDoubleSpinBox* NewRealEdit(QWidget* Parent, const char* Name, double Min, double Max, int Decimals) {
    auto* Edit = new QDoubleSpinBox(Parent);
    Edit->setObjectName(Name);
    Edit->setKeyboardTracking(false);
    Edit->setRange(Min, Max);
    Edit->setDecimals(Decimals);
    return Edit;
}

QCheckBox* NewCheck(QWidget* Parent, const char* Name, bool Checked) {
    auto* Check = new QCheckBox(Parent);
    Check->setObjectName(Name);
    Check->setChecked(Checked);
    return Check;
}

QLabel* AddSliderRow(QWidget* Parent, QFormLayout* Form, const char* LabelName, QSlider* Slider,
                     QWidget* Edit) {
    auto* Row = new QHBoxLayout;
    Row->addWidget(Slider, 1);
    if (Edit) Row->addWidget(Edit);
    if (!LabelName) {
        Form->addRow(Row);
        return nullptr;
    }
    auto* Label = new QLabel(Parent);
    Label->setObjectName(LabelName);
    Form->addRow(Label, Row);
    return Label;
}

void AddOkCancel(QWidget* Panel, QPushButton*& Ok, const char* OkName, QPushButton*& Cancel,
                 const char* CancelName) {
    auto* Row = new QHBoxLayout;
    // The pairs carry the addresses of the caller's pointers, so the new buttons reach Ok and
    // Cancel.
    for (auto [Button, Name] : {std::pair{&Ok, OkName}, std::pair{&Cancel, CancelName}}) {
        *Button = new QPushButton(Panel);
        (*Button)->setObjectName(Name);
        Row->addWidget(*Button);
    }
    static_cast<QVBoxLayout*>(Panel->layout())->addLayout(Row);
}

void OnSliderSettled(QSlider* Slider, QObject* Receiver, const std::function<void()>& Settled) {
    QObject::connect(Slider, &QSlider::sliderReleased, Receiver, Settled);
    QObject::connect(Slider, &QSlider::valueChanged, Receiver, [Slider, Settled] {
        // During a drag the slider is down, so only the release counts; setValue from code on a
        // visible slider counts too.
        if (!Slider->isSliderDown() && Slider->isVisible()) Settled();
    });
}

} // namespace tessel
