/*
 * Shows one radio button per string, using the string's index as button id, place in Buttons and
 * grid position alike. SetItems builds the buttons anew, and a click passes through the button
 * group to come out as Clicked with that index.
 */
#include "catalogue/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace tessel {

// Columns is held at 1 or more because SetItems divides by it.
TRadioGroup::TRadioGroup(const QString& Title, int Columns, QWidget* Parent)
    : QGroupBox(Title, Parent), Columns(std::max(Columns, 1)), Grid(new QGridLayout(this)),
      Group(new QButtonGroup(this)) {
    connect(Group, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

void TRadioGroup::SetItems(const QStringList& Items) {
    for (QRadioButton* Button : Buttons) {
        Group->removeButton(Button);
        delete Button;
    }
    Buttons.clear();
    for (int i = 0; i < Items.size(); ++i) {
        auto* Button = new QRadioButton(Items[i], this);
        // Names build on the group's object name at this moment, so that must be set before
        // SetItems.
        Button->setObjectName(objectName() + QString::number(i));
        Group->addButton(Button, i);
        Grid->addWidget(Button, i / Columns, i % Columns);
        Buttons.push_back(Button);
    }
}

int TRadioGroup::ItemIndex() const {
    return Group->checkedId();
}

void TRadioGroup::SetItemIndex(int Index) {
    if (Index >= 0 && Index < Count()) {
        Buttons[size_t(Index)]->setChecked(true);
        return;
    }
    // A radio group in a button group keeps one checked: uncheck it without exclusivity.
    Group->setExclusive(false);
    for (QRadioButton* Button : Buttons)
        Button->setChecked(false);
    Group->setExclusive(true);
}

} // namespace tessel
