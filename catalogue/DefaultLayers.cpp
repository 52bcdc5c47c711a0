/*
 * Asks for one layer of a layered file by thumbnail or by number. SetPSDFile names the file, and
 * each showing then refills the texts, the number range and the thumbnail list from it, so the
 * file has to be set before the dialog is shown. Picking a thumbnail writes its number into the
 * spin box, and OK turns that number into the 0-based layer the caller reads. The tick for the
 * default lives outside the dialog and is shared by all its instances.
 */
#include "catalogue/DefaultLayers.h"

#include "catalogue/LibraryWindowParts.h"
#include "catalogue/Thumbnails.h"
#include "engine/PSDGraphic.h"
#include "imaging/common.h"
#include "widgets/ThumbnailGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessel {

namespace {

// Kept from one showing to the next, as the dialog is shown once per file of a run and
// in every run.
bool& rememberedSetAsDefault() {
    static bool SetAsDefault = true;
    return SetAsDefault;
}

// The dialog's explanations are its own, in Thai for a Thai user and in English otherwise.
struct TExplanation {
    QString Question;
    QString Default;
};

// The count is filled in before the file name is joined on, so a "%1" inside a file name stays as
// it is. In English, 3 layers in a.psd read "There are 3 image layers in a.psd file."
TExplanation explanation(const std::filesystem::path& Path, int Count) {
    const QString File = QString::fromStdString(Path.string());
    if (LanguageIndex == 0)
        return {QString::fromUtf8("ไฟล์ ") + File + QString::fromUtf8(" มี %1 เลเยอร์").arg(Count) + "\n\n" +
                    QString::fromUtf8("กรุณาเลือกเลเยอร์ที่ต้องการเซฟ"),
                QString::fromUtf8("ตั้งเป็นค่าเริ่มต้น") + "\n" +
                    QString::fromUtf8("สำหรับไฟล์ที่มี %1 เลเยอร์").arg(Count)};
    return {QString("There are %1 image layers in ").arg(Count) + File + " file.\n\n" +
                "Please select a layer that you want to save.",
            QString("Set as default layer for %1 layer-file.").arg(Count)};
}

} // namespace

TfrmDefaultLayers::TfrmDefaultLayers(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmDefaultLayers");
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    edtSelectLayer = new QSpinBox(this);
    edtSelectLayer->setObjectName("edtSelectLayer");
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    const TLayerPage Layers = NewLayerPages(this);
    RzPageControl = Layers.Pages;
    TabSheetLayer = Layers.Page;
    ListViewThumb = Layers.Thumbnails;
    CheckDefault = new QCheckBox(this);
    CheckDefault->setObjectName("CheckDefault");

    auto* Left = new QVBoxLayout;
    Left->addWidget(Label1);
    auto* Choice = new QHBoxLayout;
    Choice->addWidget(Label2);
    Choice->addWidget(edtSelectLayer);
    Choice->addStretch(1);
    Left->addLayout(Choice);
    Left->addWidget(CheckDefault);
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnOk);
    Buttons->addWidget(btnCancel);
    Buttons->addStretch(1);
    Left->addLayout(Buttons);
    Left->addStretch(1);
    auto* Row = new QHBoxLayout(this);
    Row->addLayout(Left, 1);
    Row->addWidget(RzPageControl);
    RzPageControl->setMinimumSize(170, 420);
    Label1->setMinimumWidth(320);

    // Row 2 puts 3 in the spin box. The link runs one way: a number typed there does not move the
    // selection in the list, and it is the number that OK takes.
    connect(ListViewThumb, &TThumbnailGrid::ItemSelected, this, [this](int Row) {
        if (Row >= 0) edtSelectLayer->setValue(Row + 1);
    });
    // Stored at each change of the tick and not at OK, so a change lasts even when the dialog is
    // then cancelled.
    connect(CheckDefault, &QCheckBox::toggled, this, [](bool On) { rememberedSetAsDefault() = On; });
    connect(btnOk, &QPushButton::clicked, this, &TfrmDefaultLayers::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmDefaultLayers::SetAsDefault() const {
    return rememberedSetAsDefault();
}

// Only the address of Reader is kept, so it must stay alive through the showing; the path is
// copied.
void TfrmDefaultLayers::SetPSDFile(const TPSDGraphic& Reader, const std::filesystem::path& Path) {
    FReader = &Reader;
    FPath = Path;
}

void TfrmDefaultLayers::ApplyLanguage() {
    setWindowTitle(LanguageQText("frmDefaultLayer_text"));
    Label2->setText(LanguageQText("frmDefaultLayer_Label2_text"));
    btnOk->setText(LanguageQText("Ok_text"));
    btnCancel->setText(LanguageQText("Cancel_text"));
    RzPageControl->setTabText(0, LanguageQText("frmImportJLayer_LayerTab_text"));
}

void TfrmDefaultLayers::showEvent(QShowEvent* Event) {
    {
        // The inner block destroys Busy once the list is filled, before the base class gets the
        // event.
        const TBusyCursor Busy;
        ApplyLanguage();
        const int Count = FReader ? FReader->LayerCount() : 0;
        const TExplanation Texts = explanation(FPath, Count);
        Label1->setText(Texts.Question);
        CheckDefault->setText(Texts.Default);
        // If this changes the box, toggled stores the value just read, so the remembered state
        // stays the same.
        CheckDefault->setChecked(rememberedSetAsDefault());
        // Without a reader or layers the range is 1..1 instead of the inverted 1..0.
        edtSelectLayer->setRange(1, std::max(Count, 1));
        edtSelectLayer->setValue(1);
        // Rows of the file shown before must go first, as a row's position is what gives the layer
        // number.
        ListViewThumb->Model()->Clear();
        for (int I = 0; I < Count; ++I) {
            ImageBuffer Layer;
            FReader->GetLayerBitmap(I, Layer);
            ImageBuffer Thumbnail = BlankThumbnail();
            FitThumbnail(Layer, Thumbnail);
            const std::string Name = FReader->GetLayerName(I);
            ListViewThumb->Model()->Add(QString::fromStdString(Name.empty() ? "Unnamed" : Name),
                                        ToQImage(Thumbnail));
        }
    }
    QDialog::showEvent(Event);
    ListViewThumb->setFocus();
    ListViewThumb->SelectRow(0);
}

// Number 1 gives layer 0. Cancel does not come here and leaves the layer of an earlier OK (0 at
// first), so the caller has to look at the dialog's result before reading SelectedLayer.
void TfrmDefaultLayers::btnOkClick() {
    FSelectedLayer = edtSelectLayer->value() - 1;
    accept();
}

} // namespace tessel
