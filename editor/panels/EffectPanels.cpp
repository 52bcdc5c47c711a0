#include "editor/panels/EffectPanels.h"

#include "adjust/SliderEdit.h"
#include "editor/LanguageTexts.h"
#include "engine/op_repair.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessel {

namespace {

// The red-eye panel's values as it opens.
constexpr int kRedEyeOpeningSize = 20;
constexpr int kRedEyeOpeningDarkness = 25;

QString Text(std::string_view Key, std::string_view Fallback = {}) {
    return QString::fromStdString(LanguageText(Key, Fallback));
}

QFormLayout* AddForm(QWidget* Panel) {
    auto* Form = new QFormLayout;
    static_cast<QVBoxLayout*>(Panel->layout())->addLayout(Form);
    return Form;
}

} // namespace

TEffectListPanel::TEffectListPanel(QWidget* Page, bool FaceWarpEntry) : TSidePanel("PanelEffect", Page) {
    btnDust = new QPushButton(this);
    btnDust->setObjectName("btnDust");
    btnDust->setMinimumHeight(30);
    layout()->addWidget(btnDust);
    btnImageWarping = new QPushButton(this);
    btnImageWarping->setObjectName("btnImageWarping");
    btnImageWarping->setMinimumHeight(30);
    btnImageWarping->setVisible(FaceWarpEntry);
    layout()->addWidget(btnImageWarping);
    btnRedEye = new QPushButton(this);
    btnRedEye->setObjectName("btnRedEye");
    btnRedEye->setMinimumHeight(30);
    layout()->addWidget(btnRedEye);
}

void TEffectListPanel::ApplyLanguage() {
    btnDust->setText(Text("frmMedian_text") + "  ");
    btnImageWarping->setText(Text("act_IWarp"));
    btnImageWarping->setToolTip(Text("frmIwarp_text"));
    btnRedEye->setText(Text("act_RedEye") + "  ");
}

TUnsharpPanel::TUnsharpPanel(QWidget* Page) : TSidePanel("PanelUnsharp", Page) {
    QFormLayout* Form = AddForm(this);
    trbRadiusUnsharp = NewSlider(this, "trbRadiusUnsharp", 28, 200, 28);
    trbAmountUnsharp = NewSlider(this, "trbAmountUnsharp", 1, 500, 100);
    lbUnsharp2 = AddSliderRow(this, Form, "lbUnsharp2", trbRadiusUnsharp);
    lbUnsharp3 = AddSliderRow(this, Form, "lbUnsharp3", trbAmountUnsharp);
}

void TUnsharpPanel::ApplyLanguage() {
    lbUnsharp2->setText(Text("radius_text"));
    lbUnsharp3->setText(Text("amount_text"));
}

void TUnsharpPanel::ResetValues() {
    trbRadiusUnsharp->setValue(trbRadiusUnsharp->minimum());
    trbAmountUnsharp->setValue(trbAmountUnsharp->minimum());
}

TSoftBlurPanel::TSoftBlurPanel(QWidget* Page) : TSidePanel("PanelSoftBlur", Page) {
    QFormLayout* Form = AddForm(this);
    trbRadiusSoft = NewSlider(this, "trbRadiusSoft", 1, 1000, 1);
    edtRadiusSoft = new QDoubleSpinBox(this);
    edtRadiusSoft->setObjectName("edtRadiusSoft");
    edtRadiusSoft->setRange(0.1, 100);
    edtRadiusSoft->setDecimals(1);
    trbOpacitySoft = NewSlider(this, "trbOpacitySoft", 0, 100, 0);
    lbSoftBlur2 = AddSliderRow(this, Form, "lbSoftBlur2", trbRadiusSoft, edtRadiusSoft);
    lbSoftBlur3 = AddSliderRow(this, Form, "lbSoftBlur3", trbOpacitySoft);
}

void TSoftBlurPanel::ApplyLanguage() {
    lbSoftBlur2->setText(Text("radius_text"));
    lbSoftBlur3->setText(Text("amount_text"));
}

void TSoftBlurPanel::ResetValues() {
    trbRadiusSoft->setValue(trbRadiusSoft->minimum());
    trbOpacitySoft->setValue(trbOpacitySoft->minimum());
    edtRadiusSoft->setValue(trbRadiusSoft->value() / 10.0);
}

