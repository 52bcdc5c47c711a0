/*
 * Builds and reads the widgets the adjustment dialogs share. Both kinds of number edit pass
 * through SetUpNumberEdit, and callers supply the object names, while captions come separately
 * through a lookup. TParamsDialog keeps the slider pairs it is given; its done does not commit
 * typed text, so the OK path must call CommitTypedValues before it reads values.
 */
#include "adjust/DialogParts.h"

#include "adjust/SliderEdit.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include "imaging/common.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace tessel {

TParamsDialog::TParamsDialog(QWidget* Parent, const char* Name) : QDialog(Parent) {
    setObjectName(Name);
    setModal(true);
}

void TParamsDialog::done(int Result) {
    if (Result == Accepted) return QDialog::done(Result);
    // Hiding takes the focus from an edit being typed in; that must not count as leaving it.
    // Only the widget holding the focus can report losing it.
    const QSignalBlocker Quiet(focusWidget());
    // The blocker lives until this method returns, so it covers the hiding and then restores the
    // widget's signals. Without a focus widget it holds null and blocks nothing.
    QDialog::done(Result);
}

// Stores a borrowed pointer that nothing here deletes, so the pair must still exist whenever
// CommitTypedValues runs.
TSliderEdit* TParamsDialog::AddPair(TSliderEdit* Pair) {
    FPairs.push_back(Pair);
    return Pair;
}

void TParamsDialog::CommitTypedValues() {
    for (TSliderEdit* Pair : FPairs)
        Pair->CommitTyped();
}

namespace {

QDoubleSpinBox* SetUpNumberEdit(QDoubleSpinBox* Edit, const char* Name, double Min, double Max, int Decimals,
                                const QString& Suffix) {
    Edit->setObjectName(Name);
    // Decimals come before the range because the spin box rounds its limits to the decimals in
    // force: with the default of 2, a minimum of 0.001 would become 0.
    Edit->setDecimals(Decimals);
    Edit->setRange(Min, Max);
    Edit->setSuffix(Suffix);
    Edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Edit->setAlignment(Qt::AlignRight);
    Edit->setMinimumWidth(56);
    return Edit;
}

class TShortNumberEdit : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // Changes the shown text, not the value: 2.50 reads 2.5, and 4.00 loses its zeros and then the
    // point, leaving 4.
    QString textFromValue(double Value) const override {
        QString Text = QDoubleSpinBox::textFromValue(Value);
        const QChar Point = locale().decimalPoint().front();
        // Without a decimal point the zeros belong to the number; trimming them would turn 100
        // into 1.
        if (!Text.contains(Point)) return Text;
        while (Text.endsWith('0'))
            Text.chop(1);
        if (Text.endsWith(Point)) Text.chop(1);
        return Text;
    }
};

} // namespace

QDoubleSpinBox* NewNumberEdit(QWidget* Parent, const char* Name, double Min, double Max, int Decimals,
                              const QString& Suffix) {
    return SetUpNumberEdit(new QDoubleSpinBox(Parent), Name, Min, Max, Decimals, Suffix);
}

QDoubleSpinBox* NewShortNumberEdit(QWidget* Parent, const char* Name, double Min, double Max) {
    return SetUpNumberEdit(new TShortNumberEdit(Parent), Name, Min, Max, 2, {});
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text) {
    auto* Label = new QLabel(Text, Parent);
    Label->setObjectName(Name);
    return Label;
}

QPushButton* NewButton(QWidget* Parent, const char* Name) {
    auto* Button = new QPushButton(Parent);
    Button->setObjectName(Name);
    return Button;
}

QLabel* AddSliderRow(QGridLayout* Grid, const char* LabelName, QSlider* Slider, QWidget* Edit) {
    QLabel* Label = NewLabel(Grid->parentWidget(), LabelName);
    // Read once, before anything is added: the label enlarges the grid, so asking again would put
    // the slider a row lower.
    const int Row = Grid->rowCount();
    Grid->addWidget(Label, Row, 0);
    Grid->addWidget(Slider, Row, 1);
    Grid->addWidget(Edit, Row, 2);
    return Label;
}

