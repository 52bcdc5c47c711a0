// The editor's main window: the host's photo, the view, the panels and the menus.
#pragma once
#include "editor/HostHandoff.h"
#include "widgets/ViewCanvas.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace tessel {

class TMyFilter;
class TFrmSplashScreen;

// What differs between the two editions of the editor.
struct TEdition {
    std::string SettingsRoot; // kVuzazovRoot or kRetouchingRoot
    int StartPage = 2;        // the page of PageControl1 shown after the photo is loaded
};

// The process exit code the plug-in reads: 0 nothing to apply, 1 planes written back,
// 5 an update installer is to be run.
inline constexpr int kExitNothing = 0;
inline constexpr int kExitApplied = 1;
inline constexpr int kExitRunInstaller = 5;
extern int ExitCode;
// Set when the user agreed to close and start a downloaded installer.
extern bool CloseAfterUpdate;

struct TToolSlot {
    uint8_t R = 255, G = 255, B = 255;
    int32_t Size = 200;
    int32_t Opacity = 255;
    int32_t Hardness = 0;
    bool operator==(const TToolSlot&) const = default;
};
inline constexpr int kToolSlotCount = 16;
using TToolSlots = std::array<TToolSlot, kToolSlotCount>;
// The slot values a new window starts with.
TToolSlots DefaultToolSlots();

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Planes may be absent (a window without a host, as in tests of the view alone).
    TForm1(const TEdition& Edition, std::optional<THostPlanes> Planes, TFrmSplashScreen* Splash = nullptr);
    ~TForm1() override;

    TMyFilter* Document() const { return FDocument.get(); }
    const TEdition& Edition() const { return FEdition; }

    // ---- settings (dlgMain_settings.cpp) ----
    void LoadSettings();
    void SaveSettings();
    void SetTwoWindows(bool Two);

    // ---- language (dlgMain_language.cpp) ----
    std::string GetLanguageText(std::string_view Key, std::string_view Fallback = {}) const;
    void CheckLanguageMenu();
    void ApplyLanguage();
    void SaveLanguageSettingNow();

    // ---- host hand-off (dlgMain_host.cpp) ----
    void LoadFromHost();

    // ---- view, zoom and navigation (dlgMain_view.cpp) ----
    void ResetViewForDocument();
    void RedrawView(bool ChangedOnly);
    void RedrawOriginalView();
    int FZoom = 100;
    QPoint FViewOffset; // view pixel at which document pixel (0, 0) lies

    // ---- effect and colour panels, command enabling (dlgMain_panels.cpp) ----

    // ---- history panel, status timers, update entry (dlgMain_history.cpp) ----

    // ---- tool selection and dispatcher (dlgMain_tools.cpp) ----

    // ---- canvas mouse (dlgMain_mouse.cpp) ----

    // ---- keyboard, pages, views and menu commands (dlgMain_keys.cpp) ----

    // ---- face warping panel and its view painter (dlgMain_warp.cpp) ----

    // Components, named as the window's own.
    QMenu* File1 = nullptr;
    QAction* Quit1 = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuOneWindow = nullptr;
    QAction* mnuTwoWindows = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QMenu* mnuLanguage = nullptr;
    QAction* mnuThai = nullptr;
    QAction* mnuEnglish = nullptr;
    QAction* mnuChinese = nullptr;
    QAction* mnuKorean = nullptr;
    QAction* mnuTaiwan = nullptr;
    QAction* mnuSpanish = nullptr;
    QAction* mnuJapanese = nullptr;
    QAction* mnuIndonesia = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QRadioButton* rbtnSoftLight2 = nullptr;
    QRadioButton* rbtnMediumSoftLight2 = nullptr;
    QPushButton* btnRetouchOK = nullptr;
    QPushButton* backtophotoshop = nullptr;
    QWidget* pnImage = nullptr;    // holds Image1
    TViewCanvas* Image1 = nullptr; // the edited view
    QWidget* Panel2 = nullptr;     // holds Image2 in the two-view layout
    TViewCanvas* Image2 = nullptr; // the unedited photo (two-view mode)
    // The document toolbar.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolOpen = nullptr;
    QToolButton* ToolSave = nullptr;
    QToolButton* ToolRotateCCW = nullptr;
    QToolButton* ToolRotateCW = nullptr;
    QToolButton* ToolZoomIn = nullptr;
    QToolButton* ToolZoomOut = nullptr;
    QToolButton* ToolZoomFit = nullptr;
    QToolButton* ToolOneWindow = nullptr;
    QToolButton* ToolTwoWindow = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* tmrOneShot = nullptr;

    TToolSlots FToolSlots = DefaultToolSlots();
    std::array<int, 16> FWarpBrushSizes{};
    std::array<int, 16> FWarpBrushOpacities{};
    int FCurrentSlot = 0;

public slots:
    void tmrOneShotTimer();
    void Quit1Click();
    void backtophotoshopClick();
    void About1Click();
    void mnuOneWindowClick();
    void mnuTwoWindowsClick();
    void mnuThaiClick() { ChooseLanguage(0); }
    void mnuEnglishClick() { ChooseLanguage(1); }
    void mnuChineseClick() { ChooseLanguage(2); }
    void mnuKoreanClick() { ChooseLanguage(3); }
    void mnuTaiwanClick() { ChooseLanguage(4); }
    void mnuSpanishClick() { ChooseLanguage(5); }
    void mnuJapaneseClick() { ChooseLanguage(6); }
    void mnuIndonesiaClick() { ChooseLanguage(8); }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildPanels();
    void ChooseLanguage(int Index);
    void SetDocumentStep(int Step);
    void LoadCmsSettings(const std::string& Key);
    void SaveCmsSettings(const std::string& Key);

    TEdition FEdition;
    std::optional<THostPlanes> FPlanes;
    std::unique_ptr<TMyFilter> FDocument;
    bool FShownOnce = false;
};

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 1600;
// The zoom in percent, kMinZoom..kMaxZoom, at which a document fits a view.
int FitZoom(int ViewWidth, int ViewHeight, int DocWidth, int DocHeight);

extern TForm1* Form1;

} // namespace tessel
