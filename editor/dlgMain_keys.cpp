// The main window's keyboard: the application-wide key hook with the held modifier keys
// and the hot keys; the switching of the side pages with their tool shortcuts; the one-
// and two-view layouts; the small commands of the File and Help menus.
#include "editor/WindowToolContext.h"
#include "editor/dlgMain.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "editor/tools/ToolRegistry.h"

#include "editor/CanvasOverlays.h"
#include "editor/FormTable.h"
#include "editor/LanguageTexts.h"
#include "engine/core.h"
#include "imageio/myCMS.h"
#include "imaging/common.h"
#include "services/PreferenceStore.h"
#include "services/untProperties.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <cmath>

namespace tessel {

namespace {

constexpr int kPageRetouch = 0;
constexpr int kPageColour = 1;
constexpr int kPageEffects = 2;
constexpr int kPageTools = 3;
constexpr int kJapaneseIndex = 6;

// An open panel of a page with the handlers of its OK and Cancel buttons.
struct TPanelButtons {
    QWidget* Panel;
    void (TForm1::*Ok)();
    void (TForm1::*Cancel)();
};

// Sees every event of the application and hands it to the main window.
class TApplicationEvents : public QObject {
public:
    explicit TApplicationEvents(TForm1* Form) : FForm(Form) {
        setObjectName("ApplicationEvents1");
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Receiver, QEvent* Event) override {
        return FForm->ApplicationEvents1Message(Receiver, Event);
    }

private:
    TForm1* FForm;
};

// The held-key flag a modifier key or the space bar keeps, or none.
bool* HeldKeyFlag(TForm1& Form, int Key) {
    switch (Key) {
    case Qt::Key_Space:
        return &Form.FSpaceDown;
    case Qt::Key_Alt:
        return &Form.FAltDown;
    case Qt::Key_Control:
        return &Form.FCtrlDown;
    case Qt::Key_Shift:
        return &Form.FShiftDown;
    default:
        return nullptr;
    }
}

bool IsAncestor(const QObject* Ancestor, const QObject* Of) {
    for (const QObject* O = Of ? Of->parent() : nullptr; O; O = O->parent())
        if (O == Ancestor) return true;
    return false;
}

} // namespace

void TForm1::BuildKeys() {
    ApplicationEvents1 = std::make_unique<TApplicationEvents>(this);

    auto Command = [this](QMenu* Menu, QAction* Before, const char* Name, auto Slot) {
        auto* A = new QAction(Name, this);
        A->setObjectName(Name);
        Menu->insertAction(Before, A);
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    MirelleHelp1 = Command(Help1, About1, "MirelleHelp1", &TForm1::MirelleHelp1Click);
    MirelleHelp1->setShortcut(Qt::Key_F1);
    MirelleHelp1->setShortcutContext(Qt::ApplicationShortcut);
    mnuGotowebsite = Command(Help1, About1, "mnuGotowebsite", &TForm1::mnuGotowebsiteClick);
    mnuProperties = Command(File1, Quit1, "mnuProperties", &TForm1::mnuPropertiesClick);
    Checkforupdate1 = Command(Help1, About1, "Checkforupdate1", &TForm1::Checkforupdate1Click);
    ColorSettings1 = Command(File1, Quit1, "ColorSettings1", &TForm1::ColorSettings1Click);

    for (QToolButton* View : {ToolOneWindow, ToolTwoWindow})
        View->setCheckable(true);
    ToolOneWindow->setChecked(mnuOneWindow->isChecked());
    ToolTwoWindow->setChecked(mnuTwoWindows->isChecked());

    lstTool = new QListWidget(this);
    lstTool->setObjectName("lstTool");
    lstTool->hide();

    // Each tool shortcut presses its tool button; the keys are set while the tools page shows.
    for (const auto& Tool : FTools->Tools()) {
        const TToolShortcut Shortcut = Tool->Shortcut();
        QAbstractButton* Button = FTools->ButtonOf(Tool->Id());
        if (!Shortcut.Action || !Button) continue;
        auto* A = new QAction(this);
        A->setObjectName(Shortcut.Action);
        A->setData(QKeySequence(Shortcut.Key));
        addAction(A);
        connect(A, &QAction::triggered, this, [Button] {
            if (Button->isEnabled()) Button->click();
        });
        FToolShortcutActions.push_back(A);
    }
    // The history's reset has its key on the tools page too.
    actReset = new QAction(this);
    actReset->setObjectName("actReset");
    actReset->setData(QKeySequence(Qt::CTRL | Qt::Key_R));
    addAction(actReset);
    connect(actReset, &QAction::triggered, this, [this] {
        // The history panel works in selection mode only; its reset button's own state counts.
        if (FDocument && grpHistory->btnResetHistory->isEnabledTo(grpHistory)) btnResetHistoryClick();
    });
    FToolShortcutActions.push_back(actReset);
    ClearToolShortcuts();

    FPageIndex = PageControl1->currentIndex();
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Changed);
}

void TForm1::ApplyKeysLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(GetLanguageText(Key)); };
    MirelleHelp1->setText(Text("Menu_Help_Help"));
    mnuGotowebsite->setText(Text("Menu_Help_Website"));
    mnuProperties->setText(Text("Menu_File_Preferences"));
    Checkforupdate1->setText(Text("Menu_Help_CheckUpdate"));
    ColorSettings1->setText(Text("Menu_ColorSettings"));
}

