/*
 * Builds the retouch controls and keeps three sliders in step with their edits. Dragging a slider
 * rewrites its edit, and letting go emits PreviewWanted; finishing an edit runs its Take method,
 * which moves the slider and asks for a preview only if the user had changed the text. The Show
 * methods set values from outside without asking for a preview, and ReadControls collects the
 * current values for the engine. The skin size edit may hold a finer value than its slider, so
 * several steps here protect its text from being rewritten.
 */
#include "editor/panels/RetouchPanel.h"

#include "editor/BrushOptions.h"
#include "editor/LanguageTexts.h"
#include "engine/slider_maps.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessel {

namespace {

// The main window's common slider rule: a 7-pixel margin and 18 pixels of ends in all.
int CommonSliderRule(const TTrackBar& Bar, int X) {
    return ClickPositionB(X, Bar.width(), {Bar.minimum(), Bar.maximum()});
}

QString Text(std::string_view Key, std::string_view Fallback = {}) {
    return QString::fromStdString(LanguageText(Key, Fallback));
}

// The number typed into Edit, or none while it holds none.
std::optional<double> Typed(const QLineEdit* Edit) {
    bool Ok = false;
    const double Value = Edit->text().trimmed().toDouble(&Ok);
    if (!Ok || !std::isfinite(Value)) return std::nullopt;
    return Value;
}

// One decimal suits a size read from the slider, whose step is a tenth; typed sizes are written
// with up to six significant digits instead.
QString SkinSizeText(double Size) {
    return QString::number(Size, 'f', 1);
}

} // namespace

