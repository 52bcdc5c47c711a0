/*
 * Keeps the dialog's controls, its public result fields and the catalogue object in step while the
 * user picks a garment. Opening the form builds the catalogue, replays the remembered choices into
 * it, fills the lists and then sets the controls. A click hands the new index to the catalogue,
 * refills lists that depend on it, reads the resulting indices back into the fields and shows
 * them. The catalogue has the last word on an index, so fields are copied from it after a change.
 * OK applies the main controls once more before accepting, and closing saves the fields and drops
 * the catalogue.
 */
#include "catalogue/frmOpenUniform.h"

#include "catalogue/CatalogueMessages.h"
#include "catalogue/RadioGroup.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace tessel {

namespace {

// Keeps the rows' order and skips none, so an index in a list filled from this is also the row
// index in the catalogue. The handlers pass control indices straight to the catalogue on that
// ground.
template <class T, class F> QStringList Names(const std::vector<T>& Rows, F&& Name) {
    QStringList List;
    for (const T& Row : Rows)
        List << QString::fromStdString(Name(Row));
    return List;
}

// Qt selects row 0 when items go into an empty combo, so the caller has to set the real index
// afterwards, as ShowChoices does.
void SetComboItems(QComboBox* Combo, const QStringList& Items) {
    Combo->clear();
    Combo->addItems(Items);
}

QComboBox* NewCombo(QWidget* Parent, const char* Name) {
    auto* Combo = new QComboBox(Parent);
    Combo->setObjectName(Name);
    Combo->setMinimumWidth(200);
    return Combo;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const char* Text) {
    auto* Label = new QLabel(QString::fromUtf8(Text), Parent);
    Label->setObjectName(Name);
    return Label;
}

} // namespace

// Only builds and wires the controls. The catalogue is not read and the lists that come from it
// stay empty until FormShow.
TOpenUniformDlg::TOpenUniformDlg(QWidget* Parent, TCatalogueFolders Folders)
    : TGarmentPicker(Parent, std::move(Folders), "OpenUniformDlg", "เลือกชุดข้าราชการ", QSize(692, 473)) {

    GrpType = new TRadioGroup({}, 5, this);
    GrpType->setObjectName("GrpType");
    chkUnofficial = new QCheckBox("นอกราชการ", this);
    chkUnofficial->setObjectName("chkUnofficial");
    grpsex = new TRadioGroup("เพศ", 2, this);
    grpsex->setObjectName("grpsex");
    grpsex->SetItems({"ชาย", "หญิง"});
    Label5 = NewLabel(this, "Label5", "แบบแสง");
    cmbUniform = NewCombo(this, "cmbUniform");
    grpOrg = new TRadioGroup("หน่วยงาน", 1, this);
    grpOrg->setObjectName("grpOrg");
    grplevel = new TRadioGroup("ตำแหน่ง", 1, this);
    grplevel->setObjectName("grplevel");
    Label2 = NewLabel(this, "Label2", "แถบ");
    cmbBand = NewCombo(this, "cmbBand");
    Label3 = NewLabel(this, "Label3", "เครื่องราชอิสริยาภรณ์");
    cmbHonor = NewCombo(this, "cmbHonor");
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    chkAddExtraSign = new QCheckBox("ใส่เครื่องหมาย อบต./กทม./เทศบาล", this);
    chkAddExtraSign->setObjectName("chkAddExtraSign");
    cmbExtraSign = NewCombo(this, "cmbExtraSign");
    cmbExtraSign->setVisible(false);

    auto* TypeRow = new QHBoxLayout;
    TypeRow->addWidget(GrpType, 1);
    TypeRow->addWidget(chkUnofficial);
    auto* Left = new QVBoxLayout;
    Left->addWidget(grpsex);
    auto* UniformRow = new QHBoxLayout;
    UniformRow->addWidget(Label5);
    UniformRow->addWidget(cmbUniform, 1);
    Left->addLayout(UniformRow);
    Left->addWidget(grpOrg);
    Left->addWidget(grplevel);
    Left->addStretch();
    auto* Right = new QGridLayout;
    Right->addWidget(Label2, 0, 0);
    Right->addWidget(cmbBand, 0, 1);
    Right->addWidget(Label3, 1, 0);
    Right->addWidget(cmbHonor, 1, 1);
    Right->addWidget(Image1, 2, 0, 1, 2, Qt::AlignCenter);
    Right->addWidget(chkAddExtraSign, 3, 0, 1, 2);
    Right->addWidget(cmbExtraSign, 4, 0, 1, 2);
    Right->setRowStretch(5, 1);
    auto* Middle = new QHBoxLayout;
    Middle->addLayout(Left, 1);
    Middle->addLayout(Right, 1);
    // Column is installed on the dialog and takes ownership of the nested layouts as they are
    // added. The widgets already have the dialog as their parent.
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(TypeRow);
    Column->addLayout(Middle, 1);
    Column->addLayout(BottomRow());

    connect(GrpType, &TRadioGroup::Clicked, this, &TOpenUniformDlg::GrpTypeClick);
    // The box shares the group's handler because the two together stand for one catalogue row. Qt
    // emits clicked and, for the combos below, activated only on user action, so setting these
    // controls from code does not re-enter the handlers.
    connect(chkUnofficial, &QCheckBox::clicked, this, &TOpenUniformDlg::GrpTypeClick);
    connect(grpsex, &TRadioGroup::Clicked, this, &TOpenUniformDlg::grpsexClick);
    connect(cmbUniform, &QComboBox::activated, this, &TOpenUniformDlg::cmbUniformChange);
    connect(grpOrg, &TRadioGroup::Clicked, this, &TOpenUniformDlg::grpOrgClick);
    connect(grplevel, &TRadioGroup::Clicked, this, &TOpenUniformDlg::grpLevelClick);
    connect(cmbBand, &QComboBox::activated, this, &TOpenUniformDlg::cmbBandChange);
    connect(cmbHonor, &QComboBox::activated, this, &TOpenUniformDlg::cmbHonorChange);
    connect(chkAddExtraSign, &QCheckBox::clicked, this, &TOpenUniformDlg::chkAddExtraSignClick);
    connect(cmbExtraSign, &QComboBox::activated, this, &TOpenUniformDlg::cmbExtraSignChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TOpenUniformDlg::BitBtn1Click);
}