// ---- the key hook ----

bool TForm1::FirstKeyDelivery(QObject* Receiver, QEvent* Event) {
    // A key event reaches the window system's window first, then the focus widget and its
    // parents in turn; the hook takes it once, at the first of them.
    const bool Propagated = Event == FLastKeyEvent && Event->type() == FLastKeyType && FLastKeyReceiver &&
                            Receiver != FLastKeyReceiver &&
                            (FLastKeyReceiver->isWindowType() || IsAncestor(Receiver, FLastKeyReceiver));
    FLastKeyEvent = Event;
    FLastKeyType = Event->type();
    FLastKeyReceiver = Receiver;
    return !Propagated;
}

bool TForm1::ApplicationEvents1Message(QObject* Receiver, QEvent* Event) {
    const QEvent::Type Type = Event->type();
    if (Type == QEvent::Resize && Receiver == Panel2->parentWidget() && Panel2->isVisible()) {
        SizeSecondView();
        return false;
    }
    if (Event == FPageInputEvent) return false; // delivered below
    if ((Type == QEvent::KeyPress || Type == QEvent::KeyRelease) && HandleKeyEvent(Receiver, Event))
        return true;
    if (IsPageInput(Receiver, Type)) {
        // The user's own page changes go through the leaving and entering steps: the input is
        // delivered here, so the page control's change is known to come from it.
        FPageInputEvent = Event;
        QApplication::sendEvent(Receiver, Event);
        FPageInputEvent = nullptr;
        return true;
    }
    return false;
}

bool TForm1::IsPageInput(const QObject* Receiver, int Type) const {
    if (Receiver == PageControl1->tabBar())
        return Type == QEvent::MouseButtonPress || Type == QEvent::Wheel || Type == QEvent::KeyPress;
    return Receiver == PageControl1 && Type == QEvent::KeyPress;
}

bool TForm1::HandleKeyEvent(QObject* Receiver, QEvent* Event) {
    if (!FirstKeyDelivery(Receiver, Event)) return false;
    const auto& Key = static_cast<const QKeyEvent&>(*Event);
    const bool Mine = QApplication::activeWindow() == this && isEnabled() && !FCommandBusy;
    bool Handled = false;
    if (Event->type() == QEvent::KeyRelease) {
        // Released keys count whichever window has the focus, so a modifier is never left held;
        // the key itself still reaches that window.
        if (Key.isAutoRepeat()) return false;
        HandleKeyUp(Key, Handled);
        return Mine && Handled;
    }
    if (!Mine) return false;
    HandleKeyDown(Key, Handled);
    return Handled;
}