// Cancel is connected here, while OK is handed back for the caller to connect, which leaves room
// to commit typed values first. The stretch pushes both to the right, away from Extra.
TDialogButtons AddDialogButtons(QDialog* Dialog, QBoxLayout* Column, const char* OkName,
                                const char* CancelName, QPushButton* Extra) {
    TDialogButtons Buttons;
    auto* Row = new QHBoxLayout;
    if (Extra) Row->addWidget(Extra);
    Row->addStretch();
    Buttons.OK = new QPushButton(Dialog);
    Buttons.OK->setObjectName(OkName);
    Buttons.OK->setDefault(true);
    Buttons.Cancel = new QPushButton(Dialog);
    Buttons.Cancel->setObjectName(CancelName);
    // Pressing Cancel must not take the focus from an edit: leaving it would take its value.
    Buttons.Cancel->setFocusPolicy(Qt::NoFocus);
    Row->addWidget(Buttons.OK);
    Row->addWidget(Buttons.Cancel);
    Column->addLayout(Row);
    QObject::connect(Buttons.Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
    return Buttons;
}

QImage HueStripImage(int Width, int Height) {
    QImage Strip(Width, Height, QImage::Format_RGB32);
    for (int x = 0; x < Width; ++x) {
        uint8_t R, G, B;
        // Dividing by Width rather than Width - 1 keeps the last hue below 1, so it does not
        // repeat the first: 360 columns end at 359 / 360.
        HSLToByteRGB(double(x) / Width, 1, 0.5, R, G, B);
        for (int y = 0; y < Height; ++y)
            Strip.setPixel(x, y, qRgb(R, G, B));
    }
    return Strip;
}

// 0x0A64FF gives red 255, green 100 and blue 10. The top byte is ignored here, and PackColor
// leaves it 0.
QColor ColorOf(TPackedColor C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

TPackedColor PackColor(const QColor& C) {
    return TPackedColor(C.red()) | TPackedColor(C.green()) << 8 | TPackedColor(C.blue()) << 16;
}

void PaintSwatch(QPushButton* Swatch, TPackedColor C) {
    Swatch->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(ColorOf(C).name()));
}

QIcon PickerIcon() {
    QPixmap Picture(16, 16);
    Picture.fill(Qt::transparent);
    QPainter Painter(&Picture);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    Painter.drawLine(QPointF(3, 13), QPointF(10, 6)); // the glass tube
    Painter.setBrush(Qt::black);
    Painter.drawEllipse(QPointF(11.5, 4.5), 2.5, 2.5); // the bulb
    Painter.drawPoint(QPointF(2, 14));                 // the drop
    return QIcon(Picture);
}

// An unset lookup gives an empty caption; calling an empty std::function would throw.
QString Caption(const TTextLookup& Text, std::string_view Key) {
    return Text ? QString::fromStdString(Text(Key)) : QString();
}

// Handlers of valueChanged do not run, so the caller must itself update whatever depends on this
// edit.
void SetEditQuietly(QDoubleSpinBox* Edit, double Value) {
    const QSignalBlocker Quiet(Edit);
    Edit->setValue(Value);
}

int EditInt(const QDoubleSpinBox* Edit) {
    return int(std::trunc(Edit->value()));
}

// Works in two passes so that letters already marked anywhere in the menu, even further down, are
// reserved before new ones are handed out. With &Open, Organize and Print, O is taken, so Organize
// gets R and Print gets P.
void AssignMnemonics(QMenu& Menu) {
    QSet<QChar> Taken;
    std::vector<QAction*> Plain;
    for (QAction* Item : Menu.actions()) {
        if (Item->isSeparator()) continue;
        QString Text = Item->text();
        // A doubled ampersand shows as a literal one and marks nothing, so it is removed from this
        // copy before the search.
        Text.replace("&&", "");
        const qsizetype Marked = Text.indexOf('&');
        if (Marked >= 0 && Marked + 1 < Text.size())
            Taken.insert(Text.at(Marked + 1).toUpper());
        else
            Plain.push_back(Item);
    }
    for (QAction* Item : Plain) {
        QString Text = Item->text();
        for (qsizetype i = 0; i < Text.size(); ++i) {
            const QChar Letter = Text.at(i).toUpper();
            if (!Text.at(i).isLetterOrNumber() || Taken.contains(Letter)) continue;
            Taken.insert(Letter);
            Text.insert(i, '&');
            Item->setText(Text);
            break;
        }
    }
}

} // namespace tessel