TRetouchPanel::TRetouchPanel(QWidget* Page) : QWidget(Page) {
    setObjectName("PanelRetouch");
    auto* Column = new QVBoxLayout(this);
    Column->setContentsMargins(0, 0, 0, 0);
    auto Button = [this](const char* Name) {
        auto* B = new QPushButton(this);
        B->setObjectName(Name);
        return B;
    };
    auto Label = [this](const char* Name) {
        auto* L = new QLabel(this);
        L->setObjectName(Name);
        return L;
    };
    btnBackToStep1 = Button("btnBackToStep1");
    btnBackToStep1->setEnabled(false);
    btnRepeatFilter = Button("btnRepeatFilter");
    btnRepeatFilter->hide();
    chkShowSelection2 = new QCheckBox(this);
    chkShowSelection2->setObjectName("chkShowSelection2");
    chkShowSelection2->setChecked(true);
    RzBitBtn1 = Button("RzBitBtn1");

    lbLight = Label("lbLight");
    // Qt makes radio buttons of one parent exclusive, so these two need no button group. Neither
    // starts checked, and ReadControls then gives SoftLight as false.
    rbtnSoftLight2 = new QRadioButton(this);
    rbtnSoftLight2->setObjectName("rbtnSoftLight2");
    rbtnMediumSoftLight2 = new QRadioButton(this);
    rbtnMediumSoftLight2->setObjectName("rbtnMediumSoftLight2");
    auto* Lights = new QHBoxLayout;
    Lights->addWidget(rbtnSoftLight2);
    Lights->addWidget(rbtnMediumSoftLight2);

    auto* Pairs = new QGridLayout;
    int Row = 0;
    // Row is shared by the calls and grows by two in each: the caption takes one row, the bar and
    // its edit the next. The bar starts at Min, so Shown has to be the text for that position.
    auto Pair = [&](QLabel* Caption, const char* BarName, const char* EditName, int Min, int Max,
                    const QString& Shown, const char* Allowed, TTrackBar*& Bar, QLineEdit*& Edit) {
        Bar = new TTrackBar(Min, Max, Min, CommonSliderRule, this);
        Bar->setObjectName(BarName);
        Edit = new QLineEdit(Shown, this);
        Edit->setObjectName(EditName);
        // With a validator set, editingFinished comes only for text the pattern accepts. Each part
        // of the patterns is optional, so an empty edit or a lone minus still gets through, and
        // the Take methods then fall back to the slider.
        Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(Allowed), Edit));
        Edit->setMaximumWidth(56);
        Pairs->addWidget(Caption, Row++, 0, 1, 2);
        Pairs->addWidget(Bar, Row, 0);
        Pairs->addWidget(Edit, Row++, 1);
        connect(Bar, &QSlider::sliderPressed, this, &TRetouchPanel::SliderPressed);
        // The preview waits for the release, so one drag asks for one preview, and a setValue from
        // code asks for none.
        connect(Bar, &QSlider::sliderReleased, this, &TRetouchPanel::PreviewWanted);
    };
    lbSkinSize = Label("lbSkinSize");
    lbSmoothness = Label("lbSmoothness");
    lbSkinSharp = Label("lbSkinSharp");
    Pair(lbSkinSize, "trbSkinSize", "edtSkinSize", SkinSizeMinPosition, SkinSizeMaxPosition,
         SkinSizeText(SkinSizeFromSlider(SkinSizeMinPosition)), R"(-?\d{0,3}([.,]\d{0,2})?)", trbSkinSize,
         edtSkinSize);
    Pair(lbSmoothness, "trbSmoothness", "edtSmoothness", SmoothnessMin, SmoothnessMax,
         QString::number(SmoothnessMin), R"(-?\d{0,4})", trbSmoothness, edtSmoothness);
    Pair(lbSkinSharp, "trbSkinSharp", "edtSkinSharp", 0, SkinSharpMaxPosition, "0", R"(-?\d{0,4})",
         trbSkinSharp, edtSkinSharp);
    connect(trbSkinSize, &QSlider::valueChanged, this,
            [this](int Position) { edtSkinSize->setText(SkinSizeText(SkinSizeFromSlider(Position))); });
    connect(trbSmoothness, &QSlider::valueChanged, this,
            [this](int Position) { edtSmoothness->setText(QString::number(Position)); });
    connect(trbSkinSharp, &QSlider::valueChanged, this,
            [this](int Position) { edtSkinSharp->setText(QString::number(SkinSharpPercent(Position))); });
    // editingFinished comes with Enter and with the exit alike.
    for (auto [Edit, Take] : {std::pair{edtSkinSize, &TRetouchPanel::TakeSkinSize},
                              std::pair{edtSmoothness, &TRetouchPanel::TakeSmoothness},
                              std::pair{edtSkinSharp, &TRetouchPanel::TakeSkinSharp}})
        connect(Edit, &QLineEdit::editingFinished, this, [this, Take] {
            // Leaving an edit without typing asks for nothing. After Enter the flag is already
            // cleared, so leaving the edit afterwards does not ask a second time.
            if ((this->*Take)()) emit PreviewWanted();
        });

    btnPreviewRetouch = Button("btnPreviewRetouch");
    btnPreviewRetouch->setEnabled(false);
    btnRetouchOK = Button("btnRetouchOK");
    btnCancel_Retouch = Button("btnCancel_Retouch");
    // Has to follow the creation of both buttons, since it disables them through their pointers.
    SetPreviewPending(false);
    auto* Commit = new QHBoxLayout;
    Commit->addWidget(btnRetouchOK);
    Commit->addWidget(btnCancel_Retouch);

    // These buttons are hidden and in no layout; their checked states hold the skin type for
    // ReadControls. Nothing here makes them exclusive, so with two checked the order of tests
    // there decides.
    auto SkinType = [this](const char* Name) {
        auto* B = new QToolButton(this);
        B->setObjectName(Name);
        B->setCheckable(true);
        B->hide();
        return B;
    };
    btnNatural = SkinType("btnNatural");
    btnSmooth = SkinType("btnSmooth");
    btnTexture = SkinType("btnTexture");

    pnHighContrast = new QWidget(this);
    pnHighContrast->setObjectName("pnHighContrast");
    pnHighContrast->hide();
    chkHighContrast = new QCheckBox(pnHighContrast);
    chkHighContrast->setObjectName("chkHighContrast");
    chkHighlightClip = new QCheckBox(pnHighContrast);
    chkHighlightClip->setObjectName("chkHighlightClip");
    trbContrastOpacity = new QSlider(Qt::Horizontal, pnHighContrast);
    trbContrastOpacity->setObjectName("trbContrastOpacity");
    trbContrastOpacity->setRange(0, SkinSharpMaxPosition);
    trbContrastOpacity->setValue(76);
    edtContrastOpacity = new QLineEdit("30", pnHighContrast);
    edtContrastOpacity->setObjectName("edtContrastOpacity");
    // Connected after the starting position is set, so the edit keeps its given "30" until the
    // slider moves. Neither this slider nor its edit emits PreviewWanted.
    connect(trbContrastOpacity, &QSlider::valueChanged, this, [this](int Position) {
        edtContrastOpacity->setText(QString::number(SkinSharpPercent(Position)));
    });
    connect(edtContrastOpacity, &QLineEdit::editingFinished, this, &TRetouchPanel::ContrastOpacityTyped);

    for (QWidget* Control : std::initializer_list<QWidget*>{btnBackToStep1, btnRepeatFilter,
                                                            chkShowSelection2, RzBitBtn1, lbLight})
        Column->addWidget(Control);
    Column->addLayout(Lights);
    Column->addLayout(Pairs);
    Column->addWidget(btnPreviewRetouch);
    Column->addLayout(Commit);
    // The stretch pushes the button added after it to the bottom of the panel.
    Column->addStretch(1);
    backtophotoshop = Button("backtophotoshop");
    backtophotoshop->setMinimumHeight(36);
    Column->addWidget(backtophotoshop);
    // Page must already have a layout; the panel becomes its last item.
    Page->layout()->addWidget(this);
}

