// Drives the adjustment dialogs as a user would: typing into edits, leaving them, pressing
// sliders, running a dialog modally.
#pragma once

#include <QAbstractSpinBox>
#include <QDialog>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <string>
#include <string_view>

namespace tessel::test {

// Selects the edit's text and types Keys; the edit keeps the focus.
inline void TypeInto(QAbstractSpinBox* Edit, const QString& Keys) {
    QWidget* Window = Edit->window();
    if (!Window->isActiveWindow()) {
        Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window));
    }
    Edit->setFocus();
    Edit->selectAll();
    if (Keys.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(Edit, Keys);
}

// Leaves the edit (its focus goes).
inline void Leave(QAbstractSpinBox* Edit) {
    Edit->clearFocus();
}

inline void TypeAndLeave(QAbstractSpinBox* Edit, const QString& Keys) {
    TypeInto(Edit, Keys);
    Leave(Edit);
}

// A press and release on the slider at X, halfway down.
inline void ClickSliderAt(QSlider* Slider, int X) {
    const QPoint At(X, Slider->height() / 2);
    QTest::mousePress(Slider, Qt::LeftButton, {}, At);
    QTest::mouseRelease(Slider, Qt::LeftButton, {}, At);
}

// Drags the slider with the keyboard to Position and releases it as a mouse would.
inline void MoveSlider(QSlider* Slider, int Position) {
    Slider->setSliderDown(true);
    Slider->setValue(Position);
    Slider->setSliderDown(false);
}

// Shows Dialog modally, lets Act work on it once it is up, and returns the modal result.
inline int RunModal(QDialog& Dialog, const std::function<void()>& Act) {
    QTimer::singleShot(0, &Dialog, Act);
    return Dialog.exec();
}

// Every key's text is the key itself.
inline std::string KeysAsTexts(std::string_view Key) {
    return std::string(Key);
}

inline QString Shown(const QAbstractSpinBox* Edit) {
    return Edit->text().trimmed();
}

} // namespace tessel::test
