// Select all, deselect, leaving selection mode, and the marching outline of the selection.
#include "editor/dlgMain.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"

#include "engine/core.h"
#include "platform/Sinks.h"
#include "widgets/SelectionBorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTimer>

namespace tessel {

namespace {

// Tab positions in PageControl1, which ShowSelectionAsPageSays compares with the current page.
constexpr int kRetouchPage = 0;
constexpr int kEffectPage = 2;

} // namespace

void TForm1::BuildSelectionCommands() {
    mnuSelection = new QMenu("Selection", this);
    mnuSelection->setObjectName("mnuSelection");
    menuBar()->insertMenu(Help1->menuAction(), mnuSelection);
    // The one name serves as object name and first menu text. ApplySelectionLanguage replaces the
    // text later, while the object name stays. An empty key sequence gives no shortcut.
    auto Action = [this](const char* Name, QKeySequence Key, auto Slot) {
        QAction* A = mnuSelection->addAction(Name);
        A->setObjectName(Name);
        A->setShortcut(Key);
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    actSelectAll = Action("actSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A), &TForm1::actSelectAllExecute);
    actDeselect = Action("actDeselect", QKeySequence(Qt::CTRL | Qt::Key_D), &TForm1::actDeselectExecute);
    actApplySelect = Action("actApplySelect", QKeySequence(), &TForm1::actApplySelectExecute);
    // Reselect has its key only, no menu item.
    ActReselect = new QAction(this);
    ActReselect->setObjectName("ActReselect");
    ActReselect->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    // A shortcut works only once its action belongs to a widget, and no menu holds this one, so
    // the window takes it.
    addAction(ActReselect);
    connect(ActReselect, &QAction::triggered, this, &TForm1::ActReselectExecute);
    // These hang on toggled, so a box set from code, as in actSelectAllExecute, runs its slot too,
    // provided the state really changes.
    connect(chkShowSelection, &QCheckBox::toggled, this, &TForm1::chkShowSelectionClick);
    connect(PanelRetouch->chkShowSelection2, &QCheckBox::toggled, this, &TForm1::chkShowSelection2Click);
    connect(PanelRedeye->chkShowSelection3, &QCheckBox::toggled, this, &TForm1::chkShowSelection3Click);
}

// Needs the menu and actions that BuildSelectionCommands creates.
void TForm1::ApplySelectionLanguage() {
    mnuSelection->setTitle(QString::fromStdString(GetLanguageText("Menu_Selection")));
    actSelectAll->setText(QString::fromStdString(GetLanguageText("act_Select_All")));
    actDeselect->setText(QString::fromStdString(GetLanguageText("act_DeSelect")));
    actApplySelect->setText(QString::fromStdString(GetLanguageText("act_Apply_Select")));
    actApplySelect->setToolTip(QString::fromStdString(GetLanguageText("act_Apply_Select")) +
                               " (Right Click)");
}

// ---- commands ----

namespace {

// Clears the shared command guard one TimerCheck interval after the command, however it ends.
struct TCommandGuard {
    QTimer* Timer;
    ~TCommandGuard() { Timer->start(); }
};

} // namespace

// Runs one selection operation as one history step. Then is called only if the command went
// through, after the step is recorded.
void TForm1::RunSelectionCommand(const QAction* Command, int Op, const std::string& Caption,
                                 const std::function<void()>& Then) {
    // The processEvents call below can deliver another shortcut while this command still runs; it
    // is turned away here.
    if (FCommandBusy) return;
    FCommandBusy = true;
    // Created after the busy check, so a refused command does not restart the timer, while every
    // later return does start it.
    const TCommandGuard Guard{TimerCheck};
    // A history event already prepared is still waiting to be recorded, and a second must not
    // begin inside it.
    if (!FDocument || !Command->isEnabled() || FDocument->IsHistoryPrepared()) return;
    if (!EndEyebrowAdding(true, true)) return;
    UpdateCurrentTool();
    FDocument->PrepareHistoryEvent(osMarked);
    ApplyToolAt(Op, 0, 0);
    RecordHistoryStep(osMarked, Caption);
    QApplication::processEvents();
    if (Then) Then();
}

void TForm1::actSelectAllExecute() {
    RunSelectionCommand(actSelectAll, kSelectAllOp, GetLanguageText("act_Select_All"), [this] {
        PanelRetouch->chkShowSelection2->setChecked(true);
        // Read only after the box is checked: on the Retouch page, that change can itself end
        // selection mode through chkShowSelection2Click.
        if (FSelectMode) return;
        // Out of selection mode the whole photo is shown feathered at once.
        FDocument->FDisplayKind = osOutput;
        FShowSelectionBorder = PanelRetouch->chkShowSelection2->isChecked();
        FDocument->FeatherSelection(FToolsPanel->edtFeather->value());
        FFeatherChanged = false;
        RebuildSelectionBorder();
    });
}

void TForm1::actDeselectExecute() {
    // The selection dropped is kept for Reselect.
    std::unique_ptr<TDABSelect> Dropped;
    // The copy is made before the command empties the mask. With no active selection Dropped stays
    // null, and a selection kept earlier is not lost.
    if (FDocument && SelectionActive()) {
        const TDABSelect& Selection = *FDocument->GetSelection();
        Dropped = std::make_unique<TDABSelect>(Selection.W, Selection.H, false);
        Dropped->CopyOverlap(Selection);
    }
    RunSelectionCommand(actDeselect, kDeselectOp, GetLanguageText("act_DeSelect"), [&] {
        // Handed over only when the command went through, so a refused Deselect leaves the kept
        // selection as it was.
        if (Dropped) FDeselected = std::move(Dropped);
    });
}

// Returns false for an id that is not a selection operation, with nothing changed or redrawn.
bool TForm1::ApplySelectionOp(int Op) {
    if (Op == kSelectAllOp) {
        FDocument->SelectAll();
        FShowSelectionBorder = chkShowSelection->isChecked();
    } else if (Op == kDeselectOp) {
        FDocument->Deselect();
    } else if (Op == kReselectOp) {
        FDocument->ToggleSelectionActive();
    } else {
        return false;
    }
    RedrawView(false);
    return true;
}

// There are two ways back: a mask emptied by Deselect is refilled from the kept copy, while a mask
// that is still there only has its switch toggled.
void TForm1::ActReselectExecute() {
    if (!FDocument || !ActReselect->isEnabled() || FDocument->IsHistoryPrepared()) return;
    if (!EndEyebrowAdding(true, true)) return;
    UpdateCurrentTool();
    if (ReselectDeselected()) return;
    ApplyToolAt(kReselectOp, 0, 0);
    if (FSelectMode) actHandExecute();
    RebuildSelectionBorder();
    RedrawView(false);
    QApplication::processEvents();
}

bool TForm1::ReselectDeselected() {
    TDABSelect& Selection = *FDocument->GetSelection();
    // The mask's bounds, the selection's switch left as it is (a switched-off selection
    // still holds its mask).
    const bool Switched = Selection.HasSelection;
    TRect Mask;
    Selection.GetBounds(Mask);
    Selection.SetHasSelection(Switched);
    // The kept copy is used only on an empty mask of the same size. One kept from a 4000 by 3000
    // photo is refused on a 3000 by 4000 one, and the caller falls back to the toggle.
    if (!RectIsEmpty(Mask) || !FDeselected || FDeselected->W != Selection.W || FDeselected->H != Selection.H)
        return false;
    // Nothing is selected since Deselect dropped it: the selection comes back as a step.
    FDocument->PrepareHistoryEvent(osMarked);
    // Copied, not moved, so the kept selection can be brought back again later.
    Selection.CopyOverlap(*FDeselected);
    Selection.SetHasSelection(true);
    // The mask may reach anywhere in the photo, so the whole of it is marked.
    FDocument->MarkChanged(0, 0, Selection.W, Selection.H);
    RecordHistoryStep(osMarked, GetLanguageText("act_Reselect"));
    if (FSelectMode) actHandExecute();
    return true;
}

void TForm1::actApplySelectExecute() {
    if (!FDocument) return;
    if (!EndEyebrowAdding(true, true)) return;
    UpdateCurrentTool();
    LeaveSelectMode();
}

// Does nothing outside selection mode, so callers need not check and no time is logged.
void TForm1::LeaveSelectMode() {
    if (!FSelectMode) return;
    QElapsedTimer Took;
    Took.start();
    // Leaving the mode feathers the selection; the logged time covers this and the switch to the
    // hand.
    SetSelectMode(false);
    actHandExecute();
    LogMemo().addLine(QString::asprintf("feather time = %.3f sec", Took.elapsed() / 1000.0).toStdString());
}

// Also called directly by ShowSelectionAsPageSays, so it reads the box's state instead of relying
// on a signal.
void TForm1::chkShowSelectionClick() {
    FShowSelectionBorder = chkShowSelection->isChecked();
    DrawOrEraseSelectionBorder(true);
}

void TForm1::chkShowSelection2Click() {
    ShowSelectionAsPageSays(PanelRetouch->chkShowSelection2, kRetouchPage);
}

void TForm1::chkShowSelection3Click() {
    ShowSelectionAsPageSays(PanelRedeye->chkShowSelection3, kEffectPage);
}

void TForm1::ShowSelectionAsPageSays(const QCheckBox* Box, int Page) {
    // A page's box counts only while its page is in front; changing it from code on another page
    // has no effect here.
    if (!FDocument || PageControl1->currentIndex() != Page) return;
    {
        // The main box is set silently, or its slot would draw the outline before selection mode
        // is left. The direct call at the end also covers a box that already had this state and
        // would send no signal.
        const QSignalBlocker Quiet(chkShowSelection);
        chkShowSelection->setChecked(Box->isChecked());
    }
    LeaveSelectMode();
    chkShowSelectionClick();
}

// ---- the outline ----

bool TForm1::SelectionBorderShown() const {
    // The check box alone is not enough: an outline must have been built, the warp view must be
    // away and the selection switched on.
    return FDocument && FSelectionBorder && FShowSelectionBorder && !WarpViewShown() &&
           FDocument->GetSelection() && FDocument->GetSelection()->HasSelection;
}

void TForm1::RebuildSelectionBorder() {
    // Erased first, while FSelectionBorderDrawn still tells where the old outline lies.
    EraseSelectionBorder();
    if (!FDocument) {
        FSelectionBorder.reset();
        return;
    }
    const int W = FDocument->GetWidth(), H = FDocument->GetHeight();
    // The outline object is reused until the photo's size changes, and is then made anew for that
    // size.
    if (!FSelectionBorder || FSelectionBorder->GetWidth() != W || FSelectionBorder->GetHeight() != H)
        FSelectionBorder = std::make_unique<TSelectionBorder>(W, H);
    if (const TDABSelect* Selection = FDocument->GetSelection())
        FSelectionBorder->BuildFromSelection(*Selection);
    // Mapping is forced because the edges are new even when the zoom is not; the zoom test alone
    // would miss that.
    RefreshSelectionBorder(true);
}

void TForm1::RefreshSelectionBorder(bool Remap) {
    if (!FSelectionBorder) return;
    // Mapped points are good for one zoom only, so FSelectionBorderZoom remembers which zoom they
    // were made for.
    if (Remap || FSelectionBorderZoom != FZoom) {
        FSelectionBorder->MapEdgesToZoom(FZoom);
        FSelectionBorderZoom = FZoom;
    }
    DrawSelectionBorder();
}

void TForm1::DrawOrEraseSelectionBorder(bool Remap) {
    if (FShowSelectionBorder)
        RefreshSelectionBorder(Remap);
    else
        EraseSelectionBorder();
}

void TForm1::AnimateSelectionBorder() {
    // Checked before the phase moves, so a hidden outline costs nothing and does not advance.
    if (!SelectionBorderShown()) return;
    FSelectionBorder->AdvancePhase();
    RefreshSelectionBorder(false);
}

void TForm1::DrawSelectionBorder() {
    if (!SelectionBorderShown() || Image1->Bitmap().isNull()) return;
    // Repeats the zoom test for callers that come here without RefreshSelectionBorder.
    if (FSelectionBorderZoom != FZoom) {
        FSelectionBorder->MapEdgesToZoom(FZoom);
        FSelectionBorderZoom = FZoom;
    }
    // The outline goes straight into the view's bitmap, over the photo, so removing it means
    // painting the photo again.
    FSelectionBorder->DrawMappedPoints(Image1->Bitmap(), FViewOffset);
    // The area is remembered for EraseSelectionBorder, which would otherwise not know what to
    // repaint after a scroll or zoom.
    FSelectionBorderDrawn = BorderBounds();
    Image1->Invalidate(FSelectionBorderDrawn);
}

QRect TForm1::BorderBounds() const {
    QRect Bounds;
    if (!FSelectionBorder) return Bounds;
    // The limits start inside out, so with no points L stays greater than R and an empty rectangle
    // is returned.
    int L = INT32_MAX, T = INT32_MAX, R = INT32_MIN, B = INT32_MIN;
    for (const TBorderPoint& P : FSelectionBorder->Points()) {
        L = std::min(L, P.X), T = std::min(T, P.Y), R = std::max(R, P.X), B = std::max(B, P.Y);
    }
    if (L > R) return Bounds;
    // Points (10, 20) and (30, 25) with a view offset of (5, -3) give corners (15, 17) and (35,
    // 22). QRect counts both corners, so that is 21 by 6 pixels before clipping to the view.
    return QRect(QPoint(L, T) + FViewOffset, QPoint(R, B) + FViewOffset) & Image1->rect();
}

void TForm1::EraseSelectionBorder() {
    // The remembered area is emptied as it is read, even if nothing can be painted now, so a
    // second call does not repaint an outdated place.
    const QRect Drawn = std::exchange(FSelectionBorderDrawn, QRect());
    if (Drawn.isEmpty() || !FDocument || WarpViewShown() || Image1->Bitmap().isNull()) return;
    // The photo painted back where the outline was.
    PaintDocumentRect(Image1, Drawn, false, -1);
    Image1->Invalidate(Drawn);
}

} // namespace tessel
