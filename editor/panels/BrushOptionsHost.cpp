/*
 * Runs the long-lived options form for whichever owner has opened it. Values go from the owner
 * into the form when it opens or the tool changes. On the way back the form raises flags, and the
 * timer's Poll clears them and calls the owner. FCloseRequested on the form is the open or closed
 * state that hosts share, true meaning closed, while a running timer marks the host that has it
 * open. The workspace class at the end joins a workspace's tools and its frame's callbacks to a
 * host.
 */
#include "editor/panels/BrushOptionsHost.h"

#include "editor/BrushOptions.h"
#include "editor/FormTable.h"
#include "widgets/WorkspaceFrame.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tessel {

TBrushOptionsHost::TBrushOptionsHost(TBrushOptionsOwner& Owner, QWidget* ViewPanel, QWidget* View,
                                     QObject* Parent)
    : QObject(Parent), FOwner(Owner), FViewPanel(ViewPanel), FView(View) {
    setObjectName("BrushOptionsHost");
    tmrOrigLevelPreview = new QTimer(this);
    tmrOrigLevelPreview->setObjectName("tmrOrigLevelPreview");
    tmrOrigLevelPreview->setInterval(10);
    connect(tmrOrigLevelPreview, &QTimer::timeout, this, &TBrushOptionsHost::Poll);
}

void TBrushOptionsHost::Toggle(int X, int Y) {
    tmrOrigLevelPreview->stop();
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options) return;
    if (!Options->FCloseRequested) {
        Close();
        return;
    }
    // Asked before anything on the form changes, so a click with a tool that has no layout leaves
    // it closed and the timer stopped.
    const int Layout = FOwner.CurrentBrushOptionsLayout();
    if (Layout < 0) return;
    // Cleared before the timer starts, or the first Poll would take the form for closed. The
    // placement below caps Y: a form 250 high in a panel 600 high, clicked at 500, goes to 350.
    Options->FCloseRequested = false;
    // Over a modal workspace only its own child windows take input.
    if (QWidget* Window = FView->window(); Window->isModal() && Options->parentWidget() != Window)
        Options->setParent(Window, Options->windowFlags());
    // Beside the pointer, kept within the view's height.
    Options->move(FViewPanel->mapToGlobal(
        FView->mapTo(FViewPanel, QPoint(X, std::min(Y, FViewPanel->height() - Options->height())))));
    ShowCurrentTool(*Options, Layout);
    tmrOrigLevelPreview->start();
}

void TBrushOptionsHost::ShowCurrentTool(TfrmBrushOptions& Options, int Layout) {
    Options.setWindowTitle(FOwner.BrushOptionsCaption());
    FOwner.GiveBrushOptionValues(Options);
    Options.ShowLayout(Layout);
}

void TBrushOptionsHost::ToolChanged() {
    if (!tmrOrigLevelPreview->isActive()) return; // not open for this owner
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options || Options->FCloseRequested) return;
    const int Layout = FOwner.CurrentBrushOptionsLayout();
    if (Layout < 0) {
        Close();
        return;
    }
    ShowCurrentTool(*Options, Layout);
}

void TBrushOptionsHost::Close() {
    tmrOrigLevelPreview->stop();
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options) return;
    Options->close();
    Options->FCloseRequested = true;
    // Closed, it belongs to no window, so it outlives whichever window opened it last.
    if (Options->parentWidget()) Options->setParent(nullptr, Options->windowFlags());
}

void TBrushOptionsHost::Poll() {
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options) {
        tmrOrigLevelPreview->stop();
        return;
    }
    const bool Active = Options->isActiveWindow();
    // The flag is cleared before the owner is called, so a change raised during the call waits for
    // the next tick. Values are taken ahead of the close test below, so a last change still
    // arrives when the form was closed from within.
    if (Options->FChanged) {
        Options->FChanged = false;
        FOwner.TakeBrushOptionValues(*Options);
    }
    if (Active && Options->FMouseEntered) {
        // Over the window the pointer is no brush.
        Options->FMouseEntered = false;
        FOwner.HideBrushOutline();
    }
    // Closed from within (Escape, its close button), or left for another window once it
    // has had the activation (without a window manager it may never get it).
    if (Options->FCloseRequested || (!Active && Options->FWasActive)) Close();
}

namespace {
constexpr int kFuzzinessLayout = 5; // the magic wand's fuzziness alone
} // namespace

TWorkspaceBrushOptions::TWorkspaceBrushOptions(QWidget* Workspace, TWorkspaceFrame& Frame,
                                               TWorkspaceBrushTools& Tools)
    : QObject(Workspace), FTools(Tools),
      FHost(new TBrushOptionsHost(*this, Frame.PnImage, Frame.Image1, this)) {
    // Both callbacks hold this object, so the frame must not call them once it is destroyed.
    Frame.ToggleBrushOptions = [this](int X, int Y) { FHost->Toggle(X, Y); };
    Frame.CloseBrushOptions = [this] { FHost->Close(); };
}

int TWorkspaceBrushOptions::CurrentBrushOptionsLayout() const {
    return FTools.ToolOptionsLayout();
}

QString TWorkspaceBrushOptions::BrushOptionsCaption() const {
    return FTools.BrushOptionsCaption();
}

void TWorkspaceBrushOptions::GiveBrushOptionValues(TfrmBrushOptions& Options) const {
    const TWorkspaceBrush Values = FTools.BrushOptionValues();
    Options.SetBrushSize(Values.Size);
    Options.SetBrushOpacity(Values.Opacity);
    Options.SetBrushHardness(Values.Hardness);
    // For other layouts the form keeps the fuzziness it had, and TakeBrushOptionValues passes that
    // on with the other three values.
    if (FTools.ToolOptionsLayout() == kFuzzinessLayout) Options.SetMagicWandFuzziness(Values.Fuzziness);
}

void TWorkspaceBrushOptions::TakeBrushOptionValues(const TfrmBrushOptions& Options) {
    FTools.TakeBrushOptionValues(
        {Options.BrushSize, Options.BrushOpacity, Options.BrushHardness, Options.MagicWandFuzziness});
}

void TWorkspaceBrushOptions::HideBrushOutline() {
    FTools.HideBrushOutline();
}

} // namespace tessel
