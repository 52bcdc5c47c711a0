// The main window's keys, pages, views and menu commands, driven with real key events.
#include "HostPlanesFixture.h"
#include "ToolButtons.h"
#include "editor/BrushOptions.h"
#include "editor/LanguageTexts.h"
#include "editor/dlgMain.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace tessel {

// Drives a real main window with synthetic key and mouse events, then reads its public fields and
// widgets to see what changed. Qt Test runs each private slot as a test, with init before it and
// cleanup after it, so every test gets a new host photo and window. Host, Window and Opened are
// the state the helpers and tests share. Some tests also write window fields directly to set up a
// state quickly, while the action under test still arrives as an event or a menu trigger.
class TestKeys : public QObject {
    Q_OBJECT

    const TEditionTraits& Vuzazov = kVuzazovEdition;
    // Declared before Window because the window is built from Host's parameters; members are
    // destroyed in reverse order, so the window goes first.
    std::optional<THostPlanesFixture> Host;
    std::unique_ptr<TForm1> Window;
    // Addresses that openUrl caught during the current test, oldest first.
    QList<QUrl> Opened;

    // A shown, active main window over a 64 × 48 host photo.
    bool Open() {
        Host.emplace(64, 48);
        Window = std::make_unique<TForm1>(Vuzazov, THostPlanes::Open(Host->Params()));
        Window->show();
        // The document is not there as soon as show returns, so this waits for it before waiting
        // for activation. A timeout of either wait gives false, which fails init.
        return QTest::qWaitFor([&] { return Window->Document() != nullptr; }) &&
               QTest::qWaitForWindowActive(Window.get());
    }

    // Page is the zero-based tab index. The click goes through the tab bar as a user's would, so
    // the window may still refuse the change; tests that depend on the outcome check currentIndex
    // afterwards.
    void ShowPage(int Page) {
        QTabBar* Tabs = Window->PageControl1->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
    }

    // Presses Button of the question box that the next event loop turn shows.
    static void AnswerNextQuestion(QMessageBox::StandardButton Button) {
        // Call this before the action that opens the box: a modal box blocks its caller, and the
        // queued call then runs inside the box's own event loop. A failed QVERIFY here leaves only
        // the lambda, though the test is still marked as failed.
        QTimer::singleShot(0, [Button] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(Box);
            Box->button(Button)->click();
        });
    }

    void Key(int Code, Qt::KeyboardModifiers Modifiers = {}) {
        QTest::keyClick(Window.get(), Qt::Key(Code), Modifiers);
    }

public slots:
    // Has to be a slot, because QDesktopServices calls it by the name given to setUrlHandler.
    void openUrl(const QUrl& Url) { Opened.push_back(Url); }

