// A slider dragged by its handle in a test: pressed, moved to a position, released.
#pragma once

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

namespace tessel::testing {

inline void DragSlider(QSlider* Slider, int Position) {
    QStyleOptionSlider Option;
    Option.initFrom(Slider);
    Option.orientation = Slider->orientation();
    Option.minimum = Slider->minimum();
    Option.maximum = Slider->maximum();
    Option.sliderPosition = Option.sliderValue = Slider->value();
    const QPoint Handle =
        Slider->style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, Slider).center();
    QTest::mousePress(Slider, Qt::LeftButton, {}, Handle);
    QVERIFY(Slider->isSliderDown());
    Slider->setSliderPosition(Position); // the handle follows the pointer
    QTest::mouseRelease(Slider, Qt::LeftButton, {}, Handle);
    QCOMPARE(Slider->value(), Position);
}

} // namespace tessel::testing
