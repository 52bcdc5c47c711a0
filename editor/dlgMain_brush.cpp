// The main window as owner of the floating brush options window: a right click opens it
// with the current tool's values, a timer takes what the user changes there, and the
// window closes when it loses the activation or the main window closes.
#include "editor/BrushOptions.h"
#include "editor/CanvasOverlays.h"
#include "editor/FormTable.h"
#include "editor/dlgMain.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace tessel {

namespace {

constexpr int kWarpPage = 2;

} // namespace

void TForm1::BuildBrushOptionsPolling() {
    tmrOrigLevelPreview = new QTimer(this);
    tmrOrigLevelPreview->setObjectName("tmrOrigLevelPreview");
    tmrOrigLevelPreview->setInterval(10);
    connect(tmrOrigLevelPreview, &QTimer::timeout, this, &TForm1::tmrOrigLevelPreviewTimer);
}

void TForm1::ToggleBrushOptions(int X, int Y) {
    tmrOrigLevelPreview->stop();
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options) return;
    if (!Options->FCloseRequested) {
        CloseBrushOptions();
        return;
    }
    const TTool* Tool = CurrentTool();
    const int Layout = Tool ? Tool->OptionsLayout() : -1;
    if (Layout < 0) return;
    Options->FCloseRequested = false;
    Options->setWindowTitle(!FToolsPanel->grpSelOption->isHidden()     ? FToolsPanel->grpSelOption->title()
                            : !FToolsPanel->grpBrushOption->isHidden() ? FToolsPanel->grpBrushOption->title()
                            : PanelIwarp && !PanelIwarp->isHidden() && grpBrushOption_iwarp
                                ? grpBrushOption_iwarp->title()
                                : QString());
    // Beside the pointer, kept within the view's height.
    Options->move(pnImage->mapToGlobal(
        Image1->mapTo(pnImage, QPoint(X, std::min(Y, pnImage->height() - Options->height())))));
    if (const int WarpSlot = Tool->WarpSlot(); WarpSlot >= 0) {
        const size_t Slot = size_t(WarpSlot);
        Options->SetBrushSize(FWarpBrushSizes[Slot]);
        Options->SetBrushOpacity(FWarpBrushOpacities[Slot]);
    } else {
        const TToolSlot& Values = FToolSlots[size_t(std::clamp(FCurrentSlot, 0, kToolSlotCount - 1))];
        Options->SetBrushSize(Values.Size);
        Options->SetBrushOpacity(Values.Opacity);
        Options->SetBrushHardness(Values.Hardness);
        Options->SetFeather(static_cast<int>(FToolsPanel->edtFeather->value()));
    }
    Options->ShowLayout(Layout);
    tmrOrigLevelPreview->start();
}

void TForm1::CloseBrushOptions() {
    tmrOrigLevelPreview->stop();
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options) return;
    Options->close();
    Options->FCloseRequested = true;
}

void TForm1::tmrOrigLevelPreviewTimer() {
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options) {
        tmrOrigLevelPreview->stop();
        return;
    }
    const bool Active = Options->isActiveWindow();
    if (Options->FChanged) {
        Options->FChanged = false;
        TakeBrushOptionValues(*Options);
    }
    if (Active && Options->FMouseEntered) {
        // Over the window the pointer is no brush.
        Options->FMouseEntered = false;
        CirCursor->hide();
    }
    // Closed from within (Escape, its close button), or left for another window once it
    // has had the activation (without a window manager it may never get it).
    if (Options->FCloseRequested || (!Active && Options->FWasActive)) CloseBrushOptions();
}

void TForm1::TakeBrushOptionValues(const TfrmBrushOptions& Options) {
    const TTool* Tool = CurrentTool();
    if (Tool && Tool->Brush() == TBrushKind::Selection) {
        FToolsPanel->trbSelBrushSize->setValue(Options.BrushSize);
        FToolsPanel->trbFeather->setValue(Options.Feather);
        if (PageControl1->currentIndex() == kWarpPage) trbBrushSize_iwarp->setValue(Options.BrushSize);
        return;
    }
    if (Tool && Tool->WarpSlot() >= 0) {
        trbBrushSize_iwarp->setValue(Options.BrushSize);
        trbBrushOpacity_iwarp->setValue(Options.BrushOpacity);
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
