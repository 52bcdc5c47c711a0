// Retakes the pictures of the editor's pages under docs/. Each shot opens the editor on a
// photo handed over through shared planes, as the plug-in hands it, drives the window as a
// user would and writes what the screen shows of it. Run under Xvfb, so that popup menus
// and the fonts the language files need show as on a desktop: scripts/screenshots.sh does.
//
//   tessel_shots OUT_FOLDER PORTRAIT LARGE_PHOTO [NAME...]
//
// PORTRAIT is the bundled portrait, LARGE_PHOTO a 6000 × 4000 photo, beside which
// "large-portrait.jpg" is a 4000 × 6000 upright photo for the jacket; with names, only
// those shots are taken. A new picture of a page is one more entry in Shots(). The warp's
// pictures on thin lines are taken on a grid photo made here.
#include "../tests/HostPlanesFixture.h"

#include "editor/LanguageTexts.h"
#include "editor/dlgMain.h"
#include "editor/panels/ColourPanels.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/EyebrowAddingPanel.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "catalogue/LibraryChooser.h"
#include "workspaces/FrmAddJacket.h"
#include "workspaces/FrmAddUniform.h"
#include "catalogue/RadioGroup.h"
#include "catalogue/frmOpenUniform.h"
#include "workspaces/ExtractPanels.h"
#include "services/PreferenceStore.h"
#include "services/tests/LoopbackHttps.h"
#include "services/uAutoUpdt.h"
#include "services/untProperties.h"
#include "editor/tools/ToolRegistry.h"
#include "engine/core.h"
#include "platform/Settings.h"
#include "platform/Sha256.h"
#include "platform/Sinks.h"
#include "widgets/myshape.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessel {

namespace {

// The portrait's scale and top under the uniform in its picture.
constexpr double kUniformShotScale = 0.4;
constexpr int kUniformShotTop = -60;

// The tool that moves the layer (the free transform's frame).
constexpr int kMoveLayerTool = 32;

constexpr int kRetouchPage = 0, kColourPage = 1, kEffectPage = 2, kToolsPage = 3;

// The photos the shots are taken on.
struct TPhotos {
    std::string Portrait, Large;
    std::string LargePortrait() const {
        return (std::filesystem::path(Large).parent_path() / "large-portrait.jpg").string();
    }
};

// Messages go to standard error instead of boxes that would wait for a click.
class TPrintingReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override {
        std::fprintf(stderr, "message: %s\n", Text.c_str());
    }
};

// One editor window on a photo, for the length of a shot.
class TShotWindow {
public:
    TShotWindow(const std::string& Photo, const TEditionTraits* Edition, int StartPage, QSize Size)
        : TShotWindow(PhotoHost(Photo.c_str()), Edition, StartPage, Size) {}
    TShotWindow(std::unique_ptr<THostPlanesFixture> Host, const TEditionTraits* Edition, int StartPage, QSize Size)
        : FHost(std::move(Host)) {
        if (!FHost) throw std::runtime_error("cannot read the photo");
        TEditionTraits Opened = *Edition;
        Opened.StartPage = StartPage;
        FWindow = std::make_unique<TForm1>(Opened, THostPlanes::Open(FHost->Params()));
        FWindow->setWindowState(Qt::WindowNoState);
        FWindow->setGeometry(QRect(QPoint(0, 0), Size));
        FWindow->show();
        if (!QTest::qWaitFor([&] { return FWindow->Document() != nullptr; }, 30000))
            throw std::runtime_error("the photo did not load");
        Settle();
    }
    TForm1& operator*() { return *FWindow; }
    TForm1* operator->() { return FWindow.get(); }

    // Lets the window paint and its timers run.
    static void Settle(int Ms = 300) { QTest::qWait(Ms); }

