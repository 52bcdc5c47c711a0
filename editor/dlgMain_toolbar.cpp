// The left toolbar beside the view, laid out for the page shown: the selection buttons on
// the Retouch page, so that an automatic selection can be added to and erased from and the
// face-width line drawn at any time; the face-warping buttons while faces are warped. The
// commands that choose the selection brushes work as the layout and the selection allow.
#include "editor/dlgMain.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

constexpr int kSelectionBrush = 0;
constexpr int kEraseSelectionBrush = 1;
constexpr int kFaceWidthTool = 51;
constexpr int kRetouchPage = 0;
constexpr int kToolbarWidth = 32; // a tool button's width

} // namespace

void TForm1::BuildToolbarLayouts() {
    PanelToolbar1 = new QWidget(centralWidget());
    PanelToolbar1->setObjectName("PanelToolbar1");
    auto* Column = new QVBoxLayout(PanelToolbar1);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(2);
    Column->addStretch(1); // the buttons stand at the top
    // One button wide on every page, so that the view keeps its width as pages change; as
    // high as the edition's layouts need.
    PanelToolbar1->setFixedSize(kToolbarWidth, FEdition.ToolbarHeight);
    static_cast<QBoxLayout*>(centralWidget()->layout())->insertWidget(0, PanelToolbar1, 0, Qt::AlignTop);

    auto Command = [this](const char* Name, QKeyCombination Key, void (TForm1::*Slot)()) {
        auto* A = new QAction(this);
        A->setObjectName(Name);
        A->setShortcut(Key);
        addAction(A);
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    actSelect = Command("actSelect", Qt::CTRL | Qt::Key_S, &TForm1::actSelectExecute);
    actESelect = Command("actESelect", Qt::CTRL | Qt::Key_E, &TForm1::actESelectExecute);
}

void TForm1::SetToolbarLayout(int Layout) {
    FToolbarLayout = Layout;
    ShowSelectionToolButtons(Layout == kRetouchToolbar);
    ShowWarpToolButtons(Layout == kFaceWarpToolbar);
    const bool Turns = FDocument && Layout != kFaceWarpToolbar;
    ToolRotateCW->setEnabled(Turns);
    ToolRotateCCW->setEnabled(Turns);
    UpdateSelectionCommands();
}

void TForm1::SetPageToolbarLayout() {
    SetToolbarLayout(FDocument && PageControl1->currentIndex() == kRetouchPage ? kRetouchToolbar : kPlainToolbar);
}

void TForm1::ShowSelectionToolButtons(bool On) {
    auto* Column = static_cast<QVBoxLayout*>(PanelToolbar1->layout());
    for (const int Tool : {kFaceWidthTool, kSelectionBrush, kEraseSelectionBrush}) {
        auto* Button = qobject_cast<QToolButton*>(FTools->ButtonOf(Tool));
        if (!Button) continue;
        if (!On) {
            FToolsPanel->TakeBackButton(Button);
            continue;
        }
        if (Button->parentWidget() != PanelToolbar1) {
            if (QLayout* Page = Button->parentWidget()->layout()) Page->removeWidget(Button);
            Column->insertWidget(Column->count() - 1, Button); // before the closing stretch
        }
        Button->show();
    }
}

void TForm1::ShowWarpToolButtons(bool On) {
    for (const auto& Tool : FTools->Tools()) {
        const TToolButtonSpec Spec = Tool->Button();
        if (Spec.Place != TButtonPlace::WarpPanel || !Spec.Shown) continue;
        if (QAbstractButton* Button = FTools->ButtonOf(Tool->Id())) Button->setVisible(On);
    }
}

bool TForm1::SelectionActive() const {
    if (!FDocument) return false;
    TRect Bounds;
    FDocument->GetSelectionBounds(Bounds);
    return !RectIsEmpty(Bounds);
}

void TForm1::UpdateSelectionCommands() {
    const bool Active = SelectionActive();
    const bool Brushes =
        FDocument && FToolbarLayout != kFaceWarpToolbar && (FToolbarLayout != kRetouchToolbar || Active);
    actSelect->setEnabled(Brushes);
    actESelect->setEnabled(Brushes);
    for (const int Tool : {kSelectionBrush, kEraseSelectionBrush})
        if (QAbstractButton* Button = FTools->ButtonOf(Tool)) Button->setEnabled(Brushes);
    PanelRetouch->btnPreviewRetouch->setEnabled(Active);
}

void TForm1::actSelectExecute() {
    if (!FDocument || !actSelect->isEnabled()) return;
    ChooseToolButton(FTools->ButtonOf(kSelectionBrush));
}

void TForm1::actESelectExecute() {
    if (!FDocument || !actESelect->isEnabled()) return;
    ChooseToolButton(FTools->ButtonOf(kEraseSelectionBrush));
}

} // namespace tessel
