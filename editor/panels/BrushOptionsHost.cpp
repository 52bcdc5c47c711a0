#include "editor/panels/BrushOptionsHost.h"

#include "editor/BrushOptions.h"
#include "editor/FormTable.h"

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
    const int Layout = FOwner.CurrentBrushOptionsLayout();
    if (Layout < 0) return;
    Options->FCloseRequested = false;
    Options->setWindowTitle(FOwner.BrushOptionsCaption());
    // Beside the pointer, kept within the view's height.
    Options->move(FViewPanel->mapToGlobal(
        FView->mapTo(FViewPanel, QPoint(X, std::min(Y, FViewPanel->height() - Options->height())))));
    FOwner.GiveBrushOptionValues(*Options);
    Options->ShowLayout(Layout);
    tmrOrigLevelPreview->start();
}

void TBrushOptionsHost::Close() {
    tmrOrigLevelPreview->stop();
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    if (!Options) return;
    Options->close();
    Options->FCloseRequested = true;
}

void TBrushOptionsHost::Poll() {
    auto* Options = FindLongLivedForm<TfrmBrushOptions>();
    // A closed window has nothing to hand over; the timer may be polling a dialog for the
    // owner meanwhile, so it keeps running.
    if (!Options || (Options->FCloseRequested && !Options->isVisible())) return;
    const bool Active = Options->isActiveWindow();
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

} // namespace tessel
