// The main window driven through its widgets, over planes made as the plug-in makes them.
#include "HostPlanesFixture.h"
#include "ToolButtons.h"
#include "WindowDriving.h"
#include "editor/LanguageTexts.h"
#include "editor/RenamePreset.h"
#include "editor/SplashDialog.h"
#include "editor/dlgMain.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/RetouchPanel.h"
#include "editor/panels/ToolsPanel.h"
#include "engine/core.h"
#include "imageio/myCMS.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>

namespace tessel {

// Keeps the texts of messages in the order they were reported, so that a test can count them and
// look at them after the action. setReporter gets a bare pointer to it, so the reporter must be
// taken off again before the object goes.
class TCapturingReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

// Tests of the main window from loading to closing. A test builds host planes, opens a real window
// over them, drives it by clicks, typed keys and menu actions, and then looks at the widgets, the
// host's planes, the exit code or the stored settings. The fixture is declared before the window,
// so the planes outlive the window that reads and writes them.
class TestMainWindow : public QObject {
    Q_OBJECT

    const TEditionTraits& Vuzazov = kVuzazovEdition;

    // A shown main window that has loaded the host's planes.
    std::unique_ptr<TForm1> OpenWindow(THostPlanesFixture& Host) {
        // The document appears only some time after the window is shown, so the wait runs the
        // event loop until it is there. On a timeout the result is null, which callers must check
        // before they touch the window.
        auto Window = std::make_unique<TForm1>(Vuzazov, THostPlanes::Open(Host.Params()));
        Window->show();
        if (!QTest::qWaitFor([&] { return Window->Document() != nullptr; })) return nullptr;
        return Window;
    }

    static void ShowPage(TForm1& Window, int Page) {
        // A click on the middle of the tab takes the same path as a user's page change. The page
        // index counts from 0 in the tab bar's order.
        QTabBar* Tabs = Window.PageControl1->tabBar();
        QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
    }

    // Replaces the value of Box by Text, typed as a user does, and leaves it with Return.
    static void TypeInto(QAbstractSpinBox* Box, const QString& Text) {
        // Selecting the old value first makes the keys replace it; otherwise they would be
        // inserted into the number already there. Return then ends the edit, so the value is
        // committed before the caller goes on.
        Box->setFocus();
        Box->selectAll();
        QTest::keyClicks(Box, Text);
        QTest::keyClick(Box, Qt::Key_Return);
    }

private slots:
    void init() {
        // Runs before each test function. Both stores are files that outlast a window, and the
        // exit code and update flag are globals, so what one test leaves would otherwise reach the
        // next. Clearing here rather than at the end also covers a test that stopped at a failed
        // check. Removing a file that does not exist is no error.
        std::filesystem::remove(SettingsStore::user().file());
        std::filesystem::remove(userDataFolder() / "config.ini");
        ExitCode = kExitNothing;
        CloseAfterUpdate = false;
        setReporter(nullptr);
    }

    void opensTheHostPhotoAtItsSize() {
        // The two sides differ so that a swap of width and height would show in the checks below.
        THostPlanesFixture Host(64, 48);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QCOMPARE(Window->Document()->GetWidth(), 64);
        QCOMPARE(Window->Document()->GetHeight(), 48);
        QCOMPARE(Window->StatusPanel0->text(), QString("64x48 px"));
        // With the stored settings removed, the window must come up on its default page and
        // default light type.
        QCOMPARE(Window->PageControl1->currentIndex(), 2);
        QVERIFY(Window->PanelRetouch->rbtnMediumSoftLight2->isChecked());
        QVERIFY(Window->Document()->FHistoryBudget >= 0);
        // The view bitmap follows the view's size, whatever the screen.
        QTRY_COMPARE(Window->Image1->Bitmap().size(), Window->Image1->size());
    }

    void applyWithoutEditLeavesThePlanesAndExitsWithZero() {
        THostPlanesFixture Host(32, 20);
        // Taken before the window opens, so a change made to the plane while loading would be
        // noticed as well as one made by the button.
        const auto Red = Host.Snapshot(Host.Red);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QTest::mouseClick(Window->PanelRetouch->backtophotoshop, Qt::LeftButton);
        QVERIFY(!Window->isVisible());
        // init set this value, so the check says that the button did not replace it for an
        // unmodified document.
        QCOMPARE(ExitCode, kExitNothing);
        QCOMPARE(Host.Snapshot(Host.Red), Red);
    }

