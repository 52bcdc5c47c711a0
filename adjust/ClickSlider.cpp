/*
 * Moves the slider to the pointer on a left press and during the drag that follows. The press sets
 * QSlider's down flag, which the move and release handlers test before handling an event
 * themselves; press and move both get the value from PositionAt.
 */
#include "adjust/ClickSlider.h"

#include "engine/slider_maps.h"

#include <QMouseEvent>

#include <cmath>

namespace tessel {

TClickSlider::TClickSlider(const char* Name, int Min, int Max, TClickForm Form, QWidget* Parent)
    : QSlider(Qt::Horizontal, Parent), FForm(Form) {
    setObjectName(Name);
    setRange(Min, Max);
    setMinimumWidth(160);
}

int TClickSlider::PositionAt(int X) const {
    const TSliderRange Range{minimum(), maximum()};
    switch (FForm) {
    case TClickForm::A:
        return ClickPositionA(X, TrackWidth, width(), Range);
    case TClickForm::A1:
        return ClickPositionA1(X, TrackWidth, width(), Range);
    case TClickForm::B:
        return ClickPositionB(X, width(), Range);
    case TClickForm::BTrunc: {
        const int Span = width() - 18;
        if (Span <= 0) return minimum();
        // With a width of 118 and a range of 0 to 100, Span is 100 and X 57 gives 50. X 2 gives
        // -5, which Clamp brings back to 0.
        return Range.Clamp(minimum() + int(std::trunc(double(maximum() - minimum()) * (X - 7) / Span)));
    }
    }
    return minimum();
}

void TClickSlider::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return QSlider::mousePressEvent(Event);
    // Set before the value so that sliderPressed comes ahead of the first valueChanged.
    setSliderDown(true);
    setValue(PositionAt(int(Event->position().x())));
    Event->accept();
}

void TClickSlider::mouseMoveEvent(QMouseEvent* Event) {
    if (!isSliderDown()) return QSlider::mouseMoveEvent(Event);
    setValue(PositionAt(int(Event->position().x())));
    Event->accept();
}

void TClickSlider::mouseReleaseEvent(QMouseEvent* Event) {
    if (!isSliderDown()) return QSlider::mouseReleaseEvent(Event);
    setSliderDown(false);
    Event->accept();
}

} // namespace tessel
