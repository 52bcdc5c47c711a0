/*
 * Builds the editor's main window and carries it through its start and its end. The constructor
 * makes menus, tool bar and panels first, then registers the progress sinks, sets the defaults and
 * loads the settings. Work that needs a visible window waits: the first showEvent starts a
 * one-shot timer, and its handler applies the language, loads the host's photo and opens the start
 * page. The window ends either through closeEvent, which saves settings, or through Quit1Click,
 * which leaves the event loop at once. ExitCode and Form1 are globals shared with the rest of the
 * program.
 */
#include "editor/dlgMain.h"

#include "editor/About.h"
#include "editor/FormTable.h"
#include "editor/LanguageTexts.h"
#include "widgets/ProgramIcons.h"
#include "editor/SplashDialog.h"
#include "editor/WindowToolContext.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "engine/op_warp.h"
#include "imageio/myCMS.h"
#include "imaging/common.h"
#include "platform/Random.h"
#include "platform/Settings.h"
#include "widgets/ProgressControls.h"
#include "widgets/SelectionBorder.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tessel {

// Quit1Click passes this value on as it stands; closeEvent changes it only when an installer is to
// run.
int ExitCode = kExitNothing;
bool CloseAfterUpdate = false;
// Set by the constructor's last statement, so it does not yet point to a window whose panels are
// still being built.
TForm1* Form1 = nullptr;

// Every slot starts from TToolSlot's own defaults (white, size 200, opacity 255, hardness 0) and
// only the differences are written. Slot 4, for example, ends as white, size 60, opacity 64,
// hardness 0.
TToolSlots DefaultToolSlots() {
    TToolSlots Slots{};
    Slots[2].Opacity = 64;
    Slots[4].Size = 60;
    Slots[4].Opacity = 64;
    Slots[5].Opacity = 64;
    Slots[12].Opacity = 200;
    // A pencil draws hard-edged dots: its slot starts at the hardest brush a dab takes.
    Slots[kPencilSlot].Hardness = kHardestBrush;
    // The values run in the order R, G, B, Size, Opacity, Hardness, so this slot is black with
    // size and opacity 0 instead of 200 and 255.
    Slots[15] = TToolSlot{0, 0, 0, 0, 0, 0};
    return Slots;
}