TOpenUniformDlg::~TOpenUniformDlg() = default;

// Returns false after reporting when the catalogue cannot be built, leaving Catalogue null. The
// other methods use the pointer without a check, so they rely on this having succeeded.
bool TOpenUniformDlg::FormShow() {
    try {
        Catalogue = std::make_unique<TGovUniform>(Folders);
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        return false;
    }
    Sizes->LoadSizeList();
    const std::vector<TUniformType>& Types = Catalogue->UniformTypes();
    QStringList TypeNames;
    // Rows 2 and 3 are the unofficial forms of rows 0 and 1 and are reached through the check box,
    // so they get no item. Five types give items 0, 1 and 2 for rows 0, 1 and 4. With fewer than
    // four types the names stay empty and both controls are hidden.
    if (Types.size() >= 4)
        for (size_t Row = 0; Row < Types.size(); ++Row)
            if (Row < 2 || Row >= 4) TypeNames << QString::fromStdString(Types[Row].Name);
    GrpType->SetItems(TypeNames);
    GrpType->setVisible(!TypeNames.isEmpty());
    chkUnofficial->setVisible(!TypeNames.isEmpty());
    // The order matters: the remembered choices must be in the catalogue before the lists are
    // filled from it, and the lists must be filled before ShowChoices can select rows in them.
    LoadChoices();
    FillAllLists();
    Sizes->ShowSizes();
    ShowChoices();
    return true;
}

void TOpenUniformDlg::FormClose() {
    // Catalogue is null when FormShow failed, and then nothing is written, so the stored choices
    // survive. After the reset only the public fields remain for the caller.
    if (Catalogue) SaveChoices();
    Catalogue.reset();
}

template <class F> void TOpenUniformDlg::Guarded(F&& Work) {
    try {
        Work();
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        // Work may have stopped after refilling some of the lists, so all of them are filled
        // again. This also copies the catalogue's indices over the fields before they are shown.
        FillAllLists();
        ShowChoices();
    }
}

void TOpenUniformDlg::SaveChoices() const {
    try {
        SettingsStore& Store = SettingsStore::user();
        Store.writeInteger(kSettingsKey, "UniformType", UniformTypeIndex);
        Store.writeInteger(kSettingsKey, "Sex", Male ? 1 : 0);
        Store.writeInteger(kSettingsKey, "Uniform", UniformIndex);
        Store.writeInteger(kSettingsKey, "Org", OrgIndex);
        Store.writeInteger(kSettingsKey, "Level", LevelIndex);
        // The names are easy to mix up: "Band" holds the band list's row and "Honor" the band's
        // row within that list. LoadChoices reads them the same way, so both must change together.
        // The extra sign choice is not stored.
        Store.writeInteger(kSettingsKey, "Band", BandListIndex);
        Store.writeInteger(kSettingsKey, "Honor", BandIndex);
        Store.writeInteger(kSettingsKey, "size", Sizes->SizeIndex);
    } catch (const std::exception&) {
        // Choices that cannot be kept are simply not remembered.
    }
}

