// The Retouch page's controls: the light of the retouch, the skin size, smoothness and
// sharpness pairs, the automatic face selection, the preview with its Apply and Cancel,
// back to the selection step, and the way back to the host. The pairs keep slider and edit
// in step themselves; the window hears of a due preview through PreviewWanted.
#pragma once
#include "engine/retouch_maps.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace tessel {

class TTrackBar;

class TRetouchPanel : public QWidget {
    Q_OBJECT
public:
    // Fills Page, whose column it becomes.
    explicit TRetouchPanel(QWidget* Page);
    void ApplyLanguage();

    // What the controls hold; the feather and the face width are the window's.
    void ReadControls(TRetouchControls& Controls) const;
    // Values shown as typed ones would be, without a preview.
    void ShowSkinSize(double Size);
    void ShowSmoothness(int Smoothness);
    void ShowSkinSharp(int Position);
    // The skin-type buttons all up.
    void ReleaseSkinTypeButtons();
    // Apply and Cancel work while a preview waits.
    void SetPreviewPending(bool Pending);
    // Whether one of the three value edits has the focus.
    bool ValueEditHasFocus() const;
    // The values typed into the three edits taken, without a preview.
    void TakeTypedValues();

    QPushButton* btnBackToStep1 = nullptr;
    QPushButton* btnRepeatFilter = nullptr; // never shown
    QCheckBox* chkShowSelection2 = nullptr; // shown with the outline it shows
    QRadioButton* rbtnSoftLight2 = nullptr;
    QRadioButton* rbtnMediumSoftLight2 = nullptr;
    QLabel *lbLight = nullptr, *lbSkinSize = nullptr, *lbSmoothness = nullptr, *lbSkinSharp = nullptr;
    TTrackBar* trbSkinSize = nullptr;
    QLineEdit* edtSkinSize = nullptr;
    TTrackBar* trbSmoothness = nullptr;
    QLineEdit* edtSmoothness = nullptr;
    TTrackBar* trbSkinSharp = nullptr;
    QLineEdit* edtSkinSharp = nullptr;
    QPushButton* RzBitBtn1 = nullptr; // "Auto Select": the faces inside the current selection
    QPushButton* btnPreviewRetouch = nullptr;
    QPushButton* btnRetouchOK = nullptr; // enabled while a retouch preview waits to be committed
    QPushButton* btnCancel_Retouch = nullptr;
    QPushButton* backtophotoshop = nullptr;
    // The skin type, never shown: a press on a retouch slider puts Natural down when none is.
    QToolButton *btnNatural = nullptr, *btnSmooth = nullptr, *btnTexture = nullptr;
    // The high-contrast values an automatic selection sets, never shown.
    QWidget* pnHighContrast = nullptr;
    QCheckBox* chkHighContrast = nullptr;
    QCheckBox* chkHighlightClip = nullptr;
    QSlider* trbContrastOpacity = nullptr;
    QLineEdit* edtContrastOpacity = nullptr;

signals:
    // A retouch slider was let go, or a changed value typed (exit or Enter).
    void PreviewWanted();

private:
    // Each takes its edit's value into the slider; true when the user changed the text.
    bool TakeSkinSize();
    bool TakeSmoothness();
    bool TakeSkinSharp();
    void ContrastOpacityTyped();
    void SliderPressed();
};

} // namespace tessel
