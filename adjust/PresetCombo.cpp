/*
 * Connects a combo, an add button and a context menu to a TPresetSource, which holds the presets
 * and knows the dialog's values. A user action changes the source, refills the combo if names or
 * positions changed, saves, and then restores a selection. Combo indices count the built-in items
 * while source indices do not, so FBuiltIn is subtracted on the way to the source. Refilling and
 * selecting are silent; values reach the dialog only through Chosen.
 */
#include "adjust/PresetCombo.h"

#include "adjust/DialogParts.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessel {

TPresetCombo::TPresetCombo(QComboBox* Combo, QPushButton* AddButton, std::unique_ptr<TPresetSource> Source,
                           int BuiltIn)
    : QObject(Combo), FCombo(Combo), FSource(std::move(Source)), FBuiltIn(BuiltIn) {
    Popup = new QMenu(Combo);
    Popup->setObjectName("presetPopupMenu");
    NRename = Popup->addAction(QString());
    NRename->setObjectName("NRename");
    NDelete = Popup->addAction(QString());
    NDelete->setObjectName("NDelete");
    NUpdate = Popup->addAction(QString());
    NUpdate->setObjectName("NUpdate");
    Combo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Combo, &QComboBox::customContextMenuRequested, this,
            [this](const QPoint& At) { Popup->popup(FCombo->mapToGlobal(At)); });
    // The items are enabled each time the menu opens, because the selection may have changed since
    // the last time.
    connect(Popup, &QMenu::aboutToShow, this, [this] {
        const bool OnPreset = ChosenPreset() >= 0;
        for (QAction* Action : {NRename, NDelete, NUpdate})
            Action->setEnabled(OnPreset);
    });
    // QComboBox emits activated only for a choice by the user, so code that selects an item and
    // wants it applied has to call Chosen itself.
    connect(Combo, &QComboBox::activated, this, &TPresetCombo::Chosen);
    connect(AddButton, &QPushButton::clicked, this, &TPresetCombo::AddClick);
    connect(NRename, &QAction::triggered, this, &TPresetCombo::RenameClick);
    connect(NDelete, &QAction::triggered, this, &TPresetCombo::DeleteClick);
    connect(NUpdate, &QAction::triggered, this, &TPresetCombo::UpdateClick);
    Fill();
}

TPresetCombo::~TPresetCombo() = default;

void TPresetCombo::Fill() {
    const QSignalBlocker Quiet(FCombo);
    // Removing from the end leaves the built-in items in place, along with a selection among them.
    while (FCombo->count() > FBuiltIn)
        FCombo->removeItem(FCombo->count() - 1);
    for (const std::string& Name : FSource->Names())
        FCombo->addItem(QString::fromStdString(Name));
    // Qt selects the first item added to an empty combo by itself; this takes that back, so no
    // preset looks chosen without having been applied.
    if (FBuiltIn == 0) FCombo->setCurrentIndex(-1);
}

// With two built-in items, combo index 3 is preset 1 and index 1 gives -1. With none, an empty
// selection of -1 also gives -1.
int TPresetCombo::ChosenPreset() const {
    const int Index = FCombo->currentIndex();
    return Index >= FBuiltIn ? Index - FBuiltIn : -1;
}

void TPresetCombo::ApplyChosen() {
    Chosen(FCombo->currentIndex());
}

void TPresetCombo::ApplyLanguage(const TTextLookup& Text) {
    NRename->setText(Caption(Text, "popup_rename_text"));
    NDelete->setText(Caption(Text, "popup_delete_text"));
    NUpdate->setText(Caption(Text, "popup_update_text"));
    // Works on the finished texts, so it follows the three setText calls; Mnemonics has to be set
    // before ApplyLanguage is called.
    if (Mnemonics) AssignMnemonics(*Popup);
    FAddCaption = Caption(Text, "Add_color_preset_text");
}

void TPresetCombo::Select(int Index) {
    const QSignalBlocker Quiet(FCombo);
    FCombo->setCurrentIndex(Index);
}

// A built-in item has nothing in the source to apply, but Applied is still emitted so that the
// dialog can respond. An index outside the combo, such as -1, is ignored.
void TPresetCombo::Chosen(int Index) {
    if (Index < 0 || Index >= FCombo->count()) return;
    if (Index >= FBuiltIn) FSource->Apply(Index - FBuiltIn);
    emit Applied();
}

void TPresetCombo::AddClick() {
    // Sent before the name is asked for, so it also goes out when the prompt is then cancelled.
    emit Adding();
    if (!AskName) return;
    const std::optional<std::string> Name = AskName(FAddCaption, std::string());
    if (!Name) return;
    FSource->AddCurrent(*Name);
    Fill();
    FSource->Save();
    // AddCurrent appends, so the new preset is the last item. It is selected without being
    // applied, since its values came from the dialog.
    Select(FCombo->count() - 1);
    emit Added();
}

void TPresetCombo::RenameClick() {
    // Kept from before Fill, which can clear the selection; renaming does not move the preset, so
    // the same index is selected again afterwards.
    const int Index = FCombo->currentIndex();
    if (Index < 0) return;
    if (Index < FBuiltIn) {
        emit BuiltInRefused(false);
        return;
    }
    if (!AskName) return;
    const std::optional<std::string> Name = AskName(QString(), FCombo->currentText().toStdString());
    if (!Name) return;
    FSource->Rename(Index - FBuiltIn, *Name);
    Fill();
    FSource->Save();
    Select(Index);
}

void TPresetCombo::DeleteClick() {
    const int Index = FCombo->currentIndex();
    if (Index < 0) return;
    if (Index < FBuiltIn) {
        emit BuiltInRefused(true);
        return;
    }
    FSource->Delete(Index - FBuiltIn);
    Fill();
    FSource->Save();
    // The same place, or the new last preset; that preset is applied.
    Select(std::min(Index, FCombo->count() - 1));
    // Deleting the last of three presets selects the second. When no item is left the index is -1
    // and nothing is applied or emitted.
    Chosen(FCombo->currentIndex());
}

// No Fill is needed here, as an update changes neither names nor order.
void TPresetCombo::UpdateClick() {
    const int Index = ChosenPreset();
    if (Index < 0) return;
    FSource->Update(Index);
    FSource->Save();
}

} // namespace tessel
