// The main window driven through its widgets, over planes made as the plug-in makes them.
#include "HostPlanesFixture.h"
#include "editor/LanguageTexts.h"
#include "editor/RenamePreset.h"
#include "editor/SplashDialog.h"
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace tessel {

class TCapturingReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

class TestMainWindow : public QObject {
    Q_OBJECT

    const TEdition Vuzazov{std::string(kVuzazovRoot), 2};

    // A shown main window that has loaded the host's planes.
    std::unique_ptr<TForm1> OpenWindow(THostPlanesFixture& Host) {
        auto Window = std::make_unique<TForm1>(Vuzazov, THostPlanes::Open(Host.Params()));
        Window->show();
        if (!QTest::qWaitFor([&] { return Window->Document() != nullptr; })) return nullptr;
        return Window;
    }

private slots:
    void init() {
        std::filesystem::remove(SettingsStore::user().file());
        std::filesystem::remove(userDataFolder() / "config.ini");
        ExitCode = kExitNothing;
        CloseAfterUpdate = false;
        setReporter(nullptr);
    }

    void opensTheHostPhotoAtItsSize() {
        THostPlanesFixture Host(64, 48);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QCOMPARE(Window->Document()->GetWidth(), 64);
        QCOMPARE(Window->Document()->GetHeight(), 48);
        QCOMPARE(Window->StatusPanel0->text(), QString("64x48 px"));
        QCOMPARE(Window->PageControl1->currentIndex(), 2);
        QVERIFY(Window->rbtnMediumSoftLight2->isChecked());
        QVERIFY(Window->Document()->FHistoryBudget >= 0);
        // The view bitmap follows the view's size, whatever the screen.
        QTRY_COMPARE(Window->Image1->Bitmap().size(), Window->Image1->size());
    }

    void applyWithoutEditLeavesThePlanesAndExitsWithZero() {
        THostPlanesFixture Host(32, 20);
        const auto Red = Host.Snapshot(Host.Red);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QTest::mouseClick(Window->backtophotoshop, Qt::LeftButton);
        QVERIFY(!Window->isVisible());
        QCOMPARE(ExitCode, kExitNothing);
        QCOMPARE(Host.Snapshot(Host.Red), Red);
    }

    void applyAfterAnEditWritesThePixelsBackWithOne() {
        THostPlanesFixture Host(32, 20);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        Window->Document()->Desaturate(1);
        Window->Document()->FModified = true;
        QTest::mouseClick(Window->backtophotoshop, Qt::LeftButton);
        QVERIFY(!Window->isVisible());
        QCOMPARE(ExitCode, kExitApplied);
        std::vector<uint8_t> R(32 * 20), G(R.size()), B(R.size());
        Window->Document()->ExportPlanes(R.data(), G.data(), B.data(), 32, 20);
        QCOMPARE(Host.Snapshot(Host.Red), R);
        QCOMPARE(Host.Snapshot(Host.Green), G);
        QCOMPARE(Host.Snapshot(Host.Blue), B);
        QCOMPARE(Host.Red.data()[5], Host.Green.data()[5]); // grey now
    }

    void applyOfAResizedPhotoIsRefusedAndEditingGoesOn() {
        TCapturingReporter Reporter;
        setReporter(&Reporter);
        THostPlanesFixture Host(32, 20);
        const auto Red = Host.Snapshot(Host.Red);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        Window->Document()->Rotate90(false);
        Window->Document()->FModified = true;
        QTest::mouseClick(Window->backtophotoshop, Qt::LeftButton);
        setReporter(nullptr);
        QVERIFY(Window->isVisible());
        QCOMPARE(ExitCode, kExitNothing);
        QCOMPARE(Host.Snapshot(Host.Red), Red);
        QCOMPARE(Reporter.Messages.size(), size_t(1));
        QVERIFY(!Reporter.Messages[0].empty());
    }

    void settingsAndLanguageSurviveARestart() {
        THostPlanesFixture Host(16, 16);
        {
            auto Window = OpenWindow(Host);
            QVERIFY(Window);
            QTabBar* Tabs = Window->PageControl1->tabBar();
            QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(0).center());
            // On its indicator: a radio button takes clicks on its circle and its text only.
            QTest::mouseClick(Window->rbtnSoftLight2, Qt::LeftButton, {},
                              QPoint(8, Window->rbtnSoftLight2->height() / 2));
            QVERIFY(Window->rbtnSoftLight2->isChecked());
            Window->mnuTwoWindows->trigger();
            Window->mnuKorean->trigger();
            Window->FToolSlots[6].Opacity = 255;
            QCOMPARE(Window->PageControl1->tabText(1), QString::fromUtf8("조정"));
            QVERIFY(Window->close());
        }
        QCOMPARE(IniFile::load(userDataFolder() / "config.ini").readString("Setting", "Language", ""),
                 std::string("3"));
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QVERIFY(Window->rbtnSoftLight2->isChecked());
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
        Window->mnuSpanish->trigger();
        Window->Quit1->trigger();
        Window.reset();
        QVERIFY(!std::filesystem::exists(userDataFolder() / "config.ini"));
        QVERIFY(!SettingsStore::user().valueExists(kVuzazovRoot, "LightType"));
    }

    void italianChecksNoMenuItem() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        LanguageIndex = 7;
        Window->CheckLanguageMenu();
        for (QAction* Item : {Window->mnuThai, Window->mnuEnglish, Window->mnuSpanish, Window->mnuIndonesia})
            QVERIFY(!Item->isChecked());
    }

    void settingsOfTheWrongTypeCountAsAbsent() {
        SettingsStore::user().writeString(kVuzazovRoot, "LightType", "3");
        SettingsStore::user().writeString(kVuzazovRoot, "brushSize2", "big");
        SettingsStore::user().writeFloat(std::string(kVuzazovRoot) + "\\CMS", "EnableCMS", 0.0);
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        QVERIFY(Window->rbtnMediumSoftLight2->isChecked());
        QCOMPARE(Window->FToolSlots[2].Size, 200);
    }

    void namePromptKeepsTheTypedNameAndTakesItsTextsOnShow() {
        LanguageIndex = kEnglishIndex;
        TfrmRenamePreset Prompt;
        Prompt.setWindowTitle("set by the caller");
        Prompt.show();
        QVERIFY(QTest::qWaitForWindowActive(&Prompt));
        QCOMPARE(Prompt.windowTitle(), QString("Rename preset"));
        QCOMPARE(Prompt.RzBitBtn2->text(), QString("Cancel"));
        QTest::keyClicks(Prompt.LabeledEdit1, "Warm skin");
        QTest::keyClick(Prompt.LabeledEdit1, Qt::Key_Return);
        QCOMPARE(Prompt.result(), int(QDialog::Accepted));
        Prompt.show();
        QCOMPARE(Prompt.LabeledEdit1->text(), QString("Warm skin"));
    }

    void splashSpinsAndShowsTheVersion() {
        TFrmSplashScreen Splash;
        Splash.show();
        QVERIFY(Splash.Label3->text().startsWith("Version "));
        QCOMPARE(Splash.Label1->text(), QString("Loading..."));
        Splash.Timer2->setInterval(5);
        QTRY_COMPARE(Splash.Label2->text(), QString("/"));
        Splash.SetStatusText("Initializing workspace.");
        QCOMPARE(Splash.Label1->text(), QString("Initializing workspace."));
    }

    void closeKeepsFiveWhenAnInstallerWaits() {
        THostPlanesFixture Host(16, 16);
        auto Window = OpenWindow(Host);
        QVERIFY(Window);
        CloseAfterUpdate = true;
        QVERIFY(Window->close());
        QCOMPARE(ExitCode, kExitRunInstaller);
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestMainWindow)
#include "test_dlgMain.moc"
