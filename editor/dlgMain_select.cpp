// Select all, deselect, leaving selection mode, and the marching outline of the selection.
#include "editor/dlgMain.h"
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
#include <QTimer>

namespace tessel {

void TForm1::BuildSelectionCommands() {
    mnuSelection = new QMenu("Selection", this);
    mnuSelection->setObjectName("mnuSelection");
    menuBar()->insertMenu(Help1->menuAction(), mnuSelection);
    auto Action = [this](const char* Name, QKeySequence Key, auto Slot) {
        QAction* A = mnuSelection->addAction(Name);
        A->setObjectName(Name);
        A->setShortcut(Key);
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    actSelectAll = Action("actSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A), &TForm1::actSelectAllExecute);
    actDeselect = Action("actDeselect", QKeySequence(Qt::CTRL | Qt::Key_D), &TForm1::actDeselectExecute);
    connect(chkShowSelection, &QCheckBox::toggled, this, &TForm1::chkShowSelectionClick);
}

void TForm1::ApplySelectionLanguage() {
    mnuSelection->setTitle(QString::fromStdString(GetLanguageText("Menu_Selection")));
    actSelectAll->setText(QString::fromStdString(GetLanguageText("act_Select_All")));
    actDeselect->setText(QString::fromStdString(GetLanguageText("act_DeSelect")));
}

// ---- commands ----

namespace {

// Clears the shared command guard one TimerCheck interval after the command, however it ends.
struct TCommandGuard {
    QTimer* Timer;
    ~TCommandGuard() { Timer->start(); }
};

} // namespace

void TForm1::RunSelectionCommand(const QAction* Command, void (TMyFilter::*Change)(),
                                 const std::string& Caption, const std::function<void()>& Then) {
    if (FCommandBusy) return;
    FCommandBusy = true;
    const TCommandGuard Guard{TimerCheck};
    if (!FDocument || !Command->isEnabled() || FDocument->IsHistoryPrepared()) return;
    UpdateCurrentTool();
    FDocument->PrepareHistoryEvent(osMarked);
    (FDocument.get()->*Change)();
    RecordHistoryStep(osMarked, Caption);
    QApplication::processEvents();
    if (Then) Then();
}

void TForm1::actSelectAllExecute() {
    RunSelectionCommand(actSelectAll, &TMyFilter::SelectAll, GetLanguageText("act_Select_All"), [this] {
        FShowSelectionBorder = chkShowSelection->isChecked();
        PanelRetouch->chkShowSelection2->setChecked(true);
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
    RunSelectionCommand(actDeselect, &TMyFilter::Deselect, GetLanguageText("act_DeSelect"), {});
}

void TForm1::LeaveSelectMode() {
    if (!FSelectMode) return;
    QElapsedTimer Took;
    Took.start();
    SetSelectMode(false);
    actHandExecute();
    LogMemo().addLine(QString::asprintf("feather time = %.3f sec", Took.elapsed() / 1000.0).toStdString());
}

void TForm1::chkShowSelectionClick() {
    FShowSelectionBorder = chkShowSelection->isChecked();
    DrawOrEraseSelectionBorder(true);
}

// ---- the outline ----

bool TForm1::SelectionBorderShown() const {
    return FDocument && FSelectionBorder && FShowSelectionBorder && !WarpViewShown() &&
           FDocument->GetSelection() && FDocument->GetSelection()->HasSelection;
}

void TForm1::RebuildSelectionBorder() {
    EraseSelectionBorder();
    if (!FDocument) {
        FSelectionBorder.reset();
        return;
    }
    const int W = FDocument->GetWidth(), H = FDocument->GetHeight();
    if (!FSelectionBorder || FSelectionBorder->GetWidth() != W || FSelectionBorder->GetHeight() != H)
        FSelectionBorder = std::make_unique<TSelectionBorder>(W, H);
    if (const TDABSelect* Selection = FDocument->GetSelection())
        FSelectionBorder->BuildFromSelection(*Selection);
    RefreshSelectionBorder(true);
}

void TForm1::RefreshSelectionBorder(bool Remap) {
    if (!FSelectionBorder) return;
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
    if (!SelectionBorderShown()) return;
    FSelectionBorder->AdvancePhase();
    RefreshSelectionBorder(false);
}

void TForm1::DrawSelectionBorder() {
    if (!SelectionBorderShown() || Image1->Bitmap().isNull()) return;
    if (FSelectionBorderZoom != FZoom) {
        FSelectionBorder->MapEdgesToZoom(FZoom);
        FSelectionBorderZoom = FZoom;
    }
    FSelectionBorder->DrawMappedPoints(Image1->Bitmap(), FViewOffset);
    FSelectionBorderDrawn = BorderBounds();
    Image1->Invalidate(FSelectionBorderDrawn);
}

QRect TForm1::BorderBounds() const {
    QRect Bounds;
    if (!FSelectionBorder) return Bounds;
    int L = INT32_MAX, T = INT32_MAX, R = INT32_MIN, B = INT32_MIN;
    for (const TBorderPoint& P : FSelectionBorder->Points()) {
        L = std::min(L, P.X), T = std::min(T, P.Y), R = std::max(R, P.X), B = std::max(B, P.Y);
    }
    if (L > R) return Bounds;
    return QRect(QPoint(L, T) + FViewOffset, QPoint(R, B) + FViewOffset) & Image1->rect();
}

void TForm1::EraseSelectionBorder() {
    const QRect Drawn = std::exchange(FSelectionBorderDrawn, QRect());
    if (Drawn.isEmpty() || !FDocument || WarpViewShown() || Image1->Bitmap().isNull()) return;
    // The photo painted back where the outline was.
    PaintDocumentRect(Image1, Drawn, false, -1);
    Image1->Invalidate(Drawn);
}

} // namespace tessel
