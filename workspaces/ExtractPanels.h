// The option groups of the change-background workspace, each a panel of its controls with
// their slider and edit pairs kept in step; the window connects their buttons and reads
// their values.
#pragma once

#include <QGroupBox>
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tessel {

class THistoryRecorder;

class TClickSlider;
class TSliderEdit;

// The feather of the polygon cut: the slider (0..445) shows 5 × (position / 100)² + 1.
double CutFeatherFromSlider(int Position);
int SliderFromCutFeather(double Feather);

// Brush size (1..1000), opacity (1..255 shown as percent) and hardness (0..255 as percent).
class TExtractBrushGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TExtractBrushGroup(QWidget* Parent);
    QLabel* Label8 = nullptr; // size
    TClickSlider* trbBrushSize = nullptr;
    QSpinBox* edtBrushSize = nullptr;
    QLabel* Label5 = nullptr; // opacity
    TClickSlider* trbBrushOpacity = nullptr;
    QDoubleSpinBox* edtBrushOpacity = nullptr;
    QLabel* LabelHardness = nullptr;
    TClickSlider* trbBrushHardness = nullptr;
    QDoubleSpinBox* edtBrushHardness = nullptr;
};

// The magic wand's tolerance (1..100) and the button that ends its mode.
class TMagicWandGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TMagicWandGroup(QWidget* Parent);
    QLabel* LabelWand = nullptr;
    TClickSlider* trbMagicwandFuzzy = nullptr;
    QSpinBox* edtMagicwandFuzzy = nullptr;
    QPushButton* Button4 = nullptr; // OK
};

class TFreeTransformGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TFreeTransformGroup(QWidget* Parent);
    QPushButton* Button2 = nullptr; // apply
    QPushButton* Button3 = nullptr; // leave
};

// The polygon cut's feather (1.0..100.0) with apply and leave.
class TCuttingGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TCuttingGroup(QWidget* Parent);
    double Feather() const;
    QLabel* Label3 = nullptr;
    TClickSlider* trbFeather = nullptr;
    QDoubleSpinBox* edtfeather = nullptr;
    QPushButton* Button6 = nullptr; // OK
    QPushButton* Button5 = nullptr; // Cancel
};

// The cut-out's edge and hair tolerances (1..120 shown as percent) and its button.
class TCutOutGroup : public QWidget {
    Q_OBJECT
public:
    explicit TCutOutGroup(QWidget* Parent);
    QLabel* Label1 = nullptr; // edge
    TClickSlider* trbFuzzyness = nullptr;
    QSpinBox* edtFuzzyness = nullptr;
    QLabel* Label2 = nullptr; // hair
    TClickSlider* trbHFuzzyness = nullptr;
    QSpinBox* edtHFuzzyness = nullptr;
    QPushButton* Button1 = nullptr; // cut out
};

class TBackgroundGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TBackgroundGroup(QWidget* Parent);
    QPushButton* BtnOpenBackground = nullptr;
    QPushButton* btnLevel = nullptr;
    QPushButton* BtnHueSat = nullptr;
    QPushButton* btnBlur = nullptr;
};

// The make-translucent panel: the small transparency preview, the spread, the key colour
// (picked from the preview in advanced mode) and the desaturation of a band of hues.
class TTranslucentPanel : public QWidget {
    Q_OBJECT
public:
    explicit TTranslucentPanel(QWidget* Parent);
    // The hue and fuzziness controls show only in advanced mode.
    void ArrangeTranslucentControls();

    QGroupBox* grpAlphaPreview = nullptr;
    QLabel* alphaPreviewImage = nullptr; // 183 × 179
    QGroupBox* grpMakeTranslucentFuzziness = nullptr;
    TClickSlider* trbMakeTranslucentFuzzyness = nullptr;
    QSpinBox* edtMakeTranslucentFuzzyness = nullptr;
    QGroupBox* grpBackgroundColorPicking = nullptr;
    QPushButton* makeTranslucentColorShape = nullptr;
    QLabel* pickColorImage = nullptr;
    QCheckBox* chkAdvanceMakeTranslucent = nullptr;
    QGroupBox* grpDesaturateColor = nullptr;
    QLabel* ImgHueBar = nullptr;
    QLabel* LabelDesatHue = nullptr;
    TClickSlider* trbHue = nullptr;
    QSpinBox* edtHue = nullptr;
    QLabel* LabelDesatFuzziness = nullptr;
    TClickSlider* trbDesatFuzziness = nullptr;
    QSpinBox* edtDesatFuzziness = nullptr;
    QLabel* LabelDesatStrength = nullptr;
    TClickSlider* trbDesatStrength = nullptr;
    QSpinBox* edtDesatStrength = nullptr;
    QPushButton* btnApplyTranslucent = nullptr;
    QPushButton* btnCancelTranslucent = nullptr;
};

class THistoryGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit THistoryGroup(QWidget* Parent);
    // The history's lines in the list, the current state's selected.
    void ShowLines(const THistoryRecorder& History);
    QListWidget* lstHistory = nullptr;
    QPushButton* btnUndo = nullptr;
    QPushButton* btnRedo = nullptr;
};

} // namespace tessel
