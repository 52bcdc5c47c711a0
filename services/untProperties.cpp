/*
 * The constructor builds the same controls for every edition and leaves out of view the groups an
 * edition does not offer. Each showing loads the store, sets the texts and fills the controls;
 * closing with OK reads the controls back into the store and saves it. Hidden controls are filled
 * and read like the visible ones, so only the constructor looks at the edition's layout.
 */
#include "services/untProperties.h"

#include "adjust/ClickSlider.h"
#include "adjust/SliderEdit.h"
#include "services/PreferenceStore.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

constexpr int kClientWidth = 362;
// The stored value for an unlimited history, -1, lies outside this range, so no number typed in
// the edit can mean it.
constexpr int kHistoryMin = 3, kHistoryMax = 999;

QGroupBox* NewGroup(QWidget* Parent, const char* Name) {
    auto* Group = new QGroupBox(Parent);
    Group->setObjectName(Name);
    return Group;
}

QCheckBox* NewCheckBox(QWidget* Parent, const char* Name) {
    auto* Box = new QCheckBox(Parent);
    Box->setObjectName(Name);
    return Box;
}

} // namespace

// Store is kept by reference and must outlive the dialog.
TfrmProperties::TfrmProperties(const TEditionTraits& Edition, TPreferenceStore& Store, QWidget* Parent)
    : TParamsDialog(Parent, "frmProperties"), FEdition(Edition), FStore(Store) {
    auto* Column = new QVBoxLayout(this);

    GrpBoxParam = NewGroup(this, "GrpBoxParam");
    auto* Grid = new QGridLayout(GrpBoxParam);
    trbBlurLarge = new TClickSlider("trbBlurLarge", 5, 30, TClickForm::A1, GrpBoxParam);
    edtBlurLarge = new QSpinBox(GrpBoxParam);
    edtBlurLarge->setObjectName("edtBlurLarge");
    edtBlurLarge->setRange(5, 30);
    lblBlurLarge = AddSliderRow(Grid, "lblBlurLarge", trbBlurLarge, edtBlurLarge);
    trbMultiplierLarge = new TClickSlider("trbMultiplierLarge", 50, 200, TClickForm::A1, GrpBoxParam);
    edtMultiplierLarge = NewNumberEdit(GrpBoxParam, "edtMultiplierLarge", 0.5, 2.0, 1);
    edtMultiplierLarge->setPrefix("x ");
    edtMultiplierLarge->setSingleStep(0.1);
    lblMultiplierLarge = AddSliderRow(Grid, "lblMultiplierLarge", trbMultiplierLarge, edtMultiplierLarge);
    AddPair(new TSliderEdit(trbBlurLarge, edtBlurLarge));
    // The slider counts hundredths and the edit shows the factor: position 130 is 1.3. Rounding
    // matters on the way back, since 1.15 * 100 comes out just under 115 and a plain cast would
    // give 114.
    AddPair(new TSliderEdit(trbMultiplierLarge, edtMultiplierLarge,
                            {[](int Position) { return Position / 100.0; },
                             [](double Value) { return int(std::lround(Value * 100)); }}));

    RzGroupBox2 = NewGroup(this, "RzGroupBox2");
    auto* History = new QHBoxLayout(RzGroupBox2);
    chkUnlimHistory = NewCheckBox(RzGroupBox2, "chkUnlimHistory");
    edtHistoryLimit = new QSpinBox(RzGroupBox2);
    edtHistoryLimit->setObjectName("edtHistoryLimit");
    edtHistoryLimit->setRange(kHistoryMin, kHistoryMax);
    History->addWidget(chkUnlimHistory);
    History->addWidget(edtHistoryLimit);
    // clicked comes from the user's clicks and not from setChecked, so WriteControls has to enable
    // or disable the edit itself.
    connect(chkUnlimHistory, &QCheckBox::clicked, this, &TfrmProperties::chkUnlimHistoryClick);

    RzGroupBox7 = NewGroup(this, "RzGroupBox7");
    auto* Update = new QVBoxLayout(RzGroupBox7);
    autoupdateCheckBox = NewCheckBox(RzGroupBox7, "autoupdateCheckBox");
    Update->addWidget(autoupdateCheckBox);

    // The Retouching edition offers the large-face preset and the history length above the
    // update check; the Vuzazov edition the update check alone.
    const bool Full = Edition.Preferences == TPreferencesLayout::RetouchHistoryUpdate;
    if (Full) {
        Column->addWidget(GrpBoxParam);
        Column->addWidget(RzGroupBox2);
    } else {
        // These groups are children of the dialog but in no layout; unless hidden they would
        // appear over the other controls.
        GrpBoxParam->hide();
        RzGroupBox2->hide();
    }
    Column->addWidget(RzGroupBox7);
    Column->addStretch(1);
    const TDialogButtons Buttons = AddDialogButtons(this, Column, "RzBitBtn1", "RzBitBtn2");
    RzBitBtn1 = Buttons.OK;
    RzBitBtn2 = Buttons.Cancel;
    // accept() closes through done() with Accepted, which is where the settings are saved.
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    FLeastHeight = Full ? 303 : 99;
}

