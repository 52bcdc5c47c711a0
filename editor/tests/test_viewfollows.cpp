// The view follows what the user does, driven through the window's widgets on a photo with
// one yellow block on a blue ground: previews show the visible part at the view's zoom and
// place, zoom steps with a preview repaint at once without disabling the window, View
// Original shows the unedited photo on every page, applied transforms, automatic
// corrections and Black & White show at once, a turn shows the new size, and a closed
// photo leaves no command that needs one.
#include "HostPlanesFixture.h"
#include "ToolWindow.h"
#include "WindowDriving.h"

#include "editor/panels/ColourPanels.h"
#include "editor/panels/ToolsPanel.h"
#include "widgets/SelectionBorder.h"
#include "widgets/myshape.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <set>

namespace tessel {

namespace {

constexpr int kW = 400, kH = 300;
const QRect kBlock(250, 200, 100, 60); // photo pixels of the yellow block
const QColor kGround(30, 40, 90), kYellow(200, 180, 40);
constexpr int kRetouchPage = 0, kColourPage = 1, kEffectPage = 2, kToolsPage = 3;
using namespace drive;

std::unique_ptr<THostPlanesFixture> BlockHost() {
    auto Host = std::make_unique<THostPlanesFixture>(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The ground shades a little, so the automatic corrections find tones to spread.
            const QColor C = kBlock.contains(x, y)
                                 ? kYellow
                                 : QColor(kGround.red() + x / 10, kGround.green() + y / 10, kGround.blue() + x / 20);
            const size_t i = size_t(y) * kW + size_t(x);
            Host->Red.data()[i] = uint8_t(C.red());
            Host->Green.data()[i] = uint8_t(C.green());
            Host->Blue.data()[i] = uint8_t(C.blue());
        }
    return Host;
}

// The view pixel over photo point Doc at any zoom.
QPoint ViewAt(const TForm1& Window, QPoint Doc) {
    return Window.FViewOffset + QPoint(static_cast<int>(std::lround((Doc.x() + 0.5) * Window.FZoom / 100.0)),
                                       static_cast<int>(std::lround((Doc.y() + 0.5) * Window.FZoom / 100.0)));
}

QColor ViewColour(const TForm1& Window, QPoint Doc) {
    return QColor(Window.Image1->Bitmap().pixel(ViewAt(Window, Doc)));
}

bool Yellowish(const QColor& C) {
    return C.red() > 150 && C.green() > 130 && C.blue() < 110;
}
bool Bluish(const QColor& C) {
    return C.blue() > C.red() + 20 && C.red() < 120;
}
// The block is light and the ground dark whatever colour an effect gives them.
bool Light(const QColor& C) {
    return C.red() + C.green() + C.blue() > 330;
}
bool Dark(const QColor& C) {
    return C.red() + C.green() + C.blue() < 300;
}
bool Greyish(const QColor& C) {
    return std::abs(C.red() - C.blue()) < 12 && std::abs(C.red() - C.green()) < 12;
}

// Empty when the view shows the block and the ground where the photo has them, else what
// it shows instead.
QString BlockShownInPlace(const TForm1& Window) {
    const std::pair<QPoint, bool> Probes[] = {{kBlock.center(), true},
                                              {kBlock.topLeft() + QPoint(8, 8), true},
                                              {kBlock.bottomRight() - QPoint(8, 8), true},
                                              {QPoint(60, 60), false},
                                              {QPoint(kW - 20, kH - 15), false},
                                              {QPoint(200, 250), false}};
    for (const auto& [Doc, Block] : Probes) {
        const QPoint View = ViewAt(Window, Doc);
        if (!Window.Image1->Bitmap().rect().contains(View)) continue;
        const QColor Shown = ViewColour(Window, Doc);
        if (Block ? !Light(Shown) : !Dark(Shown))
            return QString("photo (%1, %2) at %3 %: %4 shown")
                .arg(Doc.x())
                .arg(Doc.y())
                .arg(Window.FZoom)
                .arg(Shown.name());
    }
    return {};
}

#define VERIFY_BLOCK_IN_PLACE(Window)                                                                        \
    do {                                                                                                     \
        const QString Wrong = BlockShownInPlace(Window);                                                     \
        QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong));                                                        \
    } while (false)

// Counts the times a widget is enabled or disabled.
class TEnabledChanges : public QObject {
public:
    explicit TEnabledChanges(QWidget* Watched) { Watched->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::EnabledChange) ++Count;
        return false;
    }
};

} // namespace