    void applyAfterAnEditWritesThePixelsBackWithOne() {
        THostPlanesFixture Host(32, 20);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // The document is edited directly and not through a command of the window, so the test has
        // to set the modified flag itself on the next line.
        Window->Document()->Desaturate(1);
        Window->Document()->FModified = true;
        QTest::mouseClick(Window->PanelRetouch->backtophotoshop, Qt::LeftButton);
        QVERIFY(!Window->isVisible());
        QCOMPARE(ExitCode, kExitApplied);
        // One byte per pixel in each plane: 32 × 20 gives 640 bytes. G and B take their size from
        // R, which is declared before them.
        std::vector<uint8_t> R(32 * 20), G(R.size()), B(R.size());
        // The window is only hidden by now and its document still exists, so the document's own
        // export can serve as the expected content of the host's planes.
        Window->Document()->ExportPlanes(R.data(), G.data(), B.data(), 32, 20);
        QCOMPARE(Host.Snapshot(Host.Red), R);
        QCOMPARE(Host.Snapshot(Host.Green), G);
        QCOMPARE(Host.Snapshot(Host.Blue), B);
        // The comparisons above would also hold if the edit had done nothing; equal red and green
        // at one pixel show that the grey version was written.
        QCOMPARE(Host.Red.data()[5], Host.Green.data()[5]); // grey now
    }

    void applyOfAResizedPhotoIsRefusedAndEditingGoesOn() {
        TCapturingReporter Reporter;
        setReporter(&Reporter);
        THostPlanesFixture Host(32, 20);
        const auto Red = Host.Snapshot(Host.Red);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // The turn makes the 32 × 20 photo 20 × 32. Both have 640 pixels, so a comparison of pixel
        // counts would let it through; the refusal has to look at width and height.
        Window->Document()->Rotate90(false);
        Window->Document()->FModified = true;
        QTest::mouseClick(Window->PanelRetouch->backtophotoshop, Qt::LeftButton);
        // Taken off before the checks, because a failing check returns from the function and the
        // reporter is a local object.
        setReporter(nullptr);
        // A refusal must leave the window open, the exit code untouched and the planes unwritten,
        // with exactly one message for the user.
        QVERIFY(Window->isVisible());
        QCOMPARE(ExitCode, kExitNothing);
        QCOMPARE(Host.Snapshot(Host.Red), Red);
        QCOMPARE(Reporter.Messages.size(), size_t(1));
        QVERIFY(!Reporter.Messages[0].empty());
    }

    void settingsAndLanguageSurviveARestart() {
        // One fixture serves both windows. The inner block destroys the first window before the
        // second is made, which stands for a restart of the program.
        THostPlanesFixture Host(16, 16);
        {
            auto Window = OpenWindow(Host);
            QVERIFY(Window);
            QTabBar* Tabs = Window->PageControl1->tabBar();
            QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(0).center());
            // On its indicator: a radio button takes clicks on its circle and its text only.
            QTest::mouseClick(Window->PanelRetouch->rbtnSoftLight2, Qt::LeftButton, {},
                              QPoint(8, Window->PanelRetouch->rbtnSoftLight2->height() / 2));
            QVERIFY(Window->PanelRetouch->rbtnSoftLight2->isChecked());
            Window->mnuTwoWindows->trigger();
            Window->mnuKorean->trigger();
            // Set in the slot itself, without a tool button or spin box, so only saving and
            // loading of the slots is tested here.
            Window->FToolSlots[6].Opacity = 255;
            QCOMPARE(Window->PageControl1->tabText(1), QString::fromUtf8("조정"));
            // Closing is what stores the settings; the changes above are not followed by any
            // explicit save.
            QVERIFY(Window->close());
        }
        // The language index is a global that lives on in this process, so a second window showing
        // Korean would prove little by itself. The file is read to see that the choice was really
        // stored.
        QCOMPARE(IniFile::load(userDataFolder() / "config.ini").readString("Setting", "Language", ""),
                 std::string("3"));
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QVERIFY(Window->PanelRetouch->rbtnSoftLight2->isChecked());
        QVERIFY(Window->mnuTwoWindows->isChecked());
        QVERIFY(Window->Image2->isVisible());
        QVERIFY(Window->mnuKorean->isChecked());
        QCOMPARE(Window->FToolSlots[6].Opacity, 255);
        QCOMPARE(Window->FToolSlots[2].Opacity, 64); // defaults kept for the rest
    }

