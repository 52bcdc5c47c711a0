// The colour management settings dialog: the working, default RGB and CMYK input, monitor
// and proof profiles chosen from the profiles installed on the system, the RGB policy, the
// rendering intent, black-point compensation, soft proofing, embedding on save and colour
// management on or off. It changes no setting itself: the caller fills its fields, shows it
// and reads them back after OK.
#pragma once

#include "adjust/IccProfileList.h"
#include "adjust/MedianDialog.h"
#include "imageio/myCMS.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tessel {

class TmyCMSsettingDlg : public QDialog {
    Q_OBJECT
public:
    // Profiles are listed from Folders.
    explicit TmyCMSsettingDlg(QWidget* Parent = nullptr,
                              std::vector<std::filesystem::path> Folders = SystemProfileFolders());

    void ApplyLanguage(const TTextLookup& Text);
    // The hand-over fields from Values and the two switches into their check boxes.
    void SetValues(const TCMSDialogValues& Values);
    // The fields and the two switches into Values.
    void GetValues(TCMSDialogValues& Values) const;

    // Asks for a profile file; a test replaces it.
    std::function<QString()> ChooseFile;
    // Shows a message; a test replaces it.
    std::function<void(const QString&)> ShowMessage;

    // Hand-over fields: full paths, empty for none.
    std::string WorkingICC, InputICC, CMYKICC, MonitorICC, ProofICC;
    int RGBPolicies = kPolicyUseImageProfile;
    bool BPCompensation = true;
    bool UseProof = false;
    int Intent = 0;

    QCheckBox* chkEnableCMS = nullptr;
    QGroupBox* GroupBox3 = nullptr; // working space
    QComboBox* cmbWorking = nullptr;
    QPushButton* Button5 = nullptr;
    QGroupBox* GroupBox1 = nullptr; // RGB input
    QLabel* lblRGBDefault = nullptr;
    QComboBox* cmbRGBin = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* lblPolicies = nullptr;
    QComboBox* cmbrgbpolicies = nullptr;
    QGroupBox* GroupBox4 = nullptr; // CMYK input
    QLabel* lblCMYKDefault = nullptr;
    QComboBox* cmbCMYKin = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* lblCMYKNote = nullptr;
    QLabel* Label3 = nullptr; // monitor
    QComboBox* cmbOut = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // advanced settings shown
    QGroupBox* GroupBox2 = nullptr;
    QLabel* lblIntent = nullptr;
    QComboBox* cmbIntent = nullptr;
    QCheckBox* ChkUseBlackComp = nullptr;
    QCheckBox* chkUseProof = nullptr;
    QComboBox* cmbProof = nullptr;
    QPushButton* Button4 = nullptr;
    QCheckBox* chkEmbedtofile = nullptr;
    QLabel* lblChangeNote = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

public slots:
    void BitBtn1Click();
    void CheckBox1Click();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // The five lists: combo, the classes and colour space it lists, its hand-over field.
    struct TProfileList {
        QComboBox* Combo;
        uint32_t Classes;
        cmsColorSpaceSignature Space;
        std::string TmyCMSsettingDlg::*Field;
    };
    std::vector<TProfileList> ProfileLists() const;
    void FillList(QComboBox* Combo, uint32_t Classes, cmsColorSpaceSignature Space);
    void SelectStored(QComboBox* Combo, cmsColorSpaceSignature Space, const std::string& Path);
    void BrowseProfile(QComboBox* Combo, cmsColorSpaceSignature Space);
    static void AddItem(QComboBox* Combo, const TProfileEntry& Entry);
    static std::string SelectedPath(const QComboBox* Combo);

    std::vector<std::filesystem::path> FFolders;
};

} // namespace tessel