void TForm1::HandleKeyDown(const QKeyEvent& Key, bool& Handled) {
    if (!FDocument) return;
    Handled = true;
    const bool Ctrl = Key.modifiers().testFlag(Qt::ControlModifier);
    if (bool* Held = HeldKeyFlag(*this, Key.key())) {
        *Held = true;
        UpdateCurrentTool();
        return;
    }
    switch (Key.key()) {
    case Qt::Key_F4:
        if (!FUneditedShown) ShowUneditedView(true);
        return; // the tool stays as it is
    case Qt::Key_F5:
        SetTwoWindows(!Panel2->isVisible());
        break;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (!Ctrl) {
            Handled = false;
            return;
        }
        StepZoomByKey(Key.key() != Qt::Key_Minus);
        break;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        StepBrushSizeByKey(Key.key() == Qt::Key_BracketRight);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter the window does nothing with goes on to the control that has the focus.
        if (cmbZoom && cmbZoom->hasFocus()) {
            cmbZoomExit();
        } else if (FEyebrowAdding) {
            EndEyebrowAdding(true, true);
        } else if (PanelRetouch->ValueEditHasFocus()) {
            PanelRetouch->TakeTypedValues();
            RefreshRetouchPreview();
        } else {
            Handled = false;
        }
        break;
    case Qt::Key_Escape:
        // Eyebrow adding and the face-width line end without a question.
        if (FEyebrowAdding || FaceWidthLineChosen()) EndEyebrowAdding(false, false);
        if (const TTool* Down = FTools->ToolOfButtonsDown(); Down && (Down->Traits() & kShowsSlimGuide)) {
            RzLine2->hide();
            RzLine2->setGeometry(0, 0, 0, 0);
            FSlimGuideStarted = false;
            FSlimGuideSet = false;
        }
        break;
    case Qt::Key_Delete:
        if (TTool* Tool = CurrentTool(); !Tool || !Tool->Cancel(*FToolContext)) {
            Handled = false;
            return;
        }
        break;
    default:
        Handled = false;
        return;
    }
    UpdateCurrentTool();
}

void TForm1::HandleKeyUp(const QKeyEvent& Key, bool& Handled) {
    Handled = true;
    if (bool* Held = HeldKeyFlag(*this, Key.key())) {
        *Held = false;
        UpdateCurrentTool();
    } else if (Key.key() == Qt::Key_F4) {
        if (FUneditedShown) ShowUneditedView(false);
    } else {
        Handled = false;
    }
}

// F4 held shows the unedited photo; released, the working view comes back as it was.
void TForm1::ShowUneditedView(bool Show) {
    FUneditedShown = Show;
    if (WarpViewShown()) {
        FShowWarped = !Show;
        PaintWarpView(Image1, FZoom, FShowWarpMask, true, false, Image1->rect(), FViewOffset);
        return;
    }
    if (!FDocument) return;
    if (Show) {
        FViewBeforeUnedited = Image1->Bitmap().copy();
        FKindBeforeUnedited = FDocument->FDisplayKind;
        FDocument->FDisplayKind = osTmpOrig;
        RedrawView(false);
        return;
    }
    FDocument->FDisplayKind = FKindBeforeUnedited;
    // The kept picture fits only a view of the same size; a resized view is painted anew.
    if (FViewBeforeUnedited.size() == Image1->Bitmap().size()) {
        Image1->Bitmap() = FViewBeforeUnedited;
        Image1->Invalidate();
    } else {
        RedrawView(false);
    }
    FViewBeforeUnedited = QImage();
}

void TForm1::StepBrushSizeByKey(bool Up) {
    const TTool* Tool = CurrentTool();
    const TBrushKind Kind = Tool ? Tool->Brush() : TBrushKind::None;
    if (Kind == TBrushKind::Selection) {
        FToolsPanel->trbSelBrushSize->setValue(StepBrushSize(FToolsPanel->edtSelBrushSize->value(), Up));
    } else if (Kind == TBrushKind::Paint) {
        FToolsPanel->trbBrushSize->setValue(StepBrushSize(FToolsPanel->edtBrushSize->value(), Up));
    } else if (Kind == TBrushKind::Warp) {
        bool Ok = false;
        QSlider* Bar = PanelIwarp->trbBrushSize_iwarp;
        const int Size = PanelIwarp->edtBrushSize_iwarp->text().trimmed().toInt(&Ok);
        Bar->setValue(StepWarpBrushSize(Ok ? Size : Bar->value(), Up));
    }
}

void TForm1::StepZoomByKey(bool Up) {
    if (FPreviewActive) {
        // The zoom timer applies the step; the pause keeps auto-repeated keys from piling up.
        StepZoomDeferred(Up);
        QThread::msleep(100);
        return;
    }
    const QPoint Centre = DocumentPointAtViewCentre();
    const int Zoom = StepZoomPercent(FZoom, Up);
    SetZoom(Zoom, static_cast<int>(std::nearbyint(Zoom * double(Centre.x()) / 100)),
            static_cast<int>(std::nearbyint(Zoom * double(Centre.y()) / 100)));
    RefreshActivePreview(false);
}