class TestViewFollows : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    TCapturingReporter Reporter;

    // Edition's window on the photo MakePhoto makes once the last window's planes are gone.
    void Open(const TEditionTraits& Edition, const std::function<std::unique_ptr<THostPlanesFixture>()>& MakePhoto = BlockHost) {
        Window.reset();
        Host.reset();
        std::filesystem::remove(SettingsStore::user().file());
        Host = MakePhoto();
        QVERIFY(Host);
        ShowWindowOn(Window, Edition, *Host);
    }
    void OpenRetouching() { Open(WithStartPage(kRetouchingEdition, kRetouchPage)); }
    // One toolbar zoom step, applied and settled.
    void ZoomStep(bool In) {
        const int Before = Window->FZoom;
        QTest::mouseClick(In ? Window->ToolZoomIn : Window->ToolZoomOut, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !Window->tmrZoomKey->isActive() && Window->FZoom != Before; }));
        QVERIFY(QTest::qWaitFor([&] { return !Window->FCommandBusy; }));
    }
    void ZoomTo(int Zoom) {
        while (Window->FZoom != Zoom) {
            const int Before = Window->FZoom;
            ZoomStep(Zoom > Window->FZoom);
            if (Window->FZoom == Before) QFAIL("the zoom does not move");
        }
    }

