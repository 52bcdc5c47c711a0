// Drives the library's windows as a user would, beside the pickers' driver: message boxes
// read and answered, menus opened and their items clicked, modal windows that a failed
// check leaves open closed.
#pragma once

#include "PickerDriver.h"

#include <filesystem>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace tessel::windowtest {

using test::WhenShown;

// Answers the next message box with Button, keeping its text in Text.
inline void Answer(QMessageBox::StandardButton Button, QString* Text = nullptr) {
    WhenShown<QMessageBox>([=](QMessageBox* Box) {
        if (Text) *Text = Box->text();
        Box->button(Button)->click();
    });
}

// test::RunModal, ending with -1 a dialog that Act leaves open (a check failed on the way)
// rather than leaving it waiting for ever.
inline int RunModal(QDialog& Dialog, const std::function<void()>& Act) {
    return test::RunModal(Dialog, [&Dialog, Act] {
        Act();
        if (Dialog.isVisible()) Dialog.done(-1);
    });
}

// Chooses Folder in the open folder dialog as a user does: its parent shown and its name
// typed into the name field. (selectFile leaves that field alone once it has the focus, and
// the dialog would then answer the folder shown.)
inline void ChooseFolder(QFileDialog* Dialog, const std::filesystem::path& Folder) {
    Dialog->setDirectory(QString::fromStdString(Folder.parent_path().string()));
    auto* Name = Dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(Name);
    Name->setText(QString::fromStdString(Folder.filename().string()));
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
