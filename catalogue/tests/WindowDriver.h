// Drives the library's windows as a user would: modal dialogs answered once they are up,
// message boxes read and answered, menus opened and their items clicked.
#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace tessel::windowtest {

// Runs Act on the next shown modal widget of type T other than Not.
template <class T> void WhenModal(std::function<void(T*)> Act, QWidget* Not = nullptr) {
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act, Not] {
        auto* Widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!Widget || !Widget->isVisible() || Widget == Not) return;
        Poll->stop();
        Poll->deleteLater();
        Act(Widget);
    });
    Poll->start();
}

// Answers the next message box with Button, keeping its text in Text.
inline void Answer(QMessageBox::StandardButton Button, QString* Text = nullptr) {
    WhenModal<QMessageBox>([=](QMessageBox* Box) {
        if (Text) *Text = Box->text();
        Box->button(Button)->click();
    });
}

// Shows Dialog modally, lets Act work on it once it is up, and returns the modal result.
// A dialog Act leaves open (a check failed on the way) is ended with -1 rather than
// left waiting for ever.
inline int RunModal(QDialog& Dialog, const std::function<void()>& Act) {
    QTimer::singleShot(0, &Dialog, [&Dialog, Act] {
        Act();
        if (Dialog.isVisible()) Dialog.done(-1);
    });
    return Dialog.exec();
}

// Clicks Action in the pop-up menu that is open.
inline void ClickMenuItem(QAction* Action) {
    QMenu* Menu = nullptr;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* M = qobject_cast<QMenu*>(W); M && M->isVisible() && M->actions().contains(Action)) Menu = M;
    QVERIFY2(Menu, "the menu holding the item is not open");
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Action).center());
}

// Opens the sub-menu of Parent's item SubMenu and clicks its item captioned Caption.
inline void ClickSubMenuItem(QMenu* SubMenu, const QString& Caption) {
    QMenu* Parent = nullptr;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* M = qobject_cast<QMenu*>(W); M && M->isVisible() && M->actions().contains(SubMenu->menuAction()))
            Parent = M;
    QVERIFY2(Parent, "the menu holding the sub-menu is not open");
    QTest::mouseClick(Parent, Qt::LeftButton, {}, Parent->actionGeometry(SubMenu->menuAction()).center());
    QTRY_VERIFY(SubMenu->isVisible());
    for (QAction* Item : SubMenu->actions())
        if (Item->text() == Caption) {
            QTest::mouseClick(SubMenu, Qt::LeftButton, {}, SubMenu->actionGeometry(Item).center());
            return;
        }
    QFAIL(qPrintable("no item " + Caption));
}

// A right click on Widget at At, as the window system sends it.
inline void RightClick(QWidget* Widget, QPoint At) {
    QContextMenuEvent Event(QContextMenuEvent::Mouse, At, Widget->mapToGlobal(At));
    QCoreApplication::sendEvent(Widget, &Event);
}

} // namespace tessel::windowtest
