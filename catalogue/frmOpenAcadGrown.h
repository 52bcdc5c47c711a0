// The gown picker: sex, institution, degree, faculty and the output print size. It
// remembers the choices under the edition's settings key ("addAcadGrown") on OK and on
// Cancel, adds faculties in a new colour and deletes them (written to the faculty file at
// once), and on OK works out where the gown goes on the output canvas.
#pragma once

#include "catalogue/GarmentPicker.h"
#include "catalogue/UniformLoader.h"

#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;

namespace tessel {

class TRadioGroup;

class TOpenAcadGrownDlg : public TGarmentPicker {
    Q_OBJECT
public:
    explicit TOpenAcadGrownDlg(QWidget* Parent = nullptr,
                               TCatalogueFolders Folders = TCatalogueFolders::Program());
    ~TOpenAcadGrownDlg() override;

    // The settings key of the picker's choices, under the running edition's root.
    static std::string SettingsKey();

    // Results after OK, besides the output size and the gown's place: the choice.
    bool Male = false;
    int32_t UniversityIndex = 0, DegreeIndex = 0, FacultyIndex = 0;

    TRadioGroup* grpsex = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* cmbDegree = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* lstUniversity = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* lstFaculty = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* actAddFaculty = nullptr; // the menu's "Nadd"
    QAction* actDeleteFac = nullptr;  // the menu's "Ndelete"

protected:
    bool FormShow() override;
    void FormClose() override;

private:
    void SaveChoices() const;
    void LoadChoices();
    void FillAllLists();
    void FillDegreeList();
    void FillFacultyList();
    void ShowChoices();
    template <class F> void Guarded(F&& Work);

    void grpsexClick(int Item);
    void lstUniversityClick(int Row);
    void cmbDegreeChange(int Index);
    void lstFacultyClick(int Row);
    // Prepares the faculty menu for the faculty under the list's current row.
    void PopupMenu1Popup();
    void actAddFacultyExecute();
    void actDeleteFacExecute();
    void BitBtn1Click();

    std::unique_ptr<TAcadGrown> Catalogue;
};

} // namespace tessel
