/*
 * Pairs each brush setting's track bar with an edit and copies both into public fields that other
 * code reads. A moved bar first writes its edit and then refreshes the fields; a typed number goes
 * the other way, through the bar, which limits it, and back into the edit. ShowLayout picks the
 * rows a tool needs and shows the window, which refreshes the texts and fields again. Changes,
 * pointer contact, activation and closing are left behind as flags, since nothing here calls out
 * to report them.
 */
#include "editor/BrushOptions.h"

#include "editor/LanguageTexts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessel {

namespace {

// Pixel columns of a row. The bar leaves 4 pixels on both sides (4 + 266 + 4 = 274), and the unit
// starts 4 pixels after the edit ends (190 + 50 + 4 = 244).
constexpr int kClientWidth = 274;
constexpr int kLabelLeft = 8;
constexpr int kBarLeft = 4;
constexpr int kBarWidth = 266;
constexpr int kBarHeight = 24;
constexpr int kEditLeft = 190;
constexpr int kEditWidth = 50;
constexpr int kEditHeight = 22;
constexpr int kUnitLeft = 244;

// Size, opacity, hardness and feather: the point's share of the track times the maximum.
int ShareOfMaximum(const TTrackBar& Bar, int X) {
    const int T = Bar.TrackEnd();
    // The lower limit of 1 prevents a division by zero on a very narrow bar. With a width of 266
    // and T = 5 the span is 256, so a press at X = 133 on a maximum of 1000 gives 500. Presses
    // beyond the ends give values outside the range, which setValue limits.
    const int Span = std::max(1, Bar.width() - 2 * T);
    return static_cast<int>(std::nearbyint(double(X - T) * Bar.maximum() / Span));
}

// Fuzziness: the point's share of the track over the whole range.
int ShareOfRange(const TTrackBar& Bar, int X) {
    const int T = Bar.TrackEnd();
    const int Span = std::max(1, Bar.width() - 2 * T);
    // The minimum is left out of the scaling and added back, so the track's start gives the
    // minimum itself. For 1..100, width 266 and T = 5, X = 133 gives 49.5, rounded to the even 50,
    // plus 1 = 51.
    return static_cast<int>(std::nearbyint(double(Bar.maximum() - Bar.minimum()) * (X - T) / Span)) +
           Bar.minimum();
}

// Sigma: the window's common slider rule.
int CommonSliderRule(const TTrackBar& Bar, int X) {
    // Uses fixed margins instead of TrackEnd: at width 266 the span is 248, so X = 7 gives the
    // minimum and X = 131 on the 10..50 bar gives 10 + 20 = 30, a sigma of 3.0.
    const int Span = std::max(1, Bar.width() - 18);
    return Bar.minimum() +
           static_cast<int>(std::nearbyint(double(Bar.maximum() - Bar.minimum()) * (X - 7) / Span));
}

// Percent shown for a 0..255 position.
int PositionToPercent(int Position) {
    return Position * 100 / 255;
}

// The whole number typed into Edit, or nothing while it is empty or no number.
std::optional<int> TypedNumber(const QLineEdit* Edit) {
    const QString Text = Edit->text().trimmed();
    bool Ok = false;
    const int Value = Text.toInt(&Ok);
    if (Text.isEmpty() || !Ok) return std::nullopt;
    return Value;
}

// A typed percent as a 0..255 position: 0 gives 1, 50 gives 128, above 100 the maximum.
int TypedPercent(int Percent) {
    // The added 1 offsets the truncation in PositionToPercent, so a typed percent from 0 to 100
    // reads back unchanged: 50 becomes 128 and shows 50, while 127 would show 49 and overwrite the
    // typing. For 100 the result is 256, which the bar cuts to 255.
    return Percent > 100 ? 255 : Percent * 255 / 100 + 1;
}

} // namespace

TTrackBar::TTrackBar(int Minimum, int Maximum, int Position, TClickRule Rule, QWidget* Parent)
    : QSlider(Qt::Horizontal, Parent), FRule(Rule) {
    setRange(Minimum, Maximum);
    setValue(Position);
    setTickPosition(QSlider::NoTicks);
}