    void ShowPage(int Page) {
        QTabBar* Tabs = FWindow->PageControl1->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
        Settle();
    }
    void Click(QAbstractButton* Button) {
        QTest::mouseClick(Button, Qt::LeftButton);
        Settle();
    }
    // The view pixel over photo point Doc.
    QPoint ViewAt(QPoint Doc) const {
        return FWindow->FViewOffset + QPoint(Doc.x() * FWindow->FZoom / 100, Doc.y() * FWindow->FZoom / 100);
    }
    // A press at the first photo point, held moves through the others, the release at the last.
    void Drag(const std::vector<QPoint>& Doc) {
        std::vector<QPoint> Points;
        for (const QPoint& P : Doc)
            Points.push_back(ViewAt(P));
        DragOnView(Points);
    }
    // The same through view pixels.
    void DragOnView(const std::vector<QPoint>& Points) {
        TViewCanvas* View = FWindow->Image1;
        QTest::mousePress(View, Qt::LeftButton, {}, Points.front());
        for (const QPoint& V : Points) {
            QMouseEvent Move(QEvent::MouseMove, QPointF(V), QPointF(View->mapToGlobal(V)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(View, &Move);
            QTest::qWait(20);
        }
        QTest::mouseRelease(View, Qt::LeftButton, {}, Points.back());
        Settle();
    }
    // Text typed into Edit and confirmed with Return.
    void Type(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
        WaitTillIdle();
    }
    // Waits for the window's last command (a zoom) to finish.
    void WaitTillIdle() {
        if (!QTest::qWaitFor([&] { return !FWindow->FCommandBusy && !FWindow->tmrZoomKey->isActive(); }))
            throw std::runtime_error("the window stayed busy");
        Settle();
    }
    void TypeZoom(const QString& Percent) { Type(FWindow->cmbZoom->lineEdit(), Percent); }
    // The photo the host holds now.
    const THostPlanesFixture& Host() const { return *FHost; }
    void ClickAt(QPoint Doc) { Drag({Doc}); }
    void ZoomIn() {
        Click(FWindow->ToolZoomIn);
        WaitTillIdle();
    }
    void ZoomOut() {
        Click(FWindow->ToolZoomOut);
        WaitTillIdle();
    }
    // The face the portrait shows, found and selected with its retouch previewed.
    void AutoSelect() { Click(FWindow->PanelRetouch->RzBitBtn1); }

    // What the screen shows of the window, menus open over it included.
    bool Save(const QString& File) { return SaveFrame(*FWindow, File); }
    // What the screen shows of Window and its frame.
    static bool SaveFrame(const QWidget& Window, const QString& File) {
        Settle();
        const QRect Frame = Window.frameGeometry();
        const QPixmap Picture =
            QGuiApplication::primaryScreen()->grabWindow(0, Frame.x(), Frame.y(), Frame.width(), Frame.height());
        return Picture.save(File, "PNG", 0); // the smallest file
    }

private:
    std::unique_ptr<THostPlanesFixture> FHost;
    std::unique_ptr<TForm1> FWindow;
};

const TEditionTraits* const kTouch = &kRetouchingEdition;
const TEditionTraits* const kWarp = &kVuzazovEdition;
const QSize kPage(1280, 860), kWide(1600, 1000), kSquare(796, 796);

// The page an edition's window opens on.
int StartPageOf(const TEditionTraits* Edition) {
    return Edition == kWarp ? kEffectPage : kRetouchPage;
}

// Host planes of a white W × H photo with a black line of one pixel on every Spacing-th
// row and column, the lines half a spacing in from the edges.
std::unique_ptr<THostPlanesFixture> GridHost(int W, int H, int Spacing) {
    auto Host = std::make_unique<THostPlanesFixture>(W, H);
    for (SharedMemory* Plane : {&Host->Red, &Host->Green, &Host->Blue})
        for (int y = 0; y < H; ++y) {
            uint8_t* Row = Plane->data() + size_t(y) * size_t(W);
            std::memset(Row, y % Spacing == Spacing / 2 ? 0 : 255, size_t(W));
            for (int x = Spacing / 2; x < W; x += Spacing)
                Row[x] = 0;
        }
    return Host;
}

// The face-warping window on a 6000 × 4000 grid of one-pixel lines, seen at 24 % and pushed
// once down and to the right through the middle of the view with a brush of 400.
class TPushedGrid : public TShotWindow {
public:
    static constexpr int kSpacing = 40;
    TPushedGrid() : TShotWindow(GridHost(6000, 4000, kSpacing), kWarp, kEffectPage, QSize(1440, 900)) {
        TShotWindow& Window = *this;
        Window.TypeZoom("24");
        Window.Type(Window->PanelIwarp->edtBrushSize_iwarp, "400");
        const QPoint Middle = Window->Image1->rect().center();
        std::vector<QPoint> Points;
        for (int k = -15; k <= 15; ++k)
            Points.push_back(Middle + QPoint(4 * k, 3 * k));
        Window.DragOnView(Points);
    }

    // OK, then the full-size photo the host received, at 1:1, over the pixels the push moved
    // and a few lines around them.
    bool SaveHostCrop(const QString& File) {
        TShotWindow& Window = *this;
        Window.Click(Window->PanelIwarp->btnOK_iwarp);
        if (!QTest::qWaitFor([&] { return !Window->isVisible(); }, 30000) || ExitCode != kExitApplied)
            return false;
        const THostPlanesFixture& Photo = Host();
        const auto Untouched = [](int x, int y) {
            return x % kSpacing == kSpacing / 2 || y % kSpacing == kSpacing / 2 ? 0 : 255;
        };
        const auto At = [&Photo](const SharedMemory& Plane, int x, int y) {
            return Plane.data()[size_t(y) * size_t(Photo.Width) + size_t(x)];
        };
        QRect Moved;
        for (int y = 0; y < Photo.Height; ++y)
            for (int x = 0; x < Photo.Width; ++x)
                if (At(Photo.Green, x, y) != Untouched(x, y)) Moved |= QRect(x, y, 1, 1);
        if (Moved.isEmpty()) return false;
        const QRect Crop = Moved.adjusted(-2 * kSpacing, -2 * kSpacing, 2 * kSpacing, 2 * kSpacing) &
                           QRect(0, 0, Photo.Width, Photo.Height);
        std::fprintf(stderr, "the push moved photo pixels %d,%d to %d,%d\n", Moved.left(), Moved.top(),
                     Moved.right(), Moved.bottom());
        QImage Picture(Crop.size(), QImage::Format_RGB32);
        for (int y = 0; y < Crop.height(); ++y)
            for (int x = 0; x < Crop.width(); ++x) {
                const QPoint P = Crop.topLeft() + QPoint(x, y);
                Picture.setPixel(x, y, qRgb(At(Photo.Red, P.x(), P.y()), At(Photo.Green, P.x(), P.y()),
                                            At(Photo.Blue, P.x(), P.y())));
            }
        return Picture.save(File, "PNG", 0);
    }
};

// The face-warping window on the 6000 × 4000 portrait with the mask painted over the torso
// in five strokes of a brush of 80 (before), then "Slim Masked Area" clicked.
class TSlimmedTorso : public TShotWindow {
public:
    static constexpr int kMaskTool = 163;
    TSlimmedTorso(const std::string& Photo, bool Slim) : TShotWindow(Photo, kWarp, kEffectPage, QSize(1440, 900)) {
        TShotWindow& Window = *this;
        Window.Click(Window->Tools().ButtonOf(kMaskTool));
        Window.Type(Window->PanelIwarp->edtBrushSize_iwarp, "80");
        for (int y = 780; y <= 1020; y += 60) {
            std::vector<QPoint> Stroke;
            for (int x = 300 + y % 70; x <= 960 - y % 50; x += 8)
                Stroke.push_back({x, y});
            Window.Drag(Stroke);
        }
        if (Slim) Window.Click(Window->PanelIwarp->BitBtn1);
        WaitTillIdle();
    }
};

struct TShot {
    const char* Name;
    std::function<bool(const TPhotos&, const QString&)> Take;
};

// The preferences dialog of an edition over its window, with the settings as they start.
TShot PreferencesShot(const char* Name, const TEditionTraits* Edition) {
    return {Name, [Edition](const TPhotos& Photos, const QString& File) {
                TShotWindow Window(Photos.Portrait, Edition, StartPageOf(Edition), kPage);
                TPreferenceStore Store;
                TfrmProperties Dialog(*Edition, Store, &*Window);
                Dialog.Texts = [](std::string_view Key) { return LanguageText(Key); };
                Dialog.show();
                return TShotWindow::SaveFrame(Dialog, File);
            }};
}

// The update dialog of an edition over its window, offering version 1.2.3.5 to the running
// 1.2.3.4, or, with Downloading, downloading it (the server holds the rest of the file back);
// the offer comes from a server on the loopback interface.
TShot UpdateOfferShot(const char* Name, const TEditionTraits* Edition, bool Downloading = false) {
    return {Name, [Edition, Downloading](const TPhotos& Photos, const QString& File) {
                TShotWindow Window(Photos.Portrait, Edition, StartPageOf(Edition), kPage);
                TLoopbackHttps Server;
                TUpdateServer Where;
                Where.Host = Server.Host();
                const std::string Installer(100000, 'i');
                const std::string Digest =
                    sha256Hex({reinterpret_cast<const uint8_t*>(Installer.data()), Installer.size()});
                Server.Serve(Where.BasePath + Where.Resource, Answer(200, "files/tessel-setup-01020305 " + Digest));
                Server.Serve(Where.BasePath + "files/tessel-setup-01020305",
                             StalledBody(Installer, Downloading ? Installer.size() * 2 / 5 : Installer.size()));
                THttpsOptions Options;
                Options.CAFile = Server.CAFile().string();
                TfrmAutoUpdt Dialog(*Edition,
                                    std::make_unique<TUpdateChecker>(std::string(Edition->SettingsRoot), Where,
                                                                     Options, "1.2.3.4", std::filesystem::path()),
                                    [](std::string_view Key) { return LanguageText(Key); }, &*Window);
                if (Dialog.Checker().Check() != urOffered) return false;
                Dialog.show();
                if (Downloading) {
                    QTest::mouseClick(Dialog.btnDl, Qt::LeftButton);
                    if (!QTest::qWaitFor([&] { return Dialog.pgbDL->value() > 0; }, 10000)) return false;
                }
                return TShotWindow::SaveFrame(Dialog, File);
            }};
}

// A page of an edition on the portrait, in the language its menu item Language chooses
// (else English); the Retouch page, which only the retouching edition has, after Auto Select.
TShot PageShot(const char* Name, const TEditionTraits* Edition, int Page, QAction* TForm1::*Language = nullptr) {
    return {Name, [Edition, Page, Language](const TPhotos& Photos, const QString& File) {
                TShotWindow Window(Photos.Portrait, Edition, StartPageOf(Edition), kPage);
                if (Language) (Window.operator->()->*Language)->trigger();
                // The face-warping edition opens on the Effect page with faces warped: its
                // command list shows once the page is left and shown again.
                if (Edition == kWarp && Page == kEffectPage) Window.ShowPage(kColourPage);
                Window.ShowPage(Page);
                if (Page == kRetouchPage) Window.AutoSelect();
                const bool Saved = Window.Save(File);
                Window->mnuEnglish->trigger();
                return Saved;
            }};
}

std::vector<TShot> Shots() {
    return {
        {"editor-vuzazov.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kWarp, kEffectPage, kPage);
             return Window.Save(File);
         }},
        // Each program's window on a 24-megapixel photo: face warping open, or the retouch
        // panel after a retouch with the zoom and history under the pages.
        {"main-window-tesselwarp.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Large, kWarp, kEffectPage, kPage);
             return Window.Save(File);
         }},
        {"main-window-tesseltouch.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Large, kTouch, kRetouchPage, kPage);
             Window.AutoSelect();
             Window.Click(Window->PanelRetouch->btnRetouchOK);
             Window.WaitTillIdle();
             return Window.Save(File);
         }},
        PreferencesShot("preferences-vuzazov.png", kWarp),
        PreferencesShot("preferences-retouching.png", kTouch),
        UpdateOfferShot("update-offer-vuzazov.png", kWarp),
        UpdateOfferShot("update-downloading-vuzazov.png", kWarp, true),
        UpdateOfferShot("update-downloading-retouching.png", kTouch, true),
        PageShot("editor-vuzazov-adjust.png", kWarp, kColourPage),
        PageShot("editor-vuzazov-effect.png", kWarp, kEffectPage),
        PageShot("editor-vuzazov-tools.png", kWarp, kToolsPage),
        PageShot("editor-vuzazov-japanese-adjust.png", kWarp, kColourPage, &TForm1::mnuJapanese),
        PageShot("editor-vuzazov-japanese-effect.png", kWarp, kEffectPage, &TForm1::mnuJapanese),
        PageShot("editor-vuzazov-japanese-tools.png", kWarp, kToolsPage, &TForm1::mnuJapanese),
        PageShot("editor-vuzazov-spanish-adjust.png", kWarp, kColourPage, &TForm1::mnuSpanish),
        PageShot("editor-vuzazov-spanish-effect.png", kWarp, kEffectPage, &TForm1::mnuSpanish),
        PageShot("editor-vuzazov-spanish-tools.png", kWarp, kToolsPage, &TForm1::mnuSpanish),
        PageShot("editor-retouching-retouch.png", kTouch, kRetouchPage),
        PageShot("editor-retouching-adjust.png", kTouch, kColourPage),
        PageShot("editor-retouching-effect.png", kTouch, kEffectPage),
        PageShot("editor-retouching-tools.png", kTouch, kToolsPage),
        {"editor-retouching-help-menu.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kPage);
             QMenuBar* Bar = Window->menuBar();
             QTest::mouseClick(Bar, Qt::LeftButton, {},
                               Bar->actionGeometry(Window->Help1->menuAction()).center());
             TShotWindow::Settle();
             return Window.Save(File);
         }},
        {"editor-retouching-thai.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, QSize(1024, 700));
             Window->mnuThai->trigger();
             Window.AutoSelect();
             const bool Saved = Window.Save(File);
             Window->mnuEnglish->trigger();
             return Saved;
         }},
        {"editor-warp-before.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kWarp, kEffectPage, QSize(1440, 900));
             return Window.Save(File);
         }},
        {"editor-warp-after.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kWarp, kEffectPage, QSize(1440, 900));
             // The cheeks pushed in, as a user slims a face; the push tool pushes once the
             // pointer has moved half a brush radius.
             Window.Drag({{168, 135}, {194, 135}});
             Window.Drag({{292, 135}, {266, 135}});
             return Window.Save(File);
         }},
        {"warp-grid-view-24.png", [](const TPhotos&, const QString& File) { return TPushedGrid().Save(File); }},
        {"warp-slim-torso-mask.png",
         [](const TPhotos& Photos, const QString& File) { return TSlimmedTorso(Photos.Large, false).Save(File); }},
        {"warp-slim-torso.png",
         [](const TPhotos& Photos, const QString& File) { return TSlimmedTorso(Photos.Large, true).Save(File); }},
        {"warp-grid-full-1to1.png",
         [](const TPhotos&, const QString& File) { return TPushedGrid().SaveHostCrop(File); }},
        {"retouch-before.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kWide);
             Window.AutoSelect();
             return Window.Save(File);
         }},
        {"retouch-after.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kWide);
             Window.AutoSelect();
             Window.Click(Window->PanelRetouch->btnRetouchOK);
             return Window.Save(File);
         }},
        {"selection-outline.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kWide);
             Window.AutoSelect();
             Window.ZoomIn();
             return Window.Save(File);
         }},
        {"retouch-large-fit.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Large, kTouch, kRetouchPage, kWide);
             Window.AutoSelect();
             return Window.Save(File);
         }},
        {"retouch-large-zoomed.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Large, kTouch, kRetouchPage, kWide);
             Window.AutoSelect();
             Window.ZoomIn();
             Window.ZoomIn();
             return Window.Save(File);
         }},
        {"unsharp-preview-50.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kPage);
             while (Window->FZoom > 50)
                 Window.ZoomOut();
             Window.ShowPage(kEffectPage);
             Window.Click(Window->PanelEffect->btnUnsharp);
             return Window.Save(File);
         }},
        {"editor-free-transform.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, QSize(1280, 800));
             Window.ShowPage(kToolsPage);
             Window.Click(Window->Tools().ButtonOf(kMoveLayerTool));
             const QPoint Corner = Window->QvShape1->Corners()[3];
             const QPoint Doc = Window->ViewToDocument(Corner.x(), Corner.y());
             Window.Drag({Doc, Doc - QPoint(40, 30), Doc - QPoint(80, 60)});
             return Window.Save(File);
         }},
        {"editor-redeye.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kSquare);
             Window.ShowPage(kEffectPage);
             Window.Click(Window->PanelEffect->btnRedEye);
             Window.ClickAt({202, 103});
             Window.ClickAt({246, 103});
             return Window.Save(File);
         }},
        {"adjust-levels.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kWide);
             Window.ShowPage(kColourPage);
             Window.Click(Window->PanelColorLevels->btnLevels);
             return Window.Save(File);
         }},
        {"adjust-colorbalance.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kWide);
             Window.ShowPage(kColourPage);
             Window.Click(Window->PanelColorLevels->btnAdjustColor);
             return Window.Save(File);
         }},
        {"adjust-sepia.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, kSquare);
             Window.ShowPage(kEffectPage);
             Window.Click(Window->PanelEffect->btnSepia);
             Window.Click(Window->PanelSepia->btnDefault);
             return Window.Save(File);
         }},
        {"eyebrows.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.Portrait, kTouch, kRetouchPage, QSize(1280, 800));
             Window->actAddEB->trigger();
             TShotWindow::Settle();
             Window.Drag({{187, 92}, {226, 90}, {266, 92}});
             return Window.Save(File);
         }},
        {"workspace-jacket.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.LargePortrait(), kWarp, kEffectPage, QSize(1440, 900));
             TFrmAddJackets* Jackets = Window->FrmaddJackets;
             // The dark suit of the starter library, as it is placed: at the bottom with the
             // photo's width, in its free transform.
             bool Saved = false;
             QTimer Poll;
             Poll.setInterval(20);
             QObject::connect(&Poll, &QTimer::timeout, [&] {
                 QWidget* Modal = QApplication::activeModalWidget();
                 if (auto* Chooser = qobject_cast<TFormImportJacket*>(Modal)) {
                     Chooser->CBFolder->setCurrentIndex(Chooser->CBFolder->findText("Suits"));
                     emit Chooser->CBFolder->activated(Chooser->CBFolder->currentIndex());
                     Chooser->EditFileName->setText("Dark suit");
                     QTest::mouseClick(Chooser->btnSelect, Qt::LeftButton);
                     return;
                 }
                 if (Modal != Jackets || !Jackets->FreeTransformOn()) return;
                 Poll.stop();
                 Saved = TShotWindow::SaveFrame(*Jackets, File);
                 QTest::mouseClick(Jackets->RzBitBtn2, Qt::LeftButton);
             });
             Poll.start();
             Window->actAddJacket->trigger();
             return Saved;
         }},
        {"workspace-uniform.png",
         [](const TPhotos& Photos, const QString& File) {
             TShotWindow Window(Photos.LargePortrait(), kWarp, kEffectPage, QSize(1440, 900));
             TFrmAddUniforms* Uniforms = Window->frmAddUniform;
             // A male uniform on the 4 × 6 inch canvas, the portrait fitted under its collar
             // and shown in its free transform.
             bool Saved = false;
             QTimer Poll;
             Poll.setInterval(20);
             QObject::connect(&Poll, &QTimer::timeout, [&] {
                 QWidget* Modal = QApplication::activeModalWidget();
                 if (auto* Picker = qobject_cast<TOpenUniformDlg*>(Modal)) {
                     Picker->grpsex->Button(0)->click();
                     QTest::mouseClick(Picker->BitBtn1, Qt::LeftButton);
                     return;
                 }
                 if (Modal != Uniforms || !Uniforms->FreeTransformOn()) return;
                 Poll.stop();
                 TUniformSession& S = Uniforms->Session();
                 const TDABLayer& Portrait = *S.Portrait();
                 const double Scale = kUniformShotScale;
                 Uniforms->FinishFreeTransform(false, false);
                 S.TransformTargetLayer(int(S.OutputWidth() / 2 - Portrait.W * Scale / 2), kUniformShotTop, 0, Scale,
                                        Scale, "");
                 Uniforms->btnHand->click();
                 Uniforms->btnPFreetransform->click();
                 Uniforms->RepaintAll();
                 TShotWindow::Settle();
                 Saved = TShotWindow::SaveFrame(*Uniforms, File);
                 QTest::mouseClick(Uniforms->RzBitBtn2, Qt::LeftButton);
             });
             Poll.start();
             Window->actAddUniform->trigger();
             return Saved;
         }},
    };
}

} // namespace

} // namespace tessel

int main(int argc, char** argv) {
    using namespace tessel;
    QApplication App(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER PORTRAIT LARGE_PHOTO [NAME...]\n", argv[0]);
        return 2;
    }
    const QString Folder = QString::fromLocal8Bit(argv[1]);
    const TPhotos Photos{argv[2], argv[3]};
    std::vector<std::string> Wanted(argv + 4, argv + argc);
    TPrintingReporter Reporter;
    setReporter(&Reporter);
    int Failed = 0;
    for (const TShot& Shot : Shots()) {
        if (!Wanted.empty() && std::find(Wanted.begin(), Wanted.end(), Shot.Name) == Wanted.end()) continue;
        bool Saved = false;
        try {
            Saved = Shot.Take(Photos, Folder + "/" + Shot.Name);
        } catch (const std::exception& Error) {
            std::fprintf(stderr, "%s: %s\n", Shot.Name, Error.what());
        }
        std::fprintf(stderr, "%s %s\n", Saved ? "took" : "FAILED", Shot.Name);
        Failed += Saved ? 0 : 1;
    }
    setReporter(nullptr);
    return Failed == 0 ? 0 : 1;
}
