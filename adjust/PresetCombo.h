// The preset controls the sepia and colour balance dialogs share: a combo of the preset
// names (choosing one applies it), an add button storing the current values under a name
// the user gives, and a pop-up menu to rename, delete or update the chosen preset. Every
// change is saved to the user's preset file at once. A combo may begin with built-in items
// that are not in the list: they can be chosen but not renamed, deleted or updated.
#pragma once
#include "adjust/AdditionalUI.h"
#include "adjust/DialogTexts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QWidget;

namespace tessel {

// Asks for a preset name under Caption, starting from Name; nothing when cancelled.
using TNamePrompt =
    std::function<std::optional<std::string>(const QString& Caption, const std::string& Name)>;

// What the preset controls do to a list and to the dialog's values.
class TPresetSource {
public:
    virtual ~TPresetSource() = default;
    virtual std::vector<std::string> Names() const = 0;
    // The dialog takes the values of the preset at Index.
    virtual void Apply(int Index) = 0;
    // A new preset named Name with the dialog's values, at the end.
    virtual void AddCurrent(const std::string& Name) = 0;
    virtual void Rename(int Index, const std::string& Name) = 0;
    virtual void Delete(int Index) = 0;
    // The preset at Index takes the dialog's values, keeping its name.
    virtual void Update(int Index) = 0;
    virtual void Save() = 0;
};

// A shared preset list with the dialog's ways of reading and writing one preset.
template <class TList> class TListPresets final : public TPresetSource {
public:
    using TPreset = typename TList::Preset;
    TListPresets(TList& List, std::function<void(const TPreset&)> Load, std::function<void(TPreset&)> Store)
        : FList(List), FLoad(std::move(Load)), FStore(std::move(Store)) {}
    std::vector<std::string> Names() const override { return FList.Names(); }
    void Apply(int Index) override { FLoad(FList.Items[size_t(Index)]); }
    void AddCurrent(const std::string& Name) override {
        TPreset& Preset = FList.Add();
        FStore(Preset);
        Preset.Name = Name;
    }
    void Rename(int Index, const std::string& Name) override { FList.Items[size_t(Index)].Name = Name; }
    void Delete(int Index) override { FList.Delete(Index); }
    void Update(int Index) override {
        TPreset& Preset = FList.Items[size_t(Index)];
        const std::string Name = Preset.Name;
        FStore(Preset);
        Preset.Name = Name;
    }
    void Save() override { SavePresets(FList); }

private:
    TList& FList;
    std::function<void(const TPreset&)> FLoad;
    std::function<void(TPreset&)> FStore;
};

class TPresetCombo : public QObject {
    Q_OBJECT
public:
    // Combo and AddButton belong to the dialog; the pop-up menu is made here. The combo's
    // first BuiltIn items are the dialog's own; list preset i is combo item BuiltIn + i.
    TPresetCombo(QComboBox* Combo, QPushButton* AddButton, std::unique_ptr<TPresetSource> Source,
                 int BuiltIn = 0);
    ~TPresetCombo() override;

    // The combo shows its built-in items and the list's names; without built-in items
    // nothing is selected, with them the choice stays where it can.
    void Fill();
    void ApplyLanguage(const TTextLookup& Text);
    // The chosen item is applied as if the user had just chosen it.
    void ApplyChosen();

    TNamePrompt AskName; // set by the program; without it nothing is added or renamed
    bool Mnemonics = false; // the pop-up menu's items get accelerator letters of their texts
    QMenu* Popup = nullptr;
    QAction* NRename = nullptr;
    QAction* NDelete = nullptr;
    QAction* NUpdate = nullptr;

signals:
    // A preset's values went into the dialog (chosen, or selected after a delete).
    void Applied();
    // The add button was pressed (the dialog ends its picking).
    void Adding();
    // A preset was added and is the chosen item.
    void Added();
    // Renaming (Deleting false) or deleting a built-in item was asked for and refused.
    void BuiltInRefused(bool Deleting);

private:
    void Select(int Index);
    void Chosen(int Index);
    void AddClick();
    void RenameClick();
    void DeleteClick();
    void UpdateClick();

    // The list index of the chosen item; -1 for a built-in item or none.
    int ChosenPreset() const;

    QComboBox* FCombo;
    std::unique_ptr<TPresetSource> FSource;
    int FBuiltIn;
    QString FAddCaption;
};

} // namespace tessel