// The constructor leaves the captions blank, so this has to run before the panel is seen, and
// again after a change of language. btnRepeatFilter and the skin type buttons, hidden at
// construction, get no caption.
void TRetouchPanel::ApplyLanguage() {
    btnBackToStep1->setText(Text("BackToStep1_text"));
    chkShowSelection2->setText(Text("Show_Select_text"));
    RzBitBtn1->setText(Text("btnAutoSelect", "Auto Select"));
    lbLight->setText(Text("GBlur_text"));
    rbtnSoftLight2->setText(Text("GBlur_soft"));
    rbtnMediumSoftLight2->setText(Text("GBlur_Medium_Soft"));
    lbSkinSize->setText(Text("Highpass_text"));
    lbSmoothness->setText(Text("Selective_Blur_text"));
    lbSkinSharp->setText(Text("Enhance_Shapness_text"));
    btnPreviewRetouch->setText(Text("preview_text"));
    btnRetouchOK->setText(Text("frmRetouch_Apply"));
    btnCancel_Retouch->setText(Text("Cancel_text"));
    chkHighContrast->setText(Text("Enhance_Shapness_text"));
    chkHighlightClip->setText(Text("reduceReflect_text"));
    backtophotoshop->setText(Text("Apply_To_Photoshop", "Apply To Photoshop"));
}

// Writes five fields and leaves the rest of Controls as they were. Size and smoothness come from
// the edits as they stand, unclamped, so TakeTypedValues should run first if the user may still be
// typing.
void TRetouchPanel::ReadControls(TRetouchControls& Controls) const {
    // The edit wins because it can be finer than the slider: a typed 2.35 is returned as 2.35
    // though the slider stands at 23.
    Controls.SkinSize = Typed(edtSkinSize).value_or(SkinSizeFromSlider(trbSkinSize->value()));
    Controls.Smoothness = int(Typed(edtSmoothness).value_or(trbSmoothness->value()));
    // This is the slider's position, not the percent shown in its edit.
    Controls.SkinSharp = trbSkinSharp->value();
    // With neither light checked the Medium1 mapping applies.
    Controls.SoftLight = rbtnSoftLight2->isChecked();
    Controls.SkinType = btnNatural->isChecked()   ? SkinTypeNatural
                        : btnSmooth->isChecked()  ? SkinTypeSmooth
                        : btnTexture->isChecked() ? SkinTypeTexture
                                                  : SkinTypeNatural;
}

void TRetouchPanel::ShowSkinSize(double Size) {
    const double Kept = ClampSkinSize(Size);
    {
        // Unblocked, valueChanged would rewrite the edit with the slider's single decimal. Since
        // the signal is held back, other listeners do not hear of this move either.
        const QSignalBlocker Block(trbSkinSize);
        // Rounded to the nearest tenth: a size of 2.36 puts the slider at 24 while the edit shows
        // 2.36.
        trbSkinSize->setValue(int(std::nearbyint(Kept * 10)));
    }
    edtSkinSize->setText(QString::number(Kept, 'g', 6));
}

void TRetouchPanel::ShowSmoothness(int Smoothness) {
    trbSmoothness->setValue(ClampSmoothness(Smoothness));
    // Written even when the slider did not move, as the edit may hold other typed text. setText
    // also clears the modified flag, so a value shown this way does not count as typed.
    edtSmoothness->setText(QString::number(trbSmoothness->value()));
}

