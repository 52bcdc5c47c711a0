/*
 * Lets the user pick one swatch and turns it into colour parameters and a label. Each showing
 * makes a private preview layer of the sample's size, then selects a swatch as if it had been
 * pressed. Every selection stores the colour, copies its name into the edit and repaints the
 * preview from the unchanged sample. The caller fills the public input fields before showing and
 * reads the result fields after acceptance.
 */
#include "catalogue/frmAddFaculty.h"

#include "catalogue/FacultyColour.h"
#include "engine/core.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

constexpr int kPreviewSide = 96;

// Swatch is used unchecked as an index into the palette table, so callers must pass a valid button
// number.
QColor SwatchColour(int Swatch) {
    const TFacultySwatch& S = kFacultySwatches[size_t(Swatch)];
    return QColor(S.R, S.G, S.B);
}

void Fill(QWidget* Widget, const QColor& Colour) {
    Widget->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(Colour.name()));
}

} // namespace

TfrmAddFacultyItem::TfrmAddFacultyItem(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmAddFacultyItem");
    setWindowTitle("เลือกสีประจำคณะ");
    setModal(true);
    setMinimumSize(624, 308);
    Label1 = new QLabel("คณะ", this);
    Label1->setObjectName("Label1");
    edtFacultyname = new QLineEdit("คณะ", this);
    edtFacultyname->setObjectName("edtFacultyname");
    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* Palette = new QGridLayout(Panel2);
    Palette->setSpacing(8);
    Palette->setContentsMargins(8, 8, 8, 8);
    // Button i stands for palette entry i, so the table needs at least as many entries as
    // Swatches. Object names start at 2 because Shape1 is the chosen-colour frame: i = 0 becomes
    // Shape2.
    for (int i = 0; i < int(Swatches.size()); ++i) {
        auto* Swatch = new QPushButton(Panel2);
        Swatch->setObjectName(QString("Shape%1").arg(i + 2));
        Swatch->setFixedSize(32, 32);
        Swatch->setFlat(true);
        Swatch->setFocusPolicy(Qt::NoFocus);
        // The tooltip is also where Shape2MouseDown gets the colour's name, so changing its text
        // changes the name offered to the user. The length is passed explicitly, so the name needs
        // no terminating zero.
        Swatch->setToolTip(QString::fromUtf8(kFacultySwatches[size_t(i)].Name.data(),
                                             int(kFacultySwatches[size_t(i)].Name.size())));
        Fill(Swatch, SwatchColour(i));
        Palette->addWidget(Swatch, i / kSwatchColumns, i % kSwatchColumns);
        Swatches[size_t(i)] = Swatch;
        // The press itself selects, without waiting for the release. The index is captured by
        // value because the loop variable is gone by then.
        connect(Swatch, &QPushButton::pressed, this, [this, i] { Shape2MouseDown(i); });
    }
    Shape1 = new QFrame(this);
    Shape1->setObjectName("Shape1");
    Shape1->setFixedSize(97, 97);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(kPreviewSide, kPreviewSide);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName("Edit2");
    BitBtn1 = new QPushButton(QString::fromStdString(ReadLangText("ok_text")), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QString::fromStdString(ReadLangText("cancel_text")), this);
    BitBtn2->setObjectName("BitBtn2");

    auto* NameRow = new QHBoxLayout;
    NameRow->addWidget(Label1);
    NameRow->addWidget(edtFacultyname, 1);
    auto* Chosen = new QVBoxLayout;
    auto* Pictures = new QHBoxLayout;
    Pictures->addWidget(Shape1);
    Pictures->addWidget(Image1);
    Chosen->addLayout(Pictures);
    Chosen->addWidget(Edit2);
    Chosen->addStretch();
    auto* Middle = new QHBoxLayout;
    Middle->addWidget(Panel2);
    Middle->addLayout(Chosen);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(BitBtn1);
    Buttons->addWidget(BitBtn2);
    auto* Column = new QVBoxLayout(this);
    Column->addLayout(NameRow);
    Column->addLayout(Middle, 1);
    Column->addLayout(Buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmAddFacultyItem::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmAddFacultyItem::~TfrmAddFacultyItem() = default;

// The chosen colour starts as the palette's second colour, and the preview shows it.
void TfrmAddFacultyItem::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // The layer of an earlier showing is dropped first; without a sample it stays null and
    // UpdatePreview does nothing.
    PreviewLayer.reset();
    if (HasSample && SampleLayerRef) {
        PreviewLayer = std::make_unique<TDABLayer>(SampleLayerRef->W, SampleLayerRef->H, SampleLayerRef->Left,
                                                   SampleLayerRef->Top);
        PreviewLayer->AttachSelection(SampleLayerRef->Selection);
    }
    // This comes last because it repaints through PreviewLayer. It also resets the colour and its
    // name whenever the dialog is shown again.
    Shape2MouseDown(1);
}

void TfrmAddFacultyItem::ShowChosen(const QColor& Colour) {
    Chosen = Colour;
    Fill(Shape1, Colour);
}

// The colour must be stored before UpdatePreview, which reads Chosen. Edit2 stays editable, so the
// user may still change the name copied here.
void TfrmAddFacultyItem::Shape2MouseDown(int Swatch) {
    ShowChosen(SwatchColour(Swatch));
    Edit2->setText(Swatches[size_t(Swatch)]->toolTip());
    UpdatePreview();
}

// The mode buttons' choice: colour paint, the shift, or colorize for any other mode.
int32_t TfrmAddFacultyItem::Mode() const {
    return ColourMode == kColourPaint || ColourMode == kHueSatShift ? ColourMode : kColorize;
}

void TfrmAddFacultyItem::ComputeColourParams() {
    // The namespace is spelled out because this method has the same name and would hide the free
    // function.
    const TFacultyColourParams Params =
        tessel::ComputeColourParams(Mode(), uint8_t(Chosen.red()), uint8_t(Chosen.green()),
                                    uint8_t(Chosen.blue()), BaseHue, BaseSat, BaseLight);
    HueParam = Params.Hue;
    SatParam = Params.Sat;
    LightParam = Params.Light;
}

void TfrmAddFacultyItem::UpdatePreview() {
    if (!PreviewLayer) return;
    ComputeColourParams();
    // Recolouring works in place, so the sample's pixels are copied in afresh each time; otherwise
    // each colour would be applied on top of the previous one.
    PreviewLayer->CopyOverlap(*SampleLayerRef);
    ApplyFacultyColour(*PreviewLayer, Mode(), HueParam, SatParam, LightParam);
    // A larger sample is shown by every step-th pixel, a smaller one at full size in the
    // top-left corner; black beyond it.
    const TDABLayer& Layer = *PreviewLayer;
    // The tighter side decides. A sample 192 wide and 384 high gives Fit = min(0.25, 0.5) = 0.25
    // and Step = 4, so it fills 48 columns and all 96 rows. A 48 by 48 sample gives Fit = 2, which
    // is capped to keep Step at 1.
    const double Fit = std::min(double(kPreviewSide) / Layer.H, double(kPreviewSide) / Layer.W);
    const double Step = 1 / std::min(Fit, 1.0);
    QImage Picture(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    for (int y = 0; y < kPreviewSide; ++y)
        for (int x = 0; x < kPreviewSide; ++x) {
            const int Lx = int(std::trunc(x * Step)), Ly = int(std::trunc(y * Step));
            Picture.setPixel(
                x, y,
                Lx < Layer.W && Ly < Layer.H
                    ? qRgb(Layer.R.Column(Lx)[Ly], Layer.G.Column(Lx)[Ly], Layer.B.Column(Lx)[Ly])
                    : qRgb(0, 0, 0));
        }
    Image1->setPixmap(QPixmap::fromImage(Picture));
}

void TfrmAddFacultyItem::BitBtn1Click() {
    // Computed again here because UpdatePreview returns before this step when there is no sample,
    // which would leave the parameters unset.
    ComputeColourParams();
    // The colour's name goes in brackets after the faculty's: "Science" and "Red" give "Science
    // (Red)". The results must be complete before accept ends the dialog.
    FacultyName = edtFacultyname->text().toStdString() + " (" + Edit2->text().toStdString() + ")";
    accept();
}

} // namespace tessel
