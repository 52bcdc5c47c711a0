/*
 * Runs the dialog in which a jacket is laid over a portrait, adding a jacket button group and its
 * commands to the shared garment window, while the session holds the layers and does the pixel
 * work. The caller sets the document layers before showing the window; showing it begins the
 * session and starts a short timer, which opens the chooser and then the free transform. Commands
 * that change the jacket end pending modes first, run the session under a busy scope, then refresh
 * the history list and the view.
 */
#include "workspaces/FrmAddJacket.h"

#include "adjust/DialogParts.h"
#include "widgets/ViewCanvas.h"
#include "workspaces/ExtractPanels.h"
#include "workspaces/WorkspaceParts.h"
#include "workspaces/WorkspaceWindowParts.h"

#include <QGroupBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

// PortraitTransform is 0, which no TJacketToolId value uses: this workspace has no tool for moving
// the portrait.
constexpr TGarmentToolIds kJacketTools{.Erase = jtErase,
                                       .Restore = jtRestore,
                                       .PortraitStamp = jtImageStamp,
                                       .PortraitSource = jtImageSource,
                                       .GarmentStamp = jtJacketStamp,
                                       .GarmentSource = jtJacketSource,
                                       .GarmentTransform = jtFreeTransform,
                                       .PortraitTransform = 0,
                                       .Warp = jtWarp,
                                       .Cut = jtCut};

} // namespace

TFrmAddJackets::TFrmAddJackets(QWidget* Parent, const std::string& SettingsRoot, TTextLookup Text)
    : TGarmentWindow(Parent, kJacketTools, SettingsRoot + "\\AddJacket", std::move(Text),
                     TGarmentViewLook{111, 10}) {
    setObjectName("FrmaddJackets");
    SetDefaultSlots({{4, 75, 0, 0},
                     {5, 50, 0, 0},
                     {6, 25, 0, 0},
                     {jtErase, 200, 255, 200},
                     {jtRestore, 200, 255, 200},
                     {10, 200, 200, 0},
                     {jtImageStamp, 200, 255, 0},
                     {13, 0, 50, 0},
                     {15, 200, 0, 0},
                     {jtJacketStamp, 200, 255, 0}});

    GrpJacket = new QGroupBox(pnBrushOptions);
    GrpJacket->setObjectName("GrpJacket");
    auto* Column = new QVBoxLayout(GrpJacket);
    const auto Button = [&](const char* Name) {
        QPushButton* B = NewButton(GrpJacket, Name);
        // Qt lets Enter press an auto-default button in a dialog; with this off, Enter does not
        // start a jacket command that way.
        B->setAutoDefault(false);
        Column->addWidget(B);
        return B;
    };
    btnOpenJacket = Button("btnOpenJacket");
    btnflip = Button("btnflip");
    btnLevel = Button("btnLevel");
    BtnHueSat = Button("BtnHueSat");
    AddOptionGroup(GrpJacket);

    oneShotTimer = new QTimer(this);
    oneShotTimer->setObjectName("oneShotTimer");
    // A repeating timer would bring the chooser up again every 10 ms.
    oneShotTimer->setSingleShot(true);
    oneShotTimer->setInterval(10);
    connect(oneShotTimer, &QTimer::timeout, this, &TFrmAddJackets::oneShotTimerTimer);
    connect(btnOpenJacket, &QPushButton::clicked, this, &TFrmAddJackets::btnOpenJacketClick);
    connect(btnflip, &QPushButton::clicked, this, &TFrmAddJackets::btnflipClick);
    connect(btnLevel, &QPushButton::clicked, this, &TFrmAddJackets::btnLevelClick);
    connect(BtnHueSat, &QPushButton::clicked, this, &TFrmAddJackets::BtnHueSatClick);
    connect(BtnReset, &QPushButton::clicked, this, &TFrmAddJackets::BtnResetClick);
}

TFrmAddJackets::~TFrmAddJackets() {
    ReleaseWorkData();
}

// ---- the caller's side ----

void TFrmAddJackets::SetDocumentLayers(TDABLayer* Source, TDABLayer* Target, TDABSelect* Selection) {
    FSession.SetDocumentLayers(Source, Target, Selection);
    FillScreen(*this);
}

void TFrmAddJackets::ReleaseWorkData() {
    // Settings are saved before the session lets go of its data. The destructor comes through here
    // too, so after an early release by the caller this runs a second time.
    SaveSettings();
    FSession.ReleaseWorkData();
}

