#include "adjust/SliderEdit.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace tessel {

TSliderEdit::TSliderEdit(QSlider* Slider, QSpinBox* Edit) : QObject(Slider), FSlider(Slider), FEdit(Edit) {
    connect(Slider, &QSlider::valueChanged, Edit, [this](int Position) {
        // The edit's own signal speaks only of what the user typed.
        const QSignalBlocker Quiet(FEdit);
        FEdit->setValue(Position);
    });
    connect(Slider, &QSlider::sliderReleased, this, &TSliderEdit::Settled);
    connect(Edit, &QSpinBox::valueChanged, this, [this](int Value) {
        // The slider keeps its own range: a typed value past it takes the slider's end.
        FSlider->setValue(Value);
        emit Settled();
    });
}

TSliderEdit::TSliderEdit(QSlider* Slider, QDoubleSpinBox* Edit, TEditMap Map)
    : QObject(Slider), FSlider(Slider), FMappedEdit(Edit), FMap(std::move(Map)) {
    connect(Slider, &QSlider::valueChanged, Edit, [this](int Position) {
        // While the user types, the edit keeps what was typed.
        if (FFromEdit && !FMap.ShowSettledValue) return;
        const QSignalBlocker Quiet(FMappedEdit);
        FMappedEdit->setValue(FMap.ToEdit(Position));
    });
    connect(Slider, &QSlider::sliderReleased, this, &TSliderEdit::Settled);
    if (FMap.EditToSlider == TEditMap::Typing)
        connect(Edit, &QDoubleSpinBox::valueChanged, this, &TSliderEdit::EditTyped);
    else
        connect(Edit, &QDoubleSpinBox::editingFinished, this, [this] { EditTyped(FMappedEdit->value()); });
}

void TSliderEdit::EditTyped(double Value) {
    FFromEdit = true;
    FSlider->setValue(FMap.ToSlider(Value));
    FFromEdit = false;
    emit Settled();
}

void TSliderEdit::CommitTyped() {
    if (FEdit) return FEdit->interpretText();
    FMappedEdit->interpretText();
    if (FMap.EditToSlider == TEditMap::Leaving) EditTyped(FMappedEdit->value());
}

} // namespace tessel
