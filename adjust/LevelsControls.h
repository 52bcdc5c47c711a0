// The control pairs that the levels and high-key dialogs share: a black and white point
// pair (two sliders with their edits, kept apart by the levels gap against the committed
// points) and the gamma pair (a 0..510 slider on the square-law gamma map, with an edit
// showing the gamma value).
#pragma once
#include <QObject>

#include <cstdint>

class QDoubleSpinBox;
class QSlider;

namespace tessel {

class TLevelPointPair : public QObject {
    Q_OBJECT
public:
    // Low and High are the committed points the gap is measured against.
    TLevelPointPair(QSlider* LowSlider, QDoubleSpinBox* LowEdit, QSlider* HighSlider,
                    QDoubleSpinBox* HighEdit, const uint8_t& Low, const uint8_t& High);
    // Both sliders (and edits) to Low and High.
    void Set(int Low, int High);
    // What is typed in either edit counts as if the edit was left.
    void CommitTyped();

signals:
    // A slider was released or an accepted value was typed.
    void Settled();

private:
    void SliderMoved(bool IsLow, int Position);
    void EditLeft(bool IsLow);

    QSlider* FSliders[2];
    QDoubleSpinBox* FEdits[2];
    const uint8_t& FLow;
    const uint8_t& FHigh;
};

class TGammaPair : public QObject {
    Q_OBJECT
public:
    TGammaPair(QSlider* Slider, QDoubleSpinBox* Edit);
    // The exponent of the levels mapping: 1 / the gamma shown.
    double Exponent() const;
    // The slider to its middle (gamma 1).
    void Reset();
    void CommitTyped();

signals:
    void Settled();

private:
    void EditLeft();

    QSlider* FSlider;
    QDoubleSpinBox* FEdit;
};

} // namespace tessel
