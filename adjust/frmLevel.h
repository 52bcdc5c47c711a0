// The levels dialog: master input and output points, gamma, per-channel black and white
// points found automatically or picked from the picture, over a histogram. The host fills
// Histograms before showing it, polls Changed while it is open and reads Params after OK.
// A compact showing (for the compositing workspaces) leaves out the output and picking
// panel.
#pragma once
#include "adjust/DialogParts.h"
#include "adjust/HistogramView.h"
#include "engine/op_color.h"

#include <QPoint>
#include <QTimer>

#include <cstdint>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tessel {

class TClickSlider;
class TGammaPair;
class TLevelPointPair;
class TViewColorPick;

class TfrmLevels : public TParamsDialog {
    Q_OBJECT
public:
    explicit TfrmLevels(QWidget* Parent = nullptr);

    // Sliders, channel points, histograms and swatches back to where they start; commits
    // nothing.
    void ResetLevels();
    // Params.Master := the sliders, Params.Gamma := 1 / the gamma shown; Changed := true.
    void CommitLevels();
    void AutoLevels();
    // The colour's red, green and blue become the channels' input black (white) points.
    void SetBlackFromColor();
    void SetWhiteFromColor();
    void EnterPickMode(bool On);
    void ApplyLanguage(bool Compact);
    void DrawHistograms();

    THistograms Histograms{};      // filled by the host before showing
    THistograms SavedHistograms{}; // as they were at showing
    TLevelsParams Params;          // committed: Master, the channels, Gamma
    TPackedColor BlackColor = 0x000000, WhiteColor = 0xFFFFFF;
    bool Changed = false; // the host clears it
    bool PickBlackRequested = false, PickWhiteRequested = false;
    bool PickedColorReady = false; // set by the host with BlackColor or WhiteColor
    QPoint PickPoint;              // screen point of the last pick
    bool Compact = false;          // set by a host before showing
    TTextLookup Texts;             // applied at every showing

    QDoubleSpinBox* edtInputLow = nullptr;
    QDoubleSpinBox* edtInputHigh = nullptr;
    QDoubleSpinBox* edtGamma = nullptr;
    QWidget* Panel1 = nullptr;
    THistogramView* Image1 = nullptr;
    TClickSlider* trbInputLow = nullptr;
    TClickSlider* trbInputHigh = nullptr;
    TClickSlider* trbGamma = nullptr;
    QWidget* Panel2 = nullptr;
    QDoubleSpinBox* edtOutputLow = nullptr;
    QDoubleSpinBox* edtOutputHigh = nullptr;
    TClickSlider* trbOutputLow = nullptr;
    TClickSlider* trbOutputHigh = nullptr;
    QPushButton* Shape1 = nullptr; // black swatch
    QPushButton* Shape2 = nullptr; // white swatch
    QPushButton* btnPickBlack = nullptr;
    QPushButton* btnPickWhite = nullptr;
    QPushButton* btnAutolevel = nullptr;
    QWidget* Panel3 = nullptr;
    QPushButton* Button1 = nullptr;   // reset
    QPushButton* RzBitBtn1 = nullptr; // OK
    QPushButton* RzBitBtn2 = nullptr; // Cancel
    QLabel* Label1 = nullptr;         // input levels
    QLabel* Label7 = nullptr;         // input low
    QLabel* Label8 = nullptr;         // input high
    QLabel* Label3 = nullptr;         // gamma
    QLabel* Label2 = nullptr;         // output levels
    QLabel* Label6 = nullptr;         // output low
    QLabel* Label9 = nullptr;         // output high
    QLabel* Label4 = nullptr;         // pick black
    QLabel* Label5 = nullptr;         // pick white
    QTimer tmrColorPicking;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void RemapFromChannels();
    void PaintSwatches();
    void SwatchClicked(bool Black);
    void PickClicked(QPoint Global);
    void tmrColorPickingTimer();
    void RzBitBtn1Click();

    TLevelPointPair* FInput = nullptr;
    TLevelPointPair* FOutput = nullptr;
    TGammaPair* FGamma = nullptr;
    TViewColorPick* FPick = nullptr;
};

} // namespace tessel
