/*
 * Lets the user set one strength by slider or by text, and limits it when the dialog closes. The
 * slider works in hundredths and writes the edit with one decimal, while typed text moves the
 * slider with its signals blocked, so the text is not rewritten during typing. The edit has the
 * last word: done reads it first and falls back on the slider only if it holds no number.
 * SetMaxStrength sets the range and start values, and the constructor runs it once with the
 * default.
 */
#include "adjust/ReprocessDialog.h"

#include "engine/slider_maps.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The slider's track ends 6 pixels from either side.
constexpr int kTrackEnd = 6;

// A slider whose thumb jumps to the pressed point.
class TJumpSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    // The jump comes before the base class handles the press, which then finds the handle at its
    // new place. Other buttons do not move it.
    void mousePressEvent(QMouseEvent* Event) override {
        if (Event->button() == Qt::LeftButton)
            setValue(
                ClickPositionA1(Event->position().toPoint().x(), kTrackEnd, width(), {minimum(), maximum()}));
        QSlider::mousePressEvent(Event);
    }
};

QString StrengthText(double Value) {
    return QString::number(Value, 'f', 1);
}

} // namespace

TfrmReprocess::TfrmReprocess(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmReprocess");
    setModal(true);
    Label5 = new QLabel(this);
    Label5->setObjectName("Label5");
    trbMedPiw = new TJumpSlider(Qt::Horizontal, this);
    trbMedPiw->setObjectName("trbMedPiw");
    trbMedPiw->setMinimumWidth(220);
    edtMedPiw = new QLineEdit(this);
    edtMedPiw->setObjectName("edtMedPiw");
    // Accepts up to four digits, then optionally a point or comma with up to two more, such as
    // 12,5. Empty text passes too, so code that reads the edit has to expect it.
    edtMedPiw->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"(\d{0,4}([.,]\d{0,2})?)"), edtMedPiw));
    edtMedPiw->setMaximumWidth(60);
    auto* Buttons = new QDialogButtonBox(this);
    RzBitBtn1 = Buttons->addButton(QDialogButtonBox::Ok);
    RzBitBtn1->setObjectName("RzBitBtn1");
    RzBitBtn2 = Buttons->addButton(QDialogButtonBox::Cancel);
    RzBitBtn2->setObjectName("RzBitBtn2");
    auto* Row = new QHBoxLayout;
    Row->addWidget(trbMedPiw);
    Row->addWidget(edtMedPiw);
    auto* Column = new QVBoxLayout(this);
    Column->addWidget(Label5);
    Column->addLayout(Row);
    Column->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // setText does not raise textEdited, so this cannot call EditTyped in return.
    connect(trbMedPiw, &QSlider::valueChanged, this,
            [this](int Position) { edtMedPiw->setText(StrengthText(Position / 100.0)); });
    connect(edtMedPiw, &QLineEdit::textEdited, this, &TfrmReprocess::EditTyped);
    SetMaxStrength(FMaxStrength);
}

void TfrmReprocess::ApplyLanguage(const TTextLookup& Text) {
    auto Caption = [&](std::string_view Key) { return QString::fromStdString(Text(Key)); };
    setWindowTitle(Caption("form_reprocess_text"));
    Label5->setText(Caption("Highpass_text"));
    RzBitBtn1->setText(Caption("OK_text"));
    RzBitBtn2->setText(Caption("Cancel_text"));
}

void TfrmReprocess::SetMaxStrength(double M) {
    // A maximum that is infinite, not a number or below MinStrength becomes MinStrength. This
    // keeps the limits in order for std::clamp in done, which requires the lower not to exceed the
    // upper.
    FMaxStrength = std::isfinite(M) ? std::max(M, MinStrength) : MinStrength;
    const int Maximum = int(std::nearbyint(FMaxStrength * 100));
    trbMedPiw->setRange(MinPosition, Maximum);
    {
        const QSignalBlocker Block(trbMedPiw);
        // A maximum of 8 gives 800 and a start at 480. For 0.6 the product would be 36, so the
        // slider starts at MinPosition instead.
        trbMedPiw->setValue(std::max(Maximum * 60 / 100, MinPosition));
    }
    // Written directly because the blocked slider does not do it, and from the unrounded maximum:
    // 3.33 puts the slider at 199 and shows 2.0.
    edtMedPiw->setText(StrengthText(0.6 * FMaxStrength));
}

void TfrmReprocess::EditTyped() {
    const QString Text = edtMedPiw->text().trimmed();
    // Empty text is a normal state while typing, so the slider stays where it is; the same goes
    // for a lone comma, which does not parse.
    if (Text.isEmpty()) return;
    bool Ok = false;
    const double Value = QString(Text).replace(',', '.').toDouble(&Ok);
    if (!Ok) return;
    // Otherwise typing 3.27 would come back from the slider as 3.3.
    const QSignalBlocker Block(trbMedPiw);
    // Only the slider is limited here and the text stays as typed: with a maximum of 8, typing 12
    // moves the slider to 800 and leaves 12 in the edit until done limits it.
    if (Value < MinStrength)
        trbMedPiw->setValue(trbMedPiw->minimum());
    else if (Value <= FMaxStrength)
        trbMedPiw->setValue(int(std::trunc(Value * 100)));
    else
        trbMedPiw->setValue(trbMedPiw->maximum());
}

// The strength is never taken below the slider's minimum nor above its maximum.
void TfrmReprocess::done(int Result) {
    // QDialog calls done for OK and Cancel alike, so Strength changes on Cancel too and callers
    // must look at the result.
    bool Ok = false;
    const double Value = edtMedPiw->text().trimmed().replace(',', '.').toDouble(&Ok);
    // Typed decimals are kept, so 3.27 stays 3.27, but a dragged position of 327 shows and yields
    // 3.3. With empty text the slider's exact hundredths count.
    Strength = std::clamp(Ok && std::isfinite(Value) ? Value : trbMedPiw->value() / 100.0, MinStrength,
                          FMaxStrength);
    // Comes last because the base class emits finished and accepted or rejected, and their
    // listeners may read Strength.
    QDialog::done(Result);
}

} // namespace tessel
