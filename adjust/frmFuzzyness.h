// The fuzziness dialog of the change-background workspace's automatic selection: one
// value 1..100. The caller may set it before showing, polls Changed for its preview and
// takes Fuzziness after OK.
#pragma once
#include "adjust/DialogParts.h"

#include <QDialog>

#include <cstdint>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TSliderEdit;

class TFrmFuzzynessval : public TParamsDialog {
    Q_OBJECT
public:
    explicit TFrmFuzzynessval(QWidget* Parent = nullptr);
    // Fuzziness := the edit; Changed := 1.
    void ReadControls();
    // Fuzziness, the slider and the edit := Value (within 1..100).
    void SetFuzziness(int Value);

    static constexpr int MinFuzziness = 1, MaxFuzziness = 100;
    int Fuzziness = 40;
    uint8_t Changed = 0; // the reader clears it

    TClickSlider* trbfuzzyness = nullptr;
    QDoubleSpinBox* edtFuzzyness = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace tessel
