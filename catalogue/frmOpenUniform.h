// The uniform picker: uniform type, sex, uniform, organisation, level, band list, band
// and extra sign, and the output print size. It remembers the choices in the settings
// store ("Software\Pelmora\Mirelle\addUniform") on OK and on Cancel, and on OK works out
// where the garment goes on the output canvas.
#pragma once

#include "catalogue/GarmentPicker.h"
#include "catalogue/UniformLoader.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

namespace tessel {

class TRadioGroup;

class TOpenUniformDlg : public TGarmentPicker {
    Q_OBJECT
public:
    explicit TOpenUniformDlg(QWidget* Parent = nullptr,
                             TCatalogueFolders Folders = TCatalogueFolders::Program());
    ~TOpenUniformDlg() override;

    // The settings key of the picker's choices.
    static constexpr const char* kSettingsKey = "Software\\Pelmora\\Mirelle\\addUniform";

    // Results after OK, besides the output size and the garment's place: the choice.
    int32_t UniformTypeIndex = 0, UniformIndex = 0, OrgIndex = 0, LevelIndex = 0, BandListIndex = 0,
            BandIndex = 0, ExtraSignIndex = 0;
    bool Male = false, UseExtraSigns = false;
    int32_t RememberedBand = 0; // the band row to choose again when the band list or level changes

    TRadioGroup* GrpType = nullptr;
    QCheckBox* chkUnofficial = nullptr;
    TRadioGroup* grpsex = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* cmbUniform = nullptr;
    TRadioGroup* grpOrg = nullptr;
    TRadioGroup* grplevel = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cmbBand = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cmbHonor = nullptr;
    QLabel* Image1 = nullptr; // the band's preview
    QCheckBox* chkAddExtraSign = nullptr;
    QComboBox* cmbExtraSign = nullptr;

protected:
    bool FormShow() override;
    void FormClose() override;

private:
    void SaveChoices() const;
    void LoadChoices();
    void FillAllLists();
    void FillOrgList();
    void FillLevelList();
    void FillBandLists();
    void FillExtraSignList();
    void FillBands();
    void FillHonors();
    void ShowChoices();
    void ShowBandPreview();
    void ApplyTypeChoice();
    void ShowTypeChoice();
    void CopyChoices();
    // The Main.csv row that the type item and the non-official box stand for.
    int32_t ChosenTypeRow() const;
    // Runs Work; a catalogue that cannot be read is reported and the controls show the
    // catalogue's (unchanged) choice again.
    template <class F> void Guarded(F&& Work);

    void GrpTypeClick();
    void grpsexClick(int Item);
    void cmbUniformChange(int Index);
    void grpOrgClick(int Item);
    void grpLevelClick(int Item);
    void cmbBandChange(int Index);
    void cmbHonorChange(int Index);
    void chkAddExtraSignClick(bool Checked);
    void cmbExtraSignChange(int Index);
    void BitBtn1Click();

    std::unique_ptr<TGovUniform> Catalogue;
};

} // namespace tessel