void TOpenUniformDlg::LoadChoices() {
    const SettingsStore& Store = SettingsStore::user();
    // Accepts any value that fits in 32 bits. A field may therefore hold a raw stored number until
    // CopyChoices replaces it with the catalogue's index.
    const auto Read = [&](const char* Name) {
        return readIntegerWithin(Store, kSettingsKey, Name, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max());
    };
    // Choices are replayed from the widest to the narrowest, since the later lists depend on the
    // earlier choices. A value that is absent skips its setter and leaves the catalogue's own
    // choice. A catalogue error ends the replay, and the remaining choices are not restored.
    try {
        if (const auto Value = Read("UniformType")) {
            UniformTypeIndex = *Value;
            Catalogue->SetUniformTypeIndex(*Value);
        }
        if (const auto Value = readBoolean(Store, kSettingsKey, "Sex")) {
            Male = *Value;
            Catalogue->SetMale(*Value);
        }
        if (const auto Value = Read("Uniform")) Catalogue->SetUniformIndex(UniformIndex = *Value);
        if (const auto Value = Read("Org")) Catalogue->SetOrgIndex(OrgIndex = *Value);
        if (const auto Value = Read("Level")) Catalogue->SetLevelIndex(LevelIndex = *Value);
        if (const auto Value = Read("Band")) Catalogue->SetBandListIndex(BandListIndex = *Value);
        if (const auto Value = Read("Honor")) {
            // RememberedBand is set here as well because CopyChoices does not touch it;
            // FillBandLists later uses it to select the band again.
            BandIndex = RememberedBand = *Value;
            Catalogue->SetBandIndex(*Value);
        }
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
    }
    // Outside the try block, so the print size is restored even when the catalogue choices could
    // not be.
    if (const auto Value = Read("size")) Sizes->RestoreSizeIndex(*Value);
}

// Leaves out RememberedBand and the two extra sign fields, which are updated where they change.
void TOpenUniformDlg::CopyChoices() {
    UniformTypeIndex = Catalogue->UniformTypeIndex();
    UniformIndex = Catalogue->UniformIndex();
    Male = Catalogue->Male();
    OrgIndex = Catalogue->OrgIndex();
    LevelIndex = Catalogue->LevelIndex();
    BandListIndex = Catalogue->BandListIndex();
    BandIndex = Catalogue->BandIndex();
}

void TOpenUniformDlg::FillAllLists() {
    grpsex->SetItemIndex(Catalogue->Male() ? 0 : 1);
    SetComboItems(cmbUniform, Names(Catalogue->Uniforms(), [](const TUniformInfo& U) { return U.Name; }));
    grpOrg->SetItems(Names(Catalogue->Orgs(), [](const TOrgInfo& O) { return O.Name; }));
    grplevel->SetItems(Names(Catalogue->Levels(), [](const TLevelInfo& L) { return L.Name; }));
    FillBands();
    FillExtraSignList();
    CopyChoices();
    UseExtraSigns = Catalogue->UseExtraSigns();
    ExtraSignIndex = Catalogue->ExtraSignIndex();
}

// The band-list and band combos with their labels, shown only when there is a choice.
void TOpenUniformDlg::FillBands() {
    SetComboItems(cmbBand, Names(Catalogue->BandLists(), [](const TBandListEntry& E) { return E.Name; }));
    const bool ManyLists = Catalogue->BandLists().size() > 1;
    cmbBand->setVisible(ManyLists);
    Label2->setVisible(ManyLists);
    FillHonors();
}

void TOpenUniformDlg::FillHonors() {
    SetComboItems(cmbHonor, Names(Catalogue->Bands(), [](const TBandInfo& B) { return B.Name; }));
    const bool ManyBands = Catalogue->Bands().size() > 1;
    cmbHonor->setVisible(ManyBands);
    Label3->setVisible(ManyBands);
    // Provisional: ShowBandPreview hides the label again when no picture could be loaded.
    Image1->setVisible(ManyBands);
}

void TOpenUniformDlg::FillOrgList() {
    grpOrg->SetItems(Names(Catalogue->Orgs(), [](const TOrgInfo& O) { return O.Name; }));
    FillExtraSignList();
    CopyChoices();
}

void TOpenUniformDlg::FillLevelList() {
    grplevel->SetItems(Names(Catalogue->Levels(), [](const TLevelInfo& L) { return L.Name; }));
    CopyChoices();
}

