/*
 * Builds the eyebrow adding group, keeps each opacity slider, its percent edit and the other brow
 * in step, and paints the swatch from hue and saturation. A slider move updates its own edit and,
 * while one opacity is ticked, writes the other brow silently; a finished edit moves its slider
 * and takes the same path. The constructor leaves the group hidden with its captions blank except
 * the template names, so ApplyLanguage has to run before the user sees it, and Enter opens it for
 * each use. Work on the photo is left to whoever listens to the public controls.
 */
#include "editor/panels/EyebrowAddingPanel.h"

#include "editor/LanguageTexts.h"
#include "editor/panels/SidePanel.h"
#include "engine/core_eyebrows.h"
#include "imaging/common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessel {

namespace {

// Enter puts the hue and saturation sliders here; until its first call they stand at the
// constructor's 0 and 128.
constexpr int kOpeningHue = 15;
constexpr int kOpeningSaturation = 80; // of 255 of the slider's span

QString Text(std::string_view Key, std::string_view Fallback = {}) {
    return QString::fromStdString(LanguageText(Key, Fallback));
}

// The template list in the running language: eyelashes, then male and female eyebrows,
// numbered within each kind.
void NameTemplates(QComboBox* List) {
    const auto Sets = EyebrowTemplateSets();
    int Number = 0;
    for (size_t Item = 0; Item < Sets.size(); ++Item) {
        const TEyebrowKind Kind = Sets[Item].Kind;
        // The count restarts whenever the kind differs from the item before, so two eyelashes
        // followed by a male eyebrow get 1, 2, 1. This numbers correctly only while templates of
        // one kind stand together in the sets.
        Number = Item > 0 && Sets[Item - 1].Kind == Kind ? Number + 1 : 1;
        const char* Key = Kind == TEyebrowKind::Eyelashes      ? "EB_Eyelashes_text"
                          : Kind == TEyebrowKind::MaleEyebrows ? "EB_MaleEyebrows_text"
                                                                : "EB_FemaleEyebrows_text";
        const QString Name = Text(Key) + QString(" %1").arg(Number);
        // The first call fills the empty list; later calls rename the items in place, which keeps
        // the user's selection through a language change.
        if (int(Item) < List->count())
            List->setItemText(int(Item), Name);
        else
            List->addItem(Name);
    }
}

int OpacityPercentOf(int Position) {
    return Position * 100 / 255;
}

} // namespace

TEyebrowAddingPanel::TEyebrowAddingPanel(QWidget* Page) : QGroupBox(Page) {
    setObjectName("grpEBAdding");
    auto* Brows = new QFormLayout(this);
    cmbEBselect = new QComboBox(this);
    cmbEBselect->setObjectName("cmbEBselect");
    NameTemplates(cmbEBselect);
    cmbEBselect->setCurrentIndex(8);
    chkSingleOpa = NewCheck(this, "chkSingleOpa", true);
    trbLeftEB = NewSlider(this, "trbLeftEB", 0, 255, 101);
    // Integer division drops the fraction: position 101 shows as 39% and 102 as 40%.
    EdtLeftEB = NewSpinEdit(this, "EdtLeftEB", 0, 100, OpacityPercentOf(101));
    trbRightEB = NewSlider(this, "trbRightEB", 0, 255, 102);
    edtRightEB = NewSpinEdit(this, "edtRightEB", 0, 100, OpacityPercentOf(102));
    for (QSpinBox* Edit : {EdtLeftEB, edtRightEB})
        Edit->setSuffix("%");
    chkEBChangeColor = NewCheck(this, "chkEBChangeColor", false);
    Brows->addRow(cmbEBselect);
    Brows->addRow(chkSingleOpa);
    lbLeftEB = AddSliderRow(this, Brows, "lbLeftEB", trbLeftEB, EdtLeftEB);
    lbRightEB = AddSliderRow(this, Brows, "lbRightEB", trbRightEB, edtRightEB);
    Brows->addRow(chkEBChangeColor);

    grpEBColor = new QWidget(this);
    grpEBColor->setObjectName("grpEBColor");
    auto* Colour = new QFormLayout(grpEBColor);
    Colour->setContentsMargins(0, 0, 0, 0);
    trbEBHue = NewSlider(grpEBColor, "trbEBHue", 0, 360, 0, TClickForm::A);
    trbEBSat = NewSlider(grpEBColor, "trbEBSat", 0, 255, 128, TClickForm::A);
    trbEBGamma = NewSlider(grpEBColor, "trbEBGamma", -64, 128, 0, TClickForm::A);
    Shape3 = new QLabel(grpEBColor);
    Shape3->setObjectName("Shape3");
    Shape3->setFixedHeight(16);
    lbEBHue = AddSliderRow(grpEBColor, Colour, "lbEBHue", trbEBHue);
    lbEBSat = AddSliderRow(grpEBColor, Colour, "lbEBSat", trbEBSat);
    Colour->addRow(Shape3);
    lbEBGamma = AddSliderRow(grpEBColor, Colour, "lbEBGamma", trbEBGamma);
    Brows->addRow(grpEBColor);

    auto* Buttons = new QHBoxLayout;
    btnApplyEBAdding = new QPushButton(this);
    btnApplyEBAdding->setObjectName("btnApplyEBAdding");
    btnCancelEBAdding = new QPushButton(this);
    btnCancelEBAdding->setObjectName("btnCancelEBAdding");
    Buttons->addWidget(btnApplyEBAdding);
    Buttons->addWidget(btnCancelEBAdding);
    Brows->addRow(Buttons);

    // Each slider and its percent edit in step; with one opacity both brows follow either.
    for (auto [Track, Edit, Other] :
         {std::tuple{trbLeftEB, EdtLeftEB, trbRightEB}, std::tuple{trbRightEB, edtRightEB, trbLeftEB}}) {
        // With one opacity ticked, moving the left slider to 128 shows 50% on both sides and puts
        // the right slider at 128.
        connect(Track, &QSlider::valueChanged, this, [this, Track, Edit, Other](int Position) {
            Edit->setValue(OpacityPercentOf(Position));
            if (!chkSingleOpa->isChecked() || Other->value() == Position) return;
            // Without the blocker the other slider's handler would run as well. Its edit is
            // therefore set by hand below, and listeners to valueChanged hear only the slider that
            // moved.
            const QSignalBlocker Quiet(Other);
            Other->setValue(Position);
            (Other == trbLeftEB ? EdtLeftEB : edtRightEB)->setValue(OpacityPercentOf(Position));
        });
        // editingFinished comes from the user and not from setValue, so the percent a slider
        // writes into its edit does not start another round.
        connect(Edit, &QSpinBox::editingFinished, this,
                [Track, Edit] { Track->setValue(Edit->value() * 255 / 100); });
    }
    // Ticking brings both brows to their mean, rounded down: 101 and 102 become 101. Unticking
    // leaves both where they are.
    connect(chkSingleOpa, &QCheckBox::toggled, this, [this](bool Single) {
        if (Single) SetOpacities((trbLeftEB->value() + trbRightEB->value()) / 2);
    });
    for (QSlider* Slider : {trbEBHue, trbEBSat})
        connect(Slider, &QSlider::valueChanged, this, &TEyebrowAddingPanel::ShowEyebrowColour);
    // The sliders got their values before they were connected, so the swatch needs this first
    // painting.
    ShowEyebrowColour();
    ShowColourControls(false);
    hide();
    // Page must already have a QVBoxLayout ending in its stretch: the cast is unchecked, and the
    // group goes in just before the last item.
    auto* Column = static_cast<QVBoxLayout*>(Page->layout());
    Column->insertWidget(Column->count() - 1, this);
}

