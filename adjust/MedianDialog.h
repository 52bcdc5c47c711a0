// The dust filter's dialog: the median radius (dust size) and the detail threshold. It
// gathers the two values only; the caller shows it modally and reads Params after OK. It
// keeps its last values from one showing to the next.
#pragma once
#include "adjust/DialogTexts.h"
#include "engine/op_repair.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tessel {

class TfrmMedian : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMedian(QWidget* Parent = nullptr);
    // Captions from the current language.
    void ApplyLanguage(const TTextLookup& Text);
    // Params := the sliders' positions.
    void ReadControls();

    TDustParams Params;
    QSlider* trbradius = nullptr;
    QSpinBox* edtradius = nullptr;
    QSlider* trbthreshold = nullptr;
    QSpinBox* edtthreshold = nullptr;
    QLabel* Label2 = nullptr; // dust size
    QLabel* Label1 = nullptr; // keep detail
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
