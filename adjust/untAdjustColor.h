// The colour balance dialog: colour shifts per tonal zone along the cyan-red,
// magenta-green and yellow-blue axes, brightness and contrast, preserve luminosity, and a
// face-colour match (a colour picked from the picture moved towards a chosen skin
// target), and named presets. Changed rises 100 ms after the last change; the host previews then and applies
// Params on OK.
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_color.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tessel {

class TClickSlider;
class TPresetCombo;
struct TColorandLevelPreset;
class TViewColorPick;

class TfrmAdjustColor : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmAdjustColor(QWidget* Parent = nullptr);

    // Edits and sliders to 0, every zone's shifts and the face offsets to 0; commits nothing.
    void ResetAdjustColor();
    // Takes the controls into Params; with Arm, Changed rises once 100 ms have passed
    // without a further commit.
    void CommitAdjustColor(bool Arm);
    void EnterPickMode(bool On);
    void ApplyLanguage(const TTextLookup& Text);

    // The skin targets offered as swatches (red, green, blue); the fifth is the default.
    static constexpr int SkinSwatchCount = 15, DefaultTargetSwatch = 4;
    static const std::array<std::array<uint8_t, 3>, SkinSwatchCount> SkinColors;

    TColorBalanceParams Params;
    int CurrentZone = 1; // the zone shown in the three colour edits
    std::array<uint8_t, 3> FaceOrig{}, FaceTarget{};
    bool OrigPicked = false, TargetChosen = false;
    bool Changed = false; // the host clears it
    bool PickRequested = false, PickedColorReady = false;
    QPoint PickPoint;             // screen point of the last pick
    TPackedColor PickedColor = 0; // set by the host with PickedColorReady
    TTextLookup Texts;            // applied at every showing

    TClickSlider* trbred = nullptr;
    TClickSlider* trbGreen = nullptr;
    TClickSlider* trbBlue = nullptr;
    QDoubleSpinBox* edtRed = nullptr;
    QDoubleSpinBox* edtGreen = nullptr;
    QDoubleSpinBox* edtBlue = nullptr;
    std::array<QRadioButton*, 4> ZoneButtons{}; // RbtnNormalMode .. RbtnShadowMode
    QCheckBox* chkPreserve = nullptr;
    TClickSlider* trbBrightness = nullptr;
    TClickSlider* trbContrast = nullptr;
    QDoubleSpinBox* edtBrightness = nullptr;
    QDoubleSpinBox* edtContrast = nullptr;
    QGroupBox* GroupBox2 = nullptr; // face colour
    QPushButton* Shape1 = nullptr;  // picked face colour
    QPushButton* btnPickOrig = nullptr;
    QPushButton* Shape2 = nullptr;                            // target
    std::array<QPushButton*, SkinSwatchCount> SkinSwatches{}; // Shape3 .. Shape17
    QPushButton* Button1 = nullptr;                           // reset
    QPushButton* btnAddPreset = nullptr;
    QComboBox* cmbColorBalancePreset = nullptr;
    TPresetCombo* Presets = nullptr;  // the shared colour balance presets
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel
    QLabel* lblZone = nullptr;
    QLabel* lblColorLevels = nullptr;
    QLabel* lblBrightness = nullptr;
    QLabel* lblContrast = nullptr;
    QLabel* lblPick = nullptr;
    QLabel* lblTarget = nullptr;
    QTimer Timer1;
    QTimer tmrColorPicker;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    std::array<TClickSlider*, 5> Sliders() const;
    std::array<QDoubleSpinBox*, 5> Edits() const;
    void SliderMoved(int Index, int Position);
    void EditChanged();
    void ShowZone(int Zone);
    void ChooseTarget(TPackedColor Color);
    void MatchFaceColor();
    void tmrColorPickerTimer();
    void Timer1Timer();
    void LoadPreset(const TColorandLevelPreset& Preset);
    void StorePreset(TColorandLevelPreset& Preset) const;

    QElapsedTimer FLastCommit;
    TViewColorPick* FPick = nullptr;
};

} // namespace tessel
