// The main window with the brush options window it owns: opened by a right click on the
// view, its values taken into the main window, and gone when the main window goes.
#include "TestEditions.h"
#include "HostPlanesFixture.h"
#include "ToolButtons.h"
#include "WindowDriving.h"
#include "adjust/frmColorPaint.h"
#include "editor/BrushOptions.h"
#include "editor/FormTable.h"
#include "editor/LanguageTexts.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Settings.h"
#include "widgets/ViewCanvas.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace tessel {

// Runs the main window over a small host photo and follows values both ways between it and the
// brush options window. A right click on the view opens the options with the current tool's stored
// values, and what is typed there comes back to that tool and its bar in the main window. Open has
// to succeed before Window and Options are used, and cleanup frees the forms after each test or
// data row. Many results are polled for, because a value may arrive after further events have run.
// The last test repeats the exchange inside the modal colour painting workspace.
class TestBrushOwner : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    // Neither pointer owns its form: both come from the long-lived forms and are valid from a
    // successful Open until cleanup frees those forms.
    TForm1* Window = nullptr;
    TfrmBrushOptions* Options = nullptr;

    // The editor's long-lived forms over a fresh host photo, the main window shown with
    // its photo loaded (the Vuzazov edition opens into face warping).
    bool Open(const TEditionTraits& Edition, int StartPage) {
        // Made before the context, which opens its planes from the fixture's parameters, and kept
        // as a member so that it outlives the forms.
        Host = std::make_unique<THostPlanesFixture>(64, 48);
        TFormContext Context{WithStartPage(Edition, StartPage), THostPlanes::Open(Host->Params()),
                             nullptr};
        CreateLongLivedForms(Context);
        Window = FindLongLivedForm<TForm1>();
        Options = FindLongLivedForm<TfrmBrushOptions>();
        if (!Window || !Options) return false;
        Window->show();
        // The photo and the start page arrive through the event loop after the window is shown. A
        // tool picked earlier would find no document, or a page that is still to change.
        if (!QTest::qWaitFor([&] {
                return Window->Document() != nullptr && Window->PageControl1->currentIndex() == StartPage;
            }))
            return false;
        // Lets events that are still queued run, so that they do not fall into the middle of a
        // test.
        QTest::qWait(20);
        return true;
    }

    // Clicks the tab as a user does instead of setting the index, so the tab bar's own handling
    // takes part.
    void ShowPage(int Page) {
        QTabBar* Tabs = Window->PageControl1->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
    }

