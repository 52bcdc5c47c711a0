/*
 * Builds the colour management dialog and moves settings between its public fields and its
 * controls. One table, ProfileLists, ties each profile combo to what it may list and to the field
 * that holds its path, and construction, showing and OK all walk it. The constructor fills the
 * lists, SetValues loads the fields, showEvent copies the fields into the controls, and OK copies
 * the controls back before GetValues hands them out. The enable and embed switches skip the fields
 * and live in their check boxes alone. SetValues therefore has to come before the dialog is shown,
 * and GetValues after it was accepted.
 */
#include "adjust/cmsSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessel {

namespace {

constexpr int kClientWidth = 437;
// These are bit masks. The working space and default RGB lists leave pcOutput out, while the CMYK
// and proof lists take it in.
constexpr uint32_t kRgbInputClasses = pcInput | pcDisplay | pcColorSpace;
constexpr uint32_t kAllListedClasses = pcInput | pcDisplay | pcColorSpace | pcOutput;

// Returns the widget it was given, with its type kept, so that creating, naming and storing a
// control fit in one expression.
template <typename T> T* Named(T* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

// A pick-from-list combo with its "..." button in one row.
QHBoxLayout* ComboRow(QComboBox* Combo, QPushButton* Button) {
    Combo->setEditable(false);
    // The width comes from the 30 characters set below and not from the longest profile
    // description, which could otherwise stretch the whole dialog.
    Combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo->setMinimumContentsLength(30);
    Button->setText("...");
    Button->setFixedWidth(28);
    auto* Row = new QHBoxLayout;
    Row->addWidget(Combo, 1);
    Row->addWidget(Button);
    return Row;
}

std::string Lower(std::string S) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return S;
}

} // namespace