// ---- showing and closing ----

void TFrmAddJackets::showEvent(QShowEvent* Event) {
    ShowFrame(Event, 8);
    {
        TBusy Busy;
        FSession.Begin();
    }
    // If the session did not begin, the timer is never started, so no chooser opens over a window
    // without work data.
    if (!FSession.Active()) return;
    BeginView();
    EnableGarmentTools();
    EnableJacketCommands();
    ProgressBar().setPosition(3);
    // The chooser opens once the window shows.
    oneShotTimer->start();
}

void TFrmAddJackets::oneShotTimerTimer() {
    if (!FSession.Active()) return;
    // False means that the user chose nothing, which closes the workspace. A jacket that failed to
    // load still returns true, so the window stays open for another choice.
    if (!ChooseJacket()) return done(Rejected);
    ProgressBar().setPosition(6);
    Frame->FitZoom();
    // The workspace starts in the jacket's free transform.
    if (QToolButton* Transform = ToolButtonOf(jtFreeTransform); Transform && Transform->isEnabled()) Transform->click();
    ProgressBar().setPosition(8);
}

void TFrmAddJackets::done(int Result) {
    // QDialog's accept and reject both end in done, so stopping the timer here keeps the chooser
    // from opening after a quick close.
    oneShotTimer->stop();
    EndView(Result);
    QDialog::done(Result);
}

// ---- commands ----

bool TFrmAddJackets::ChooseJacket() {
    // An unset callback counts as no choice. Nothing has been changed up to the return below, so
    // the present jacket and its history survive a cancel.
    const std::filesystem::path Chosen = ChooseJacketFile ? ChooseJacketFile() : std::filesystem::path();
    if (Chosen.empty()) return false;
    // A new jacket starts a new history; a pending transform or polygon is dropped.
    FinishFreeTransform(false, false);
    FinishPolygonCut(false);
    {
        TBusy Busy;
        try {
            FSession.LoadJacket(Chosen);
        } catch (const std::exception& Error) {
            QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
        }
        // Reached after a failed load as well; the refresh below then shows whatever the session
        // holds, and the buttons follow HasGarment.
        ApplyBrushSettings();
    }
    FillHistoryList();
    EnableGarmentTools();
    EnableJacketCommands();
    RepaintAll();
    return true;
}

void TFrmAddJackets::btnOpenJacketClick() {
    btnHand->click();
    // This comes before the chooser, so a pending transform is gone even if the user then cancels.
    // A polygon in progress is only dropped once a file is chosen.
    FinishFreeTransform(false, false);
    ChooseJacket();
}

void TFrmAddJackets::btnflipClick() {
    if (!FSession.HasGarment()) return;
    EndModes(true, true);
    {
        TBusy Busy;
        FSession.Flip();
    }
    FSession.PendingRect = FSession.HistoryRect = {};
    FillHistoryList();
    RepaintAll();
}

void TFrmAddJackets::BtnResetClick() {
    EndModes(false, false);
    {
        TBusy Busy;
        try {
            FSession.Reset();
        } catch (const std::exception& Error) {
            QMessageBox::warning(this, windowTitle(), QString::fromUtf8(Error.what()));
        }
        ApplyBrushSettings();
    }
    FSession.PendingRect = FSession.HistoryRect = {};
    FillHistoryList();
    // Reset may fail or change whether there is a jacket, so tools and commands are enabled anew
    // on both outcomes.
    EnableGarmentTools();
    EnableJacketCommands();
    RepaintAll();
}

void TFrmAddJackets::EnableJacketCommands() {
    const bool Jacket = FSession.HasGarment();
    // btnOpenJacket is left out, so a jacket can still be chosen when there is none.
    for (QPushButton* B : {btnflip, btnLevel, BtnHueSat})
        B->setEnabled(Jacket);
}

void TFrmAddJackets::ApplyWindowLanguage() {
    setWindowTitle(Caption("frmAddJacket_text"));
    GrpJacket->setTitle(Caption("frmAddJacket_GrpClothe_text"));
    btnOpenJacket->setText(Caption("frmAddJacket_ChangeClothe_text"));
    btnflip->setText(Caption("frmAddJacket_FlipClothe_text"));
    btnLevel->setText(Caption("act_Level"));
    BtnHueSat->setText(Caption("act_HueSat"));
}

} // namespace tessel
