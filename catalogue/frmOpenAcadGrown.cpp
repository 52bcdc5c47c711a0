/*
 * Runs a picker in which sex, university, degree and faculty form a chain, each level deciding
 * what the next one lists. The catalogue object holds the selection, and the dialog's index fields
 * mirror what it reports back. FormShow opens the catalogue, restores the saved choices and fills
 * the lists from the top; a later change refills only the levels below it. FormClose saves the
 * choices and releases the catalogue, so the handlers that use it belong between those two calls.
 */
#include "catalogue/frmOpenAcadGrown.h"

#include "catalogue/CatalogueMessages.h"
#include "catalogue/RadioGroup.h"
#include "catalogue/frmAddFaculty.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <limits>

namespace tessel {

namespace {

// Takes any row type with a Name string and keeps the order, so a row number in a list is also the
// index in the catalogue.
template <class T> QStringList Names(const std::vector<T>& Rows) {
    QStringList List;
    for (const T& Row : Rows)
        List << QString::fromStdString(Row.Name);
    return List;
}

// A list's items := Items, the row Index selected; nothing reported as the user's choice.
void FillList(QListWidget* List, const QStringList& Items, int Index) {
    const QSignalBlocker Quiet(List);
    List->clear();
    List->addItems(Items);
    // An index past the end selects nothing. In an empty list even 0 fails the test, since 0 < 0
    // is false, and -1 is set.
    List->setCurrentRow(Index < List->count() ? Index : -1);
}

} // namespace

TOpenAcadGrownDlg::TOpenAcadGrownDlg(QWidget* Parent, TCatalogueFolders Folders)
    : TGarmentPicker(Parent, std::move(Folders), "OpenAcadGrownDlg", "เลือกชุดรับปริญญา", QSize(591, 473)) {
    grpsex = new TRadioGroup("เพศ", 2, this);
    grpsex->setObjectName("grpsex");
    grpsex->SetItems({"ชาย", "หญิง"});
    Label5 = new QLabel("ระดับปริญญา", this);
    Label5->setObjectName("Label5");
    cmbDegree = new QComboBox(this);
    cmbDegree->setObjectName("cmbDegree");
    cmbDegree->setMinimumWidth(200);
    Label1 = new QLabel("สถาบัน", this);
    Label1->setObjectName("Label1");
    lstUniversity = new QListWidget(this);
    lstUniversity->setObjectName("lstUniversity");
    Label2 = new QLabel("คณะ", this);
    Label2->setObjectName("Label2");
    lstFaculty = new QListWidget(this);
    lstFaculty->setObjectName("lstFaculty");
    lstFaculty->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    actAddFaculty = PopupMenu1->addAction("เพิ่ม");
    actAddFaculty->setObjectName("actAddFaculty");
    actDeleteFac = PopupMenu1->addAction("ลบ");
    actDeleteFac->setObjectName("actDeleteFac");

    auto* Lists = new QGridLayout;
    Lists->addWidget(Label1, 0, 0);
    Lists->addWidget(Label2, 0, 1);
    Lists->addWidget(lstUniversity, 1, 0);
    Lists->addWidget(lstFaculty, 1, 1);
    auto* DegreeRow = new QHBoxLayout;
    DegreeRow->addWidget(grpsex);
    DegreeRow->addWidget(Label5);
    DegreeRow->addWidget(cmbDegree, 1);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(DegreeRow);
    Column->addLayout(Lists, 1);
    Column->addLayout(BottomRow());

    connect(grpsex, &TRadioGroup::Clicked, this, &TOpenAcadGrownDlg::grpsexClick);
    connect(lstUniversity, &QListWidget::currentRowChanged, this, &TOpenAcadGrownDlg::lstUniversityClick);
    // The activated signal comes only from the user, so the combo box can be refilled without
    // blocking it. The two lists use currentRowChanged, which also fires on changes made by code,
    // hence the signal blockers around those.
    connect(cmbDegree, &QComboBox::activated, this, &TOpenAcadGrownDlg::cmbDegreeChange);
    connect(lstFaculty, &QListWidget::currentRowChanged, this, &TOpenAcadGrownDlg::lstFacultyClick);
    connect(lstFaculty, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        // The actions are enabled or disabled first, because exec does not return until the menu
        // closes.
        PopupMenu1Popup();
        PopupMenu1->exec(lstFaculty->viewport()->mapToGlobal(At));
    });
    connect(actAddFaculty, &QAction::triggered, this, &TOpenAcadGrownDlg::actAddFacultyExecute);
    connect(actDeleteFac, &QAction::triggered, this, &TOpenAcadGrownDlg::actDeleteFacExecute);
    connect(BitBtn1, &QPushButton::clicked, this, &TOpenAcadGrownDlg::BitBtn1Click);
}