// Creates the controls group by group, lays them out, connects them and lists the profiles. No
// stored profile is selected here: the fields still hold their defaults, and showEvent does the
// selecting once the caller has set them.
TmyCMSsettingDlg::TmyCMSsettingDlg(QWidget* Parent, std::vector<std::filesystem::path> Folders)
    : QDialog(Parent), FFolders(std::move(Folders)) {
    setObjectName("cmsSettingDlg");
    setModal(true);
    setMinimumWidth(kClientWidth);
    // Cancelling the file dialog yields an empty string, which BrowseProfile takes as no choice. A
    // replacement must keep to that.
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            "ICC Profiles (*.icm *.icc *.ICM *.ICC)");
    };
    // The title is read when the message appears, so it follows a caption set later by
    // ApplyLanguage.
    ShowMessage = [this](const QString& Text) { QMessageBox::warning(this, windowTitle(), Text); };

    chkEnableCMS = Named(new QCheckBox("Enable Color Management", this), "chkEnableCMS");

    GroupBox3 = Named(new QGroupBox("Working Space", this), "GroupBox3");
    cmbWorking = Named(new QComboBox(GroupBox3), "cmbWorking");
    Button5 = Named(new QPushButton(GroupBox3), "Button5");
    (new QVBoxLayout(GroupBox3))->addLayout(ComboRow(cmbWorking, Button5));

    const QString DefaultText = "Default Profile (use this profile when there is no embedded profile)";
    GroupBox1 = Named(new QGroupBox("RGB Input", this), "GroupBox1");
    lblRGBDefault = Named(new QLabel(DefaultText, GroupBox1), "lblRGBDefault");
    cmbRGBin = Named(new QComboBox(GroupBox1), "cmbRGBin");
    Button1 = Named(new QPushButton(GroupBox1), "Button1");
    lblPolicies = Named(new QLabel("If input profile mismatch with working space profile : ", GroupBox1),
                        "lblPolicies");
    cmbrgbpolicies = Named(new QComboBox(GroupBox1), "cmbrgbpolicies");
    // The position of an item is the value kept in RGBPolicies, so the order here, the order of
    // PolicyKeys in ApplyLanguage and the 0 to 2 clamps belong together.
    cmbrgbpolicies->addItems({"Use an input profile as working space.",
                              "Convert image's color to the working space.", "Discard input profile."});
    auto* RgbColumn = new QVBoxLayout(GroupBox1);
    RgbColumn->addWidget(lblRGBDefault);
    RgbColumn->addLayout(ComboRow(cmbRGBin, Button1));
    RgbColumn->addWidget(lblPolicies);
    RgbColumn->addWidget(cmbrgbpolicies);

    GroupBox4 = Named(new QGroupBox("CMYK Input", this), "GroupBox4");
    lblCMYKDefault = Named(new QLabel(DefaultText, GroupBox4), "lblCMYKDefault");
    cmbCMYKin = Named(new QComboBox(GroupBox4), "cmbCMYKin");
    Button2 = Named(new QPushButton(GroupBox4), "Button2");
    lblCMYKNote =
        Named(new QLabel("*Always convert CMYK space to RGB working space.", GroupBox4), "lblCMYKNote");
    auto* CmykColumn = new QVBoxLayout(GroupBox4);
    CmykColumn->addWidget(lblCMYKDefault);
    CmykColumn->addLayout(ComboRow(cmbCMYKin, Button2));
    CmykColumn->addWidget(lblCMYKNote);

    Label3 = Named(new QLabel("Monitor Profile:", this), "Label3");
    cmbOut = Named(new QComboBox(this), "cmbOut");
    Button3 = Named(new QPushButton(this), "Button3");

    CheckBox1 = Named(new QCheckBox("Advance", this), "CheckBox1");
    GroupBox2 = Named(new QGroupBox(this), "GroupBox2");
    lblIntent = Named(new QLabel("Rendering Intent", GroupBox2), "lblIntent");
    cmbIntent = Named(new QComboBox(GroupBox2), "cmbIntent");
    // The user may type an intent, but NoInsert keeps typed text from becoming a fifth item.
    // Intent stores the item's index, so the order of the four entries is part of the stored
    // value.
    cmbIntent->setEditable(true);
    cmbIntent->setInsertPolicy(QComboBox::NoInsert);
    cmbIntent->addItems({"Perceptual", "Saturation", "Relative Colorimatric", "Absolute Colorimatric"});
    ChkUseBlackComp = Named(new QCheckBox("Black point compensation", GroupBox2), "ChkUseBlackComp");
    chkUseProof = Named(new QCheckBox("Proof Color", GroupBox2), "chkUseProof");
    cmbProof = Named(new QComboBox(GroupBox2), "cmbProof");
    Button4 = Named(new QPushButton(GroupBox2), "Button4");
    chkEmbedtofile = Named(new QCheckBox("Embed profile when save", GroupBox2), "chkEmbedtofile");
    auto* Advanced = new QVBoxLayout(GroupBox2);
    auto* IntentRow = new QHBoxLayout;
    IntentRow->addWidget(lblIntent);
    IntentRow->addWidget(cmbIntent, 1);
    Advanced->addLayout(IntentRow);
    Advanced->addWidget(ChkUseBlackComp);
    Advanced->addWidget(chkUseProof);
    Advanced->addLayout(ComboRow(cmbProof, Button4));
    Advanced->addWidget(chkEmbedtofile);

    lblChangeNote =
        Named(new QLabel("* Some changes will take effect when open file.", this), "lblChangeNote");
    auto* Buttons = new QDialogButtonBox(this);
    BitBtn1 = Named(Buttons->addButton(QDialogButtonBox::Ok), "BitBtn1");
    BitBtn2 = Named(Buttons->addButton(QDialogButtonBox::Cancel), "BitBtn2");

    auto* Column = new QVBoxLayout(this);
    Column->setSizeConstraint(QLayout::SetFixedSize); // the dialog folds with the advanced group
    Column->addWidget(chkEnableCMS);
    Column->addWidget(GroupBox3);
    Column->addWidget(GroupBox1);
    Column->addWidget(GroupBox4);
    Column->addWidget(Label3);
    Column->addLayout(ComboRow(cmbOut, Button3));
    Column->addWidget(CheckBox1);
    Column->addWidget(GroupBox2);
    Column->addWidget(lblChangeNote);
    Column->addWidget(Buttons);

    // OK goes through BitBtn1Click, which fills the fields and then accepts. Cancel goes straight
    // to reject, so the hand-over fields keep what they held before.
    connect(BitBtn1, &QPushButton::clicked, this, &TmyCMSsettingDlg::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBox1, &QCheckBox::toggled, this, &TmyCMSsettingDlg::CheckBox1Click);
    // Each button passes the colour space its list demands. The proof button passes
    // kAnyProfileSpace, which neither space check in BrowseProfile rejects.
    connect(Button5, &QPushButton::clicked, this, [this] { BrowseProfile(cmbWorking, cmsSigRgbData); });
    connect(Button1, &QPushButton::clicked, this, [this] { BrowseProfile(cmbRGBin, cmsSigRgbData); });
    connect(Button2, &QPushButton::clicked, this, [this] { BrowseProfile(cmbCMYKin, cmsSigCmykData); });
    connect(Button3, &QPushButton::clicked, this, [this] { BrowseProfile(cmbOut, cmsSigRgbData); });
    connect(Button4, &QPushButton::clicked, this, [this] { BrowseProfile(cmbProof, kAnyProfileSpace); });

    // The lists are filled once for the dialog's lifetime; later showings only select in them or
    // append to them.
    for (const TProfileList& List : ProfileLists())
        FillList(List.Combo, List.Classes, List.Space);
    // The box is already unchecked, so this emits no toggled signal. The direct call below is what
    // hides the advanced group at the start.
    CheckBox1->setChecked(false);
    CheckBox1Click();
}

