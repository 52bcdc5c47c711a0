// The Tools page: the tool buttons, made from the tool registry (each tool names its
// button, icon and hint), the selection brush options, the painting brush options with
// the swatch and the eyedropper, and the colour brush options. The window connects the
// controls to its brush; the panel holds them and their texts.
#pragma once
#include <QWidget>

#include <map>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace tessel {

class TTool;
class TToolRegistry;

// The percent an opacity edit shows for a track bar position 0..255.
int OpacityPercent(int Position);
// The track bar position for a typed percent: one above value × 255 div 100, so the percent
// shown after the change is the percent typed.
int OpacityPosition(int Percent);
// The colour preset combo's leading items: the fixed colour-brush presets.
inline constexpr int kBuiltInColorPresets = 4;

class TToolsPanel : public QWidget {
    Q_OBJECT
public:
    // The panel in the column of Page (QVBoxLayout), above its closing stretch, with a button
    // for each tool of Tools shown on the tools page or beside the swatch, bound to its tool.
    TToolsPanel(QWidget* Page, TToolRegistry& Tools);
    // A button on the page for Tool, after the others.
    QToolButton* AddToolButton(const TTool& Tool);
    // Button, lent to another place, back at its own place on the page (hidden when the
    // page does not show it).
    void TakeBackButton(QToolButton* Button);
    void ApplyLanguage();

    QWidget* PnOfButton = nullptr;
    QGroupBox* grpSelOption = nullptr;
    QSlider *trbSelBrushSize = nullptr, *trbFeather = nullptr;
    QSpinBox* edtSelBrushSize = nullptr;
    QDoubleSpinBox* edtFeather = nullptr;
    QLabel *lbSelBrushSize = nullptr, *lbSelFeather = nullptr;
    QGroupBox* grpBrushOption = nullptr;
    QLabel* Label3 = nullptr; // caption of the opacity pair
    QSlider *trbBrushSize = nullptr, *trbBrushOpacity = nullptr, *trbStampBrushOpacity = nullptr;
    QSpinBox *edtBrushSize = nullptr, *edtBrushOpacity = nullptr, *edtStampBrushOpacity = nullptr;
    QCheckBox *chkStampAlign = nullptr, *chkHealAlign = nullptr;
    QComboBox *CmbLightZone = nullptr, *CmbSatDeSat = nullptr;
    QWidget* PanelEyeDrop = nullptr;
    QPushButton* Shape1 = nullptr; // the brush colour swatch
    QWidget* PnColorBrush = nullptr;
    QCheckBox *chkAutoColorBrush = nullptr, *chkMultiplyColor = nullptr;
    QComboBox* cmbColorPreset = nullptr;   // four built-in presets, then the user's
    QPushButton* btnColorPreset = nullptr; // adds a user preset

signals:
    // A tool button was clicked.
    void ToolButtonClicked(QAbstractButton* Button);

private:
    QToolButton* NewToolButton(QWidget* Parent, const TTool& Tool);
    void BuildSelectionOptions();
    void BuildBrushOptions();

    TToolRegistry& FTools;
    QGridLayout* FButtonGrid = nullptr;
    int FButtonCells = 0;
    std::map<const QToolButton*, int> FButtonCell; // the grid cell of each button the page shows
};

} // namespace tessel
