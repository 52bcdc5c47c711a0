// The new-size dialog of the garment pickers: a name, a width and height in inches,
// centimetres or pixels, and a resolution or the automatic one.
#pragma once

#include "catalogue/SizeList.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessel {

class TFormCreateSize : public QDialog {
    Q_OBJECT
public:
    explicit TFormCreateSize(QWidget* Parent = nullptr);

    // What the controls hold.
    TSizeRequest Request() const;
    // The controls := Request.
    void SetRequest(const TSizeRequest& Request);

    QLineEdit* Edit1 = nullptr;
    QDoubleSpinBox* edtwidth = nullptr;
    QDoubleSpinBox* edtheight = nullptr;
    QComboBox* cmbUnit = nullptr;
    QCheckBox* chkAutodpi = nullptr;
    QSpinBox* edtdpi = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

private:
    // The resolution edit shows only without the automatic resolution.
    void chkAutodpiClick();
    // Whole numbers for pixels, fractions for inches and centimetres.
    void cmbUnitChange();
};

} // namespace tessel