// The table is built from the combo pointers at each call, so it must not be used before the
// controls exist. The member pointer lets showEvent read a field and BitBtn1Click write the same
// one through the same row, so a new profile list needs a row here and no change in those loops.
std::vector<TmyCMSsettingDlg::TProfileList> TmyCMSsettingDlg::ProfileLists() const {
    return {{cmbWorking, kRgbInputClasses, cmsSigRgbData, &TmyCMSsettingDlg::WorkingICC},
            {cmbRGBin, kRgbInputClasses, cmsSigRgbData, &TmyCMSsettingDlg::InputICC},
            {cmbCMYKin, kAllListedClasses, cmsSigCmykData, &TmyCMSsettingDlg::CMYKICC},
            {cmbOut, pcDisplay, cmsSigRgbData, &TmyCMSsettingDlg::MonitorICC},
            {cmbProof, kAllListedClasses, kAnyProfileSpace, &TmyCMSsettingDlg::ProofICC}};
}

// Replaces the built-in English captions by looked-up texts and gives most controls the same text
// as tooltip, which keeps a long translation readable. The intent names are not looked up and stay
// as the constructor set them.
void TmyCMSsettingDlg::ApplyLanguage(const TTextLookup& Text) {
    auto Set = [&](auto* Control, std::string_view Key) {
        const QString T = QString::fromStdString(Text(Key));
        // A group box has setTitle and no setText, so the choice must be made at compile time:
        // with an ordinary if, both branches would have to compile for each control type.
        if constexpr (std::is_same_v<decltype(Control), QGroupBox*>)
            Control->setTitle(T);
        else
            Control->setText(T);
        Control->setToolTip(T);
    };
    const QString Caption = QString::fromStdString(Text("frm_cmsSettingDlg_CMSSetting_text"));
    setWindowTitle(Caption);
    setToolTip(Caption);
    Set(chkEnableCMS, "frm_cmsSettingDlg_Enable_CMS_text");
    Set(GroupBox3, "frm_cmsSettingDlg_Working_Space_text");
    Set(GroupBox1, "frm_cmsSettingDlg_RGB_Input_text");
    Set(GroupBox4, "frm_cmsSettingDlg_CMYK_Input_text");
    Set(lblRGBDefault, "frm_cmsSettingDlg_Default_Profile_text");
    Set(lblCMYKDefault, "frm_cmsSettingDlg_Default_Profile_text");
    Set(lblPolicies, "frm_cmsSettingDlg_RGB_Policies_text");
    const char* PolicyKeys[] = {"frm_cmsSettingDlg_Pol_Use_Input_text", "frm_cmsSettingDlg_Pol_Convert_text",
                                "frm_cmsSettingDlg_Pol_Discard_text"};
    // Renaming the items in place keeps their indices and the current choice, which clearing and
    // refilling the combo would lose.
    for (int I = 0; I < 3; ++I)
        cmbrgbpolicies->setItemText(I, QString::fromStdString(Text(PolicyKeys[I])));
    Set(lblCMYKNote, "frm_cmsSettingDlg_CMYK_convert_notice_text");
    Set(Label3, "frm_cmsSettingDlg_Monitor_Profile_text");
    Set(CheckBox1, "frm_cmsSettingDlg_Advance_text");
    Set(lblIntent, "frm_cmsSettingDlg_Render_text");
    Set(ChkUseBlackComp, "frm_cmsSettingDlg_BP_compensation_text");
    Set(chkUseProof, "frm_cmsSettingDlg_Proof_text");
    Set(chkEmbedtofile, "frm_cmsSettingDlg_Save_Embeded_text");
    Set(lblChangeNote, "frm_cmsSettingDlg_chage_notice_text");
    Set(BitBtn1, "OK_text");
    Set(BitBtn2, "Cancel_text");
}

