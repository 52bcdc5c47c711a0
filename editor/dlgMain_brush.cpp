// The main window as owner of the floating brush options window: the current tool's
// values given to it and the user's changes taken back (the host polls and closes it).
#include "editor/BrushOptions.h"
#include "editor/CanvasOverlays.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>

namespace tessel {

namespace {

constexpr int kFirstWarpTool = 152;
constexpr int kWarpPage = 2;
constexpr int kStampTool = 15;

bool IsWarpTool(int Tool) {
    return Tool >= kFirstWarpTool && Tool <= 165;
}

// The layout of the brush options window that Tool uses; -1 for a tool without one.
int BrushOptionsLayout(int Tool) {
    switch (Tool) {
    case 0:
    case 1:
    case 50:
        return 2;
    case 2:
    case 3:
    case 15:
    case 20:
    case 24:
    case 25:
    case 27:
    case 40:
        return 1;
    case 13:
    case 152:
    case 153:
    case 154:
    case 157:
    case 160:
        return 0;
    case 17:
    case 163:
    case 164:
        return 3;
    case 35:
        return 4;
    case 52:
        return 6;
    default:
        return -1;
    }
}

} // namespace

void TForm1::ToggleBrushOptions(int X, int Y) {
    BrushOptionsHost->Toggle(X, Y);
}

void TForm1::CloseBrushOptions() {
    BrushOptionsHost->Close();
}

int TForm1::CurrentBrushOptionsLayout() const {
    return BrushOptionsLayout(FCurrentTool);
}

QString TForm1::BrushOptionsCaption() const {
    if (!grpSelOption->isHidden()) return grpSelOption->title();
    if (!grpBrushOption->isHidden()) return grpBrushOption->title();
    if (!PanelIwarp->isHidden()) return PanelIwarp->grpBrushOption_iwarp->title();
    return {};
}

void TForm1::GiveBrushOptionValues(TfrmBrushOptions& Options) const {
    const int Tool = FCurrentTool;
    if (IsWarpTool(Tool)) {
        const size_t Slot = size_t(Tool - kFirstWarpTool);
        Options.SetBrushSize(FWarpBrushSizes[Slot]);
        Options.SetBrushOpacity(FWarpBrushOpacities[Slot]);
        return;
    }
    const TToolSlot& Values = FToolSlots[size_t(std::clamp(FCurrentSlot, 0, kToolSlotCount - 1))];
    Options.SetBrushSize(Values.Size);
    Options.SetBrushOpacity(Values.Opacity);
    Options.SetBrushHardness(Values.Hardness);
    Options.SetFeather(static_cast<int>(edtFeather->value()));
}

void TForm1::HideBrushOutline() {
    CirCursor->hide();
}

void TForm1::TakeBrushOptionValues(const TfrmBrushOptions& Options) {
    const int Tool = FCurrentTool;
    if (Tool == 0 || Tool == 1 || Tool == 50) {
        trbSelBrushSize->setValue(Options.BrushSize);
        trbFeather->setValue(Options.Feather);
        if (PageControl1->currentIndex() == kWarpPage)
            PanelIwarp->trbBrushSize_iwarp->setValue(Options.BrushSize);
        return;
    }
    if (IsWarpTool(Tool)) {
        PanelIwarp->trbBrushSize_iwarp->setValue(Options.BrushSize);
        PanelIwarp->trbBrushOpacity_iwarp->setValue(Options.BrushOpacity);
        return;
    }
    trbBrushSize->setValue(Options.BrushSize);
    if (FCurrentSlot >= 0 && FCurrentSlot < kToolSlotCount)
        FToolSlots[size_t(FCurrentSlot)].Hardness = std::min(Options.BrushHardness, 254);
    (Tool == kStampTool ? trbStampBrushOpacity : trbBrushOpacity)->setValue(Options.BrushOpacity);
    ApplyBrushSettings();
}

} // namespace tessel
