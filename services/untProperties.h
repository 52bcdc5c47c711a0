// The preferences dialog over the program's preference settings: it shows the settings
// its edition offers, and OK writes every setting back. Created once with the program and
// shown from the File menu.
#pragma once
#include "adjust/DialogParts.h"
#include "editions/Edition.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tessel {

class TClickSlider;
class TPreferenceStore;

class TfrmProperties : public TParamsDialog {
    Q_OBJECT
public:
    TfrmProperties(const TEditionTraits& Edition, TPreferenceStore& Store, QWidget* Parent = nullptr);

    TTextLookup Texts; // applied at every showing

    // Settings into the controls (at every showing, after the settings are read again),
    // and back on OK.
    void WriteControls();
    void ReadControls();
    void ApplyLanguage();

    // The large-face retouch preset; its high-contrast panel stays hidden.
    QGroupBox* GrpBoxParam = nullptr;
    QLabel* lblBlurLarge = nullptr;
    TClickSlider* trbBlurLarge = nullptr;
    QSpinBox* edtBlurLarge = nullptr;
    QLabel* lblMultiplierLarge = nullptr;
    TClickSlider* trbMultiplierLarge = nullptr;
    QDoubleSpinBox* edtMultiplierLarge = nullptr;
    // The history length.
    QGroupBox* RzGroupBox2 = nullptr;
    QCheckBox* chkUnlimHistory = nullptr;
    QSpinBox* edtHistoryLimit = nullptr;
    // The automatic update check.
    QGroupBox* RzGroupBox7 = nullptr;
    QCheckBox* autoupdateCheckBox = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;

private:
    void chkUnlimHistoryClick();

    const TEditionTraits FEdition;
    TPreferenceStore& FStore;
    int FLeastHeight = 0; // the layout's client height: the dialog grows past it when its texts need
};

} // namespace tessel
