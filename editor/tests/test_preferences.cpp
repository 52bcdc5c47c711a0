// The main window's preferences and update commands: the menu items, the preferences
// dialog's OK reaching the open document's history, and a check asked for by the user
// answering even when there is no server to ask, a downloaded update closing the window to
// install; and what the editions' windows set apart.
#include "HostPlanesFixture.h"
#include "services/tests/LoopbackHttps.h"
#include "TestEditions.h"
#include "adjust/tests/DialogDriver.h"
#include "editor/BrushOptions.h"
#include "editor/FormTable.h"
#include "adjust/PresetCombo.h"
#include "editor/LanguageTexts.h"
#include "editor/panels/EffectPanels.h"
#include "editor/panels/FaceWarpPanel.h"
#include "editor/panels/HistoryPanel.h"
#include "editor/panels/RetouchPanel.h"
#include "engine/History.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "platform/Settings.h"
#include "platform/Sha256.h"
#include "platform/UpdateHandOff.h"
#include "services/PreferenceStore.h"
#include "services/uAutoUpdt.h"
#include "services/untProperties.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace tessel {

using namespace test;

namespace {

// Runs Act on the next modal window that comes up, of the type Window.
template <class Window> void WhenModalShows(std::function<void(Window*)> Act) {
    auto* Poll = new QTimer(qApp);
    QObject::connect(Poll, &QTimer::timeout, qApp, [Poll, Act = std::move(Act)] {
        auto* Shown = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!Shown) return;
        Poll->stop();
        Poll->deleteLater();
        Act(Shown);
    });
    Poll->start(10);
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

    std::unique_ptr<THostPlanesFixture> Host;
    TForm1* Window = nullptr;

    bool Open(const TEditionTraits& Edition) {
        Host = std::make_unique<THostPlanesFixture>(64, 48);
        TFormContext Context{Edition, THostPlanes::Open(Host->Params()), nullptr};
        CreateLongLivedForms(Context);
        Window = FindLongLivedForm<TForm1>();
        if (!Window) return false;
        Window->show();
        return QTest::qWaitFor([&] { return Window->Document() != nullptr; });
    }

private slots:
    void initTestCase() { LanguageIndex = kEnglishIndex; }

    void init() {
        for (const TEditionTraits& Edition : kEditions)
            SettingsStore::user().deleteKey(Edition.SettingsRoot);
        HistoryLimit = THistoryLimit{};
        Preferences() = TPreferenceStore();
        AutoUpdateInterval = 1;
    }

    void cleanup() {
        FreeLongLivedForms();
        CloseAfterUpdate = false;
        ExitCode = kExitNothing;
        Window = nullptr;
        Host.reset();
    }

    void MenuItemsShowTheirTexts() {
        QVERIFY(Open(kVuzazovEdition));
        QVERIFY(Window->mnuProperties->isVisible());
        QCOMPARE(Window->mnuProperties->text(), QString::fromStdString(LanguageText("Menu_File_Preferences")));
        QCOMPARE(Window->mnuProperties->text(), QString("Preferences"));
        QVERIFY(Window->Checkforupdate1->isVisible());
        QCOMPARE(Window->Checkforupdate1->text(), QString("Check update"));
    }

    // OK in the preferences gives the open document the history length set there; with
    // "Unlimited" the unlimited length.
    void PreferencesOkSetsTheHistoryLengthOfTheOpenDocument() {
        QVERIFY(Open(kRetouchingEdition));
        auto* Dialog = FindLongLivedForm<TfrmProperties>();
        QVERIFY(Dialog);
        WhenModalShows<TfrmProperties>([](TfrmProperties* Shown) {
            TypeInto(Shown->edtHistoryLimit, "40");
            QTest::mouseClick(Shown->RzBitBtn1, Qt::LeftButton);
        });
        Window->mnuProperties->trigger();
        QCOMPARE(Preferences().HistoryLimit, 40);
        QCOMPARE(Window->Document()->FHistory->SlotCount(), 40);
        QCOMPARE(SettingsStore::user().readInteger(std::string(kRetouchingRoot) + "\\Properties", "HistoryLimit"),
                 std::optional<int32_t>(40));

        WhenModalShows<TfrmProperties>([](TfrmProperties* Shown) {
            QTest::mouseClick(Shown->chkUnlimHistory, Qt::LeftButton);
            QTest::mouseClick(Shown->RzBitBtn1, Qt::LeftButton);
        });
        Window->mnuProperties->trigger();
        QCOMPARE(Preferences().HistoryLimit, -1);
        QCOMPARE(Window->Document()->FHistory->SlotCount(), HistorySlotCount(-1));
        QVERIFY(!SettingsStore::user().keyExists(kVuzazovRoot));
    }

