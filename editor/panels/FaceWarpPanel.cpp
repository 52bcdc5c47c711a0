/*
 * Builds the warp panel and keeps each brush bar and its edit in step. A bar's move goes through
 * ReportSize or ReportOpacity, which rewrite the edit and emit the position; a finished edit goes
 * through TakeSizeText or TakeOpacityText, which move the bar if the text is usable and then
 * report. ShowBrush enters the same path from outside. Because a moved bar reports by itself and
 * the explicit report follows, listeners can receive the same position twice and must accept
 * repeats. The buttons only pass their clicks on as signals.
 */
#include "editor/panels/FaceWarpPanel.h"

#include "editor/LanguageTexts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// Bounds both the size bar's range and the check in TakeSizeText, so the two cannot drift apart.
constexpr int kMaxWarpBrushSize = 400;

QString Text(std::string_view Key) {
    return QString::fromStdString(LanguageText(Key));
}

// A press on a track bar puts its thumb under the pointer at once.
class TTrackBarJump : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning false lets the slider handle the press too, so a drag can start from the new thumb
    // position.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* Bar = qobject_cast<QSlider*>(Watched);
        // The width test keeps the divisor below above zero on a very narrow bar.
        if (Bar && Event->type() == QEvent::MouseButtonPress && Bar->width() > 18) {
            const double X = static_cast<QMouseEvent*>(Event)->position().x();
            const int Span = Bar->maximum() - Bar->minimum();
            // The thumb's centre travels the width less 18 pixels, starting 7 from the left. On a
            // 0..255 bar 273 pixels wide, a press at 107 gives 255 × 100 / 255 = 100. A press in
            // the margin yields a value outside the range, which setValue brings back to the
            // nearest end.
            Bar->setValue(Bar->minimum() +
                          static_cast<int>(std::nearbyint(Span * (X - 7) / (Bar->width() - 18))));
        }
        return false;
    }
};

} // namespace