// Profiles, policy, compensation, proof and intent only reach the fields here; their controls
// change at the next showEvent. The two switches at the end are set in their boxes at once.
void TmyCMSsettingDlg::SetValues(const TCMSDialogValues& Values) {
    const TICCProfileProperties& P = Values.properties;
    WorkingICC = P.WorkingICC;
    InputICC = P.InputICC;
    CMYKICC = P.CMYKICC;
    MonitorICC = P.MonitorICC;
    ProofICC = P.ProofICC;
    RGBPolicies = P.RGBPolicies;
    BPCompensation = P.BPCompensation;
    UseProof = P.UseProof;
    Intent = P.Intent;
    chkEnableCMS->setChecked(Values.enabled);
    chkEmbedtofile->setChecked(Values.embedProfile);
}

// The fields change on OK only, but the two switches are read live from their boxes. After Cancel
// those two would still give the state the user left them in, so the result counts only after OK.
void TmyCMSsettingDlg::GetValues(TCMSDialogValues& Values) const {
    TICCProfileProperties& P = Values.properties;
    P.WorkingICC = WorkingICC;
    P.InputICC = InputICC;
    P.CMYKICC = CMYKICC;
    P.MonitorICC = MonitorICC;
    P.ProofICC = ProofICC;
    P.RGBPolicies = RGBPolicies;
    P.BPCompensation = BPCompensation;
    P.UseProof = UseProof;
    P.Intent = Intent;
    Values.enabled = chkEnableCMS->isChecked();
    Values.embedProfile = chkEmbedtofile->isChecked();
}

// The description is what the user sees; the path travels as the item's data, where SelectStored
// searches for it and SelectedPath reads it back.
void TmyCMSsettingDlg::AddItem(QComboBox* Combo, const TProfileEntry& Entry) {
    Combo->addItem(QString::fromStdString(Entry.Description), QString::fromStdString(Entry.Path));
}

std::string TmyCMSsettingDlg::SelectedPath(const QComboBox* Combo) {
    // An index of -1 means nothing is chosen and gives the empty path that the fields use for
    // none.
    if (Combo->currentIndex() < 0) return {};
    return Combo->currentData().toString().toStdString();
}

// Entries are appended without clearing the combo, so a second call for the same combo would list
// its profiles twice.
void TmyCMSsettingDlg::FillList(QComboBox* Combo, uint32_t Classes, cmsColorSpaceSignature Space) {
    for (const TProfileEntry& Entry : ListProfiles(FFolders, Classes, Space))
        AddItem(Combo, Entry);
}

// Loads the controls from the fields before the base class handles the event. The clamps bring a
// stored number outside the list to its nearest end: a policy of 7 selects item 2, and -1 selects
// item 0.
void TmyCMSsettingDlg::showEvent(QShowEvent* Event) {
    cmbrgbpolicies->setCurrentIndex(std::clamp(RGBPolicies, 0, 2));
    chkUseProof->setChecked(UseProof);
    ChkUseBlackComp->setChecked(BPCompensation);
    cmbIntent->setCurrentIndex(std::clamp(Intent, 0, 3));
    for (const TProfileList& List : ProfileLists())
        SelectStored(List.Combo, List.Space, this->*List.Field);
    QDialog::showEvent(Event);
}