// Copies the edition and takes over the planes, so the caller need not keep either. Splash may be
// null.
TForm1::TForm1(const TEditionTraits& Edition, std::optional<THostPlanes> Planes, TFrmSplashScreen* Splash)
    : FEdition(Edition), FPlanes(std::move(Planes)) {
    setObjectName("Form1");
    randomGenerator().seed(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    ProgramFolder();
    LanguageIndex = ReadLanguageSetting();

    BuildMenus();
    BuildToolBar();
    BuildPanels();
    // The sinks wrap ProgressBar1 and Memo1, which are null until BuildPanels has run. They are
    // registered as plain pointers, so the destructor has to take them back before the members go.
    FProgressSink = std::make_unique<TProgressBarSink>(ProgressBar1);
    FLogSink = std::make_unique<TMemoLogSink>(Memo1);
    SetProgressControls(FProgressSink.get(), FLogSink.get());
    CheckLanguageMenu();
    FCurrentSlot = 0;
    if (Splash) Splash->SetStatusText("Initializing workspace.");
    SetDocumentStep(0);

    // The defaults go in before LoadSettings; set after it, they would wipe any slot values it had
    // read.
    FToolSlots = DefaultToolSlots();
    const TWarpBrushSlots WarpSlots;
    FWarpBrushSizes = WarpSlots.Sizes;
    FWarpBrushOpacities = WarpSlots.Opacities;

    // An earlier window may have left a manager here. Deleting null does nothing, so the first
    // window takes the same path.
    delete GlobalCMS;
    GlobalCMS = new TmyCMS();
    RegisterColorSettingsDialog();
    try {
        SettingsStore::user().writeString(FEdition.SettingsRoot, "Path", ProgramFolderPath);
    } catch (const std::runtime_error&) {
        // The plug-in then keeps the path it had; the editor itself needs nothing more.
    }
    LoadSettings();
    MakeHostWarpLayer();

    // Only prepared here; showEvent starts it. Its handler then runs from the event loop, after
    // the constructor has finished and the window has been shown.
    tmrOneShot = new QTimer(this);
    tmrOneShot->setObjectName("tmrOneShot");
    tmrOneShot->setSingleShot(true);
    tmrOneShot->setInterval(10);
    connect(tmrOneShot, &QTimer::timeout, this, &TForm1::tmrOneShotTimer);
    // The size given before maximizing is the one the window returns to when it is restored.
    // Without a primary screen Qt's own size stays.
    if (QScreen* Screen = QGuiApplication::primaryScreen()) resize(Screen->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
    Form1 = this;
}

TForm1::~TForm1() {
    // A window made later may have put itself here, so only the window's own entry is cleared.
    if (Form1 == this) Form1 = nullptr;
    setCMSSettingsDialog(nullptr);
    // Takes back the registration only while it is still this window's sink; one registered by
    // other code since then stays in place.
    if (&ProgressBar() == FProgressSink.get()) SetProgressControls(nullptr, nullptr);
    // Hiding the window takes the focus from the zoom box, whose signals must not reach a
    // window that is going.
    QObject::disconnect(cmbZoom, nullptr, this, nullptr);
    // The line edit sends signals of its own, which cutting those of the combo box leaves
    // connected.
    QObject::disconnect(cmbZoom->lineEdit(), nullptr, this, nullptr);
    // An edit that has the focus reports its value when it loses it: let it do so now, while
    // the document its handlers use is still there.
    if (QWidget* Focus = focusWidget()) Focus->clearFocus();
}

void TForm1::BuildMenus() {
    // Name becomes both the object name and the first text. A later setText, as the languages get
    // below, changes only the text, so the object name stays fixed for lookups.
    auto Action = [this](QMenu* Menu, const char* Name, auto Slot) {
        QAction* A = Menu->addAction(Name);
        A->setObjectName(Name);
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    File1 = menuBar()->addMenu("File");
    File1->setObjectName("File1");
    Quit1 = Action(File1, "Quit1", &TForm1::Quit1Click);
    Quit1->setShortcut(QKeySequence::Quit);

    mnuView = menuBar()->addMenu("View");
    mnuView->setObjectName("mnuView");
    mnuOneWindow = Action(mnuView, "mnuOneWindow", &TForm1::mnuOneWindowClick);
    mnuTwoWindows = Action(mnuView, "mnuTwoWindows", &TForm1::mnuTwoWindowsClick);
    // An action group is exclusive by default: ticking one layout unticks the other. The
    // one-window tick matches BuildPanels, which hides Panel2.
    auto* Views = new QActionGroup(this);
    for (QAction* A : {mnuOneWindow, mnuTwoWindows}) {
        A->setCheckable(true);
        Views->addAction(A);
    }
    mnuOneWindow->setChecked(true);

    Help1 = menuBar()->addMenu("Help");
    Help1->setObjectName("Help1");
    About1 = Action(Help1, "About1", &TForm1::About1Click);
    mnuLanguage = Help1->addMenu("Language");
    mnuLanguage->setObjectName("mnuLanguage");
    // Each language is named in its own script, so a user can find theirs whatever is shown.
    mnuThai = Action(mnuLanguage, "mnuThai", &TForm1::mnuThaiClick);
    mnuThai->setText(QString::fromUtf8("ไทย"));
    mnuEnglish = Action(mnuLanguage, "mnuEnglish", &TForm1::mnuEnglishClick);
    mnuEnglish->setText("English");
    mnuChinese = Action(mnuLanguage, "mnuChinese", &TForm1::mnuChineseClick);
    mnuChinese->setText(QString::fromUtf8("简体中文"));
    mnuKorean = Action(mnuLanguage, "mnuKorean", &TForm1::mnuKoreanClick);
    mnuKorean->setText(QString::fromUtf8("한국어"));
    mnuTaiwan = Action(mnuLanguage, "mnuTaiwan", &TForm1::mnuTaiwanClick);
    mnuTaiwan->setText(QString::fromUtf8("繁體中文"));
    mnuSpanish = Action(mnuLanguage, "mnuSpanish", &TForm1::mnuSpanishClick);
    mnuSpanish->setText(QString::fromUtf8("Español"));
    mnuJapanese = Action(mnuLanguage, "mnuJapanese", &TForm1::mnuJapaneseClick);
    mnuJapanese->setText(QString::fromUtf8("日本語"));
    // Last in the menu at position 7, counted from 0, but its handler passes language index 8. A
    // menu position therefore cannot serve as a language index.
    mnuIndonesia = Action(mnuLanguage, "mnuIndonesia", &TForm1::mnuIndonesiaClick);
    mnuIndonesia->setText("Bahasa Indonesia");
    // Must follow the last language added, or that item would miss out. Unlike the view items
    // these share no group, so Qt does not untick the others when one is clicked.
    for (QAction* A : mnuLanguage->actions())
        A->setCheckable(true);
}

void TForm1::BuildToolBar() {
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    auto Button = [this](const char* Name, const char* Icon) {
        auto* B = new QToolButton(ToolBar1);
        B->setObjectName(Name);
        B->setIcon(ProgramIcon(Icon));
        B->setAutoRaise(true);
        ToolBar1->addWidget(B);
        return B;
    };
    ToolOpen = Button("ToolOpen", "open");
    ToolSave = Button("ToolSave", "save");
    ToolRotateCCW = Button("ToolRotateCCW", "rotate-left");
    ToolRotateCW = Button("ToolRotateCW", "rotate-right");
    ToolZoomIn = Button("ToolZoomIn", "zoom-in");
    ToolZoomOut = Button("ToolZoomOut", "zoom-out");
    ToolZoomFit = Button("ToolZoomFit", "zoom-fit");
    ToolBar1->addSeparator();
    ToolOneWindow = Button("ToolOneWindow", "one-view");
    ToolTwoWindow = Button("ToolTwoWindow", "two-views");
    // The lambda drops the checked flag that clicked carries and passes a fixed layout, the same
    // call the View menu items make.
    connect(ToolOneWindow, &QToolButton::clicked, this, [this] { SetTwoWindows(false); });
    connect(ToolTwoWindow, &QToolButton::clicked, this, [this] { SetTwoWindows(true); });
}

// Makes the views and pages first, then lets the builders fill them, and lays out the column and
// status bar last. The order matters because the builders share member pointers that are null
// until their widget exists.
void TForm1::BuildPanels() {
    auto* Central = new QWidget(this);
    auto* Layout = new QHBoxLayout(Central);
    Layout->setContentsMargins(2, 2, 2, 2);

    auto* Panel1 = new QWidget(Central);
    Panel1->setObjectName("Panel1");
    auto* Views = new QHBoxLayout(Panel1);
    Views->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName("Panel2");
    (new QVBoxLayout(Panel2))->setContentsMargins(0, 0, 0, 0);
    Image2 = new TViewCanvas(Panel2);
    Image2->setObjectName("Image2");
    Panel2->layout()->addWidget(Image2);
    Panel2->hide();
    pnImage = new QWidget(Panel1);
    pnImage->setObjectName("pnImage");
    (new QVBoxLayout(pnImage))->setContentsMargins(0, 0, 0, 0);
    Image1 = new TViewCanvas(pnImage);
    Image1->setObjectName("Image1");
    pnImage->layout()->addWidget(Image1);
    // The order of adding, not of creation, puts the working view on the left. Equal stretch
    // halves the width while both show; a hidden Panel2 takes no room, so pnImage then gets it
    // all.
    Views->addWidget(pnImage, 1);
    Views->addWidget(Panel2, 1); // on the right of the working view

    PageControl1 = new QTabWidget(Central);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setMinimumWidth(kPagesMinWidth);
    PageControl1->setMaximumWidth(kPagesMaxWidth);
    // Tabs show their whole texts, never cut short or behind scroll arrows.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->setElideMode(Qt::ElideNone);
    // Object names count from 1 and indexes from 0: page 0 is TabSheet1. Each page gets its
    // vertical layout here because the stretch loop below casts to that type.
    for (int Page = 0; Page < 4; ++Page) {
        auto* Sheet = new QWidget(PageControl1);
        Sheet->setObjectName(QString("TabSheet%1").arg(Page + 1));
        new QVBoxLayout(Sheet);
        PageControl1->addTab(Sheet, QString());
    }
    PanelRetouch = new TRetouchPanel(PageControl1->widget(0));
    connect(PanelRetouch->backtophotoshop, &QPushButton::clicked, this, &TForm1::backtophotoshopClick);
    // The stretch keeps the contents of pages 1 to 3 at the top. A panel added later must be
    // inserted before it, since a plain addWidget would land below.
    for (int Page = 1; Page < 4; ++Page)
        static_cast<QVBoxLayout*>(PageControl1->widget(Page)->layout())->addStretch(1);

    // The views and pages exist from here on, but StatusPanel0, ProgressBar1 and Memo1 are made
    // only further down, so a builder must not use them.
    BuildView();
    BuildEffectPanels();
    BuildHistoryPanel();
    BuildTools();
    BuildKeys();
    BuildWarpPanel();
    BuildPickButtons();
    BuildFileCommands();
    BuildLibraryCommands();
    BuildSelectionCommands();
    BuildRetouch();
    BrushOptionsHost = new TBrushOptionsHost(*this, pnImage, Image1, this);
    // Question boxes answer in the user's language for as long as the window lives.
    QCoreApplication::installTranslator(new TLanguageButtonTexts(this));
    // Only the view area has stretch, so it takes the width gained when the window grows.
    Layout->addWidget(Panel1, 1);
    Layout->addWidget(BuildColumn(Central));
    setCentralWidget(Central);
    BuildToolbarLayouts();

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setMinimumWidth(140);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setMaximumWidth(240);
    ProgressBar1->setTextVisible(false);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addPermanentWidget(ProgressBar1);
    // Has a parent but no place in a layout, and stays hidden: it only collects the lines that
    // FLogSink writes.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->hide();
}

// Qt sends this event again when a hidden window is shown once more. FShownOnce keeps the start,
// and with it the loading of the host's photo, to a single run.
void TForm1::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (FShownOnce) return;
    FShownOnce = true;
    SetDocumentStep(0);
    tmrOneShot->start();
}

// The second half of the start. Without host planes no photo is loaded, FDocument can be null, and
// the steps that need it are skipped by their own tests.
void TForm1::tmrOneShotTimer() {
    ApplyLanguage();
    tmrOneShot->stop();
    FZoom = 100;
    if (FPlanes) LoadFromHost();
    // Where the retouch panel leads the column, the keyboard starts on its light mode.
    if (FDocument && FEdition.ShowsRetouchPanel()) PanelRetouch->rbtnSoftLight2->setFocus();
    // Medium is the fallback only when neither mode is on, so a choice already made is kept.
    if (!PanelRetouch->rbtnSoftLight2->isChecked() && !PanelRetouch->rbtnMediumSoftLight2->isChecked())
        PanelRetouch->rbtnMediumSoftLight2->setChecked(true);
    // Comes after LoadFromHost, so whatever the page change sets off finds the document already in
    // place.
    PageControl1->setCurrentIndex(FEdition.StartPage);
    OpenFaceWarpAtStart();
}

void TForm1::closeEvent(QCloseEvent* Event) {
    // The process ends with this window: no other window may keep it, and the host, alive.
    CloseBrushOptions();
    // Written while the window and its controls still exist, since the event is accepted only at
    // the end.
    SaveSettings();
    SaveLanguageSettingNow();
    // The installer code replaces whatever ExitCode held; without the flag the earlier value
    // stays.
    if (CloseAfterUpdate) ExitCode = kExitRunInstaller;
    Event->accept();
}

void TForm1::Quit1Click() {
    // Ends at once once unapplied changes may go: no settings and no language choice are written.
    if (!MayDropChanges()) return;
    CloseBrushOptions();
    // Ends the event loop directly and sends no close event, which is why the saving in closeEvent
    // does not happen on this path.
    QApplication::exit(ExitCode);
}

// Does nothing when no such form is found. The dialog is run modally and not deleted, so the next
// call can show it again.
void TForm1::About1Click() {
    if (auto* About = FindLongLivedForm<TfrmAbout>()) About->exec();
}

void TForm1::mnuOneWindowClick() {
    SetTwoWindows(false);
}

void TForm1::mnuTwoWindowsClick() {
    SetTwoWindows(true);
}

} // namespace tessel