private slots:
    void initTestCase() {
        // URL handlers hold for the whole process, so registering them once covers all tests and
        // no real browser or file viewer starts.
        QDesktopServices::setUrlHandler("https", this, "openUrl");
        QDesktopServices::setUrlHandler("file", this, "openUrl");
    }

    void init() {
        // The saved settings go before the window is built, so nothing a former test stored can
        // affect its start. A file that does not exist is no error for remove.
        std::filesystem::remove(SettingsStore::user().file());
        LanguageIndex = kEnglishIndex;
        Opened.clear();
        QVERIFY(Open());
    }

    void cleanup() {
        Window.reset();
        Host.reset();
    }

    void bracketsStepTheBrushSizeOfTheCurrentTool() {
        ShowPage(3);
        QTest::mouseClick(ToolButton(*Window, "btnBrushx"), Qt::LeftButton);
        QCOMPARE(Window->FCurrentTool, 2);
        // From 12 one press up gives 15, and two presses down from there give 9. The number box
        // has to follow the slider.
        Window->ToolsPanel()->trbBrushSize->setValue(12);
        Key(Qt::Key_BracketRight);
        QCOMPARE(Window->ToolsPanel()->trbBrushSize->value(), 15);
        Key(Qt::Key_BracketLeft);
        Key(Qt::Key_BracketLeft);
        QCOMPARE(Window->ToolsPanel()->trbBrushSize->value(), 9);
        QCOMPARE(Window->ToolsPanel()->edtBrushSize->value(), 9);

        QTest::mouseClick(ToolButton(*Window, "btnSelect"), Qt::LeftButton);
        QCOMPARE(Window->FCurrentTool, 0);
        Window->ToolsPanel()->trbSelBrushSize->setValue(100);
        // Here one press adds 25, where it added 3 at 12, so the step is not one constant for all
        // sizes and tools.
        Key(Qt::Key_BracketRight);
        QCOMPARE(Window->ToolsPanel()->trbSelBrushSize->value(), 125);
        QCOMPARE(Window->ToolsPanel()->edtSelBrushSize->value(), 125);
        QCOMPARE(Window->ToolsPanel()->trbBrushSize->value(), 9); // the paint brush keeps its size
    }

    void bracketsStepTheWarpBrushWithinItsTable() {
        // A new window starts on page 2, so no tab click is needed.
        QCOMPARE(Window->PageControl1->currentIndex(), 2);
        QTest::mouseClick(ToolButton(*Window, "btnMove_iWarp"), Qt::LeftButton);
        QCOMPARE(Window->FCurrentTool, 152);
        Window->PanelIwarp->trbBrushSize_iwarp->setValue(350);
        Key(Qt::Key_BracketRight);
        QCOMPARE(Window->PanelIwarp->trbBrushSize_iwarp->value(), 400);
        Key(Qt::Key_BracketRight); // the warp table ends at 400
        QCOMPARE(Window->PanelIwarp->trbBrushSize_iwarp->value(), 400);
        // One press down from 400 gives 350 again, which shows that the press refused at the top
        // was not stored up.
        Key(Qt::Key_BracketLeft);
        QCOMPARE(Window->PanelIwarp->trbBrushSize_iwarp->value(), 350);
    }

    void heldKeysChooseTheToolWhileHeld() {
        ShowPage(3);
        QTest::mouseClick(ToolButton(*Window, "btnBrushx"), Qt::LeftButton);
        // Press and release are sent separately, since the tool has to be read while the key is
        // down. Alt gives tool 4, and its release brings back 2, the tool chosen by the click.
        QTest::keyPress(Window.get(), Qt::Key_Alt);
        QVERIFY(Window->FAltDown);
        QCOMPARE(Window->FCurrentTool, 4); // the eyedropper
        QTest::keyRelease(Window.get(), Qt::Key_Alt);
        QVERIFY(!Window->FAltDown);
        QCOMPARE(Window->FCurrentTool, 2);
        QTest::keyPress(Window.get(), Qt::Key_Space);
        QCOMPARE(Window->FCurrentTool, 7); // the hand
        // Ctrl pressed while Space is held turns the hand into zoom in. Tool 2 has to be back once
        // both keys are up.
        QTest::keyPress(Window.get(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(Window->FCurrentTool, 5); // zoom in
        QTest::keyRelease(Window.get(), Qt::Key_Control);
        QTest::keyRelease(Window.get(), Qt::Key_Space);
        QVERIFY(!Window->FSpaceDown && !Window->FCtrlDown);
        QCOMPARE(Window->FCurrentTool, 2);
        QTest::keyPress(Window.get(), Qt::Key_Shift);
        QVERIFY(Window->FShiftDown);
        QTest::keyRelease(Window.get(), Qt::Key_Shift);
        QVERIFY(!Window->FShiftDown);
    }

    void aKeyReleasedInAnotherWindowStillCounts() {
        QTest::keyPress(Window.get(), Qt::Key_Control);
        QVERIFY(Window->FCtrlDown);
        TfrmBrushOptions Other(Vuzazov.BrushSizeOnlyHeight);
        Other.ShowLayout(3);
        QVERIFY(QTest::qWaitForWindowActive(&Other));
        // The release goes to the other window, yet it has to clear the main window's flag;
        // otherwise Ctrl would seem held until it was pressed and released again.
        QTest::keyRelease(Other.edtBrushSize, Qt::Key_Control);
        QVERIFY(!Window->FCtrlDown);
        // Keys pressed there are the other window's own.
        QTest::keyClick(Other.edtBrushSize, Qt::Key_BracketRight);
        QTest::keyPress(Other.edtBrushSize, Qt::Key_Space);
        QVERIFY(!Window->FSpaceDown);
        QTest::keyRelease(Other.edtBrushSize, Qt::Key_Space);
        // With the old number selected, the typed 7 replaces it instead of adding a digit to it.
        Other.edtBrushSize->selectAll();
        QTest::keyClicks(Other.edtBrushSize, "7");
        QCOMPARE(Other.BrushSize, 7);
    }

    void keysDoNothingWithoutADocumentOrWhileACommandRuns() {
        // Set by hand to stand for a running command. F5 normally toggles Panel2, so a panel that
        // stays hidden shows that the key was ignored.
        Window->FCommandBusy = true;
        Key(Qt::Key_F5);
        QVERIFY(!Window->Panel2->isVisible());
        QTest::keyPress(Window.get(), Qt::Key_Space);
        QVERIFY(!Window->FSpaceDown);
        Window->FCommandBusy = false;

        // With std::nullopt for the host planes the window has no document, so only its activation
        // is waited for.
        TForm1 Empty(Vuzazov, std::nullopt);
        Empty.show();
        QVERIFY(QTest::qWaitForWindowActive(&Empty));
        QTest::keyClick(&Empty, Qt::Key_F5);
        QVERIFY(!Empty.Panel2->isVisible());
        QTest::keyPress(&Empty, Qt::Key_Space);
        QVERIFY(!Empty.FSpaceDown);
        QTest::keyRelease(&Empty, Qt::Key_Space);
    }

    void f4HoldsTheUneditedPhotoAndGivesTheViewBack() {
        ShowPage(3);
        TMyFilter* Document = Window->Document();
        // Gives the working view pixels that differ from the unedited photo; without an edit the
        // two could not be told apart.
        Document->Desaturate(1);
        Document->FDisplayKind = osOutput;
        Window->RedrawView(false);
        // A deep copy, so redrawing the view during the hold cannot change the picture it is
        // compared with later.
        const QImage Working = Window->Image1->Bitmap().copy();
        QTest::keyPress(Window.get(), Qt::Key_F4);
        QVERIFY(Window->FUneditedShown);
        QVERIFY(Window->Image1->Bitmap() != Working);
        QImage Unedited(Working.size(), Working.format());
        // Paints the expected unedited view with the window's own zoom and offset, so that a pixel
        // at the same position can be compared. The sample point lies 10 pixels right of and below
        // the view offset.
        Document->PaintView(Unedited, nullptr, Window->FZoom,
                            TPoint{Window->FViewOffset.x(), Window->FViewOffset.y()},
                            TRect{0, 0, Unedited.width(), Unedited.height()}, false, true, osTmpOrig, false);
        const QPoint Centre(Window->FViewOffset.x() + 10, Window->FViewOffset.y() + 10);
        QCOMPARE(Window->Image1->Bitmap().pixel(Centre), Unedited.pixel(Centre));
        // If a repeated press saved the view again, it would save the unedited one, and the
        // release would give back the wrong picture.
        QTest::keyPress(Window.get(), Qt::Key_F4); // auto-repeat while held changes nothing
        QTest::keyRelease(Window.get(), Qt::Key_F4);
        QVERIFY(!Window->FUneditedShown);
        QCOMPARE(Window->Image1->Bitmap(), Working);
        QCOMPARE(Document->FDisplayKind, osOutput);
    }

    void f4OnTheWarpPageShowsTheUnwarpedLayer() {
        QVERIFY(Window->FShowWarped);
        // The window is still on its starting page, where F4 switches FShowWarped off for as long
        // as it is held.
        QTest::keyPress(Window.get(), Qt::Key_F4);
        QVERIFY(!Window->FShowWarped);
        QTest::keyRelease(Window.get(), Qt::Key_F4);
        QVERIFY(Window->FShowWarped);
    }

    void ctrlPlusAndMinusZoomAboutTheViewCentre() {
        ShowPage(3);
        const int Zoom = Window->FZoom;
        const QPoint Centre = Window->DocumentPointAtViewCentre();
        Key(Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(Window->FZoom, StepZoomPercent(Zoom, true));
        // Whole-number points may shift a little when the zoom changes. The distance is the sum of
        // both axes, so an offset of (1, 1) passes and (2, 1) does not.
        QVERIFY((Window->DocumentPointAtViewCentre() - Centre).manhattanLength() <= 2);
        Key(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(Window->FZoom, Zoom);
        Key(Qt::Key_Minus); // without Ctrl the key is not a zoom key
        QCOMPARE(Window->FZoom, Zoom);
    }

    void toolShortcutsWorkOnTheToolsPageOnly() {
        ShowPage(3);
        QCOMPARE(Window->PageControl1->currentIndex(), 3);
        Key(Qt::Key_U, Qt::ControlModifier);
        QVERIFY(ToolButton(*Window, "btnBrushx")->isChecked());
        QCOMPARE(Window->FCurrentTool, 2);
        Key(Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(Window->FCurrentTool, 15);
        ShowPage(1);
        QCOMPARE(Window->PageControl1->currentIndex(), 1);
        // Read after the page change, because changing pages can itself select another tool.
        const int Tool = Window->FCurrentTool;
        Key(Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(Window->FCurrentTool, Tool);
        QVERIFY(Window->findChild<QAction*>("actBrush")->shortcut().isEmpty());
    }

    void leavingAPageWithAPendingPreviewAsksFirst() {
        ShowPage(1);
        // One list entry and the flag stand for a pending preview. Cancel has to keep the page,
        // the entry and the flag.
        Window->lstTool->addItem("11");
        Window->FPreviewActive = true;
        AnswerNextQuestion(QMessageBox::Cancel);
        ShowPage(3);
        QCOMPARE(Window->PageControl1->currentIndex(), 1);
        QCOMPARE(Window->lstTool->count(), 1);
        QVERIFY(Window->FPreviewActive);

        // No lets the page change go ahead and drops the pending entry.
        AnswerNextQuestion(QMessageBox::No);
        ShowPage(3);
        QCOMPARE(Window->PageControl1->currentIndex(), 3);
        QCOMPARE(Window->lstTool->count(), 0);
        QCOMPARE(Window->FCurrentTool, 7); // a new page starts with the hand
    }

    void oneOrTwoViews() {
        QTest::mouseClick(Window->ToolTwoWindow, Qt::LeftButton);
        QVERIFY(Window->Panel2->isVisible());
        QVERIFY(Window->mnuTwoWindows->isChecked() && Window->ToolTwoWindow->isChecked());
        QVERIFY(!Window->mnuOneWindow->isChecked() && !Window->ToolOneWindow->isChecked());
        QWidget* Panel1 = Window->Panel2->parentWidget();
        // Half the parent's width, rounded, less 120: a parent of 1000 gives 380. Halves round to
        // the even number by default, so 1001 gives 500 and again 380, while 1003 gives 502 and
        // then 382.
        QCOMPARE(Window->Panel2->width(), int(std::nearbyint(Panel1->width() / 2.0)) - 120);
        Key(Qt::Key_F5);
        QVERIFY(!Window->Panel2->isVisible());
        QVERIFY(Window->mnuOneWindow->isChecked() && Window->ToolOneWindow->isChecked());
        Key(Qt::Key_F5);
        QVERIFY(Window->Panel2->isVisible());
        // Unlike F5, which toggles, this menu item selects the single view outright.
        Window->mnuOneWindow->trigger();
        QVERIFY(!Window->Panel2->isVisible());
    }

    void helpAndWebsiteOpenTheirFixedAddresses() {
        Key(Qt::Key_F1);
        QCOMPARE(Opened.size(), 1);
        QCOMPARE(Opened[0],
                 QUrl::fromLocalFile(QString::fromStdString(ProgramFolderPath + "help/help.html")));
        // The index is changed without rebuilding the window, so the help command has to pick its
        // page when it is triggered.
        LanguageIndex = 6;
        Window->MirelleHelp1->trigger();
        QVERIFY(Opened.back().toLocalFile().endsWith("help/helpjp.html"));
        LanguageIndex = kEnglishIndex;
        Window->mnuGotowebsite->trigger();
        QCOMPARE(Opened.back(), QUrl(QString::fromStdString(LanguageText("website"))));
        QCOMPARE(Opened.back().scheme(), QString("https"));
    }

    // With no web browser to open them (none here offscreen), F1 and Help > Go to website say
    // so in a message box that names the help file or the address.
    void withoutABrowserHelpAndWebsiteSayWhereTheyAre() {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
        QStringList Said;
        // Queues the reading of one box, so it is called anew before each command. If no box is up
        // it adds nothing, and the size check on Said catches that; accept closes the box so the
        // command can return.
        const auto ReadNextBox = [&Said] {
            QTimer::singleShot(0, [&Said] {
                auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!Box) return;
                Said << Box->text();
                Box->accept();
            });
        };
        ReadNextBox();
        Key(Qt::Key_F1);
        ReadNextBox();
        Window->mnuGotowebsite->trigger();
        // Put back before the first comparison, because a failing QCOMPARE leaves the function at
        // once and initTestCase will not run again for the later tests.
        QDesktopServices::setUrlHandler("https", this, "openUrl");
        QDesktopServices::setUrlHandler("file", this, "openUrl");
        QCOMPARE(Said.size(), 2);
        const QString NoBrowser = QString::fromStdString(LanguageText("NoBrowser_text"));
        QCOMPARE(Said[0], NoBrowser + "\n" + QString::fromStdString(ProgramFolderPath + "help/help.html"));
        QCOMPARE(Said[1], NoBrowser + "\n" + QString::fromStdString(LanguageText("website")));
        QVERIFY(Opened.isEmpty());
    }
};

} // namespace tessel

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tessel::TestKeys)
#include "test_keys.moc"
