// Drives the garment pickers as a user does: radio buttons and list rows clicked, combo
// rows chosen with the keyboard, menus and nested dialogs answered once they are up.
#pragma once

#include "catalogue/RadioGroup.h"
#include "platform/Sinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

namespace tessel::test {

// The messages the program shows, kept instead of shown.
class TMessages : public TReporter {
public:
    TMessages() { setReporter(this); }
    ~TMessages() override { setReporter(nullptr); }
    void showMessage(const std::string& Text) override { Texts.push_back(Text); }
    std::vector<std::string> Texts;
};

inline void Activate(QWidget* Widget) {
    QWidget* Window = Widget->window();
    Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window));
}

inline void ClickItem(TRadioGroup* Group, int Index) {
    QRadioButton* Button = Group->Button(Index);
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(8, Button->height() / 2));
}

// Clicks Box when it is not already in the state wanted.
inline void SetTicked(QCheckBox* Box, bool Ticked) {
    if (Box->isChecked() != Ticked) QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
    QCOMPARE(Box->isChecked(), Ticked);
}

// Row Index chosen with the keyboard from the first row on.
inline void Choose(QComboBox* Combo, int Index) {
    Activate(Combo);
    Combo->setFocus();
    QTest::keyClick(Combo, Qt::Key_Home);
    for (int i = 0; i < Index; ++i)
        QTest::keyClick(Combo, Qt::Key_Down);
    QCOMPARE(Combo->currentIndex(), Index);
}

inline QPoint RowCentre(QListWidget* List, int Row) {
    return List->visualItemRect(List->item(Row)).center();
}

inline void ClickRow(QListWidget* List, int Row) {
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, RowCentre(List, Row));
}

// A right click on Row: the row chosen, then the context menu asked for, as the window
// system does.
inline void RightClickRow(QListWidget* List, int Row) {
    const QPoint At = RowCentre(List, Row);
    QTest::mouseClick(List->viewport(), Qt::RightButton, {}, At);
    QContextMenuEvent Event(QContextMenuEvent::Mouse, At, List->viewport()->mapToGlobal(At));
    QApplication::sendEvent(List->viewport(), &Event);
}

// Runs Act on the first top-level widget of type T once it is shown (polled), then stops.
template <class T> void WhenShown(std::function<void(T*)> Act) {
    auto* Timer = new QTimer;
    Timer->setInterval(10);
    QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
        for (QWidget* Widget : QApplication::topLevelWidgets())
            if (auto* Found = qobject_cast<T*>(Widget); Found && Found->isVisible()) {
                Timer->stop();
                Timer->deleteLater();
                Act(Found);
                return;
            }
    });
    Timer->start();
}

// Shows Dialog modally, lets Act work on it once it is up, and returns the modal result.
inline int RunModal(QDialog& Dialog, const std::function<void()>& Act) {
    QTimer::singleShot(0, &Dialog, Act);
    return Dialog.exec();
}

} // namespace tessel::test