void TEyebrowAddingPanel::ApplyLanguage() {
    setTitle(Text("act_AddEB"));
    NameTemplates(cmbEBselect);
    chkSingleOpa->setText(Text("EB_SingleOpacity_text"));
    lbLeftEB->setText(Text("EB_LeftOpacity_text"));
    lbRightEB->setText(Text("EB_RightOpacity_text"));
    chkEBChangeColor->setText(Text("EB_ChangeColor_text"));
    lbEBHue->setText(Text("Hue_text"));
    lbEBSat->setText(Text("Saturation_text"));
    lbEBGamma->setText(Text("Levels_Gamma_text"));
    btnApplyEBAdding->setText(Text("frmRetouch_Apply"));
    btnCancelEBAdding->setText(Text("Cancel_text"));
}

// The chosen template and the opacities are not reset and carry over from the previous use.
void TEyebrowAddingPanel::Enter() {
    show();
    EnableBrowControls(false);
    chkEBChangeColor->setChecked(false);
    // Nothing in this class ties the check box to the colour group, so unticking it does not hide
    // the group by itself.
    ShowColourControls(false);
    trbEBHue->setValue(kOpeningHue);
    trbEBSat->setValue((trbEBSat->maximum() - trbEBSat->minimum()) * kOpeningSaturation / 255);
    trbEBGamma->setValue(0);
}

// The template list and Cancel are left out, so a template can be chosen or the mode left before
// brows are placed.
void TEyebrowAddingPanel::EnableBrowControls(bool Enabled) {
    for (QWidget* Control : std::initializer_list<QWidget*>{chkSingleOpa, trbLeftEB, EdtLeftEB, trbRightEB,
                                                            edtRightEB, chkEBChangeColor, btnApplyEBAdding})
        Control->setEnabled(Enabled);
}

void TEyebrowAddingPanel::ShowColourControls(bool Shown) {
    grpEBColor->setVisible(Shown);
    grpEBColor->setEnabled(Shown);
}

// Both sliders start at 0, so dividing by the maximum gives the 0..1 fractions passed on: hue 180
// of 360 becomes 0.5.
QColor TEyebrowAddingPanel::EyebrowColour() const {
    uint8_t R = 0, G = 0, B = 0;
    HSLToByteRGB(double(trbEBHue->value()) / trbEBHue->maximum(),
                 double(trbEBSat->value()) / trbEBSat->maximum(), 0.5, R, G, B);
    return QColor(R, G, B);
}

void TEyebrowAddingPanel::ShowEyebrowColour() {
    Shape3->setStyleSheet(
        QString("background-color: %1; border: 1px solid gray;").arg(EyebrowColour().name()));
}

// With one opacity ticked, a move of the left slider already carries the right one along, and the
// second call changes nothing.
void TEyebrowAddingPanel::SetOpacities(int Position) {
    trbLeftEB->setValue(Position);
    trbRightEB->setValue(Position);
}

} // namespace tessel
