// The main window as owner of the floating brush options window: the current tool's
// values given to it and the user's changes taken back (the host polls and closes it).
#include "editor/BrushOptions.h"
#include "editor/CanvasOverlays.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>

namespace tessel {

namespace {

constexpr int kWarpPage = 2;

} // namespace

void TForm1::ToggleBrushOptions(int X, int Y) {
    BrushOptionsHost->Toggle(X, Y);
}

void TForm1::CloseBrushOptions() {
    BrushOptionsHost->Close();
}

int TForm1::CurrentBrushOptionsLayout() const {
    const TTool* Tool = CurrentTool();
    return Tool ? Tool->OptionsLayout() : -1;
}

QString TForm1::BrushOptionsCaption() const {
    if (!FToolsPanel->grpSelOption->isHidden()) return FToolsPanel->grpSelOption->title();
    if (!FToolsPanel->grpBrushOption->isHidden()) return FToolsPanel->grpBrushOption->title();
    if (!PanelIwarp->isHidden()) return PanelIwarp->grpBrushOption_iwarp->title();
    return {};
}

void TForm1::GiveBrushOptionValues(TfrmBrushOptions& Options) const {
    const TTool* Tool = CurrentTool();
    if (const int WarpSlot = Tool ? Tool->WarpSlot() : -1; WarpSlot >= 0) {
        const size_t Slot = size_t(WarpSlot);
        Options.SetBrushSize(FWarpBrushSizes[Slot]);
        Options.SetBrushOpacity(FWarpBrushOpacities[Slot]);
        return;
    }
    const TToolSlot& Values = FToolSlots[size_t(std::clamp(FCurrentSlot, 0, kToolSlotCount - 1))];
    Options.SetBrushSize(Values.Size);
    Options.SetBrushOpacity(Values.Opacity);
    Options.SetBrushHardness(Values.Hardness);
    Options.SetFeather(static_cast<int>(FToolsPanel->edtFeather->value()));
}

void TForm1::HideBrushOutline() {
    CirCursor->hide();
}

void TForm1::TakeBrushOptionValues(const TfrmBrushOptions& Options) {
    const TTool* Tool = CurrentTool();
    if (Tool && Tool->Brush() == TBrushKind::Selection) {
        FToolsPanel->trbSelBrushSize->setValue(Options.BrushSize);
        FToolsPanel->trbFeather->setValue(Options.Feather);
        if (PageControl1->currentIndex() == kWarpPage)
            PanelIwarp->trbBrushSize_iwarp->setValue(Options.BrushSize);
        return;
    }
    if (Tool && Tool->WarpSlot() >= 0) {
        PanelIwarp->trbBrushSize_iwarp->setValue(Options.BrushSize);
        PanelIwarp->trbBrushOpacity_iwarp->setValue(Options.BrushOpacity);
        return;
    }
    FToolsPanel->trbBrushSize->setValue(Options.BrushSize);
    if (FCurrentSlot >= 0 && FCurrentSlot < kToolSlotCount)
        FToolSlots[size_t(FCurrentSlot)].Hardness = std::min(Options.BrushHardness, 254);
    ((Tool && (Tool->Traits() & kStampOpacity)) ? FToolsPanel->trbStampBrushOpacity
                                                : FToolsPanel->trbBrushOpacity)
        ->setValue(Options.BrushOpacity);
    ApplyBrushSettings();
}

} // namespace tessel