int TTrackBar::TrackEnd() const {
    QStyleOptionSlider Option;
    initStyleOption(&Option);
    // Half the thumb's length as the current style draws it, so the click rules follow the style
    // instead of a fixed thumb size.
    return style()->pixelMetric(QStyle::PM_SliderLength, &Option, this) / 2;
}

void TTrackBar::mousePressEvent(QMouseEvent* Event) {
    // The value is set before QSlider handles the press, so the base class already finds the thumb
    // at its new place.
    if (Event->button() == Qt::LeftButton) setValue(FRule(*this, Event->position().toPoint().x()));
    QSlider::mousePressEvent(Event);
}

TfrmBrushOptions::TfrmBrushOptions(int SizeOnlyHeight, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FSizeOnlyHeight(SizeOnlyHeight) {
    setObjectName("frmBrushOptions");
    // The editor ends with its main window, whether or not this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kClientWidth, 323);
    // Without tracking, mouseMoveEvent would only arrive while a button is held down.
    setMouseTracking(true);

    auto Label = [this](const char* Name, const QString& Text = {}) {
        auto* L = new QLabel(Text, this);
        L->setObjectName(Name);
        return L;
    };
    auto Bar = [this](const char* Name, int Min, int Max, int Position, TTrackBar::TClickRule Rule) {
        auto* B = new TTrackBar(Min, Max, Position, Rule, this);
        B->setObjectName(Name);
        B->resize(kBarWidth, kBarHeight);
        return B;
    };
    auto Edit = [this](const char* Name, const QString& Text, const char* Allowed) {
        auto* E = new QLineEdit(Text, this);
        E->setObjectName(Name);
        E->setValidator(new QRegularExpressionValidator(QRegularExpression(Allowed), E));
        E->resize(kEditWidth, kEditHeight);
        return E;
    };
    Label1 = Label("Label1");
    Label2 = Label("Label2");
    Label3 = Label("Label3");
    Label4 = Label("Label4", "%");
    Label5 = Label("Label5", "%");
    Label6 = Label("Label6");
    Label7 = Label("Label7");
    Label8 = Label("Label8", "%");
    Label9 = Label("Label9");
    trbBrushSize = Bar("trbBrushSize", 1, 1000, 97, ShareOfMaximum);
    trbBrushOpacity = Bar("trbBrushOpacity", 0, 255, 97, ShareOfMaximum);
    trbBrushHardness = Bar("trbBrushHardness", 0, 255, 96, ShareOfMaximum);
    trbFeather = Bar("trbFeather", 0, 254, 96, ShareOfMaximum);
    trbMagicwandFuzzy = Bar("trbMagicwandFuzzy", 1, 100, 96, ShareOfRange);
    trbSigmaValue = Bar("trbSigmaValue", 10, 50, 30, CommonSliderRule);
    edtBrushSize = Edit("edtBrushSize", "100", R"(\d{0,4})");
    edtBrushOpacity = Edit("edtBrushOpacity", "100", R"(\d{0,3})");
    edtBrushHardness = Edit("edtBrushHardness", "100", R"(\d{0,3})");
    edtFeather = Edit("edtFeather", "100", R"(\d{0,3})");
    edtMagicwandFuzzy = Edit("edtMagicwandFuzzy", "100", R"(\d{0,3})");
    edtSigmaValue = Edit("edtSigmaValue", "3.0", R"([0-9.]{0,3})");

    // Connected after the bars got their starting positions, so building the window neither
    // rewrites the edits nor sets FChanged. In the handler ShowPosition must come first:
    // UpdateValues reads size, feather, fuzziness and sigma from the edits and would otherwise
    // pick up the old text.
    for (TTrackBar* B :
         {trbBrushSize, trbBrushOpacity, trbBrushHardness, trbFeather, trbMagicwandFuzzy, trbSigmaValue})
        connect(B, &QSlider::valueChanged, this, [this, B] {
            ShowPosition(B);
            UpdateValues();
        });
    // textEdited fires for the user's typing but not for setText, so the text ShowPosition writes
    // does not come back into these slots.
    connect(edtBrushSize, &QLineEdit::textEdited, this, &TfrmBrushOptions::edtBrushSizeKeyUp);
    connect(edtBrushOpacity, &QLineEdit::textEdited, this, &TfrmBrushOptions::edtBrushOpacityKeyUp);
    connect(edtBrushHardness, &QLineEdit::textEdited, this, &TfrmBrushOptions::edtBrushHardnessKeyUp);
    connect(edtFeather, &QLineEdit::textEdited, this, &TfrmBrushOptions::edtFeatherKeyUp);
    connect(edtMagicwandFuzzy, &QLineEdit::textEdited, this, &TfrmBrushOptions::edtMagicwandFuzzyKeyUp);
    connect(edtSigmaValue, &QLineEdit::textEdited, this, &TfrmBrushOptions::edtSigmaValueKeyPress);
}

// The setters work through valueChanged: a new position updates the edit and the fields and sets
// FChanged, just as a drag does. An unchanged position sends no signal.
void TfrmBrushOptions::SetBrushSize(int V) {
    trbBrushSize->setValue(V);
}

// V is a position from 0 to 255, not a percent; the edit shows 128 as 50. SetBrushHardness uses
// the same scale.
void TfrmBrushOptions::SetBrushOpacity(int V) {
    trbBrushOpacity->setValue(V);
}

void TfrmBrushOptions::SetBrushHardness(int V) {
    trbBrushHardness->setValue(V);
}

// Tenths from 10 to 50: 25 shows as 2.5, and anything outside is limited to 1.0 or 5.0.
void TfrmBrushOptions::SetSigma(int Tenths) {
    trbSigmaValue->setValue(Tenths);
}

void TfrmBrushOptions::SetFeather(int V) {
    trbFeather->setValue(V);
}

void TfrmBrushOptions::SetMagicWandFuzziness(int V) {
    trbMagicwandFuzzy->setValue(V);
}

void TfrmBrushOptions::ShowPosition(TTrackBar* Bar) {
    const std::pair<TTrackBar*, QLineEdit*> Pairs[] = {
        {trbBrushSize, edtBrushSize},           {trbBrushOpacity, edtBrushOpacity},
        {trbBrushHardness, edtBrushHardness},   {trbFeather, edtFeather},
        {trbMagicwandFuzzy, edtMagicwandFuzzy}, {trbSigmaValue, edtSigmaValue}};
    // Bar must be one of the six in the table, because the search result is used without a check.
    QLineEdit* Edit =
        std::find_if(std::begin(Pairs), std::end(Pairs), [&](auto& P) { return P.first == Bar; })->second;
    double Value = Bar->value();
    QString Text = QString::number(Bar->value());
    if (Bar == trbBrushOpacity || Bar == trbBrushHardness) {
        Value = PositionToPercent(Bar->value());
        Text = QString::number(PositionToPercent(Bar->value()));
    } else if (Bar == trbSigmaValue) {
        Value = Bar->value() / 10.0;
        Text = QString::number(Value, 'f', 1);
    }
    // An edit that already shows the value keeps the text being typed.
    bool Ok = false;
    // Compares numbers, not text, so "3." stays while sigma is 3.0 and the user can go on typing.
    // A limited value differs and replaces the text: 2000 typed as a size becomes 1000.
    const double Shown = Edit->text().trimmed().toDouble(&Ok);
    if (!Ok || Shown != Value) Edit->setText(Text);
}

void TfrmBrushOptions::TypedPosition(TTrackBar* Bar, int Position) {
    Bar->setValue(Position); // the bar keeps it within its range
    // Repeats the valueChanged handler because setValue sends no signal when the position stays
    // the same. With the bar already at 1000, typing 1500 would otherwise remain in the edit and
    // reach BrushSize.
    ShowPosition(Bar);
    UpdateValues();
}

void TfrmBrushOptions::UpdateValues() {
    // The edit wins, and the bar stands in while the edit is empty. Opacity and hardness come from
    // their bars alone, because the fields hold 0..255 positions and the edits show percents.
    BrushSize = TypedNumber(edtBrushSize).value_or(trbBrushSize->value());
    BrushOpacity = trbBrushOpacity->value();
    BrushHardness = trbBrushHardness->value();
    Feather = TypedNumber(edtFeather).value_or(trbFeather->value());
    MagicWandFuzziness = TypedNumber(edtMagicwandFuzzy).value_or(trbMagicwandFuzzy->value());
    bool Ok = false;
    const double Typed = edtSigmaValue->text().trimmed().toDouble(&Ok);
    Sigma = Ok ? Typed : trbSigmaValue->value() / 10.0;
    FChanged = true;
}

void TfrmBrushOptions::edtBrushSizeKeyUp() {
    // An empty edit changes nothing, so the user can clear it and type a new number; the bar and
    // the fields keep their last values meanwhile. The other whole-number slots do the same.
    if (const auto Value = TypedNumber(edtBrushSize)) {
        TypedPosition(trbBrushSize, *Value);
    }
}

void TfrmBrushOptions::edtBrushOpacityKeyUp() {
    if (const auto Value = TypedNumber(edtBrushOpacity)) {
        TypedPosition(trbBrushOpacity, TypedPercent(*Value));
    }
}

void TfrmBrushOptions::edtBrushHardnessKeyUp() {
    if (const auto Value = TypedNumber(edtBrushHardness)) {
        TypedPosition(trbBrushHardness, TypedPercent(*Value));
    }
}

void TfrmBrushOptions::edtFeatherKeyUp() {
    if (const auto Value = TypedNumber(edtFeather)) {
        TypedPosition(trbFeather, *Value);
    }
}

void TfrmBrushOptions::edtMagicwandFuzzyKeyUp() {
    if (const auto Value = TypedNumber(edtMagicwandFuzzy)) {
        TypedPosition(trbMagicwandFuzzy, *Value);
    }
}

// The text as it stands after the key: a number moves the bar (in tenths), anything else
// is replaced by the bar's value.
void TfrmBrushOptions::edtSigmaValueKeyPress() {
    const QString Text = edtSigmaValue->text().trimmed();
    if (Text.isEmpty()) return;
    bool Ok = false;
    const double Value = Text.toDouble(&Ok);
    if (Ok) {
        // The bar limits the result: "12" gives 120, which becomes 50 and shows as 5.0.
        TypedPosition(trbSigmaValue, static_cast<int>(std::trunc(Value * 10)));
    } else {
        edtSigmaValue->setText(QString::number(trbSigmaValue->value() / 10.0, 'f', 1));
        // Called directly because the bar did not move and setText does not trigger this slot.
        UpdateValues();
    }
}

void TfrmBrushOptions::ShowLayout(int Layout) {
    QWidget* const Everything[] = {Label1,          Label2,
                                   Label3,          Label4,
                                   Label5,          Label6,
                                   Label7,          Label8,
                                   Label9,          trbBrushSize,
                                   trbBrushOpacity, trbBrushHardness,
                                   trbFeather,      trbMagicwandFuzzy,
                                   trbSigmaValue,   edtBrushSize,
                                   edtBrushOpacity, edtBrushHardness,
                                   edtFeather,      edtMagicwandFuzzy,
                                   edtSigmaValue};
    // Starts from nothing visible, so rows of the previous layout cannot remain; each case then
    // shows just its own.
    for (QWidget* W : Everything)
        W->hide();

    // One row: caption and unit at LabelTop, bar at BarTop, edit at EditTop.
    auto Row = [](QLabel* Caption, QLabel* Unit, TTrackBar* Bar, QLineEdit* Edit, int LabelTop, int BarTop,
                  int EditTop) {
        Caption->move(kLabelLeft, LabelTop);
        Caption->show();
        if (Unit) {
            Unit->move(kUnitLeft, LabelTop);
            Unit->show();
        }
        Bar->move(kBarLeft, BarTop);
        Bar->show();
        Edit->move(kEditLeft, EditTop);
        Edit->show();
    };
    auto Size = [&] { Row(Label1, nullptr, trbBrushSize, edtBrushSize, 14, 34, 10); };
    auto Opacity = [&] { Row(Label2, Label4, trbBrushOpacity, edtBrushOpacity, 67, 87, 63); };
    // Takes its place as arguments because hardness is the third row in layout 1 but the second in
    // layout 4.
    auto Hardness = [&](int LabelTop, int BarTop, int EditTop) {
        Row(Label3, Label5, trbBrushHardness, edtBrushHardness, LabelTop, BarTop, EditTop);
    };
    int Height = 0;
    switch (Layout) {
    case 0:
        Size();
        Opacity();
        Height = 150;
        break;
    case 1:
        Size();
        Opacity();
        Hardness(121, 141, 117);
        Height = 205;
        break;
    case 2:
        Size();
        Row(Label6, nullptr, trbFeather, edtFeather, 67, 87, 63);
        Height = 150;
        break;
    case 3:
        Size();
        Height = FSizeOnlyHeight;
        break;
    case 4:
        Size();
        Hardness(67, 87, 63);
        Height = 150;
        break;
    case 5:
        Row(Label7, Label8, trbMagicwandFuzzy, edtMagicwandFuzzy, 14, 34, 10);
        Height = 98;
        break;
    case 6:
        Size();
        Row(Label9, nullptr, trbSigmaValue, edtSigmaValue, 67, 87, 63);
        Height = 150;
        break;
    default:
        break;
    }
    // Height stays 0 for an unknown layout, which keeps the previous window size.
    if (Height > 0) setFixedSize(kClientWidth, Height);
    show();
}

void TfrmBrushOptions::ApplyLanguage() {
    Label1->setText(QString::fromStdString(LanguageText("Brush_Size_text")));
    Label2->setText(QString::fromStdString(LanguageText("Brush_Opacity_text")));
    Label3->setText(QString::fromStdString(LanguageText("Brush_Hardness_text")));
    Label6->setText(QString::fromStdString(LanguageText("Select_Feather_text")));
    Label7->setText(QString::fromStdString(LanguageText("frmXtract_MagicWand_hint")));
    Label9->setText(QString::fromStdString(LanguageText("brush_Skin_Size")));
    // The rows are placed by hand without a layout manager, so each caption has to be resized to
    // its new text.
    for (QLabel* Caption : {Label1, Label2, Label3, Label6, Label7, Label9})
        Caption->adjustSize();
}

void TfrmBrushOptions::showEvent(QShowEvent* Event) {
    // Looking the texts up at each showing picks up a language changed since the last one.
    ApplyLanguage();
    FMouseEntered = true;
    FCloseRequested = false;
    FWasActive = false;
    // Also sets FChanged, so opening the window counts as a change even before the user touches a
    // control.
    UpdateValues();
    QDialog::showEvent(Event);
}

void TfrmBrushOptions::hideEvent(QHideEvent* Event) {
    // However it was closed, the next right click opens it again.
    FCloseRequested = true;
    QDialog::hideEvent(Event);
}

void TfrmBrushOptions::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape) {
        FCloseRequested = true;
        close();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// The pointer handlers only ever set FMouseEntered; clearing it is left to whoever reads it.
void TfrmBrushOptions::enterEvent(QEnterEvent* Event) {
    FMouseEntered = true;
    QDialog::enterEvent(Event);
}

void TfrmBrushOptions::mouseMoveEvent(QMouseEvent* Event) {
    FMouseEntered = true;
    QDialog::mouseMoveEvent(Event);
}

void TfrmBrushOptions::changeEvent(QEvent* Event) {
    // ActivationChange arrives on losing activation too, hence the isActiveWindow test. The flag
    // then stays set until the next showEvent.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FWasActive = true;
    QDialog::changeEvent(Event);
}

} // namespace tessel