void TOpenUniformDlg::FillExtraSignList() {
    SetComboItems(cmbExtraSign, Names(Catalogue->ExtraSigns(), [](const TExtraSigns& S) { return S.Name; }));
}

// Used when the uniform or organisation changes. Filling the combos does not choose a band, so the
// remembered row is applied to the catalogue here, and CopyChoices comes last to pick up the row
// it settled on.
void TOpenUniformDlg::FillBandLists() {
    FillBands();
    if (Catalogue->Bands().size() > 1) {
        Catalogue->SetBandIndex(RememberedBand);
        ShowBandPreview();
    }
    CopyChoices();
}

// Moves the fields into the controls, so the fields must be current and the lists filled. An index
// past the end of a combo selects nothing: row 5 in a combo of three gives -1.
void TOpenUniformDlg::ShowChoices() {
    ShowTypeChoice();
    cmbUniform->setCurrentIndex(UniformIndex < cmbUniform->count() ? UniformIndex : -1);
    grpsex->SetItemIndex(Male ? 0 : 1);
    grpOrg->SetItemIndex(OrgIndex);
    grplevel->SetItemIndex(LevelIndex);
    cmbBand->setCurrentIndex(BandListIndex < cmbBand->count() ? BandListIndex : -1);
    cmbHonor->setCurrentIndex(BandIndex < cmbHonor->count() ? BandIndex : -1);
    const bool HasSigns = Catalogue->OrgHasExtraSigns();
    chkAddExtraSign->setVisible(HasSigns);
    // An organisation without signs shows the box cleared, but UseExtraSigns itself is left as it
    // is.
    chkAddExtraSign->setChecked(HasSigns && UseExtraSigns);
    cmbExtraSign->setVisible(HasSigns && UseExtraSigns);
    if (HasSigns && UseExtraSigns)
        cmbExtraSign->setCurrentIndex(ExtraSignIndex < cmbExtraSign->count() ? ExtraSignIndex : -1);
    ShowBandPreview();
    // Without a uniform or an output size there is nothing to dress the portrait in.
    BitBtn1->setEnabled(!Catalogue->Uniforms().empty() && Sizes->HasOutputSize());
}

// The preview shows with the band combo: with one band there is nothing to choose.
void TOpenUniformDlg::ShowBandPreview() {
    const std::optional<std::filesystem::path> Preview = Catalogue->BandPreviewFile();
    // Stays null when there is no preview file, when there is at most one band or when loading
    // fails. A null picture both clears the old preview and hides the label.
    QPixmap Picture;
    if (Preview && Catalogue->Bands().size() > 1) Picture.load(QString::fromStdString(Preview->string()));
    Image1->setPixmap(Picture);
    Image1->setVisible(!Picture.isNull());
}

// Turns the type controls into a catalogue row. Item 1 with the box ticked gives row 3, while item
// 2 gives row 4 whether or not the box is ticked, because the items after the first two skip rows
// 2 and 3. With no item chosen the catalogue's current row stands.
int32_t TOpenUniformDlg::ChosenTypeRow() const {
    const int Item = GrpType->ItemIndex();
    if (Item < 0) return Catalogue->UniformTypeIndex();
    if (Item <= 1) return Item + (chkUnofficial->isChecked() ? 2 : 0);
    return Item + 2;
}

void TOpenUniformDlg::ApplyTypeChoice() {
    Catalogue->SetUniformTypeIndex(ChosenTypeRow());
    UniformTypeIndex = Catalogue->UniformTypeIndex();
}

// The reverse of ChosenTypeRow: row 3 selects item 1 and ticks the box, row 4 selects item 2. From
// row 4 on the box keeps its state, so a later click on item 0 with the box still ticked leads to
// row 2.
void TOpenUniformDlg::ShowTypeChoice() {
    const int32_t Row = UniformTypeIndex;
    if (Row <= 1) {
        GrpType->SetItemIndex(Row);
        chkUnofficial->setChecked(false);
    } else if (Row <= 3) {
        GrpType->SetItemIndex(Row - 2);
        chkUnofficial->setChecked(true);
    } else {
        GrpType->SetItemIndex(Row - 2);
    }
}

void TOpenUniformDlg::GrpTypeClick() {
    // Also covers a click on the box while an item past the second is chosen, since that does not
    // change the row.
    if (ChosenTypeRow() == UniformTypeIndex) return;
    Guarded([&] {
        ApplyTypeChoice();
        FillAllLists();
        ShowChoices();
    });
}

