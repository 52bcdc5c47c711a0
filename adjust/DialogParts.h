// Building blocks the adjustment dialogs share: number edits for slider pairs, labelled
// slider rows, the OK / Cancel row, captions from the language file.
#pragma once
#include "adjust/DialogTexts.h"

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>

class QMenu;

#include <cstdint>
#include <vector>

class QBoxLayout;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace tessel {

class TSliderEdit;

// A dialog gathering parameters through slider and edit pairs. OK takes what is typed in
// the edits (each within its range) before the dialog reads its controls; Cancel takes
// nothing of what is still being typed.
class TParamsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TParamsDialog(QWidget* Parent, const char* Name);
    void done(int Result) override;

protected:
    TSliderEdit* AddPair(TSliderEdit* Pair);
    const std::vector<TSliderEdit*>& Pairs() const { return FPairs; }
    // Every edit's typed text becomes its value and moves its slider.
    void CommitTypedValues();

private:
    std::vector<TSliderEdit*> FPairs;
};

// A number edit of Min..Max showing Decimals decimals.
QDoubleSpinBox* NewNumberEdit(QWidget* Parent, const char* Name, double Min, double Max, int Decimals = 0,
                              const QString& Suffix = {});
// A number edit of Min..Max with up to two decimals, showing none it does not need
// ("4", "2.11", "0.9").
QDoubleSpinBox* NewShortNumberEdit(QWidget* Parent, const char* Name, double Min, double Max);

// A label or push button named Name.
QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text = {});
QPushButton* NewButton(QWidget* Parent, const char* Name);

// Appends a row to Grid: a label named LabelName, the slider and its edit.
QLabel* AddSliderRow(QGridLayout* Grid, const char* LabelName, QSlider* Slider, QWidget* Edit);

// OK and Cancel at the bottom of Column, accepting and rejecting Dialog; Extra (a reset or
// default button) sits at the left when given.
struct TDialogButtons {
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
};
TDialogButtons AddDialogButtons(QDialog* Dialog, QBoxLayout* Column, const char* OkName,
                                const char* CancelName, QPushButton* Extra = nullptr);

// A strip of all hues from left to right at full saturation, Width × Height.
QImage HueStripImage(int Width, int Height);

// A colour with red in the low byte, then green, then blue.
using TPackedColor = uint32_t;
QColor ColorOf(TPackedColor C);
TPackedColor PackColor(const QColor& C);
// A swatch (a flat button) filled with C.
void PaintSwatch(QPushButton* Swatch, TPackedColor C);

// The picture of the buttons that pick a colour from the view: a pipette.
QIcon PickerIcon();

QString Caption(const TTextLookup& Text, std::string_view Key);

// Gives each item of Menu that has no accelerator letter yet the first letter or digit of
// its text that no item above it uses (letters compared case-blind); an item whose letters
// are all taken keeps none.
void AssignMnemonics(QMenu& Menu);

// Shows Value in Edit without it counting as typed.
void SetEditQuietly(QDoubleSpinBox* Edit, double Value);

// The integer an edit shows.
int EditInt(const QDoubleSpinBox* Edit);

} // namespace tessel