// ---- pages ----

void TForm1::PageControl1Changed(int NewIndex) {
    if (FRevertingPage || NewIndex == FPageIndex) return;
    if (!FPageInputEvent) {
        // A page shown by the program itself: only the tool shortcuts follow it.
        FPageIndex = NewIndex;
        if (NewIndex == kPageTools)
            SetToolShortcuts();
        else
            ClearToolShortcuts();
        SetPageToolbarLayout();
        return;
    }
    bool Allow = true;
    PageControl1Changing(NewIndex, Allow);
    if (!Allow) {
        FRevertingPage = true;
        PageControl1->setCurrentIndex(FPageIndex);
        FRevertingPage = false;
        return;
    }
    FPageIndex = NewIndex;
    PageControl1Change();
}

// The open panel of the page being left, with its OK and Cancel handlers.
static std::optional<TPanelButtons> OpenPanelOf(const TForm1& Form, int Page) {
    // The page being left is already out of sight: a panel counts as open when it was shown on it.
    auto Visible = [](QWidget* Panel) { return Panel && !Panel->isHidden(); };
    // The panels with previews: face warping, red eye, dust and the adjustment panels.
    if (Page == kPageEffects && Visible(Form.PanelIwarp.get()))
        return TPanelButtons{Form.PanelIwarp.get(), &TForm1::btnOK_iwarpClick, &TForm1::btnCancel_iwarpClick};
    if (Page == kPageEffects && Visible(Form.PanelRedeye))
        return TPanelButtons{Form.PanelRedeye, &TForm1::btnRedeyeOKClick, &TForm1::btnRedEyeCloseClick};
    if (Page == kPageRetouch && Form.PendingOperation() != 0)
        return TPanelButtons{Form.PanelRetouch, &TForm1::btnRetouchOKClick, &TForm1::btnCancel_RetouchClick};
    if (Page == kPageEffects && Visible(Form.PanelDust))
        return TPanelButtons{Form.PanelDust, &TForm1::btnOkDustClick, &TForm1::btnCancelEffect2Click};
    if ((Page == kPageEffects || Page == kPageColour) && Form.PendingPanelOp() != 0)
        return TPanelButtons{nullptr, &TForm1::OkAdjustPanel, &TForm1::CancelAdjustPanel};
    return std::nullopt;
}

