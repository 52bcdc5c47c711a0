// The re-retouch strength dialog: the skin-texture strength with which an area drawn with
// the re-retouch tool is retouched again. The caller sets its maximum from the retouch's
// skin size, shows it modally and reads Strength after OK.
#pragma once
#include "adjust/MedianDialog.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tessel {

class TfrmReprocess : public QDialog {
    Q_OBJECT
public:
    // The slider's position is 100 times the strength; it never goes below 50 (0.5).
    static constexpr double MinStrength = 0.5;
    static constexpr int MinPosition = 50;

    explicit TfrmReprocess(QWidget* Parent = nullptr);
    void ApplyLanguage(const TTextLookup& Text);
    // The largest strength: the slider ends at round(M × 100), and both start at 60 % of it.
    void SetMaxStrength(double M);

    // The edit's value within MinStrength .. the maximum, taken when the dialog closes.
    double Strength = 0;
    QSlider* trbMedPiw = nullptr;
    QLineEdit* edtMedPiw = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void done(int Result) override;

private:
    void EditTyped();
    double FMaxStrength = 8.0;
};

} // namespace tessel
