#include "adjust/SliderEdit.h"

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

} // namespace tessel
