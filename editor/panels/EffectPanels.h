// The panels of the Effect page: the command list and the unsharp, soft blur, dust,
// red-eye, sepia and shadow/highlight panels with their controls.
#pragma once
#include "editor/panels/SidePanel.h"
#include "engine/op_blur.h"
#include "engine/op_repair.h"
#include "engine/op_sharpen.h"
#include "engine/op_tone.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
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
    QPushButton* btnDust = nullptr;
    QPushButton* btnImageWarping = nullptr;
    QPushButton* btnRedEye = nullptr; // opens the red-eye panel
    QPushButton* btnUnsharp = nullptr;
    QPushButton* btnSoftBlur = nullptr;
    QPushButton* btnShadowH = nullptr;
    QPushButton* btnSepia = nullptr;
    QPushButton* btnBlackWhite = nullptr; // desaturates the photo in one step
};

class TUnsharpPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TUnsharpPanel(QWidget* Page);
    void ApplyLanguage();
    QLabel *lbUnsharp2 = nullptr, *lbUnsharp3 = nullptr;
    QSlider* trbRadiusUnsharp = nullptr;
    QSlider* trbAmountUnsharp = nullptr;
    // What the edits show is what applies: a typed value may lie between slider steps.
    QDoubleSpinBox *edtRadiusUnsharp = nullptr, *edtAmountUnsharp = nullptr;
    QPushButton* btnOkUnsharp = nullptr;
    QPushButton* btnCancelEffect1 = nullptr;
    TUnsharpParams Params() const;
    // The values a user starts from once the panel is open: the smallest radius, amount 49 %.
    void ShowOpeningValues();

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;
};

class TSoftBlurPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TSoftBlurPanel(QWidget* Page);
    void ApplyLanguage();
    QLabel *lbSoftBlur2 = nullptr, *lbSoftBlur3 = nullptr, *lbSoftBlur4 = nullptr, *lbSoftBlur5 = nullptr;
    QSlider* trbRadiusSoft = nullptr;
    QDoubleSpinBox* edtRadiusSoft = nullptr;
    QSlider* trbOpacitySoft = nullptr;
    // Contrast and brightness of the blurred picture, in percent in the edits.
    QSlider *trbContrastSoft = nullptr, *trbBrightnessSoft = nullptr;
    QSpinBox *edtContrastSoft = nullptr, *edtBrightnessSoft = nullptr;
    QPushButton* btnOkSoft = nullptr;
    QPushButton* btnCancelEffect3 = nullptr;
    TSoftBlurParams Params() const;
    // The values a user starts from once the panel is open: radius 10, opacity 30 %.
    void ShowOpeningValues();

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;
};

struct TRedEyeParams;

// The operation id of dust removal.
inline constexpr int kDustOp = 26;

// The dust panel: the dust size and the detail kept, previewed on the visible part of the photo.
class TDustPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TDustPanel(QWidget* Page);
    void ApplyLanguage();
    // The values the sliders show.
    TDustParams Params() const;
    QLabel *lbMedian1 = nullptr, *lbMedian2 = nullptr, *lbMedian3 = nullptr;
    QSlider* trbRadiusDust = nullptr;
    QSpinBox* edtRadiusDust = nullptr;
    QSlider* trbThresholdDust = nullptr;
    QSpinBox* edtThresholdDust = nullptr;
    QPushButton* btnOkDust = nullptr;
    QPushButton* btnCancelEffect2 = nullptr;

signals:
    // A slider was released or a value typed: the preview is due.
    void PreviewWanted();
};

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

// Sepia toning: hue in degrees, saturation and lightness, with presets.
class TSepiaPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TSepiaPanel(QWidget* Page);
    void ApplyLanguage();
    struct TSepiaValues {
        int Hue = 0, Saturation = 0, Lightness = 0;
    };
    TSepiaValues Values() const;
    // The controls set to Values (lightness in percent).
    void WriteSepiaControls(const TSepiaValues& Values);
    QSlider *trbHue = nullptr, *trbSat = nullptr, *trbLightness = nullptr;
    QSpinBox *edtHue = nullptr, *edtSat = nullptr, *edtLightness = nullptr;
    QComboBox* cmbPreset_Sepia = nullptr;
    QPushButton* btnAddPreset_Sepia = nullptr;
    QPushButton* btnDefault = nullptr;
    QLabel *lbHue = nullptr, *lbSat = nullptr, *lbLightness = nullptr;
    QPushButton* btnOK_Sepia = nullptr;
    QPushButton* btnCancel_Sepia = nullptr;

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;
};

// Shadow and highlight correction: amounts, radii and tone widths of both passes, the
// colour correction and the image type.
class TShadowHighlightPanel : public TSidePanel {
    Q_OBJECT
public:
    explicit TShadowHighlightPanel(QWidget* Page);
    void ApplyLanguage();
    TShadowHighlightParams Params() const;
    QSlider *trbAmount = nullptr, *trbRadius = nullptr, *trbGraphSd = nullptr;
    QSlider *trbAmountHL = nullptr, *trbRadiusHL = nullptr, *trbGraphHl = nullptr;
    QSlider* trbColorCorrect = nullptr;
    // The edits beside the sliders, in step with them; the radii show pixels.
    QSpinBox *edtAmount = nullptr, *edtGraphSd = nullptr, *edtAmountHL = nullptr, *edtGraphHl = nullptr,
             *edtColorCorrect = nullptr;
    QDoubleSpinBox *edtRadius = nullptr, *edtRadiusHL = nullptr;
    QRadioButton *RadioPortrait = nullptr, *RadioGeneral = nullptr; // RadioAdjust's two items
    QLabel *lbAmount = nullptr, *lbRadius = nullptr, *lbGraphSd = nullptr, *lbAmountHL = nullptr,
           *lbRadiusHL = nullptr, *lbGraphHl = nullptr, *lbColorCorrect = nullptr;
    QPushButton* btnOK_ShadowH = nullptr;
    QPushButton* btnCancel_ShadowH = nullptr;

signals:
    void PreviewWanted();

protected:
    void ResetValues() override;
};

} // namespace tessel