private slots:
    void init() {
        Reporter.Messages.clear();
        setReporter(&Reporter);
        ExitCode = kExitNothing;
    }
    void cleanup() {
        if (Window && Window->FFreeTransform) Window->FinishFreeTransform(false, false);
        Window.reset();
        Host.reset();
        setReporter(nullptr);
    }

    // Every preview shows the visible part of the photo where it lies, at the view's zoom.
    void previewsShowTheVisiblePartInPlace_data() {
        QTest::addColumn<int>("Zoom");
        QTest::addColumn<QString>("Panel");
        for (const int Zoom : {50, 150})
            for (const char* Panel : {"btnUnsharp", "btnSoftBlur", "btnShadowH", "btnSepia", "btnDust", "retouch"})
                QTest::addRow("%s at %d %%", Panel, Zoom) << Zoom << QString(Panel);
    }
    void previewsShowTheVisiblePartInPlace() {
        QFETCH(int, Zoom);
        QFETCH(QString, Panel);
        OpenRetouching();
        ZoomTo(Zoom);
        VERIFY_BLOCK_IN_PLACE(*Window);
        if (Panel == "retouch") {
            QTest::keyClick(Window.get(), Qt::Key_A, Qt::ControlModifier);
            QTest::mouseClick(Window->PanelRetouch->btnPreviewRetouch, Qt::LeftButton);
            QCOMPARE(Window->PendingOperation(), 44);
        } else {
            ClickPage(*Window, kEffectPage);
            QTest::mouseClick(Window->findChild<QPushButton*>(Panel), Qt::LeftButton);
            if (Panel == "btnDust") {
                // The dust panel previews once a value is given.
                QSpinBox* Radius = Window->PanelDust->edtRadiusDust;
                Radius->setFocus();
                Radius->selectAll();
                QTest::keyClicks(Radius, "2");
                QTest::keyClick(Radius, Qt::Key_Return);
            }
        }
        QCOMPARE(Window->FZoom, Zoom);
        QCOMPARE(Window->Document()->FDisplayKind, osPreview);
        VERIFY_BLOCK_IN_PLACE(*Window);
    }

    // Zoom steps with the retouch preview waiting: the photo and the outline are in place
    // after every step, and the window is never disabled for it.
    void zoomStepsWithAPreviewRepaintAtOnce() {
        OpenRetouching();
        QTest::keyClick(Window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(Window->PanelRetouch->btnPreviewRetouch, Qt::LeftButton);
        QVERIFY(Window->FPreviewActive);
        QTest::qWait(150); // the selection commands' pause
        ZoomTo(50);
        const TEnabledChanges Changes(Window.get());
        for (int Step = 0; Step < 3; ++Step) {
            TSelectionBorder Old(kW, kH);
            Old.BuildFromSelection(*Window->Document()->GetSelection());
            Old.MapEdgesToZoom(Window->FZoom);
            const QPoint OldOrigin = Window->FViewOffset;
            ZoomStep(true);
            VERIFY_BLOCK_IN_PLACE(*Window);
            QCOMPARE(Window->FSelectionBorderZoom, Window->FZoom);
            // Where the outline stood at the last zoom the photo shows now, unless the new
            // outline passes there.
            std::set<std::pair<int, int>> Current;
            for (const TBorderPoint& P : Window->SelectionBorder()->Points())
                Current.insert({P.X + Window->FViewOffset.x(), P.Y + Window->FViewOffset.y()});
            for (const TBorderPoint& P : Old.Points()) {
                const QPoint V = QPoint(P.X, P.Y) + OldOrigin;
                if (!Window->Image1->rect().contains(V) || Current.count({V.x(), V.y()})) continue;
                const QColor C(Window->Image1->Bitmap().pixel(V));
                QVERIFY2(!((C.red() == 0 && C.green() == 0 && C.blue() == 0) ||
                           (C.red() == 255 && C.green() == 255 && C.blue() == 255)),
                         qPrintable(QString("an outline point of the last zoom at %1, %2").arg(V.x()).arg(V.y())));
            }
        }
        QCOMPARE(Changes.Count, 0);
        QVERIFY(Window->FPreviewActive);
    }

    // View Original, held, shows the unedited photo on every page and gives the view back.
    void viewOriginalShowsTheUneditedPhoto() {
        OpenRetouching();
        QVERIFY(Window->btnShowOrig->toolTip() != QString::fromStdString(Window->GetLanguageText("Hint_Orig")));
        ClickPage(*Window, kEffectPage);
        QTest::mouseClick(Window->PanelEffect->btnBlackWhite, Qt::LeftButton);
        QVERIFY(Greyish(ViewColour(*Window, kBlock.center())));
        for (const int Page : {kRetouchPage, kColourPage, kEffectPage, kToolsPage}) {
            ClickPage(*Window, Page);
            QVERIFY(Greyish(ViewColour(*Window, kBlock.center())));
            QTest::mousePress(Window->btnShowOrig, Qt::LeftButton);
            QVERIFY2(Yellowish(ViewColour(*Window, kBlock.center())), qPrintable(QString("page %1").arg(Page)));
            QTest::mouseRelease(Window->btnShowOrig, Qt::LeftButton);
            QVERIFY(Greyish(ViewColour(*Window, kBlock.center())));
        }
    }

    // An applied free transform shows at once.
    void appliedTransformShowsAtOnce() {
        OpenRetouching();
        ClickPage(*Window, kToolsPage);
        QTest::mouseClick(Window->findChild<QToolButton*>("btnMove"), Qt::LeftButton);
        QVERIFY(Window->FFreeTransform);
        const QPoint From = ViewAt(*Window, QPoint(200, 150)), To = ViewAt(*Window, QPoint(240, 150));
        QTest::mousePress(Window->Image1, Qt::LeftButton, {}, From);
        for (const QPoint& P : {From + QPoint(10, 0), To}) {
            QMouseEvent Move(QEvent::MouseMove, QPointF(P), QPointF(Window->Image1->mapToGlobal(P)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Window->Image1, &Move);
        }
        QTest::qWait(250);
        QTest::mouseRelease(Window->Image1, Qt::LeftButton, {}, To);
        Answer(QMessageBox::Yes);
        QTest::mouseClick(Window->findChild<QToolButton*>("btnHand"), Qt::LeftButton);
        QVERIFY(!Window->FFreeTransform);
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("act_Freetransform"));
        // The block moved 40 pixels to the right: the view shows it there now.
        QVERIFY(Yellowish(ViewColour(*Window, QPoint(kBlock.right() + 20, kBlock.center().y()))));
        QVERIFY(Bluish(ViewColour(*Window, QPoint(kBlock.left() + 10, kBlock.center().y()))));
    }

    // The automatic corrections, from the Adjust page and from the menu, show at once (each on
    // a photo where it finds something to correct: the portrait's tones span the whole range
    // already, its colours do not).
    void automaticCorrectionsShowAtOnce_data() {
        QTest::addColumn<QString>("Command");
        QTest::addColumn<bool>("OnPortrait");
        for (const char* Command : {"btnAutoLevel2", "btnAutoBright", "actAutoLevel", "actAutoBalance"})
            QTest::newRow(Command) << QString(Command) << false;
        for (const char* Command : {"btnAutoColor", "actAutoColor"})
            QTest::newRow(Command) << QString(Command) << true;
    }
    void automaticCorrectionsShowAtOnce() {
        QFETCH(QString, Command);
        QFETCH(bool, OnPortrait);
        Open(WithStartPage(kRetouchingEdition, kRetouchPage),
             [OnPortrait] { return OnPortrait ? PhotoHost(TESSEL_ASTRONAUT_FIXTURE) : BlockHost(); });
        ClickPage(*Window, kColourPage);
        const QImage Before = Window->Image1->Bitmap().copy();
        const std::vector<uint8_t> Pixels = TargetPixels(*Window);
        if (auto* Button = Window->findChild<QPushButton*>(Command))
            QTest::mouseClick(Button, Qt::LeftButton);
        else
            Window->findChild<QAction*>(Command)->trigger();
        QVERIFY2(TargetPixels(*Window) != Pixels, "the correction changes the photo");
        QVERIFY2(Window->Image1->Bitmap() != Before, "and the view shows it");
        // The whole view is the corrected photo as a full repaint shows it.
        QImage Expected(Before.size(), QImage::Format_RGB32);
        Window->Document()->PaintView(Expected, nullptr, Window->FZoom,
                                      TPoint{Window->FViewOffset.x(), Window->FViewOffset.y()},
                                      TRect{0, 0, Expected.width(), Expected.height()}, false,
                                      Window->chkNoiseFix->isChecked(), osOutput, true);
        for (int y = 0; y < Expected.height(); y += 7)
            for (int x = 0; x < Expected.width(); x += 7)
                QVERIFY2((Window->Image1->Bitmap().pixel(x, y) & 0xFFFFFF) == (Expected.pixel(x, y) & 0xFFFFFF),
                         qPrintable(QString("view pixel %1, %2").arg(x).arg(y)));
    }

    // Black & White from the menu on the face-warping page shows there at once, the warp
    // kept; a quarter turn shows the photo's new size.
    void blackAndWhiteOnTheWarpPageAndTurns() {
        Open(WithStartPage(kVuzazovEdition, kEffectPage));
        QVERIFY(QTest::qWaitFor([&] { return Window->FWarpLayer != nullptr; }));
        QVERIFY(Yellowish(ViewColour(*Window, QPoint(kBlock.center().x() * Window->FWarpScale / 100,
                                                     kBlock.center().y() * Window->FWarpScale / 100))));
        Window->actDesaturate->trigger();
        QVERIFY(Greyish(ViewColour(*Window, QPoint(kBlock.center().x() * Window->FWarpScale / 100,
                                                   kBlock.center().y() * Window->FWarpScale / 100))));
        QCOMPARE(HistorySteps(*Window).back(), Window->GetLanguageText("Act_Desaturate"));

        OpenRetouching();
        QCOMPARE(Window->StatusPanel0->text(), QString("400x300 px"));
        QTest::mouseClick(Window->ToolRotateCW, Qt::LeftButton);
        QCOMPARE(Window->Document()->GetWidth(), kH);
        QCOMPARE(Window->StatusPanel0->text(), QString("300x400 px"));
    }

    // File > Close: nothing that needs a photo works, and Apply To Photoshop says that
    // nothing goes back before it hands back nothing.
    void closedPhotoLeavesNoCommandThatNeedsOne() {
        OpenRetouching();
        Window->actClose->trigger();
        QVERIFY(!Window->Document());
        // The menus' commands: only those that need no photo work.
        const std::set<QString> Free{"Fileopen1", "Quit1", "ColorSettings1", "mnuOneWindow", "mnuTwoWindows",
                                     "About1", "MirelleHelp1", "mnuGotowebsite", "mnuProperties", "Checkforupdate1", "Acquirefromscanner1",
                                     "smBatchProcessing", "smImportJacket", "smImportBg", "smManageJacket", "smManageBg"};
        for (QAction* Menu : Window->menuBar()->actions())
            for (QAction* Command : Menu->menu()->actions()) {
                if (Command->menu() || Command->isSeparator() || !Command->isVisible() ||
                    Free.count(Command->objectName()) || Menu->menu() == Window->mnuLanguage)
                    continue;
                QVERIFY2(!Command->isEnabled(), qPrintable(Command->objectName()));
            }
        const std::set<QString> FreeButtons{"ToolOpen", "ToolOneWindow", "ToolTwoWindow", "backtophotoshop"};
        for (const int Page : {kRetouchPage, kColourPage, kEffectPage, kToolsPage}) {
            ClickPage(*Window, Page);
            for (QAbstractButton* Button : Window->findChildren<QAbstractButton*>()) {
                if (!Button->isVisibleTo(Window.get()) || FreeButtons.count(Button->objectName()) ||
                    Button->objectName().isEmpty())
                    continue;
                QVERIFY2(!Button->isEnabledTo(Window.get()),
                         qPrintable(QString("%1 on page %2").arg(Button->objectName()).arg(Page)));
            }
        }
        ClickPage(*Window, kRetouchPage);
        QTest::mouseClick(Window->PanelRetouch->backtophotoshop, Qt::LeftButton);
        QCOMPARE(Reporter.Messages.size(), size_t(1));
        QCOMPARE(Reporter.Messages.front(), Window->GetLanguageText("Apply_Photo_Closed_text"));
        QVERIFY(QTest::qWaitFor([&] { return !Window->isVisible(); }));
        QCOMPARE(ExitCode, kExitNothing);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestViewFollows)
#include "test_viewfollows.moc"
