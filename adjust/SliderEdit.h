// A slider and the number edit beside it whose range may be wider than the slider's: the
// slider writes its position into the edit; a value typed into the edit moves the slider
// to it within the slider's range. The mapped form converts in both directions (a square
// law, a percentage, a tenth) and says when each side follows the other.
#pragma once
#include <QObject>

#include <functional>

class QDoubleSpinBox;
class QSlider;
class QSpinBox;

namespace tessel {

struct TEditMap {
    std::function<double(int)> ToEdit;   // the value shown for a slider position
    std::function<int(double)> ToSlider; // the slider position for a typed value
    enum TTrigger { Typing, Leaving };
    TTrigger EditToSlider = Typing; // a typed value moves the slider at once or on leaving
    bool ShowSettledValue = false;  // after typing, the edit shows the slider's own value
};

class TSliderEdit : public QObject {
    Q_OBJECT
public:
    TSliderEdit(QSlider* Slider, QSpinBox* Edit);
    TSliderEdit(QSlider* Slider, QDoubleSpinBox* Edit, TEditMap Map);

    // Takes what is typed in the edit as its value (within the edit's range) and moves the
    // slider to it, as leaving the edit would.
    void CommitTyped();

signals:
    // The user settled on a value: the slider was released or a value was typed.
    void Settled();

private:
    void EditTyped(double Value);

    QSlider* FSlider;
    QSpinBox* FEdit = nullptr;
    QDoubleSpinBox* FMappedEdit = nullptr;
    TEditMap FMap;
    bool FFromEdit = false; // the slider is being moved by the edit
};

} // namespace tessel