private slots:
    void initTestCase() { LanguageIndex = kEnglishIndex; }

    // Runs before each test and each data row. Brush values saved by an earlier row would
    // otherwise be loaded again, and ExitCode is a global that would keep the last row's result.
    void init() {
        std::filesystem::remove(SettingsStore::user().file());
        ExitCode = kExitNothing;
    }

    // Runs after a failed check too, so the tests need not free anything themselves. The forms go
    // first, as they were opened over the planes that Host provides.
    void cleanup() {
        FreeLongLivedForms();
        Window = nullptr;
        Options = nullptr;
        Host.reset();
    }

    void closingTheMainWindowEndsTheEditorAndTheBrushOptions_data() {
        QTest::addColumn<QString>("How");
        QTest::addColumn<int>("Exit");
        // Applying counts as applied only when the document was modified; the next row presses the
        // same button on an untouched document and expects kExitNothing.
        QTest::newRow("apply after an edit") << "apply" << kExitApplied;
        QTest::newRow("apply without an edit") << "apply unchanged" << kExitNothing;
        QTest::newRow("quit") << "quit" << kExitNothing;
        QTest::newRow("close") << "close" << kExitNothing;
        QTest::newRow("warp cancel") << "cancel" << kExitNothing;
    }

    void closingTheMainWindowEndsTheEditorAndTheBrushOptions() {
        QFETCH(QString, How);
        QFETCH(int, Exit);
        const bool Warp = How == "cancel";
        QVERIFY(Warp ? Open(kVuzazovEdition, 2) : Open(kRetouchingEdition, 0));
        // The retouching edition needs a brush chosen on its page before a right click has options
        // to show. The warping edition opens with a tool that has them.
        if (!Warp) {
            ShowPage(3);
            QTest::mouseClick(ToolButton(*Window, "btnBrushx"), Qt::LeftButton);
        }
        drive::RightClickView(*Window);
        QVERIFY(Options->isVisible());
        if (!Warp) ShowPage(0);
        // The edit is made directly on the document, past the window's commands, so the modified
        // flag is set by hand. The unchanged row skips both steps.
        if (How == "apply") {
            Window->Document()->Desaturate(1);
            Window->Document()->FModified = true;
        }
        // The closing action is run from inside the event loop, and a result of -1 means that the
        // loop did not end by itself. It is the hidden main window together with the ended loop
        // that shows the options window does not keep the program running.
        const int Result = drive::RunUntilQuit([&] {
            if (How.startsWith("apply"))
                QTest::mouseClick(Window->PanelRetouch->backtophotoshop, Qt::LeftButton);
            else if (How == "quit")
                Window->Quit1->trigger();
            else if (How == "close")
                Window->close();
            else
                QTest::mouseClick(Window->PanelIwarp->btnCancel_iwarp, Qt::LeftButton);
        });
        QVERIFY2(Result != -1, "the event loop kept running after the main window closed");
        if (How != "quit") QVERIFY(!Window->isVisible()); // quitting leaves the windows to the program's end
        QVERIFY(!Options->isVisible());
        QVERIFY(Options->FCloseRequested); // the next right click would open it again
        QCOMPARE(ExitCode, Exit);
    }

    void valuesChangedInTheWindowReachTheToolsAndItClosesWhenLeft_data() {
        QTest::addColumn<QString>("Button");
        QTest::addColumn<QString>("Edit");
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Control");
        QTest::addColumn<int>("Expected");
        QTest::newRow("brush size") << "btnBrushx"
                                    << "edtBrushSize"
                                    << "50"
                                    << "trbBrushSize" << 50;
        // The edit holds a percentage and the main window's bar the raw value: 50 percent of 255
        // is 127.5, rounded to 128.
        QTest::newRow("brush opacity 50 %") << "btnBrushx"
                                            << "edtBrushOpacity"
                                            << "50"
                                            << "trbBrushOpacity" << 128;
        // The stamp has an opacity bar of its own, so the same edit must reach a different control
        // when another tool is current.
        QTest::newRow("stamp opacity") << "btnStampx"
                                       << "edtBrushOpacity"
                                       << "100"
                                       << "trbStampBrushOpacity" << 255;
        // Limited to 1000 in the options window before the main window takes it over.
        QTest::newRow("dodge size above the range") << "btnDodge"
                                                    << "edtBrushSize"
                                                    << "1500"
                                                    << "trbBrushSize" << 1000;
        QTest::newRow("selection size") << "btnSelect"
                                        << "edtBrushSize"
                                        << "33"
                                        << "trbSelBrushSize" << 33;
        QTest::newRow("selection feather") << "btnSelect"
                                           << "edtFeather"
                                           << "40"
                                           << "trbFeather" << 40;
    }

    void valuesChangedInTheWindowReachTheToolsAndItClosesWhenLeft() {
        QFETCH(QString, Button);
        QFETCH(QString, Edit);
        QFETCH(QString, Typed);
        QFETCH(QString, Control);
        QFETCH(int, Expected);
        QVERIFY(Open(kRetouchingEdition, 0));
        ShowPage(3);
        QTest::mouseClick(Window->findChild<QToolButton*>(Button), Qt::LeftButton);
        drive::RightClickView(*Window);
        // The window must be active before typing, and it also has to hold the activation first
        // for the main window to take it back further down.
        QVERIFY(QTest::qWaitForWindowActive(Options));
        drive::Type(Options->findChild<QLineEdit*>(Edit), Typed);
        auto* Target = Window->findChild<QSlider*>(Control);
        QVERIFY(Target);
        QTRY_COMPARE(Target->value(), Expected);
        // Taking the activation back closes the window.
        Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window));
        QTRY_VERIFY(!Options->isVisible());
        QVERIFY(Options->FCloseRequested);
        // Closing must not put back the old value or send another one.
        QCOMPARE(Target->value(), Expected);
    }

    void hardnessTypedInTheWindowGoesToTheToolSlot() {
        QVERIFY(Open(kRetouchingEdition, 0));
        ShowPage(3);
        QTest::mouseClick(ToolButton(*Window, "btnBrushx"), Qt::LeftButton);
        // A negative slot would mean that no tool slot is current, and the cast to size_t below
        // would turn it into a huge index.
        const int Slot = Window->FCurrentSlot;
        QVERIFY(Slot >= 0);
        drive::RightClickView(*Window);
        QVERIFY(QTest::qWaitForWindowActive(Options));
        drive::Type(Options->edtBrushHardness, "100");
        QTRY_COMPARE(Window->FToolSlots[size_t(Slot)].Hardness, 254); // capped below full hardness
    }

    void escapeClosesTheWindowAndARightClickOpensItAgain() {
        QVERIFY(Open(kRetouchingEdition, 0));
        ShowPage(3);
        QTest::mouseClick(ToolButton(*Window, "btnBrushx"), Qt::LeftButton);
        drive::RightClickView(*Window);
        QVERIFY(QTest::qWaitForWindowActive(Options));
        // Escape has to leave the window marked as closed. Without that mark the next right click
        // would count as the closing one, and a second would be needed to open it.
        QTest::keyClick(Options, Qt::Key_Escape);
        QTRY_VERIFY(!Options->isVisible());
        drive::RightClickView(*Window);
        QVERIFY(Options->isVisible());
        drive::RightClickView(*Window); // a second right click closes it
        QVERIFY(!Options->isVisible());
    }

    void warpToolsOpenTheirLayoutWithTheirOwnValues_data() {
        QTest::addColumn<QString>("Button");
        QTest::addColumn<int>("Tool");
        QTest::addColumn<int>("Height"); // 0: the window stays closed
        // Whether the opacity row is expected. The mask tools have a size alone, which also
        // explains their lower window of 94 instead of 150.
        QTest::addColumn<bool>("Opacity");
        QTest::addColumn<QString>("Title");
        QTest::newRow("push") << "btnMove_iWarp" << 152 << 150 << true << "Push Brush";
        QTest::newRow("shrink") << "btnShrink" << 153 << 150 << true << "Shrink Brush";
        QTest::newRow("grow") << "btnGrow" << 154 << 150 << true << "Grow Brush";
        QTest::newRow("swirl clockwise") << "btnSwirl_CW" << 155 << 0 << false << "";
        QTest::newRow("swirl counter-clockwise") << "btnSwirl_CCW" << 156 << 0 << false << "";
        QTest::newRow("restore") << "btnRemove" << 157 << 150 << true << "Restore Brush";
        QTest::newRow("slim") << "btnIron" << 160 << 150 << true << "Slim Brush";
        // The panel keeps the last brush's caption for the mask tools; their windows do not.
        QTest::newRow("mask") << "btnMSelect" << 163 << 94 << false << "Mask";
        QTest::newRow("erase mask") << "BtnMDeselect" << 164 << 94 << false << "Erase Mask";
    }

    void warpToolsOpenTheirLayoutWithTheirOwnValues() {
        QFETCH(QString, Button);
        QFETCH(int, Tool);
        QFETCH(int, Height);
        QFETCH(bool, Opacity);
        QFETCH(QString, Title);
        QVERIFY(Open(kVuzazovEdition, 2));
        auto* ToolButton = Window->findChild<QToolButton*>(Button);
        if (ToolButton->isVisible()) {
            QTest::mouseClick(ToolButton, Qt::LeftButton);
        } else { // the swirls have no button on the panel; their tools can still be current
            // setChecked does not send the clicked signal, so the steps of a real click are done
            // by hand: release the other buttons, check this one, then let the window work out its
            // current tool.
            Window->ReleaseToolButtons();
            ToolButton->setChecked(true);
            Window->UpdateCurrentTool();
        }
        QCOMPARE(Window->FCurrentTool, Tool);
        // The warp tools are numbered from 152 and their values are stored from 0: slim, tool 160,
        // uses slot 8 and the mask, tool 163, slot 11.
        const size_t Slot = size_t(Tool - 152);
        // Written after the tool was chosen and past the panel's bars, so the options can show 77
        // only by reading the slot when they open.
        Window->FWarpBrushSizes[Slot] = 77;
        Window->FWarpBrushOpacities[Slot] = 200;
        drive::RightClickView(*Window);
        // The second right click makes sure that the first was not counted as an opening, after
        // which the next one would behave differently.
        if (Height == 0) {
            QVERIFY(!Options->isVisible());
            drive::RightClickView(*Window);
            QVERIFY(!Options->isVisible());
            return;
        }
        QVERIFY(Options->isVisible());
        QCOMPARE(Options->height(), Height);
        QCOMPARE(Options->edtBrushSize->text(), QString("77"));
        QCOMPARE(Options->edtBrushOpacity->isVisible(), Opacity);
        // Whole-number division drops the fraction: 200 * 100 / 255 is 78.4, shown as 78.
        if (Opacity) QCOMPARE(Options->edtBrushOpacity->text(), QString::number(200 * 100 / 255));
        QCOMPARE(Options->windowTitle(), Title);
        QVERIFY(QTest::qWaitForWindowActive(Options));
        drive::Type(Options->edtBrushSize, "120");
        // The typed size must reach both the panel's bar and the tool's slot, or the two would
        // disagree when the tool is chosen again.
        QTRY_COMPARE(Window->PanelIwarp->trbBrushSize_iwarp->value(), 120);
        QCOMPARE(Window->FWarpBrushSizes[Slot], 120);
    }

    // Another tool chosen while the window is open: the window shows that tool's own name,
    // layout and values at once, and what is typed there goes to that tool alone.
    void theOpenWindowFollowsTheToolChosen() {
        QVERIFY(Open(kVuzazovEdition, 2));
        QTest::mouseClick(ToolButton(*Window, "btnMove_iWarp"), Qt::LeftButton);
        // Push 100 at 49 %, slim 60 at 90 %, mask 30.
        Window->FWarpBrushSizes[0] = 100;
        // Raw opacity on the scale to 255: 125 is 49.02 percent, shown as 49, and 230 is 90.2
        // percent, shown as 90.
        Window->FWarpBrushOpacities[0] = 125;
        Window->FWarpBrushSizes[8] = 60;
        Window->FWarpBrushOpacities[8] = 230;
        Window->FWarpBrushSizes[11] = 30;
        drive::RightClickView(*Window);
        QVERIFY(QTest::qWaitForWindowActive(Options));
        QCOMPARE(Options->windowTitle(), QString("Push Brush"));
        QCOMPARE(Options->edtBrushOpacity->text(), QString("49"));

        QTest::mouseClick(ToolButton(*Window, "btnIron"), Qt::LeftButton);
        QVERIFY(Options->isVisible());
        QCOMPARE(Options->windowTitle(), QString("Slim Brush"));
        QCOMPARE(Options->edtBrushSize->text(), QString("60"));
        QCOMPARE(Options->edtBrushOpacity->text(), QString("90"));
        drive::Type(Options->edtBrushSize, "150");
        // The size typed for slim changes slot 8 alone. Its opacity and both push values must keep
        // the numbers set above, although the window was opened for push.
        QTRY_COMPARE(Window->FWarpBrushSizes[8], 150);
        QCOMPARE(Window->FWarpBrushOpacities[8], 230);
        QCOMPARE(Window->FWarpBrushSizes[0], 100);
        QCOMPARE(Window->FWarpBrushOpacities[0], 125);

        QTest::mouseClick(ToolButton(*Window, "btnMSelect"), Qt::LeftButton);
        QVERIFY(Options->isVisible());
        QCOMPARE(Options->windowTitle(), QString("Mask"));
        // Going from slim to mask also changes the layout of the open window: the opacity row goes
        // and the height falls to that of the size alone.
        QCOMPARE(Options->height(), 94);
        QCOMPARE(Options->edtBrushSize->text(), QString("30"));
        QVERIFY(!Options->edtBrushOpacity->isVisible());
    }

    // Over the modal colour painting workspace a right click opens the window for the
    // workspace's current tool; the window takes clicks, what is set there reaches the
    // workspace's brush, and it closes with the workspace.
    void theColourPaintingWorkspaceOpensTheWindowForItsTools() {
        QVERIFY(Open(kRetouchingEdition, 0));
        TfrmColorPainting* W = Window->frmColorPainting;
        auto RightClick = [W] {
            const QPoint At = W->Image1->rect().center();
            QTest::mousePress(W->Image1, Qt::RightButton, {}, At);
            QTest::mouseRelease(W->Image1, Qt::RightButton, {}, At);
        };
        // A failed check inside a lambda returns from that lambda only and does not stop the test
        // function. This flag is set after the last inner check, so it shows that all of them were
        // passed.
        bool Ran = false;
        int SizeSet = 0;
        // Looks every 10 ms whether the workspace is up as the active modal window, for up to 1000
        // further tries. It is a std::function because a lambda cannot call itself by name, and
        // Tries is copied because the parameter is gone when the timer fires.
        std::function<void(int)> WhenShown = [&](int Tries) {
            QTimer::singleShot(10, W, [&, Tries] {
                if (!W->isVisible() || QApplication::activeModalWidget() != W) {
                    if (Tries > 0) WhenShown(Tries - 1);
                    return;
                }
                // The checks sit in a lambda of their own so that a failed one still leads on to
                // the button click after it. Without that click the modal workspace would stay
                // open and the trigger call below would not return.
                [&] {
                    RightClick(); // the hand has no brush options
                    QVERIFY(!Options->isVisible());
                    QTest::mouseClick(W->btnFace, Qt::LeftButton);
                    QCOMPARE(W->CurrentTool(), int(cptFaceBrush));
                    W->ToolSizes[cptFaceBrush] = 77;
                    RightClick();
                    QVERIFY(Options->isVisible());
                    QCOMPARE(Options->edtBrushSize->text(), QString("77"));
                    QCOMPARE(Options->windowTitle(), W->GroupBox1->title());
                    // A click on the window's size bar, sent as the window system would,
                    // is not blocked by the modal workspace.
                    TTrackBar* Size = Options->trbBrushSize;
                    // The click goes to the native window, so the point on the bar has to be given
                    // in the options window's coordinates.
                    const QPoint OnBar = Size->mapTo(Options, QPoint(Size->width() / 3, Size->height() / 2));
                    QTest::mouseClick(Options->windowHandle(), Qt::LeftButton, {}, OnBar);
                    SizeSet = Options->BrushSize;
                    // Shows that the click really landed on the bar; with the size still at 77 the
                    // comparisons after it would prove nothing.
                    QVERIFY(SizeSet != 77);
                    QTRY_COMPARE(W->trbBrushSize->value(), SizeSet);
                    QCOMPARE(W->ToolSizes[cptFaceBrush], SizeSet);
                    RightClick(); // a second right click closes it
                    QVERIFY(!Options->isVisible());
                    // Opened once more so that the workspace closes with the options still
                    // showing, which the checks after the trigger call rely on.
                    RightClick();
                    QVERIFY(Options->isVisible());
                    Ran = true;
                }();
                W->RzBitBtn2->click();
            });
        };
        // Scheduled before the trigger, because triggering the action runs the modal workspace and
        // comes back after it has closed.
        WhenShown(1000);
        QVERIFY(QTest::qWaitFor([this] { return !Window->FCommandBusy; }));
        Window->N15->trigger();
        QVERIFY(Ran);
        // Closed with the workspace, and no longer a child of it.
        QVERIFY(!Options->isVisible());
        QVERIFY(Options->FCloseRequested);
        // A Qt parent deletes its children, so a window still parented to the workspace would be
        // destroyed with it, although it belongs to the long-lived forms.
        QVERIFY(!Options->parentWidget());
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestBrushOwner)
#include "test_brushowner.moc"