// The dialog object is reused, so loading again here discards what a cancelled showing left in the
// controls. The texts must be set before the size hints are taken, as the hints depend on them.
void TfrmProperties::showEvent(QShowEvent* Event) {
    FStore.Load(FEdition.SettingsRoot);
    ApplyLanguage();
    WriteControls();
    // The client size of the layout, grown to what the texts of the language need: every
    // control stays in view.
    setFixedSize(std::max(kClientWidth, minimumSizeHint().width()), std::max(FLeastHeight, sizeHint().height()));
    TParamsDialog::showEvent(Event);
}

void TfrmProperties::done(int Result) {
    // OK reads the controls (what is typed in an edit included) and writes every setting;
    // Cancel leaves both as they were.
    if (Result == QDialog::Accepted) {
        CommitTypedValues();
        // The history edit belongs to no slider pair, so its typed text is taken over here, before
        // ReadControls asks for its value.
        edtHistoryLimit->interpretText();
        ReadControls();
        FStore.Save(FEdition.SettingsRoot);
    }
    TParamsDialog::done(Result);
}

// An unlimited history shows the minimum, 3, in the disabled edit, which is where the user starts
// after clearing the box. The spin box holds other values to its range: a stored 2000 shows as
// 999, and OK then writes 999.
void TfrmProperties::WriteControls() {
    const bool Unlimited = FStore.HistoryLimit == -1;
    chkUnlimHistory->setChecked(Unlimited);
    edtHistoryLimit->setEnabled(!Unlimited);
    edtHistoryLimit->setValue(Unlimited ? kHistoryMin : FStore.HistoryLimit);
    trbBlurLarge->setValue(FStore.AutoRetouch.BlurLarge);
    trbMultiplierLarge->setValue(int(std::lround(FStore.AutoRetouch.MultiplierLarge * 100)));
    // Set after its slider, so the edit ends with the stored multiplier and not with one worked
    // back from the slider's position.
    SetEditQuietly(edtMultiplierLarge, FStore.AutoRetouch.MultiplierLarge);
    autoupdateCheckBox->setChecked(FStore.AutoUpdateChecked);
}

// Changes the store in memory; done() saves it afterwards. A ticked box gives -1 whatever number
// the edit holds. The multiplier is read from the edit, not from the slider's hundredths.
void TfrmProperties::ReadControls() {
    FStore.HistoryLimit = chkUnlimHistory->isChecked() ? -1 : edtHistoryLimit->value();
    FStore.AutoRetouch.BlurLarge = trbBlurLarge->value();
    FStore.AutoRetouch.MultiplierLarge = edtMultiplierLarge->value();
    FStore.SetAutoUpdateChecked(autoupdateCheckBox->isChecked());
}

// The number itself is left alone, so ticking and clearing the box brings it back.
void TfrmProperties::chkUnlimHistoryClick() {
    edtHistoryLimit->setEnabled(!chkUnlimHistory->isChecked());
}

// Also sets the texts of hidden groups, so it needs no test of the edition.
void TfrmProperties::ApplyLanguage() {
    setWindowTitle(Caption(Texts, "form_Preference_text"));
    GrpBoxParam->setTitle(Caption(Texts, "form_Preference_Param_Fine_text"));
    lblBlurLarge->setText(Caption(Texts, "Selective_Blur_text"));
    lblMultiplierLarge->setText(Caption(Texts, "form_Preference_Param_Multiplier_text"));
    RzGroupBox2->setTitle(Caption(Texts, "form_Preference_History_text"));
    chkUnlimHistory->setText(Caption(Texts, "form_Preference_Unlimited_text"));
    RzGroupBox7->setTitle(Caption(Texts, "form_Preference_grpAutoUpdate"));
    autoupdateCheckBox->setText(Caption(Texts, "form_Preference_AutoUpdate"));
    RzBitBtn1->setText(Caption(Texts, "OK_text"));
    RzBitBtn2->setText(Caption(Texts, "Cancel_text"));
}

} // namespace tessel