void TForm1::SettlePendingOperation() {
    if (!FDocument || lstTool->count() == 0) return;
    const bool Apply =
        QMessageBox::question(this, windowTitle(),
                              QString::fromStdString(GetLanguageText("apply_change_yORn_dlg")),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
    if (const auto Panel = OpenPanelOf(*this, FPageIndex)) (this->*(Apply ? Panel->Ok : Panel->Cancel))();
    lstTool->clear();
    FPreviewActive = false;
}

void TForm1::PageControl1Changing(int NewIndex, bool& AllowChange) {
    AllowChange = true;
    if (!EndEyebrowAdding(true, true)) {
        AllowChange = false;
        return;
    }
    if (!LeaveFaceWarpPage()) {
        AllowChange = false;
        return;
    }
    if (lstTool->count() > 0 && FPreviewActive) {
        const auto Answer = QMessageBox::question(
            this, windowTitle(), QString::fromStdString(GetLanguageText("apply_change_y_nORc_dlg")),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        const auto Panel = OpenPanelOf(*this, FPageIndex);
        if (Answer == QMessageBox::Yes) {
            ToolRotateCW->setEnabled(true);
            ToolRotateCCW->setEnabled(true);
            if (Panel) (this->*Panel->Ok)();
            FPreviewActive = false;
        } else if (Answer == QMessageBox::No) {
            if (Panel) (this->*Panel->Cancel)();
        } else {
            AllowChange = false;
            return;
        }
    }
    if (FDocument) {
        if (NewIndex == kPageRetouch) {
            ClearToolShortcuts();
            FDocument->RestoreSelection();
            SetSelectMode(false);
            FShowSelectionBorder = PanelRetouch->chkShowSelection2->isChecked();
        } else {
            if (NewIndex == kPageTools)
                SetToolShortcuts();
            else
                ClearToolShortcuts();
            SetSelectionAside();
        }
        FDocument->CommitOutputToOriginal();
        FDocument->FDisplayKind = osOrig;
        // The outline follows the selection the new page works with.
        RebuildSelectionBorder();
        RedrawView(false);
    }
    if (const TTool* Tool = CurrentTool(); Tool && (Tool->Traits() & kSelectionPainter)) SetSelectMode(false);
}

// The selection of the retouch page is kept while another page works without one.
void TForm1::SetSelectionAside() {
    if (FPageIndex == kPageRetouch) FDocument->SaveSelection();
    DeselectAll();
}

void TForm1::PageControl1Change() {
    lstTool->clear();
    if (FDocument) actHandExecute();
    switch (PageControl1->currentIndex()) {
    case kPageRetouch:
    case kPageTools:
        EnableHistoryAndFileCommands(true);
        break;
    case kPageColour:
        ShowColorPanel(0);
        break;
    case kPageEffects:
        ShowEffectPanel(0);
        break;
    default:
        break;
    }
    SetPageToolbarLayout();
    DrawOrEraseSelectionBorder(true);
}

void TForm1::SetToolShortcuts() {
    for (size_t i = 0; i < FToolShortcutActions.size(); ++i)
        FToolShortcutActions[i]->setShortcut(FToolShortcutActions[i]->data().value<QKeySequence>());
}

void TForm1::ClearToolShortcuts() {
    for (QAction* A : FToolShortcutActions)
        A->setShortcut(QKeySequence());
}

// ---- one or two views ----

void TForm1::SizeSecondView() {
    Panel2->setFixedWidth(
        std::max(0, static_cast<int>(std::nearbyint(Panel2->parentWidget()->width() / 2.0)) - 120));
}

void TForm1::SetTwoWindows(bool Two) {
    // The narrower working view still shows all it showed, and the second view the same.
    FKeepShown.reset();
    if (Two && FDocument && Panel2->isHidden()) FKeepShown = ShownContentRect();
    SizeSecondView();
    mnuOneWindow->setChecked(!Two);
    mnuTwoWindows->setChecked(Two);
    ToolOneWindow->setChecked(!Two);
    ToolTwoWindow->setChecked(Two);
    Panel2->setVisible(Two);
    if (!FDocument) return;
    ScrollShownViewTo(FViewOffset);
    UpdateCurrentTool();
    RedrawOriginalView();
    if (!Two) RefreshActivePreview(true);
}

// ---- menu commands ----

void TForm1::MirelleHelp1Click() {
    const char* File = LanguageIndex == kJapaneseIndex ? "help/helpjp.html" : "help/help.html";
    OpenInBrowser(QUrl::fromLocalFile(QString::fromStdString(ProgramFolderPath + File)));
}

void TForm1::mnuGotowebsiteClick() {
    // The address comes from a language file the user may edit: only a web address is opened.
    const QUrl Site(QString::fromStdString(GetLanguageText("website")).trimmed(), QUrl::StrictMode);
    if (Site.isValid() && (Site.scheme() == "https" || Site.scheme() == "http") && !Site.host().isEmpty())
        OpenInBrowser(Site);
}

void TForm1::OpenInBrowser(const QUrl& Url) {
    if (QDesktopServices::openUrl(Url)) return;
    // No browser to hand it to: the user still learns where it is.
    QMessageBox::information(this, windowTitle(),
                             QString::fromStdString(GetLanguageText("NoBrowser_text")) + "\n" +
                                 (Url.isLocalFile() ? Url.toLocalFile() : Url.toString()));
}

void TForm1::mnuPropertiesClick() {
    TfrmProperties* Dialog = FindLongLivedForm<TfrmProperties>();
    if (Dialog && Dialog->exec() == QDialog::Accepted) ApplyPreferences();
}

void TForm1::ApplyPreferences() {
    const int Limit = Preferences().HistoryLimit;
    if (!FDocument) {
        HistoryLimit.Steps = Limit;
        return;
    }
    FDocument->setHistoryLimit(Limit < 0 ? HistoryLimit.UnlimitedSteps : Limit);
    RefreshHistoryList();
}

void TForm1::ColorSettings1Click() {
    if (GlobalCMS->ShowSettingsDialog(true) && FDocument) RedrawView(false);
}

} // namespace tessel