    // Without an update server in the settings a check the user asks for says so; the
    // automatic one stays quiet.
    void ACheckAskedForWithoutAServerSaysThereIsNoConnection() {
        QVERIFY(Open(kVuzazovEdition));
        QString Said;
        WhenModalShows<QMessageBox>([&Said](QMessageBox* Box) {
            Said = Box->text();
            Box->accept();
        });
        Window->Checkforupdate1->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !Said.isEmpty(); }));
        QCOMPARE(Said, QString("No Internet Connection."));
    }

    // A check asked for offers a newer version; it is downloaded and verified, and "Yes" to
    // closing ends the window with the code that has the plug-in start the installer.
    void ADownloadedUpdateClosesTheWindowToInstall() {
        QVERIFY(Open(kVuzazovEdition));
        TLoopbackHttps Server;
        const std::string Bytes(300000, 'i');
        const std::string Digest = sha256Hex({reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()});
        const std::string Base = "/update/Orvane/plugin/";
        Server.Serve(Base + "PrgCfg.crx", Answer(200, "files/tessel-setup-99000000 " + Digest));
        Server.Serve(Base + "files/tessel-setup-99000000", Answer(200, Bytes));
        const std::string Update = std::string(kVuzazovRoot) + "\\Update";
        SettingsStore::user().writeString(Update, "Host", Server.Host());
        SettingsStore::user().writeString(Update, "CAFile", Server.CAFile().string());
        QString Asked;
        WhenModalShows<TfrmAutoUpdt>([&Asked](TfrmAutoUpdt* Offer) {
            QCOMPARE(Offer->btnDl->text(), QString::fromStdString(LanguageText("AutoUpdt_download")));
            QTest::mouseClick(Offer->btnDl, Qt::LeftButton);
            auto* Wait = new QTimer(Offer);
            QObject::connect(Wait, &QTimer::timeout, Offer, [Offer, Wait, &Asked] {
                if (Offer->Checker().State() != TUpdateState::Downloaded) return;
                Wait->stop();
                WhenModalShows<QMessageBox>([&Asked](QMessageBox* Box) {
                    Asked = Box->text();
                    QTest::mouseClick(Box->button(QMessageBox::Yes), Qt::LeftButton);
                });
                QTest::mouseClick(Offer->btnDl, Qt::LeftButton);
            });
            Wait->start(10);
        });
        Window->Checkforupdate1->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !Window->isVisible(); }, 30000));
        QCOMPARE(Asked, QString::fromStdString(LanguageText("AutoUpdt_close_and_start")));
        QCOMPARE(ExitCode, kExitRunInstaller);
        QCOMPARE(SettingsStore::user().readString(kVuzazovRoot, "APCV"), std::optional<std::string>("99000000"));
        std::string Kept;
        QVERIFY(openVerifiedInstaller("99000000", &Kept));
        QCOMPARE(Kept, Digest);
    }

    void EachEditionSetsItsCaptionZoomKeyDelayAndBrushHeight_data() {
        QTest::addColumn<int>("Edition");
        QTest::addColumn<QString>("Caption");
        QTest::addColumn<QString>("Title");
        QTest::addColumn<bool>("WithVersion");
        QTest::addColumn<int>("ZoomKeyDelay");
        QTest::addColumn<int>("SizeOnlyHeight");
        QTest::addColumn<bool>("Mnemonics");
        QTest::addColumn<bool>("FocusOnLight");
        QTest::newRow("tesselwarp") << 0 << "Qv Mirelle" << "Qv Mirelle" << true << 1 << 94 << true << false;
        QTest::newRow("tesseltouch") << 1 << "Orvane Lustrix PlugIn" << "Orvane Lustrix PlugIn" << false << 500 << 98
                                     << false << true;
    }

    // The caption after a language change, after a picture is opened and after the document
    // is closed, the zoom keys' delay, and the brush options' height with the size alone.
    void EachEditionSetsItsCaptionZoomKeyDelayAndBrushHeight() {
        QFETCH(int, Edition);
        QFETCH(QString, Caption);
        QFETCH(QString, Title);
        QFETCH(bool, WithVersion);
        QFETCH(int, ZoomKeyDelay);
        QFETCH(int, SizeOnlyHeight);
        QFETCH(bool, Mnemonics);
        QFETCH(bool, FocusOnLight);
        QVERIFY(Open(kEditions[size_t(Edition)]));
        // After the host's photo is loaded the retouching edition's keyboard is on the light mode.
        QCOMPARE(Window->focusWidget() == Window->PanelRetouch->rbtnSoftLight2, FocusOnLight);
        // The three preset menus: accelerator letters in the face-warping edition only.
        for (TPresetCombo* Presets : {Window->FSepiaPresets, Window->FColorBalancePresets, Window->FColorPresets})
            for (QAction* Item : Presets->Popup->actions())
                QCOMPARE(Item->text().contains('&'), Mnemonics);
        if (WithVersion) Caption += " " + QString::fromStdString(VersionText);
        Window->ApplyLanguage();
        QCOMPARE(Window->windowTitle(), Caption);
        QCOMPARE(QApplication::applicationName(), Title);
        const std::filesystem::path File = std::filesystem::temp_directory_path() / "sitter.png";
        QVERIFY(QImage(8, 6, QImage::Format_RGB32).save(QString::fromStdString(File.string())));
        QVERIFY(Window->OpenDocument(File));
        QCOMPARE(Window->windowTitle(),
                 WithVersion ? Caption + " - [" + QString::fromStdString(File.string()) + "]" : Caption);
        QCOMPARE(QApplication::applicationName(), Title);
        Window->CloseDocument();
        QCOMPARE(Window->windowTitle(), Caption);
        QCOMPARE(Window->tmrZoomKey->interval(), ZoomKeyDelay);
        auto* Options = FindLongLivedForm<TfrmBrushOptions>();
        QVERIFY(Options);
        Options->ShowLayout(3);
        QCOMPARE(Options->height(), SizeOnlyHeight);
    }
    void EachEditionShowsItsColumn_data() {
        QTest::addColumn<int>("Edition");
        QTest::addColumn<bool>("Retouching");
        QTest::addColumn<int>("ToolbarHeight");
        QTest::newRow("tesselwarp") << 0 << false << 380;
        QTest::newRow("tesseltouch") << 1 << true << 170;
    }

    // The column beside the view as each program shows it once the host's photo is in: the
    // caption, the pages (the Retouch page only with the retouch panel), face warping open
    // or offered nowhere, the zoom and history panel under the pages, the tool bar's height.
    void EachEditionShowsItsColumn() {
        QFETCH(int, Edition);
        QFETCH(bool, Retouching);
        QFETCH(int, ToolbarHeight);
        QVERIFY(Open(kEditions[size_t(Edition)]));
        QTest::qWait(20);
        QCOMPARE(Window->windowTitle(), QString("Orvane Lustrix PlugIn"));
        QTabWidget* Pages = Window->PageControl1;
        QVERIFY(Pages->isVisible());
        QCOMPARE(Pages->currentIndex(), Retouching ? 0 : 2);
        QCOMPARE(Pages->isTabVisible(0), Retouching);
        for (int Page = 0; Page < Pages->count(); ++Page) {
            QVERIFY(!Pages->tabText(Page).isEmpty());
            if (Page > 0) QVERIFY(Pages->isTabVisible(Page));
        }
        QCOMPARE(Window->PanelRetouch->backtophotoshop->isVisible(), Retouching);
        QCOMPARE(Window->PanelIwarp->btnOK_iwarp->isVisible(), !Retouching);
        QCOMPARE(Window->PanelToolbar1->height(), ToolbarHeight);
        QCOMPARE(Window->Panel10 != nullptr, Retouching);
        if (!Retouching) {
            // The zoom box stays with face warping; no page shows the retouch panel.
            QCOMPARE(Window->cmbZoom->parentWidget(), Pages->widget(2));
            QVERIFY(Window->cmbZoom->isVisible());
            QTabBar* Tabs = Pages->tabBar();
            for (int Page = 1; Page < Pages->count(); ++Page) {
                QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
                QCOMPARE(Pages->currentIndex(), Page);
                QVERIFY(!Window->PanelRetouch->isVisible());
            }
            return;
        }
        // Under the pages on every page, and no face warping anywhere.
        QTabBar* Tabs = Pages->tabBar();
        for (int Page = Pages->count() - 1; Page >= 0; --Page) {
            QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(Page).center());
            QCOMPARE(Pages->currentIndex(), Page);
            QVERIFY(Window->Panel10->isVisible());
            QVERIFY(!Window->PanelEffect->btnImageWarping->isVisible());
            QVERIFY(!Window->PanelIwarp->isVisible());
        }
        QVERIFY(Window->Panel10->mapTo(Window, QPoint(0, 0)).y() >= Pages->mapTo(Window, QPoint(0, Pages->height())).y());
        QCOMPARE(Window->lblZoom->text(), QString("Zoom"));
        QCOMPARE(Window->cmbZoom->parentWidget(), Window->Panel10);
        QVERIFY(Window->cmbZoom->isVisible() && Window->cmbZoom->isEnabled());
        Window->cmbZoom->lineEdit()->setFocus();
        Window->cmbZoom->lineEdit()->selectAll();
        QTest::keyClicks(Window->cmbZoom->lineEdit(), "50");
        QTest::keyClick(Window->cmbZoom->lineEdit(), Qt::Key_Return);
        QCOMPARE(Window->cmbZoom->currentText(), QString("50%"));
        QCOMPARE(Window->btnShowtmp_Orig->text(), QString("View Original"));
        QTest::mousePress(Window->btnShowtmp_Orig, Qt::LeftButton);
        QVERIFY(Window->FUneditedShown);
        QTest::mouseRelease(Window->btnShowtmp_Orig, Qt::LeftButton);
        QVERIFY(!Window->FUneditedShown);
        THistoryPanel* Second = Window->grpHistory2;
        QVERIFY(Second->lstHistory->isVisible() && Second->btnResetHistory->isVisible());
        QVERIFY(!Second->btnUndo2->isVisible() && !Second->btnRedo2->isVisible() && !Second->btnClear->isVisible());
        QCOMPARE(Second->title(), QString::fromStdString(Window->GetLanguageText("History_text")));
        QCOMPARE(Second->lstHistory->count(), 1); // the photo as the host gave it
    }
};

} // namespace tessel

QTEST_MAIN(tessel::TestPreferences)
#include "test_preferences.moc"