// Tries three sources in turn: the item whose data equals Path, then the file at Path itself, then
// a default found by file name. If all three fail, the combo is left with no selection, and OK
// would store an empty path.
void TmyCMSsettingDlg::SelectStored(QComboBox* Combo, cmsColorSpaceSignature Space, const std::string& Path) {
    if (!Path.empty()) {
        // The comparison is on the exact path text, so the same file spelled another way is not
        // found here and goes on to be read as a new entry.
        const int Listed = Combo->findData(QString::fromStdString(Path));
        if (Listed >= 0) {
            Combo->setCurrentIndex(Listed);
            return;
        }
        // A profile kept elsewhere stays chosen, as long as it is one this list can use.
        const std::optional<TProfileEntry> Entry = ReadProfileEntry(Path);
        // An unreadable file or one of another colour space falls through to the default. An
        // accepted one is appended, so the next showing finds it in the list.
        if (Entry && (Space == kAnyProfileSpace || Entry->Space == Space)) {
            AddItem(Combo, *Entry);
            Combo->setCurrentIndex(Combo->count() - 1);
            return;
        }
    }
    // The system's sRGB profile for the RGB lists, the SWOP profile for CMYK, else nothing.
    const std::string Wanted = Space == cmsSigCmykData ? "uswebcoatedswop" : "srgb";
    // Clears the choice first, since the loop may find nothing and a selection from an earlier
    // showing would then remain.
    Combo->setCurrentIndex(-1);
    for (int I = 0; I < Combo->count(); ++I) {
        // The match uses the file's name and not its description: "sRGB Color Space Profile.icm"
        // becomes "srgb color space profile", which begins with "srgb".
        const std::string Name =
            Lower(QFileInfo(Combo->itemData(I).toString()).completeBaseName().toStdString());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The first match in list order wins.
        if (Name.rfind(Wanted, 0) == 0) {
            Combo->setCurrentIndex(I);
            return;
        }
    }
}

// Adds a profile file picked by the user to Combo and selects it. A cancelled dialog or a path
// that is no file ends quietly; an unreadable profile or a wrong colour space shows a message. In
// all these cases the list and its selection stay as they were.
void TmyCMSsettingDlg::BrowseProfile(QComboBox* Combo, cmsColorSpaceSignature Space) {
    const QString File = ChooseFile();
    if (File.isEmpty() || !QFileInfo(File).isFile()) return;
    const std::optional<TProfileEntry> Entry = ReadProfileEntry(File.toStdString());
    if (!Entry) {
        ShowMessage("Error : cannot read this ICC/ICM file.");
        return;
    }
    if (Space == cmsSigRgbData && Entry->Space != cmsSigRgbData) {
        ShowMessage("Invalid RGB color space.");
        return;
    }
    if (Space == cmsSigCmykData && Entry->Space != cmsSigCmykData) {
        ShowMessage("Invalid CMYK color space.");
        return;
    }
    // The new item is the last one, hence count minus one. The field itself is written only on OK.
    AddItem(Combo, *Entry);
    Combo->setCurrentIndex(Combo->count() - 1);
}

// Copies the controls into the fields and accepts last, so that the caller finds the fields
// complete when the dialog closes.
void TmyCMSsettingDlg::BitBtn1Click() {
    for (const TProfileList& List : ProfileLists())
        this->*List.Field = SelectedPath(List.Combo);
    BPCompensation = ChkUseBlackComp->isChecked();
    // With no current item the index is -1, which the clamp turns into policy 0.
    RGBPolicies = std::clamp(cmbrgbpolicies->currentIndex(), 0, 2);
    UseProof = chkUseProof->isChecked();
    // A typed intent that names none of the four keeps the one last chosen from the list.
    const int Typed = cmbIntent->findText(cmbIntent->currentText().trimmed(), Qt::MatchFixedString);
    Intent = std::clamp(Typed >= 0 ? Typed : cmbIntent->currentIndex(), 0, 3);
    accept();
}

void TmyCMSsettingDlg::CheckBox1Click() {
    GroupBox1->show();
    // The layout's fixed size constraint makes the dialog shrink or grow with this group.
    GroupBox2->setVisible(CheckBox1->isChecked());
}

} // namespace tessel