TOpenAcadGrownDlg::~TOpenAcadGrownDlg() = default;

std::string TOpenAcadGrownDlg::SettingsKey() {
    return editionRoot() + "\\addAcadGrown";
}

// Returns false, after reporting, when the catalogue cannot be opened. The order matters: the size
// list is loaded before its saved index is restored, and the saved choices reach the catalogue
// before FillAllLists reads them back.
bool TOpenAcadGrownDlg::FormShow() {
    try {
        Catalogue = std::make_unique<TAcadGrown>(Folders);
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        return false;
    }
    Sizes->LoadSizeList();
    LoadChoices();
    Guarded([&] { FillAllLists(); });
    Sizes->ShowSizes();
    // Comes after the sizes are shown because it decides whether OK is enabled, which depends on
    // both the degree and the output size.
    ShowChoices();
    return true;
}

void TOpenAcadGrownDlg::FormClose() {
    // If the catalogue never opened there are no choices to save, and those stored earlier stay as
    // they were.
    if (Catalogue) SaveChoices();
    Catalogue.reset();
}

// Runs Work and, on a catalogue error, makes the dialog match whatever state the catalogue was
// left in. Work may have stopped halfway, for instance with the university changed but the
// faculties not yet refilled, so all indexes and all three lists are taken again. Other exceptions
// pass through.
template <class F> void TOpenAcadGrownDlg::Guarded(F&& Work) {
    try {
        Work();
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        Male = Catalogue->Male();
        UniversityIndex = Catalogue->UniversityIndex();
        DegreeIndex = Catalogue->DegreeIndex();
        FacultyIndex = Catalogue->FacultyIndex();
        FillList(lstUniversity, Names(Catalogue->Universities()), UniversityIndex);
        cmbDegree->clear();
        cmbDegree->addItems(Names(Catalogue->Degrees()));
        FillList(lstFaculty, Names(Catalogue->Faculties()), FacultyIndex);
        ShowChoices();
    }
}

void TOpenAcadGrownDlg::SaveChoices() const {
    try {
        SettingsStore& Store = SettingsStore::user();
        const std::string Key = SettingsKey();
        Store.writeInteger(Key, "Sex", Male ? 1 : 0);
        Store.writeInteger(Key, "size", Sizes->SizeIndex);
        Store.writeInteger(Key, "university", UniversityIndex);
        Store.writeInteger(Key, "degree", DegreeIndex);
        Store.writeInteger(Key, "faculty", FacultyIndex);
    } catch (const std::exception&) {
        // Choices that cannot be kept are simply not remembered.
    }
}

void TOpenAcadGrownDlg::LoadChoices() {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key = SettingsKey();
    // The full integer range is accepted here; the university, degree and faculty indexes go
    // through ClampIndex with the real list sizes when the lists are filled.
    const auto Read = [&](const char* Name) {
        return readIntegerWithin(Store, Key, Name, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max());
    };
    // Restored from the top of the chain down, because each level depends on those above it. A
    // missing value leaves the current one alone, and an error skips the values after it while the
    // dialog carries on with what was restored.
    try {
        if (const auto Value = readBoolean(Store, Key, "Sex")) {
            Male = *Value;
            Catalogue->SetMale(*Value);
        }
        if (const auto Value = Read("size")) Sizes->RestoreSizeIndex(*Value);
        if (const auto Value = Read("university")) Catalogue->SetUniversityIndex(UniversityIndex = *Value);
        if (const auto Value = Read("degree")) Catalogue->SetDegreeIndex(DegreeIndex = *Value);
        if (const auto Value = Read("faculty")) Catalogue->SetFacultyIndex(FacultyIndex = *Value);
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
    }
}