TDustPanel::TDustPanel(QWidget* Page) : TSidePanel("PanelDust", Page) {
    lbMedian1 = new QLabel(this);
    lbMedian1->setObjectName("lbMedian1");
    layout()->addWidget(lbMedian1);
    QFormLayout* Form = AddForm(this);
    trbRadiusDust = NewSlider(this, "trbRadiusDust", TDustParams::MinRadius, TDustParams::MaxRadius, 0);
    edtRadiusDust = NewSpinEdit(this, "edtRadiusDust", TDustParams::MinRadius, TDustParams::MaxRadius, 0);
    trbThresholdDust =
        NewSlider(this, "trbThresholdDust", TDustParams::MinThreshold, TDustParams::MaxThreshold, 0);
    // The detail edit takes any byte; its slider keeps the value within its own range.
    edtThresholdDust = NewSpinEdit(this, "edtThresholdDust", 0, 255, 0);
    lbMedian2 = AddSliderRow(this, Form, "lbMedian2", trbRadiusDust, edtRadiusDust);
    lbMedian3 = AddSliderRow(this, Form, "lbMedian3", trbThresholdDust, edtThresholdDust);
    for (auto [Slider, Edit] :
         {std::pair{trbRadiusDust, edtRadiusDust}, std::pair{trbThresholdDust, edtThresholdDust}})
        connect(new TSliderEdit(Slider, Edit), &TSliderEdit::Settled, this, &TDustPanel::PreviewWanted);
    auto* Buttons = new QHBoxLayout;
    btnOkDust = new QPushButton(this);
    btnOkDust->setObjectName("btnOkDust");
    btnCancelEffect2 = new QPushButton(this);
    btnCancelEffect2->setObjectName("btnCancelEffect2");
    Buttons->addWidget(btnOkDust);
    Buttons->addWidget(btnCancelEffect2);
    static_cast<QVBoxLayout*>(layout())->addLayout(Buttons);
}

void TDustPanel::ApplyLanguage() {
    lbMedian1->setText(Text("frmMedian_text"));
    lbMedian2->setText(Text("frmMedian_radius_text"));
    lbMedian3->setText(Text("frmMedian_Threshold_text"));
    btnOkDust->setText(Text("OK_text"));
    btnCancelEffect2->setText(Text("Cancel_text"));
}

TDustParams TDustPanel::Params() const {
    return {trbRadiusDust->value(), trbThresholdDust->value()};
}

TRedEyePanel::TRedEyePanel(QWidget* Page) : TSidePanel("PanelRedeye", Page) {
    auto* Form = new QFormLayout;
    trbSelectionSize = NewSlider(this, "trbSelectionSize", 0, 50, 20);
    edtSelectionSize = NewSpinEdit(this, "edtSelectionSize", 30, 80, 50);
    trbExpand = NewSlider(this, "trbExpand", 0, 6, 1);
    edtExpand = NewSpinEdit(this, "edtExpand", 0, 255, 1);
    trbDarkness = NewSlider(this, "trbDarkness", 0, 100, 18);
    edtDarkness = NewSpinEdit(this, "edtDarkness", 0, 100, 18);
    lbAreaSize = AddSliderRow(this, Form, "lbAreaSize", trbSelectionSize, edtSelectionSize);
    lbBorder = AddSliderRow(this, Form, "lbBorder", trbExpand, edtExpand);
    lbDarkness = AddSliderRow(this, Form, "lbDarkness", trbDarkness, edtDarkness);
    chkShowSelection3 = NewCheck(this, "chkShowSelection3", false);
    btnRedeyeOK = new QPushButton(this);
    btnRedeyeOK->setObjectName("btnRedeyeOK");
    btnRedEyeClose = new QPushButton(this);
    btnRedEyeClose->setObjectName("btnRedEyeClose");
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnRedeyeOK);
    Buttons->addWidget(btnRedEyeClose);
    auto* Column = static_cast<QVBoxLayout*>(layout());
    Column->addLayout(Form);
    Column->addWidget(chkShowSelection3);
    Column->addLayout(Buttons);
    // A slider let go, or stepped by the keyboard, shows the correction at its new value.
    for (QSlider* Slider : {trbSelectionSize, trbExpand, trbDarkness}) {
        connect(Slider, &QSlider::sliderReleased, this, &TRedEyePanel::ValuesChanged);
        connect(Slider, &QSlider::valueChanged, this, [this, Slider] {
            if (!Slider->isSliderDown() && isVisible()) emit ValuesChanged();
        });
    }
    // Each edit shows its slider's value: the area size counts from 30.
    connect(trbSelectionSize, &QSlider::valueChanged, edtSelectionSize,
            [this](int V) { edtSelectionSize->setValue(V + 30); });
    connect(trbExpand, &QSlider::valueChanged, edtExpand, &QSpinBox::setValue);
    connect(trbDarkness, &QSlider::valueChanged, edtDarkness, &QSpinBox::setValue);
}

void TRedEyePanel::ApplyLanguage() {
    lbAreaSize->setText(Text("RedEye_AreaSize"));
    lbBorder->setText(Text("RedEye_Border"));
    lbDarkness->setText(Text("RedEye_Darkness"));
    chkShowSelection3->setText(Text("Show_Select_text", "Show Selection"));
    btnRedeyeOK->setText(Text("OK_text"));
    btnRedEyeClose->setText(Text("Cancel_text"));
}

TRedEyeParams TRedEyePanel::Params() const {
    TRedEyeParams P;
    P.AreaSize = edtSelectionSize->value();
    P.Darkness = trbDarkness->value();
    P.Expand = edtExpand->value();
    return P.Clamped();
}

void TRedEyePanel::EnableControls(bool EyeMarked) {
    for (QWidget* Control :
         std::initializer_list<QWidget*>{edtSelectionSize, trbSelectionSize, edtExpand, trbExpand,
                                         edtDarkness, trbDarkness, chkShowSelection3})
        Control->setEnabled(EyeMarked);
}

void TRedEyePanel::ResetValues() {
    trbSelectionSize->setValue(kRedEyeOpeningSize);
    trbDarkness->setValue(kRedEyeOpeningDarkness);
}

} // namespace tessel
