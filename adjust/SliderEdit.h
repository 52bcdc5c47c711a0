// A slider and the number edit beside it whose range may be wider than the slider's: the
// slider writes its position into the edit; a value typed into the edit moves the slider
// to it within the slider's range.
#pragma once
#include <QObject>

class QSlider;
class QSpinBox;

namespace tessel {

class TSliderEdit : public QObject {
    Q_OBJECT
public:
    TSliderEdit(QSlider* Slider, QSpinBox* Edit);

signals:
    // The user settled on a value: the slider was released or a value was typed.
    void Settled();

private:
    QSlider* FSlider;
    QSpinBox* FEdit;
};

} // namespace tessel
