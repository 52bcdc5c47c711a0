// The panels of the Effect page: the command list and the unsharp, soft blur and red-eye
// panels with their controls. The dust, sepia and shadow/highlight panels hold no controls
// yet and are plain side panels.
#pragma once
#include "editor/panels/SidePanel.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tessel {

// The Effect page's command list; in the edition that warps faces it leads back into face warping.
class TEffectListPanel : public TSidePanel {
    Q_OBJECT
public:
    TEffectListPanel(QWidget* Page, bool FaceWarpEntry);
    void ApplyLanguage();
    QPushButton* btnImageWarping = nullptr;
    QPushButton* btnRedEye = nullptr; // opens the red-eye panel
};

class TUnsharpPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TUnsharpPanel(QWidget* Page);
    void ApplyLanguage();
    QLabel *lbUnsharp2 = nullptr, *lbUnsharp3 = nullptr;
    QSlider* trbRadiusUnsharp = nullptr;
    QSlider* trbAmountUnsharp = nullptr;

protected:
    void ResetValues() override;
};

class TSoftBlurPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TSoftBlurPanel(QWidget* Page);
    void ApplyLanguage();
    QLabel *lbSoftBlur2 = nullptr, *lbSoftBlur3 = nullptr;
    QSlider* trbRadiusSoft = nullptr;
    QDoubleSpinBox* edtRadiusSoft = nullptr;
    QSlider* trbOpacitySoft = nullptr;

protected:
    void ResetValues() override;
};

struct TRedEyeParams;

// The red-eye panel: the size, border and darkness of the marked eyes' correction.
class TRedEyePanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TRedEyePanel(QWidget* Page);
    void ApplyLanguage();
    // The controls work once an eye is marked.
    void EnableControls(bool EyeMarked);
    // The correction the controls set.
    TRedEyeParams Params() const;
    QLabel *lbAreaSize = nullptr, *lbBorder = nullptr, *lbDarkness = nullptr;
    QSlider* trbSelectionSize = nullptr;
    QSpinBox* edtSelectionSize = nullptr;
    QSlider* trbExpand = nullptr;
    QSpinBox* edtExpand = nullptr;
    QSlider* trbDarkness = nullptr;
    QSpinBox* edtDarkness = nullptr;
    QCheckBox* chkShowSelection3 = nullptr;
    QPushButton* btnRedeyeOK = nullptr;
    QPushButton* btnRedEyeClose = nullptr;

signals:
    // A slider was let go (or moved by the keyboard) at a new value.
    void ValuesChanged();

protected:
    void ResetValues() override;
};

} // namespace tessel
