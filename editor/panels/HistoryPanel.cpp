/*
 * Lays out the step list with its undo, redo and reset buttons and fills the list on request. The
 * buttons are not connected here: whoever owns the panel listens to them and hands the resulting
 * steps back through ShowSteps. The group also announces changes of its own enabled state.
 */
#include "editor/panels/HistoryPanel.h"

#include "editor/LanguageTexts.h"
#include "widgets/ProgramIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessel {

THistoryPanel::THistoryPanel(QWidget* Page) : QGroupBox(Page) {
    setObjectName("grpHistory");
    auto* Column = new QVBoxLayout(this);
    lstHistory = new QListWidget(this);
    lstHistory->setObjectName("lstHistory");
    lstHistory->setMinimumHeight(160);
    lstSnapShot = new QListWidget(this);
    lstSnapShot->setObjectName("lstSnapShot");
    lstSnapShot->hide();
    auto* Buttons = new QHBoxLayout;
    btnUndo2 = new QToolButton(this);
    btnUndo2->setObjectName("btnUndo2");
    btnUndo2->setIcon(ProgramIcon("undo"));
    btnRedo2 = new QToolButton(this);
    btnRedo2->setObjectName("btnRedo2");
    btnRedo2->setIcon(ProgramIcon("redo"));
    btnClear = new QPushButton(this);
    btnClear->setObjectName("btnClear");
    btnClear->hide();
    btnResetHistory = new QPushButton(this);
    btnResetHistory->setObjectName("btnResetHistory");
    Buttons->addWidget(btnUndo2);
    Buttons->addWidget(btnRedo2);
    Buttons->addStretch(1);
    Buttons->addWidget(btnClear);
    Buttons->addWidget(btnResetHistory);
    Column->addWidget(lstHistory);
    Column->addWidget(lstSnapShot);
    Column->addLayout(Buttons);
    // Page needs a QVBoxLayout whose last item is the stretch; the cast does not check this.
    auto* PageColumn = static_cast<QVBoxLayout*>(Page->layout());
    PageColumn->insertWidget(PageColumn->count() - 1, this);
}

void THistoryPanel::ApplyLanguage() {
    auto Text = [](std::string_view Key) { return QString::fromStdString(LanguageText(Key)); };
    setTitle(Text("History_text"));
    btnResetHistory->setText(Text("Reset_text"));
    btnUndo2->setToolTip(Text("Undo_text"));
    btnRedo2->setToolTip(Text("Redo_text"));
}

// Qt delivers this event after the state has changed, so isEnabled already gives the new value.
// The base class must still get the event to update the group itself.
void THistoryPanel::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::EnabledChange) emit EnabledChanged(isEnabled());
    QGroupBox::changeEvent(Event);
}

void THistoryPanel::ShowSteps(const std::vector<std::string>& Lines, int Selected) {
    // Clearing and refilling the list changes its current row, which listeners would otherwise
    // take for the user's choice of a step. The blocker silences the list widget alone; its model
    // still updates the view.
    const QSignalBlocker Quiet(lstHistory);
    lstHistory->clear();
    for (const std::string& Line : Lines)
        lstHistory->addItem(QString::fromStdString(Line));
    // A Selected of -1 leaves no step current.
    lstHistory->setCurrentRow(Selected);
}

} // namespace tessel