    void quitWritesNothing() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // Gives the window a changed setting that it could save, so that the missing files below
        // mean something.
        Window->mnuSpanish->trigger();
        // Quit ends the application's event loop, so the action runs inside a loop whose exit code
        // is returned. Unlike close, which stores the settings in the restart test, this way out
        // must leave no trace.
        QCOMPARE(drive::RunUntilQuit([&] { Window->Quit1->trigger(); }), kExitNothing);
        // Destroyed before the checks, so that anything written by the destructor would be found
        // too.
        Window.reset();
        QVERIFY(!std::filesystem::exists(userDataFolder() / "config.ini"));
        QVERIFY(!SettingsStore::user().valueExists(kVuzazovRoot, "LightType"));
    }

    void italianChecksNoMenuItem() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // No menu item leads to this index, so it is set directly and the menu marks are then
        // brought up to date by hand.
        LanguageIndex = 7;
        Window->CheckLanguageMenu();
        for (QAction* Item : {Window->mnuThai, Window->mnuEnglish, Window->mnuSpanish, Window->mnuIndonesia})
            QVERIFY(!Item->isChecked());
    }

    void settingsOfTheWrongTypeCountAsAbsent() {
        // Text where a number is expected: even "3", which could be converted, must not be taken
        // as light type 3. The window falls back on its defaults, the medium soft light and a size
        // of 200 for slot 2.
        SettingsStore::user().writeString(kVuzazovRoot, "LightType", "3");
        SettingsStore::user().writeString(kVuzazovRoot, "brushSize2", "big");
        // A float in place of a Boolean; the window has to open in spite of it.
        SettingsStore::user().writeFloat(std::string(kVuzazovRoot) + "\\CMS", "EnableCMS", 0.0);
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QVERIFY(Window->PanelRetouch->rbtnMediumSoftLight2->isChecked());
        QCOMPARE(Window->FToolSlots[2].Size, 200);
    }

    void brushAndSelectionValuesSurviveARestart() {
        THostPlanesFixture Host(16, 16);
        {
            auto Window = OpenWindow(Host);
            QVERIFY(Window);
            ShowPage(*Window, 3);
            QTest::mouseClick(ToolButton(*Window, "btnStampx"), Qt::LeftButton);
            // The box takes percent while the slot holds 0 to 255, so 100 typed here becomes 255
            // in slot 6.
            TypeInto(Window->ToolsPanel()->edtStampBrushOpacity, "100");
            QCOMPARE(Window->FToolSlots[6].Opacity, 255);
            // The brush boxes are filled in after the stamp's and before the selection's, so the
            // test also covers switching tools between edits: values of one tool must not be lost
            // when another is chosen.
            QTest::mouseClick(ToolButton(*Window, "btnBrushx"), Qt::LeftButton);
            TypeInto(Window->ToolsPanel()->edtBrushSize, "77");
            TypeInto(Window->ToolsPanel()->edtBrushOpacity, "30");
            QTest::mouseClick(ToolButton(*Window, "btnSelect"), Qt::LeftButton);
            TypeInto(Window->ToolsPanel()->edtFeather, "40.5");
            // The slider holds whole numbers only. It shows 40 while the box keeps 40.5, and the
            // slider's rounded value must not flow back into the box, neither here nor after the
            // reload.
            QCOMPARE(Window->ToolsPanel()->trbFeather->value(), 40);
            QVERIFY(Window->close());
        }
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QCOMPARE(Window->ToolsPanel()->edtFeather->value(), 40.5);
        QCOMPARE(Window->ToolsPanel()->edtFeather->text(), QString("40.5"));
        QCOMPARE(Window->ToolsPanel()->trbFeather->value(), 40);
        QCOMPARE(Window->ToolsPanel()->edtBrushSize->value(), 77);
        QCOMPARE(Window->ToolsPanel()->trbBrushSize->value(), 77);
        QCOMPARE(Window->ToolsPanel()->edtBrushOpacity->value(), 30);
        // The tool slots win over the stored selection size and stamp opacity.
        QCOMPARE(Window->ToolsPanel()->edtSelBrushSize->value(), Window->FToolSlots[0].Size);
        QCOMPARE(Window->ToolsPanel()->edtStampBrushOpacity->value(), 100);
    }

    void hostileStoredValuesAreIgnoredOrClamped() {
        SettingsStore& Store = SettingsStore::user();
        const std::string Key(kVuzazovRoot);
        // The smallest and largest 32-bit integers sit at the edges where arithmetic done before
        // the range check would overflow. They have to end as opacity 0 in slot 9 and size 1000 in
        // slot 2.
        Store.writeInteger(Key, "brushOpacity9", std::numeric_limits<int32_t>::min());
        Store.writeInteger(Key, "brushSize2", std::numeric_limits<int32_t>::max());
        // One value below and one above the range: hardness -7 becomes 0 and 99999 becomes 255.
        Store.writeInteger(Key, "brushHardness3", -7);
        Store.writeInteger(Key, "brushHardness4", 99999);
        // NaN compares false with every bound, so a plain clamp cannot be relied on to catch it.
        // It counts as absent and the feather keeps its default of 15.
        Store.writeFloat(Key, "Edge", std::nan(""));
        Store.writeFloat(Key, "BrushSize", std::numeric_limits<double>::infinity());
        // Huge but finite, so unlike the infinite size it is clamped, to 0. The clamp has to come
        // before any conversion to int, as the value fits in none.
        Store.writeFloat(Key, "BrushOpacity", -1e300);
        Store.writeString(Key, "SelectBrush", "wide");
        Store.writeFloat(Key, "OneWindow", 0.0);
        // The warp brushes have a subkey of their own and the same limits at the ends: the
        // smallest integer gives size 0, and 4096 gives opacity 255.
        Store.writeInteger(Key + "\\Vuzazov", "brushSize1", std::numeric_limits<int32_t>::min());
        Store.writeInteger(Key + "\\Vuzazov", "brushOpacity1", 4096);
        // The colour management values end inside their ranges in different ways: intent 77 comes
        // out as 3, and policy -3 as kPolicyUseImageProfile.
        Store.writeInteger(Key + "\\CMS", "Intent", 77);
        Store.writeInteger(Key + "\\CMS", "RGBPolicies", -3);
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QCOMPARE(Window->FToolSlots[9].Opacity, 0);
        QCOMPARE(Window->FToolSlots[2].Size, 1000);
        QCOMPARE(Window->FToolSlots[3].Hardness, 0);
        QCOMPARE(Window->FToolSlots[4].Hardness, 255);
        QCOMPARE(Window->ToolsPanel()->edtFeather->value(), 15.0);   // NaN: absent
        QCOMPARE(Window->ToolsPanel()->edtBrushSize->value(), 20);   // infinite: absent
        QCOMPARE(Window->ToolsPanel()->edtBrushOpacity->value(), 0); // clamped
        QVERIFY(Window->mnuOneWindow->isChecked());                  // a float is no Boolean
        QCOMPARE(Window->FWarpBrushSizes[1], 0);
        QCOMPARE(Window->FWarpBrushOpacities[1], 255);
        QCOMPARE(GlobalCMS->GetProperties().Intent, 3);
        QCOMPARE(GlobalCMS->GetProperties().RGBPolicies, kPolicyUseImageProfile);
        ShowPage(*Window, 3);
        QTest::mouseClick(ToolButton(*Window, "btnDodge"), Qt::LeftButton);
        QCOMPARE(Window->ToolsPanel()->edtBrushOpacity->value(), 0);
        QVERIFY(Window->close());
        // What is written back is what the window held.
        QVERIFY(Store.readInteger(Key, "brushSize2") <= 1000);
        QVERIFY(Store.readInteger(Key, "brushOpacity9") >= 0);
    }

    void engineProgressAndLogLinesReachTheWindow() {
        THostPlanesFixture Host(40, 30);
        // Made by hand and not through OpenWindow, because the spy must be connected before the
        // window is shown; loading moves the bar from then on, and those early steps would be
        // missed.
        auto Window = std::make_unique<TForm1>(Vuzazov, THostPlanes::Open(Host.Params()));
        QSignalSpy Steps(Window->ProgressBar1, &QProgressBar::valueChanged);
        Window->show();
        QVERIFY(QTest::qWaitFor([&] { return Window->Document() != nullptr; }));
        // The document's own steps come between the window's, and the bar ends full. Steps
        // show at most every few tens of milliseconds, so a quick open moves the bar a few
        // times only.
        QVERIFY2(Steps.count() >= 2, qPrintable(QString::number(Steps.count())));
        QCOMPARE(Window->ProgressBar1->value(), Window->ProgressBar1->maximum());
        QCOMPARE(Window->ProgressBar1->maximum(), 14);
        // Looked up by object name, since the test reaches the log only as a child widget. It
        // receives lines although it stays hidden.
        auto* Memo = Window->findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(Memo);
        QVERIFY(!Memo->isVisible());
        ShowPage(*Window, 3);
        QTest::mouseClick(ToolButton(*Window, "btnSelect"), Qt::LeftButton);
        QVERIFY(Memo->toPlainText().contains("Enter Select Mode"));
        // A window that goes hands the engine back its do-nothing sinks.
        Window.reset();
        // There is no result to compare. If the engine still held sinks of the destroyed window,
        // these two calls would go through dangling pointers.
        ProgressBar().step();
        LogMemo().addLine("after the window");
    }

    void toolButtonsAndTheOpenedStateSpeakTheChosenLanguage() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // Collected once and used for all languages below, so a language change has to give new
        // texts to the existing buttons rather than make new ones.
        const QList<QToolButton*> Buttons = Window->ToolsPanel()->PnOfButton->findChildren<QToolButton*>();
        QCOMPARE(Buttons.size(), 24); // the three colour picks sit in the Adjust page's panels
        // The English hints by object name, the baseline against which the translations are
        // compared.
        QMap<QString, QString> English;
        Window->mnuEnglish->trigger();
        for (QToolButton* Button : Buttons) {
            QVERIFY2(!Button->toolTip().isEmpty(), qPrintable(Button->objectName()));
            English[Button->objectName()] = Button->toolTip();
        }
        QCOMPARE(Window->grpHistory->lstHistory->item(0)->text(), QString("Open"));
        for (QAction* Language : {Window->mnuThai, Window->mnuChinese, Window->mnuKorean, Window->mnuTaiwan,
                                  Window->mnuSpanish, Window->mnuJapanese, Window->mnuIndonesia}) {
            Language->trigger();
            // The first history row was written when the photo was opened, under an earlier
            // language, so it has to be given a new text when the language changes.
            QCOMPARE(Window->grpHistory->lstHistory->item(0)->text(),
                     QString::fromStdString(Window->GetLanguageText("act_Open")));
            // The comparison above would also pass if the lookup fell back on English; this one
            // demands a real translation.
            QVERIFY(Window->grpHistory->lstHistory->item(0)->text() != "Open");
            for (QToolButton* Button : Buttons)
                QVERIFY2(!Button->toolTip().isEmpty(),
                         qPrintable(Language->objectName() + " " + Button->objectName()));
            // The tools named by no history step have their own texts, translated.
            for (QToolButton* Button :
                 {ToolButton(*Window, "btnHand"), ToolButton(*Window, "btnZoom"),
                  ToolButton(*Window, "btnSetFaceWidth"), ToolButton(*Window, "btntestBrush"),
                  ToolButton(*Window, "btnMove"), ToolButton(*Window, "btnRotate"),
                  ToolButton(*Window, "btnPreviewPick"), ToolButton(*Window, "btnRedEyePick"),
                  ToolButton(*Window, "btnSelectEyex"), ToolButton(*Window, "btnPickBlack"),
                  ToolButton(*Window, "btnPickWhite"), ToolButton(*Window, "btnPickOrig")})
                QVERIFY2(Button->toolTip() != English[Button->objectName()],
                         qPrintable(Language->objectName() + " " + Button->objectName()));
        }
        Window->mnuKorean->trigger();
        QCOMPARE(Window->grpHistory->lstHistory->item(0)->text(), QString::fromUtf8("열기"));
        QCOMPARE(ToolButton(*Window, "btnHand")->toolTip(), QString::fromUtf8("손 (보기 이동)"));
    }

    // In every language the question before unapplied changes are dropped offers its answers
    // in that language, and texts holding an "&" show it as a character on their buttons and
    // menu items, marking no shortcut letter.
    void questionsAndAmpersandsSpeakTheChosenLanguage() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        Window->Document()->FModified = true; // a change that File > Exit asks about
        // Italian (null) has no menu item: the settings file chooses it.
        for (QAction* Menu : {Window->mnuEnglish, static_cast<QAction*>(nullptr), Window->mnuThai,
                              Window->mnuChinese, Window->mnuKorean, Window->mnuTaiwan, Window->mnuSpanish,
                              Window->mnuJapanese, Window->mnuIndonesia}) {
            // The null entry stands for Italian. Setting the index changes what text lookups
            // return, but it does not make the window give its widgets new texts as a menu action
            // does.
            if (Menu)
                Menu->trigger();
            else
                LanguageIndex = 7;
            const QString Language = QString::number(LanguageIndex);
            QStringList Answers;
            // Queued before the action because Quit1 does not return while the question is open;
            // the timer fires inside the question's own event loop. If no question comes up,
            // Answers stays empty and the comparison below fails.
            QTimer::singleShot(0, [&] {
                auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!Box) return;
                for (QAbstractButton* Button : Box->buttons())
                    Answers << Button->text();
                // No keeps the window open, which lets the next language use the same window and
                // the same unapplied change.
                Box->button(QMessageBox::No)->click();
            });
            Window->Quit1->trigger();
            QVERIFY2(Window->isVisible(), qPrintable(Language));
            // The order of buttons in a message box depends on the platform, so both lists are
            // sorted and only their contents are compared.
            Answers.sort();
            QStringList Expected{QString::fromStdString(LanguageText("Yes_text")),
                                 QString::fromStdString(LanguageText("No_text"))};
            Expected.sort();
            QCOMPARE(Answers, Expected);
            if (!Menu) continue; // the window's own texts follow the menu's choices
            const std::pair<QString, const char*> Shown[] = {
                {Window->PanelEffect->btnDust->text().trimmed(), "frmMedian_text"},
                {Window->actMedian->text(), "frmMedian_text"},
                {Window->PanelEffect->btnBlackWhite->text(), "Act_Desaturate"},
                {Window->actDesaturate->text(), "Act_Desaturate"}};
            for (const auto& [Text, Key] : Shown) {
                // In Qt a single "&" marks the next letter as the shortcut, while "&&" shows one
                // "&" and marks none. An empty mnemonic therefore means that the text was escaped.
                QVERIFY2(QKeySequence::mnemonic(Text).isEmpty(), qPrintable(Language + " " + Text));
                // Undoing the escape must give back the language text: "Debu && Goresan" on the
                // button becomes "Debu & Goresan".
                QCOMPARE(QString(Text).replace("&&", "&"), QString::fromStdString(LanguageText(Key)));
            }
        }
        // Indonesian was the last language in the loop and is still chosen. This makes sure that
        // at least one tested text really holds an "&", without which the checks above would prove
        // nothing.
        QCOMPARE(QString::fromStdString(LanguageText("frmMedian_text")), QString("Debu & Goresan"));
        // The language is a global that init does not reset, so English is restored for the tests
        // that follow.
        Window->mnuEnglish->trigger();
    }

    // In every language the page tabs show their whole texts side by side, with no scroll
    // arrows, and each page's panels fit the page control's width.
    void pageTabsAndPanelsFitEveryLanguage() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QTabBar* Tabs = Window->PageControl1->tabBar();
        for (QAction* Menu :
             {Window->mnuEnglish, Window->mnuThai, Window->mnuChinese, Window->mnuKorean, Window->mnuTaiwan,
              Window->mnuSpanish, Window->mnuJapanese, Window->mnuIndonesia}) {
            Menu->trigger();
            // New texts change the size hints, and the layout follows through events; measured
            // without this, the tabs could still have the widths of the previous language.
            QApplication::processEvents();
            int Right = 0;
            for (int Tab = 0; Tab < Tabs->count(); ++Tab) {
                if (!Tabs->isTabVisible(Tab)) continue; // the Retouch page of the face-warping edition
                const QString Where = Menu->objectName() + " " + Tabs->tabText(Tab);
                // A tab no wider than its text would have to cut it short, so the width must
                // exceed the bare text and leave some room around it.
                QVERIFY2(Tabs->tabRect(Tab).width() >
                             Tabs->fontMetrics().horizontalAdvance(Tabs->tabText(Tab)),
                         qPrintable(Where));
                Right = std::max(Right, Tabs->tabRect(Tab).right());
            }
            // QRect::right is the last pixel inside the rectangle, left + width - 1. In a bar 300
            // wide the last tab may end at 299, hence "less than" and not "at most".
            QVERIFY2(Right < Tabs->width(), qPrintable(Menu->objectName()));
            // The tab bar keeps its scroll arrows as child buttons even when they are not needed,
            // so it is their visibility that counts and not their existence.
            for (QToolButton* Arrow : Tabs->findChildren<QToolButton*>())
                QVERIFY2(!Arrow->isVisible(), qPrintable(Menu->objectName()));
            // Pages behind the current one are measured too: a minimum size hint comes from the
            // contents and does not need the page to be shown.
            for (int Page = 0; Page < Window->PageControl1->count(); ++Page) {
                QWidget* Sheet = Window->PageControl1->widget(Page);
                QVERIFY2(Sheet->minimumSizeHint().width() <= Window->PageControl1->width(),
                         qPrintable(Menu->objectName() + " " + Sheet->objectName()));
            }
        }
        Window->mnuEnglish->trigger();
    }

    void selectionSlidersAreLabelledAndTheFeatherShowsWholeNumbers() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        Window->mnuEnglish->trigger();
        ShowPage(*Window, 3);
        QTest::mouseClick(ToolButton(*Window, "btnSelect"), Qt::LeftButton);
        // A whole number appears without decimals, while 40.5 in the restart test keeps its one.
        QCOMPARE(Window->ToolsPanel()->edtFeather->text(), QString("15"));
        auto* Size = Window->ToolsPanel()->grpSelOption->findChild<QLabel*>("lbSelBrushSize");
        auto* Feather = Window->ToolsPanel()->grpSelOption->findChild<QLabel*>("lbSelFeather");
        // findChild returns null for a name it does not find, so both labels are checked before
        // they are used.
        QVERIFY(Size && Feather);
        QVERIFY(Size->isVisible() && Feather->isVisible());
        QCOMPARE(Size->text(), QString("Brush size"));
        QCOMPARE(Feather->text(), QString("Feather"));
    }

    void namePromptKeepsTheTypedNameAndTakesItsTextsOnShow() {
        // No main window is open here to choose a language, so the global index is set before the
        // prompt takes its texts.
        LanguageIndex = kEnglishIndex;
        TfrmRenamePreset Prompt;
        // Showing the prompt must overwrite this title, as it sets its texts each time it appears.
        Prompt.setWindowTitle("set by the caller");
        Prompt.show();
        QVERIFY(QTest::qWaitForWindowActive(&Prompt));
        QCOMPARE(Prompt.windowTitle(), QString("Rename preset"));
        QCOMPARE(Prompt.RzBitBtn2->text(), QString("Cancel"));
        QTest::keyClicks(Prompt.LabeledEdit1, "Warm skin");
        // Return in the edit field has to accept the prompt just as its OK button would.
        QTest::keyClick(Prompt.LabeledEdit1, Qt::Key_Return);
        QCOMPARE(Prompt.result(), int(QDialog::Accepted));
        // The second show sets the texts again but must leave the typed name in the field.
        Prompt.show();
        QCOMPARE(Prompt.LabeledEdit1->text(), QString("Warm skin"));
    }

    void splashSpinsAndShowsTheVersion() {
        TFrmSplashScreen Splash;
        Splash.show();
        QVERIFY(Splash.Label3->text().startsWith("Version "));
        QCOMPARE(Splash.Label1->text(), QString("Loading..."));
        // Shortened so that the spinner gets round to the expected sign well within the time
        // QTRY_COMPARE waits.
        Splash.Timer2->setInterval(5);
        QTRY_COMPARE(Splash.Label2->text(), QString("/"));
        Splash.SetStatusText("Initializing workspace.");
        QCOMPARE(Splash.Label1->text(), QString("Initializing workspace."));
    }

    void closeKeepsFiveWhenAnInstallerWaits() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        // Set after the window has opened, since init cleared it; the flag only has to be there
        // when the window closes.
        CloseAfterUpdate = true;
        QVERIFY(Window->close());
        // init had set kExitNothing, so the installer's code was put there during this test and
        // was not overwritten by the close.
        QCOMPARE(ExitCode, kExitRunInstaller);
    }
};

} // namespace tessel

// Makes the application object and runs the test slots one after another in a single process,
// which is why globals and settings files carry over between them. The moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(tessel::TestMainWindow)
#include "test_dlgMain.moc"
