/*
 * Ties sliders to spin boxes so that a value can be dragged or typed. A drag passes through
 * valueChanged to the edit, while a typed value is checked or mapped when the edit is left and
 * then moves the slider. Settled goes out only after such an action ends, so listeners can wait
 * for it before doing costly work. CommitTyped brings in text that is still being typed and has
 * raised no editingFinished.
 */
#include "adjust/LevelsControls.h"

#include "adjust/DialogParts.h"
#include "engine/levels_maps.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSlider>

namespace tessel {

// Low and High are kept as references, so later checks see newly committed points; both variables
// must outlive this object, which is a child of LowSlider.
TLevelPointPair::TLevelPointPair(QSlider* LowSlider, QDoubleSpinBox* LowEdit, QSlider* HighSlider,
                                 QDoubleSpinBox* HighEdit, const uint8_t& Low, const uint8_t& High)
    : QObject(LowSlider), FSliders{LowSlider, HighSlider}, FEdits{LowEdit, HighEdit}, FLow(Low), FHigh(High) {
    for (const bool IsLow : {true, false}) {
        QSlider* Slider = FSliders[IsLow ? 0 : 1];
        connect(Slider, &QSlider::valueChanged, this, [this, IsLow](int P) { SliderMoved(IsLow, P); });
        connect(Slider, &QSlider::sliderReleased, this, &TLevelPointPair::Settled);
        connect(FEdits[IsLow ? 0 : 1], &QDoubleSpinBox::editingFinished, this,
                [this, IsLow] { EditLeft(IsLow); });
    }
}

void TLevelPointPair::Set(int Low, int High) {
    // Moved apart first, so that neither is held back by the other.
    FSliders[0]->blockSignals(true);
    FSliders[1]->blockSignals(true);
    // With signals blocked SliderMoved does not run, so the gap is not checked and the edits must
    // be written below. They take the sliders' own values, which QSlider has limited to its range.
    FSliders[0]->setValue(Low);
    FSliders[1]->setValue(High);
    FSliders[0]->blockSignals(false);
    FSliders[1]->blockSignals(false);
    SetEditQuietly(FEdits[0], FSliders[0]->value());
    SetEditQuietly(FEdits[1], FSliders[1]->value());
}

// A refused position is replaced by the limit, and that setValue raises valueChanged again. The
// nested call writes the edit, which is why the outer one returns at once.
void TLevelPointPair::SliderMoved(bool IsLow, int Position) {
    QSlider* Slider = FSliders[IsLow ? 0 : 1];
    // A point comes no closer to the other's committed value than the gap.
    if (IsLow && !BlackPointAllowed(Position, FHigh)) return Slider->setValue(FHigh - LevelPointGap);
    if (!IsLow && !WhitePointAllowed(Position, FLow)) return Slider->setValue(FLow + LevelPointGap);
    SetEditQuietly(FEdits[IsLow ? 0 : 1], Position);
}

// Fractions are cut off, so 12.7 counts as 12. A refused value puts the committed point back in
// the edit, leaves the slider alone and emits nothing.
void TLevelPointPair::EditLeft(bool IsLow) {
    QDoubleSpinBox* Edit = FEdits[IsLow ? 0 : 1];
    const int Value = int(Edit->value());
    const bool Allowed = IsLow ? BlackPointAllowed(Value, FHigh) : WhitePointAllowed(Value, FLow);
    if (!Allowed) return SetEditQuietly(Edit, IsLow ? FLow : FHigh);
    FSliders[IsLow ? 0 : 1]->setValue(Value);
    emit Settled();
}

void TLevelPointPair::CommitTyped() {
    for (const bool IsLow : {true, false}) {
        FEdits[IsLow ? 0 : 1]->interpretText();
        // An edit that agrees with its slider is skipped, so an untouched pair emits no Settled.
        // The low point goes first; if a listener commits it, the high point is checked against
        // the new value.
        if (int(FEdits[IsLow ? 0 : 1]->value()) != FSliders[IsLow ? 0 : 1]->value()) EditLeft(IsLow);
    }
}

TGammaPair::TGammaPair(QSlider* Slider, QDoubleSpinBox* Edit)
    : QObject(Slider), FSlider(Slider), FEdit(Edit) {
    connect(Slider, &QSlider::valueChanged, this,
            [this](int P) { SetEditQuietly(FEdit, GammaFromSlider(P)); });
    connect(Slider, &QSlider::sliderReleased, this, &TGammaPair::Settled);
    connect(Edit, &QDoubleSpinBox::editingFinished, this, &TGammaPair::EditLeft);
}

// Read from the edit, not the slider, so a typed gamma between two slider positions counts
// exactly: gamma 2 gives 0.5. The edit must not hold 0.
double TGammaPair::Exponent() const {
    return 1 / FEdit->value();
}

void TGammaPair::Reset() {
    FSlider->setValue(GammaSliderMax / 2);
    // Needed even after moving the slider: if it already stood in the middle, no valueChanged
    // comes and a typed gamma near 1 would stay.
    SetEditQuietly(FEdit, 1.0);
}

void TGammaPair::EditLeft() {
    // The edit keeps the typed gamma; the slider goes to the nearest position.
    const QSignalBlocker Quiet(FSlider);
    // Without the blocker, valueChanged would overwrite the typed gamma with that of the slider
    // position.
    FSlider->setValue(SliderFromGamma(FEdit->value()));
    FSlider->update();
    emit Settled();
}

// Emits Settled even when nothing was typed, unlike the point pair.
void TGammaPair::CommitTyped() {
    FEdit->interpretText();
    EditLeft();
}

} // namespace tessel