TFaceWarpPanel::TFaceWarpPanel(QWidget* Page) : TSidePanel("PanelIwarp", Page) {
    auto* Contents = new QWidget(this);
    Contents->setObjectName("PanelIwarpContents");
    layout()->addWidget(Contents);
    auto* Layout = new QVBoxLayout(Contents);
    Layout->setContentsMargins(4, 4, 4, 4);
    lbIWarp1 = new QLabel(Contents);
    lbIWarp1->setObjectName("lbIWarp1");
    QFont Bold = lbIWarp1->font();
    Bold.setBold(true);
    lbIWarp1->setFont(Bold);
    Layout->addWidget(lbIWarp1);

    FToolGrid = new QGridLayout;
    Layout->addLayout(FToolGrid);
    BitBtn1 = new QPushButton(Contents);
    BitBtn1->setObjectName("BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, &TFaceWarpPanel::SlimClicked);
    Layout->addWidget(BitBtn1);

    grpBrushOption_iwarp = new QGroupBox(Contents);
    grpBrushOption_iwarp->setObjectName("grpBrushOption_iwarp");
    auto* Brush = new QGridLayout(grpBrushOption_iwarp);
    // One filter serves both bars; it finds the bar it acts on from the watched object.
    auto* Jump = new TTrackBarJump(this);
    // Each pair takes two grid rows, the label above and the bar with its edit below, so the next
    // call must start two rows further down. The bars are connected only after both calls, so
    // setting their positions here does not overwrite the texts given in Shown.
    auto Pair = [&](int Row, const char* LabelName, const char* BarName, const char* EditName, int Min,
                    int Max, int Position, const char* Shown, QLabel*& Label, QSlider*& Bar,
                    QLineEdit*& Edit) {
        Label = new QLabel(grpBrushOption_iwarp);
        Label->setObjectName(LabelName);
        Bar = new QSlider(Qt::Horizontal, grpBrushOption_iwarp);
        Bar->setObjectName(BarName);
        Bar->setRange(Min, Max);
        Bar->setValue(Position);
        Bar->installEventFilter(Jump);
        Edit = new QLineEdit(grpBrushOption_iwarp);
        Edit->setObjectName(EditName);
        Edit->setMaximumWidth(56);
        Edit->setText(Shown);
        Brush->addWidget(Label, Row, 0, 1, 2);
        Brush->addWidget(Bar, Row + 1, 0);
        Brush->addWidget(Edit, Row + 1, 1);
    };
    Pair(0, "lbIWarp2", "trbBrushSize_iwarp", "edtBrushSize_iwarp", 1, kMaxWarpBrushSize, 99, "20", lbIWarp2,
         trbBrushSize_iwarp, edtBrushSize_iwarp);
    Pair(2, "lbIWarp3", "trbBrushOpacity_iwarp", "edtBrushOpacity_iwarp", 0, 255, 125, "49%", lbIWarp3,
         trbBrushOpacity_iwarp, edtBrushOpacity_iwarp);
    connect(trbBrushSize_iwarp, &QSlider::valueChanged, this, &TFaceWarpPanel::ReportSize);
    connect(trbBrushOpacity_iwarp, &QSlider::valueChanged, this, &TFaceWarpPanel::ReportOpacity);
    connect(edtBrushSize_iwarp, &QLineEdit::editingFinished, this, &TFaceWarpPanel::TakeSizeText);
    connect(edtBrushOpacity_iwarp, &QLineEdit::editingFinished, this, &TFaceWarpPanel::TakeOpacityText);
    Layout->addWidget(grpBrushOption_iwarp);

    auto Button = [&](const char* Name) {
        auto* B = new QPushButton(Contents);
        B->setObjectName(Name);
        B->setMinimumHeight(30);
        return B;
    };
    BtnReset = Button("BtnReset");
    btnShowtmp_Orig = Button("btnShowtmp_Orig");
    connect(BtnReset, &QPushButton::clicked, this, &TFaceWarpPanel::ResetClicked);
    // Pressed and released are used instead of clicked, since the original is wanted only while
    // the button is held.
    connect(btnShowtmp_Orig, &QPushButton::pressed, this, [this] { emit ShowOriginal(true); });
    connect(btnShowtmp_Orig, &QPushButton::released, this, [this] { emit ShowOriginal(false); });
    auto* Views = new QHBoxLayout;
    Views->addWidget(BtnReset);
    Views->addWidget(btnShowtmp_Orig);
    Layout->addLayout(Views);
    btnOK_iwarp = Button("btnOK_iwarp");
    btnCancel_iwarp = Button("btnCancel_iwarp");
    connect(btnOK_iwarp, &QPushButton::clicked, this, &TFaceWarpPanel::OkClicked);
    connect(btnCancel_iwarp, &QPushButton::clicked, this, &TFaceWarpPanel::CancelClicked);
    auto* Close = new QHBoxLayout;
    Close->addWidget(btnOK_iwarp);
    Close->addWidget(btnCancel_iwarp);
    Layout->addLayout(Close);
}

void TFaceWarpPanel::ApplyLanguage() {
    lbIWarp1->setText(Text("frmIwarp_text"));
    BitBtn1->setText(Text("frmIwarp_shutup_text"));
    lbIWarp2->setText(Text("brush_size_text"));
    lbIWarp3->setText(Text("brush_Opacity_text"));
    BtnReset->setText(Text("Reset_text"));
    btnShowtmp_Orig->setText(Text("Button_Orig_text"));
    btnShowtmp_Orig->setToolTip(Text("Hint_Orig"));
    btnOK_iwarp->setText(Text("OK_text"));
    btnCancel_iwarp->setText(Text("Cancel_text"));
}

QToolButton* TFaceWarpPanel::AddToolButton(const char* Name, bool OnPanel) {
    // The grid already sits in the layout of Contents, so its parentWidget is Contents and the
    // button lands inside the panel.
    auto* Button = new QToolButton(FToolGrid->parentWidget());
    Button->setObjectName(Name);
    Button->setCheckable(true);
    Button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Button->setMinimumHeight(30);
    // A hidden button takes no cell, so it leaves no gap among the visible ones.
    if (!OnPanel) {
        Button->hide();
        return Button;
    }
    // Cells fill row by row: counts 0, 1 and 2 give (0,0), (0,1) and (1,0).
    FToolGrid->addWidget(Button, FToolCells / 2, FToolCells % 2);
    ++FToolCells;
    return Button;
}

// setValue signals only a real change, hence the explicit reports. They read the bar back, so a
// Size of 500 is shown and reported as 400. Without an Opacity that bar and its edit stay
// untouched.
void TFaceWarpPanel::ShowBrush(int Size, std::optional<int> Opacity) {
    trbBrushSize_iwarp->setValue(Size);
    if (Opacity) trbBrushOpacity_iwarp->setValue(*Opacity);
    ReportSize();
    if (Opacity) ReportOpacity();
}

// The text is read as it stands, so a number still being typed is returned before TakeSizeText has
// checked its range.
int TFaceWarpPanel::BrushSize() const {
    return edtBrushSize_iwarp->text().toInt();
}

int TFaceWarpPanel::BrushOpacity() const {
    return trbBrushOpacity_iwarp->value();
}

void TFaceWarpPanel::ReportSize() {
    const int Position = trbBrushSize_iwarp->value();
    edtBrushSize_iwarp->setText(QString::number(Position));
    emit BrushSizeChanged(Position);
}

void TFaceWarpPanel::ReportOpacity() {
    const int Position = trbBrushOpacity_iwarp->value();
    // The edit shows a whole percent, rounded down, while the signal carries the position: 125
    // shows as 49% and is emitted as 125.
    edtBrushOpacity_iwarp->setText(QString("%1%").arg(Position * 100 / 255));
    emit BrushOpacityChanged(Position);
}

void TFaceWarpPanel::TakeSizeText() {
    bool Ok = false;
    const int Value = edtBrushSize_iwarp->text().trimmed().toInt(&Ok);
    if (Ok && Value >= 1 && Value <= kMaxWarpBrushSize) trbBrushSize_iwarp->setValue(Value);
    // Runs for refused text too: "0", "401" or "12.5" is replaced by the bar's position.
    ReportSize();
}

void TFaceWarpPanel::TakeOpacityText() {
    QString Typed = edtBrushOpacity_iwarp->text().trimmed();
    // One trailing sign is dropped and the rest trimmed again, so "50 %" is read as 50.
    if (Typed.endsWith('%')) Typed.chop(1);
    bool Ok = false;
    const double Value = Typed.trimmed().toDouble(&Ok);
    if (Ok && std::isfinite(Value))
        trbBrushOpacity_iwarp->setValue(
            static_cast<int>(std::nearbyint(std::clamp(Value, 0.0, 100.0) * 255 / 100)));
    ReportOpacity();
}

} // namespace tessel