// Starts the whole cascade: this fills the universities, FillDegreeList the degrees and
// FillFacultyList the faculties.
void TOpenAcadGrownDlg::FillAllLists() {
    Male = Catalogue->Male();
    grpsex->SetItemIndex(Male ? 0 : 1);
    UniversityIndex = ClampIndex(Catalogue->UniversityIndex(), Catalogue->Universities().size());
    FillList(lstUniversity, Names(Catalogue->Universities()), UniversityIndex);
    // The clamped index must be in the catalogue before the degrees are read, since they belong to
    // the chosen university.
    Catalogue->SetUniversityIndex(UniversityIndex);
    FillDegreeList();
}

// Middle of the cascade, entered directly when only the university changed. It always continues to
// the faculties, which depend on the degree.
void TOpenAcadGrownDlg::FillDegreeList() {
    cmbDegree->clear();
    cmbDegree->addItems(Names(Catalogue->Degrees()));
    DegreeIndex = ClampIndex(Catalogue->DegreeIndex(), Catalogue->Degrees().size());
    cmbDegree->setCurrentIndex(DegreeIndex < cmbDegree->count() ? DegreeIndex : -1);
    // Stored before the next call for the same reason as the university: the faculty list is read
    // for the catalogue's current degree.
    Catalogue->SetDegreeIndex(DegreeIndex);
    FillFacultyList();
}

void TOpenAcadGrownDlg::FillFacultyList() {
    FacultyIndex = ClampIndex(Catalogue->FacultyIndex(), Catalogue->Faculties().size());
    FillList(lstFaculty, Names(Catalogue->Faculties()), FacultyIndex);
    // FillList keeps the list's signal quiet, so lstFacultyClick does not run and the catalogue
    // has to be told here.
    Catalogue->SetFacultyIndex(FacultyIndex);
}

// Brings the controls in line with the index fields without changing the catalogue. The lists are
// blocked so that showing a choice is not handled as the user making one.
void TOpenAcadGrownDlg::ShowChoices() {
    grpsex->SetItemIndex(Male ? 0 : 1);
    {
        const QSignalBlocker Quiet(lstUniversity);
        lstUniversity->setCurrentRow(UniversityIndex < lstUniversity->count() ? UniversityIndex : -1);
    }
    cmbDegree->setCurrentIndex(DegreeIndex < cmbDegree->count() ? DegreeIndex : -1);
    {
        const QSignalBlocker Quiet(lstFaculty);
        lstFaculty->setCurrentRow(FacultyIndex < lstFaculty->count() ? FacultyIndex : -1);
    }
    // Without a degree there is no gown; without an output size no canvas.
    BitBtn1->setEnabled(Catalogue->CurrentDegree() && Sizes->HasOutputSize());
}

void TOpenAcadGrownDlg::grpsexClick(int Item) {
    // Item 0 is male, so both sides agree when the button already in force is clicked again, and
    // nothing is reloaded. With Male true, item 1 gives false == true and the change goes ahead.
    if ((Item == 0) == Male) return;
    Guarded([&] {
        Catalogue->SetMale(Item == 0);
        Male = Catalogue->Male();
        // The sex is the top of the chain, so everything below it is read again, with the indexes
        // clamped to the new lists.
        FillAllLists();
        ShowChoices();
    });
}

void TOpenAcadGrownDlg::lstUniversityClick(int Row) {
    // Choosing the current university again would only reload the same degrees and faculties.
    if (Row == UniversityIndex) return;
    Guarded([&] {
        Catalogue->SetUniversityIndex(Row);
        UniversityIndex = Catalogue->UniversityIndex();
        FillDegreeList();
        ShowChoices();
    });
}

// Refills the faculties only, since the universities do not depend on the degree. ShowChoices then
// also reconsiders whether OK is allowed.
void TOpenAcadGrownDlg::cmbDegreeChange(int Index) {
    Guarded([&] {
        Catalogue->SetDegreeIndex(Index);
        DegreeIndex = Catalogue->DegreeIndex();
        FillFacultyList();
        ShowChoices();
    });
}

// The faculty is the last level, so there is no list below it to refill.
void TOpenAcadGrownDlg::lstFacultyClick(int Row) {
    Catalogue->SetFacultyIndex(Row);
    FacultyIndex = Catalogue->FacultyIndex();
}

void TOpenAcadGrownDlg::PopupMenu1Popup() {
    // The row goes in first, because CurrentFaculty below answers for the catalogue's own index
    // and not for the list's.
    Catalogue->SetFacultyIndex(lstFaculty->currentRow());
    FacultyIndex = Catalogue->FacultyIndex();
    const std::optional<TFacultyItem>& Template = Catalogue->TemplateFaculty();
    actAddFaculty->setEnabled(Template && Template->Kind != 0);
    // The first faculty of a degree is never deleted, nor a fixed one.
    const TFacultyItem* Current = Catalogue->CurrentFaculty();
    actDeleteFac->setEnabled(Current && Current->Kind != 0 && FacultyIndex > 0);
}