void TRetouchPanel::ShowSkinSharp(int Position) {
    trbSkinSharp->setValue(Position);
    // Reads the slider back, so a Position beyond its range shows the percent of the end it
    // stopped at.
    edtSkinSharp->setText(QString::number(SkinSharpPercent(trbSkinSharp->value())));
}

// With none checked, ReadControls still answers natural, and the next slider press checks
// btnNatural.
void TRetouchPanel::ReleaseSkinTypeButtons() {
    for (QToolButton* B : {btnNatural, btnSmooth, btnTexture})
        B->setChecked(false);
}

// Apply and Cancel can be used only while a preview waits to be accepted or dropped.
void TRetouchPanel::SetPreviewPending(bool Pending) {
    btnRetouchOK->setEnabled(Pending);
    btnCancel_Retouch->setEnabled(Pending);
}

// edtContrastOpacity is not counted, as TakeTypedValues does not take its text either.
bool TRetouchPanel::ValueEditHasFocus() const {
    return edtSkinSize->hasFocus() || edtSmoothness->hasFocus() || edtSkinSharp->hasFocus();
}

// The results are dropped and the modified flags cleared, so PreviewWanted comes neither from here
// nor from a later exit of an edit left unchanged. A caller that wants a preview must start it
// itself.
void TRetouchPanel::TakeTypedValues() {
    TakeSkinSize();
    TakeSmoothness();
    TakeSkinSharp();
}

// Moving a slider by hand needs a skin type, so natural is checked when none is; a type already
// chosen stays.
void TRetouchPanel::SliderPressed() {
    if (!btnNatural->isChecked() && !btnSmooth->isChecked() && !btnTexture->isChecked())
        btnNatural->setChecked(true);
}

// A typed size moves the slider to trunc(value × 10) and is kept as typed within 0.5..8.0.
bool TRetouchPanel::TakeSkinSize() {
    const bool Modified = edtSkinSize->isModified();
    // Cleared explicitly because a valid typed size is not written back, and only a setText would
    // otherwise reset the flag.
    edtSkinSize->setModified(false);
    const double Size = Typed(edtSkinSize).value_or(SkinSizeFromSlider(trbSkinSize->value()));
    {
        // Keeps the slider's handler from cutting a typed 2.35 down to the one decimal of position
        // 23.
        const QSignalBlocker Block(trbSkinSize);
        trbSkinSize->setValue(SliderFromSkinSize(Size));
    }
    const double Kept = ClampSkinSize(Size);
    // The text is replaced only when it was out of range or held no number: 9 becomes 8, an empty
    // edit gets the slider's size, and 2.35 stays as typed.
    if (Kept != Size || !Typed(edtSkinSize)) edtSkinSize->setText(QString::number(Kept, 'g', 6));
    return Modified;
}

bool TRetouchPanel::TakeSmoothness() {
    const bool Modified = edtSmoothness->isModified();
    edtSmoothness->setModified(false);
    const double Value = Typed(edtSmoothness).value_or(trbSmoothness->value());
    // The outer limits keep the value within int before the cast, which is undefined beyond it;
    // ClampSmoothness then applies the real range.
    trbSmoothness->setValue(ClampSmoothness(int(std::clamp(Value, -1e6, 1e6))));
    edtSmoothness->setText(QString::number(trbSmoothness->value()));
    return Modified;
}

// A percent the slider cannot take is not an error: the edit shows the slider's again.
bool TRetouchPanel::TakeSkinSharp() {
    const bool Modified = edtSkinSharp->isModified();
    edtSkinSharp->setModified(false);
    const auto Value = Typed(edtSkinSharp);
    // Position stays empty both when the edit holds no number and when SkinSharpPosition gives
    // none; the slider then keeps its place.
    const auto Position =
        Value ? SkinSharpPosition(int(std::clamp(*Value, -1e6, 1e6))) : std::optional<int>();
    if (Position) trbSkinSharp->setValue(*Position);
    edtSkinSharp->setText(QString::number(SkinSharpPercent(trbSkinSharp->value())));
    return Modified;
}

void TRetouchPanel::ContrastOpacityTyped() {
    const auto Value = Typed(edtContrastOpacity);
    const auto Position =
        Value ? SkinSharpPosition(int(std::clamp(*Value, -1e6, 1e6))) : std::optional<int>();
    if (Position) trbContrastOpacity->setValue(*Position);
    edtContrastOpacity->setText(QString::number(SkinSharpPercent(trbContrastOpacity->value())));
}

} // namespace tessel