void TOpenUniformDlg::grpsexClick(int Item) {
    // Item 0 is male. A click on the sex already chosen returns before the catalogue is touched.
    if ((Item == 0) == Male) return;
    Guarded([&] {
        Catalogue->SetMale(Item == 0);
        FillAllLists();
        ShowChoices();
    });
}

// The uniform list itself is not refilled, as it hangs on type and sex. Each Fill call below
// copies the catalogue's indices, so the fields are current when ShowChoices reads them.
void TOpenUniformDlg::cmbUniformChange(int Index) {
    Guarded([&] {
        Catalogue->SetUniformIndex(Index);
        FillOrgList();
        FillLevelList();
        FillBandLists();
        ShowChoices();
    });
}

void TOpenUniformDlg::grpOrgClick(int Item) {
    Guarded([&] {
        Catalogue->SetOrgIndex(Item);
        FillLevelList();
        FillBandLists();
        FillExtraSignList();
        ShowChoices();
    });
}

// A level brings its own default band, which replaces the band remembered from an earlier choice.
// If the level has no row, the remembered band is kept.
void TOpenUniformDlg::grpLevelClick(int Item) {
    Catalogue->SetLevelIndex(Item);
    if (const TLevelInfo* Level = RowAt(Catalogue->Levels(), Catalogue->LevelIndex()))
        RememberedBand = Level->DefaultBand;
    // A default band the list does not hold gives the first band.
    cmbHonor->setCurrentIndex(RememberedBand >= 0 && RememberedBand < cmbHonor->count() ? RememberedBand
                                                                                        : -1);
    // The index goes by way of the combo, so a default of 7 with four bands reaches the catalogue
    // as -1. BandIndex is then read back from the catalogue and not from the combo.
    Catalogue->SetBandIndex(cmbHonor->currentIndex());
    BandIndex = Catalogue->BandIndex();
    LevelIndex = Catalogue->LevelIndex();
    ShowChoices();
}

void TOpenUniformDlg::cmbBandChange(int Index) {
    Guarded([&] {
        Catalogue->SetBandListIndex(Index);
        FillHonors();
        // The fitted row overwrites RememberedBand, so later refills start from it. An empty list
        // has no row to fit to, and the remembered one is left alone.
        if (!Catalogue->Bands().empty())
            RememberedBand = ClampIndex(RememberedBand, Catalogue->Bands().size());
        cmbHonor->setCurrentIndex(RememberedBand < cmbHonor->count() ? RememberedBand : -1);
        Catalogue->SetBandIndex(RememberedBand);
        BandListIndex = Catalogue->BandListIndex();
        BandIndex = Catalogue->BandIndex();
        ShowBandPreview();
    });
}

void TOpenUniformDlg::cmbHonorChange(int Index) {
    Catalogue->SetBandIndex(Index);
    // A band picked by hand becomes the one to select again after the uniform or organisation
    // changes.
    BandIndex = RememberedBand = Catalogue->BandIndex();
    ShowBandPreview();
}

void TOpenUniformDlg::chkAddExtraSignClick(bool Checked) {
    cmbExtraSign->setVisible(Checked);
    Catalogue->SetUseExtraSigns(Checked);
    UseExtraSigns = Catalogue->UseExtraSigns();
    // Unticking leaves ExtraSignIndex as it is, so ticking the box again offers the same sign to
    // the catalogue.
    if (!Checked) return;
    Catalogue->SetExtraSignIndex(ExtraSignIndex);
    ExtraSignIndex = Catalogue->ExtraSignIndex();
    cmbExtraSign->setCurrentIndex(ExtraSignIndex < cmbExtraSign->count() ? ExtraSignIndex : -1);
}

void TOpenUniformDlg::cmbExtraSignChange(int Index) {
    Catalogue->SetExtraSignIndex(Index);
    ExtraSignIndex = Catalogue->ExtraSignIndex();
}

// Applies the controls in the same order as LoadChoices, from type down to band. On a catalogue
// error the dialog stays open with nothing accepted.
void TOpenUniformDlg::BitBtn1Click() {
    try {
        ApplyTypeChoice();
        Catalogue->SetMale(grpsex->ItemIndex() == 0);
        Catalogue->SetUniformIndex(cmbUniform->currentIndex());
        Catalogue->SetOrgIndex(grpOrg->ItemIndex());
        Catalogue->SetLevelIndex(grplevel->ItemIndex());
        Catalogue->SetBandIndex(cmbHonor->currentIndex());
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        return;
    }
    // Must come before AcceptPlaced, because the reference is looked up with the Male and
    // UniformIndex copied here.
    CopyChoices();
    AcceptPlaced(UniformReference(Male, UniformIndex));
}

} // namespace tessel