void TOpenAcadGrownDlg::actAddFacultyExecute() {
    const std::optional<TFacultyItem>& Template = Catalogue->TemplateFaculty();
    // The same condition that enables the menu item is tested again, so the action does nothing
    // without a usable template, however it is triggered.
    if (!Template || Template->Kind == 0) return;
    TfrmAddFacultyItem Dialog(this);
    Dialog.HasSample = Catalogue->HasOverlay();
    // The dialog only borrows this layer, so the catalogue must keep it alive while exec runs; the
    // new faculty is added after that.
    if (Dialog.HasSample) Dialog.SampleLayerRef = &Catalogue->OverlayLayer();
    // The first part supplies the base colour. A template without parts leaves the dialog's
    // defaults: mode 0 and base 0, 0, 127.
    if (!Template->Parts.empty()) {
        Dialog.ColourMode = Template->ColourMode;
        Dialog.BaseHue = Template->Parts[0].Param1;
        Dialog.BaseSat = Template->Parts[0].Param2;
        Dialog.BaseLight = Template->Parts[0].Param3;
    }
    // Nothing is added when the user cancels or when no faculty can be made from the template.
    if (Dialog.exec() == QDialog::Accepted)
        if (std::optional<TFacultyItem> Faculty = Catalogue->NewFacultyFromTemplate(
                Dialog.FacultyName, Dialog.HueParam, Dialog.SatParam, Dialog.LightParam)) {
            try {
                Catalogue->AddFaculty(std::move(*Faculty));
            } catch (const TCatalogueError& Error) {
                ReportCatalogueError(Error);
            }
        }
    // Runs after success, failure and cancel alike, so the list shows the faculties the catalogue
    // now holds and the index it reports.
    FillFacultyList();
    ShowChoices();
}

void TOpenAcadGrownDlg::actDeleteFacExecute() {
    const int32_t Index = FacultyIndex;
    // Turns away the first faculty, a missing selection (-1) and an index beyond the list.
    if (Index <= 0 || Index >= int32_t(Catalogue->Faculties().size())) return;
    try {
        Catalogue->DeleteFaculty(Index);
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        return;
    }
    // The selection stays at the same position, which now holds the next faculty, or moves to the
    // new last row. Deleting index 3 of 4 gives min(3, 2) = 2; deleting index 1 keeps 1. The check
    // above leaves at least the first faculty, so the result is not negative.
    FacultyIndex = std::min<int32_t>(Index, int32_t(Catalogue->Faculties().size()) - 1);
    FillList(lstFaculty, Names(Catalogue->Faculties()), FacultyIndex);
    Catalogue->SetFacultyIndex(FacultyIndex);
    FacultyIndex = Catalogue->FacultyIndex();
}

// Sends what the controls show to the catalogue once more, from the top level down. An error
// returns before AcceptPlaced, so the dialog stays open for another choice.
void TOpenAcadGrownDlg::BitBtn1Click() {
    try {
        Catalogue->SetMale(grpsex->ItemIndex() == 0);
        Catalogue->SetUniversityIndex(lstUniversity->currentRow());
        Catalogue->SetDegreeIndex(cmbDegree->currentIndex());
        Catalogue->SetFacultyIndex(lstFaculty->currentRow());
    } catch (const TCatalogueError& Error) {
        ReportCatalogueError(Error);
        return;
    }
    // The fields take what the catalogue settled on, and these are the values SaveChoices writes
    // when the form closes.
    Male = Catalogue->Male();
    UniversityIndex = Catalogue->UniversityIndex();
    DegreeIndex = Catalogue->DegreeIndex();
    FacultyIndex = Catalogue->FacultyIndex();
    const TDegreeItem* Degree = Catalogue->CurrentDegree();
    // The degree's reference measures go along with the acceptance; without a current degree an
    // empty reference is passed instead.
    AcceptPlaced(Degree
                     ? DegreeReference(Degree->RefLeft, Degree->RefCentre, Degree->RefRight, Degree->RefWidth)
                     : std::nullopt);
}

} // namespace tessel
