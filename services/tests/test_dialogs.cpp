// The preferences and update dialogs driven through their controls: what each edition
// shows, what OK and Cancel keep, and the update offer, download and stop against a
// loopback HTTPS server.
#include "LoopbackHttps.h"
#include "adjust/ClickSlider.h"
#include "adjust/tests/DialogDriver.h"
#include "imaging/common.h"
#include "platform/IniFile.h"
#include "platform/Settings.h"
#include "platform/Sha256.h"
#include "platform/UpdateHandOff.h"
#include "services/PreferenceStore.h"
#include "services/uAutoUpdt.h"
#include "services/untProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace tessel {

using namespace test;

namespace {

// Path prefix the loopback server answers under, the same for every edition. The file name inside
// PrgCfg.crx is relative to it, so "files/tessel-setup-01020305" is served at kBase plus that
// name.
const std::string kBase = "/update/Orvane/plugin/";

// Taken over the very bytes that are served, so the digest in PrgCfg.crx matches the download; a
// digest of other bytes would make the verified download fail.
std::string DigestOf(const std::string& Bytes) {
    return sha256Hex({reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()});
}

// Waits until Done holds, the events of the window processed meanwhile.
bool Eventually(const std::function<bool()>& Done) {
    // At most 3000 waits of 10 ms, about 30 seconds. qWait keeps the event loop turning, which
    // lets timers and queued signals reach the dialog while the test waits.
    for (int i = 0; i < 3000 && !Done(); ++i)
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that came true during the last wait still
    // counts. Done therefore has to be repeatable without side effects.
    return Done();
}

// Runs Act once Dialog is up (the check before it runs the event loop too); a dialog Act
// leaves open, as a failed check does, is closed so the test goes on.
void WhenShown(QDialog* Dialog, std::function<void()> Act) {
    // The timer is a child of the dialog and the dialog is also the context of the connection, so
    // no tick can reach a destroyed dialog. Nothing happens until an event loop runs, which is why
    // callers arm this before they call Run.
    auto* Poll = new QTimer(Dialog);
    QObject::connect(Poll, &QTimer::timeout, Dialog, [Dialog, Poll, Act = std::move(Act)] {
        if (!Dialog->isVisible()) return;
        // Stopped before Act, because Act may wait in a nested event loop, where further ticks
        // would start Act a second time.
        Poll->stop();
        Act();
        // A failed QVERIFY inside Act returns from Act alone, not from the test. Without this
        // close the modal loop of the dialog would go on waiting for a user.
        if (Dialog->isVisible()) Dialog->done(QDialog::Rejected);
    });
    Poll->start(10);
}

// A click on the box itself, where a user clicks a check box however wide the dialog is.
void ClickBox(QCheckBox* Box) {
    // Half the height serves for both coordinates: a box 20 pixels high is pressed at (10, 10), on
    // the indicator at its left end. The default click position is the widget's centre, which in a
    // wide box can lie beyond the text, where Qt ignores the press.
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(Box->height() / 2, Box->height() / 2));
}

// The texts of language Language (0..8) as the program reads them; LanguageFile names its file.
TTextLookup LanguageTexts(int Language) {
    // The index is global and has to be set before the file is selected and loaded. It stays set
    // afterwards, and LanguageFile with it, which the failure messages of the callers print.
    LanguageIndex = Language;
    SelectLanguageFile();
    const std::shared_ptr<const IniFile> File = LoadLanguageFile();
    // The lookup shares ownership of the file, so its texts stay readable after this function
    // returns and after another language is loaded. A missing key gives an empty text.
    return [File](std::string_view Key) { return File->readString("Form1", Key, ""); };
}

// Where Label's text does not lie whole inside the label, wrapped as the label wraps it,
// and the label inside Dialog: why; else empty.
QString CutText(const QDialog& Dialog, const QLabel* Label) {
    const QRect Box = Label->contentsRect();
    // Without the wrap flag a wrapping label would be measured as one long line and reported as
    // too wide.
    const int Flags = int(Label->alignment()) | (Label->wordWrap() ? Qt::TextWordWrap : 0);
    // The box sets the width to wrap at, but the result may exceed it: downwards when there are
    // too many lines, sideways when a single word is too long. In a box 100 x 20, a text that
    // wraps to 32 pixels of height is reported as cut.
    const QRect Needed = QFontMetrics(Label->font()).boundingRect(Box, Flags, Label->text());
    // Position in the dialog's coordinates, since a label may sit inside a nested group or panel
    // whose own origin differs.
    const QRect Place(Label->mapTo(&Dialog, QPoint(0, 0)), Label->size());
    if (Needed.width() <= Box.width() && Needed.height() <= Box.height() && Dialog.rect().contains(Place))
        return {};
    return QString("%1 \"%2\" needs %3 x %4 in %5 x %6 at (%7, %8) of %9 x %10")
        .arg(Label->objectName(), Label->text())
        .arg(Needed.width()).arg(Needed.height()).arg(Box.width()).arg(Box.height())
        .arg(Place.x()).arg(Place.y()).arg(Dialog.width()).arg(Dialog.height());
}

} // namespace

// Qt Test runs each private slot as a test and init before each of them. The tests share the
// user's settings store, the installer folder and a few globals, so what one leaves behind has to
// be cleared by init.
class TestServiceDialogs : public QObject {
    Q_OBJECT

    // The update dialog of Edition over Server, the running program 1.2.3.4; the user's
    // answers to its questions are Answer; its texts those of Texts.
    std::unique_ptr<TfrmAutoUpdt> UpdateDialog(const TEditionTraits& Edition, const TLoopbackHttps& Server,
                                               bool Answer = true, TTextLookup Texts = KeysAsTexts) {
        const std::string Root(Edition.SettingsRoot);
        // Stored before TUpdateServer::Read below, which takes the server from these settings; in
        // the other order the checker would not learn the loopback host.
        SettingsStore::user().writeString(Root + "\\Update", "Host", Server.Host());
        THttpsOptions Options;
        Options.CAFile = Server.CAFile().string();
        Options.Timeout = std::chrono::seconds(5);
        auto Checker = std::make_unique<TUpdateChecker>(Root, TUpdateServer::Read(Root), Options, "1.2.3.4",
                                                        std::filesystem::path(),
                                                        TDownloadLimits{std::chrono::milliseconds(1500), 2});
        auto Dialog = std::make_unique<TfrmAutoUpdt>(Edition, std::move(Checker), std::move(Texts));
        // Replaces the question box, which would wait for a click nobody makes. Answer is captured
        // by value because the dialog outlives this call; it is the parameter here, not the
        // function of the same name that Offer calls. Asked is reached through this, so the dialog
        // must not outlive the test object.
        Dialog->Confirm = [this, Answer](QWidget*, const QString& Text) {
            Asked.push_back(Text);
            return Answer;
        };
        // Errors land in Asked as well, so a test that compares Asked with an exact list also
        // shows that no error message came up.
        Dialog->ShowError = Dialog->Confirm;
        return Dialog;
    }

    void Offer(TLoopbackHttps& Server, const std::string& Bytes, size_t StallAfter = std::string::npos) {
        Server.Serve(kBase + "PrgCfg.crx", Answer(200, "files/tessel-setup-01020305 " + DigestOf(Bytes)));
        Server.Serve(kBase + "files/tessel-setup-01020305", StalledBody(Bytes, StallAfter));
    }

    // Texts of the questions and errors in the order they came up. One test also uses its size to
    // choose the next answer.
    std::vector<QString> Asked;

private slots:
    // Also called by hand in tests that loop over editions or languages, because Qt Test runs it
    // once per test and not once per round.
    void init() {
        for (const TEditionTraits& Edition : kEditions)
            SettingsStore::user().deleteKey(Edition.SettingsRoot);
        // An installer left from an earlier round could satisfy a check that one was downloaded,
        // or break a check that none remains. A folder that does not exist is no error here.
        std::filesystem::remove_all(installerFolder());
        Asked.clear();
        AutoUpdateInterval = 1;
        HistoryLimit = THistoryLimit{};
    }

    void PreferencesShowTheGroupsOfTheirEdition() {
        for (const TEditionTraits& Edition : kEditions) {
            TPreferenceStore Store;
            TfrmProperties Dialog(Edition, Store);
            // With the keys as texts the checks below see which key each control asks for,
            // independent of any language file.
            Dialog.Texts = KeysAsTexts;
            Dialog.show();
            // The retouching edition shows two groups more than the others, and so needs a greater
            // height, 303 instead of 99.
            const bool Retouching = Edition.SettingsRoot == kRetouchingRoot;
            QCOMPARE(Dialog.GrpBoxParam->isVisible(), Retouching);
            QCOMPARE(Dialog.RzGroupBox2->isVisible(), Retouching);
            QVERIFY(Dialog.RzGroupBox7->isVisible());
            QVERIFY(Dialog.height() >= (Retouching ? 303 : 99));
            QVERIFY(Dialog.width() >= 362);
            QCOMPARE(Dialog.windowTitle(), QString("form_Preference_text"));
            QCOMPARE(Dialog.autoupdateCheckBox->text(), QString("form_Preference_AutoUpdate"));
            // Nothing stored: the box shows checked.
            QVERIFY(Dialog.autoupdateCheckBox->isChecked());
        }
    }

    // With the texts of every language each control the dialog shows lies wholly inside it.
    void PreferencesShowEveryControlWhole() {
        ProgramFolder();
        for (const TEditionTraits& Edition : kEditions)
            for (int Language = 0; Language < 9; ++Language) {
                const TTextLookup Texts = LanguageTexts(Language);
                TPreferenceStore Store;
                TfrmProperties Dialog(Edition, Store);
                Dialog.Texts = Texts;
                Dialog.show();
                // The layout has to be applied before positions are read, so the test waits until
                // the window is really on screen.
                QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
                const QList<QWidget*> Controls = Dialog.findChildren<QWidget*>();
                for (QWidget* Control : Controls) {
                    // isVisibleTo leaves out groups hidden for this edition together with their
                    // children. Separate windows, such as the popup list of a combo box, have no
                    // place inside the dialog and are skipped.
                    if (!Control->isVisibleTo(&Dialog) || Control->isWindow()) continue;
                    const QRect Place(Control->mapTo(&Dialog, QPoint(0, 0)), Control->size());
                    QVERIFY2(Dialog.rect().contains(Place),
                             qPrintable(QString("%1 %2: %3 at (%4, %5, %6 x %7) outside %8 x %9")
                                            .arg(Edition.EditorProgram.data(), LanguageFile.c_str(), Control->objectName())
                                            .arg(Place.x()).arg(Place.y()).arg(Place.width()).arg(Place.height())
                                            .arg(Dialog.width()).arg(Dialog.height())));
                }
            }
    }

    // One dialog is shown three times over one store, so the test also covers what a second
    // showing keeps: values dropped by Cancel must not return, values kept by OK must.
    void PreferencesOkWritesWhatTheUserSetAndCancelNothing() {
        const TEditionTraits& Edition = kRetouchingEdition;
        const std::string Key = std::string(Edition.SettingsRoot) + "\\Properties";
        TPreferenceStore Store;
        TfrmProperties Dialog(Edition, Store);
        Dialog.Texts = KeysAsTexts;
        // Cancel: nothing written.
        RunModal(Dialog, [&] {
            MoveSlider(Dialog.trbBlurLarge, 25);
            QTest::mouseClick(Dialog.RzBitBtn2, Qt::LeftButton);
        });
        // init removed the key, so its mere existence would mean that Cancel wrote something.
        QVERIFY(!SettingsStore::user().keyExists(Key));
        QCOMPARE(Store.AutoRetouch.BlurLarge, 15);

        RunModal(Dialog, [&] {
            QCOMPARE(Dialog.trbBlurLarge->value(), 15); // shown again from the settings
            MoveSlider(Dialog.trbBlurLarge, 25);
            QCOMPARE(Dialog.edtBlurLarge->value(), 25);
            TypeInto(Dialog.edtMultiplierLarge, "1.3");
            // The slider counts hundredths: 1.3 typed into the edit moves it to 130.
            QCOMPARE(Dialog.trbMultiplierLarge->value(), 130);
            QTest::mouseClick(Dialog.chkUnlimHistory, Qt::LeftButton);
            QVERIFY(!Dialog.edtHistoryLimit->isEnabled());
            ClickBox(Dialog.autoupdateCheckBox);
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        SettingsStore& Settings = SettingsStore::user();
        // Compared as an optional, so a value that was not written fails the check just as a wrong
        // one does.
        QCOMPARE(Settings.readInteger(Key, "BlurLarge"), std::optional<int32_t>(25));
        QCOMPARE(Settings.readFloat(Key, "MultiplierLarge"), std::optional<double>(1.3));
        // Unlimited history is stored as -1, whatever number the disabled edit shows.
        QCOMPARE(Settings.readInteger(Key, "HistoryLimit"), std::optional<int32_t>(-1));
        // This value lies directly under the edition's root, not under Properties; the cleared box
        // stores 0.
        QCOMPARE(Settings.readInteger(Edition.SettingsRoot, "AutoUpdate"), std::optional<int32_t>(0));
        QCOMPARE(Store.AutoRetouch.BlurLarge, 25);
        QCOMPARE(Store.AutoRetouch.MultiplierLarge, 1.3);
        QCOMPARE(Store.HistoryLimit, -1);
        // Shown again: unlimited history shows checked with the edit disabled at 3.
        RunModal(Dialog, [&] {
            QVERIFY(Dialog.chkUnlimHistory->isChecked());
            QVERIFY(!Dialog.edtHistoryLimit->isEnabled());
            QCOMPARE(Dialog.edtHistoryLimit->value(), 3);
            QVERIFY(!Dialog.autoupdateCheckBox->isChecked());
            // The box set again gives the interval in force.
            AutoUpdateInterval = 7;
            ClickBox(Dialog.autoupdateCheckBox);
            // Clears the unlimited box first, since the edit is disabled while it is checked and
            // would not take the typed 40.
            QTest::mouseClick(Dialog.chkUnlimHistory, Qt::LeftButton);
            TypeInto(Dialog.edtHistoryLimit, "40");
            QTest::mouseClick(Dialog.RzBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(Settings.readInteger(Key, "HistoryLimit"), std::optional<int32_t>(40));
        QCOMPARE(Settings.readInteger(Edition.SettingsRoot, "AutoUpdate"), std::optional<int32_t>(7));
        // The other edition's settings are untouched.
        QVERIFY(!Settings.keyExists(kVuzazovRoot));
    }

    void PreferencesSliderPressesLandWhereTheyArePressed() {
        TPreferenceStore Store;
        TfrmProperties Dialog(kRetouchingEdition, Store);
        Dialog.show();
        // Pressed one TrackWidth in from the right end, which has to give the top of the range:
        // 200 on the slider, 2.0 in the edit. The press further down does the same from the left
        // end, for 50 and 0.5.
        ClickSliderAt(Dialog.trbMultiplierLarge, Dialog.trbMultiplierLarge->width() - TClickSlider::TrackWidth);
        QCOMPARE(Dialog.trbMultiplierLarge->value(), 200);
        QCOMPARE(Dialog.edtMultiplierLarge->value(), 2.0);
        ClickSliderAt(Dialog.trbMultiplierLarge, TClickSlider::TrackWidth);
        QCOMPARE(Dialog.trbMultiplierLarge->value(), 50);
        QCOMPARE(Dialog.edtMultiplierLarge->value(), 0.5);
    }

    void UpdateOfferedAndPostponed() {
        TLoopbackHttps Server;
        Offer(Server, "installer");
        auto Dialog = UpdateDialog(kVuzazovEdition, Server);
        // Armed before Run, because Run does not return until the dialog is closed and the steps
        // inside have to be carried out from its event loop.
        WhenShown(Dialog.get(), [&] {
            QVERIFY(Dialog->isVisible());
            QCOMPARE(Dialog->lblInform->text(), QString("AutoUpdt_msg_new_version"));
            QCOMPARE(Dialog->btnDl->text(), QString("AutoUpdt_download"));
            QCOMPARE(Dialog->RzComboBox1->currentIndex(), 0);
            QCOMPARE(Dialog->StatusPanel0->text(), QString("Connected"));
            // "Alert Me Next Week." and the button: nothing is downloaded.
            Dialog->RzComboBox1->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, which Qt sends for a choice made by the
            // user, so the signal is sent by hand.
            emit Dialog->RzComboBox1->activated(1);
            QTest::mouseClick(Dialog->btnDl, Qt::LeftButton);
        });
        const TUpdateOutcome Outcome = Dialog->Run();
        QCOMPARE(Outcome.UpdateCheckResult, int(urOffered));
        QVERIFY(!Outcome.CloseAfterUpdate);
        QCOMPARE(SettingsStore::user().readInteger(kVuzazovRoot, "AutoUpdate"), std::optional<int32_t>(7));
        // Checking for the offer asks for the installer once; a download would show up here as a
        // further request.
        QCOMPARE(Server.Requests(kBase + "files/tessel-setup-01020305"), 1); // the probe alone
    }

    void UpdateDownloadedVerifiedAndClosedToInstall() {
        for (const TEditionTraits& Edition : kEditions) {
            // The rounds share Asked and the installer folder. Without this the second edition
            // would find the question of the first still recorded and its installer still on disk.
            init();
            // Declared before the dialog and so destroyed after it: the server is still there
            // while the dialog and its download shut down.
            TLoopbackHttps Server;
            const std::string Bytes(400000, 'b');
            Offer(Server, Bytes);
            auto Dialog = UpdateDialog(Edition, Server);
            bool ReminderDuringDownload = false;
            WhenShown(Dialog.get(), [&] {
                QTest::mouseClick(Dialog->btnDl, Qt::LeftButton);
                QCOMPARE(Dialog->btnDl->text(), QString("Cancel_text"));
                // Noted while the download runs and compared after Run, when the box is enabled
                // again in either edition.
                ReminderDuringDownload = Dialog->RzComboBox1->isEnabled();
                const QString Downloading = Dialog->lblInform->text();
                QCOMPARE(Downloading, Edition.ShowsDownloadVersion ? QString("AutoUpdt_downloading Version 1.2.3.5")
                                                                   : QString("AutoUpdt_downloading"));
                // One button carries the whole sequence: it starts the download, then offers to
                // cancel it, and its change to the update text marks the verified end.
                QVERIFY(Eventually([&] { return Dialog->btnDl->text() == "popup_Update_text"; }));
                QCOMPARE(Dialog->lblInform->text(), QString("AutoUpdt_msg_Download_completed"));
                QVERIFY(Dialog->RzComboBox1->isEnabled());
                QCOMPARE(Dialog->pgbDL->value(), Dialog->pgbDL->maximum());
                QTest::mouseClick(Dialog->btnDl, Qt::LeftButton);
            });
            const TUpdateOutcome Outcome = Dialog->Run();
            QCOMPARE(ReminderDuringDownload, !Edition.LocksReminderWhileDownloading);
            QVERIFY(Outcome.CloseAfterUpdate);
            QCOMPARE(Asked, std::vector<QString>{"AutoUpdt_close_and_start"});
            QCOMPARE(Outcome.UpdateCheckResult, int(urDownloaded));
            QCOMPARE(SettingsStore::user().readString(Edition.SettingsRoot, "APCV"),
                     std::optional<std::string>("01020305"));
            QVERIFY(openVerifiedInstaller("01020305"));
        }
    }

    void UpdateStoppedByTheCloseBox() {
        TLoopbackHttps Server;
        const std::string Bytes(100000, 's');
        // The server stalls after 30000 of 100000 bytes, so the download cannot finish while the
        // close box is being tried.
        Offer(Server, Bytes, 30000);
        auto Dialog = UpdateDialog(kVuzazovEdition, Server);
        WhenShown(Dialog.get(), [&] {
            QTest::mouseClick(Dialog->btnDl, Qt::LeftButton);
            // Waits for the first progress, so that a download is truly under way when the dialog
            // is asked to close.
            QVERIFY(Eventually([&] { return Dialog->pgbDL->value() > 0; }));
            // Answered No: the download goes on and the dialog stays.
            Dialog->Confirm = [this](QWidget*, const QString& Text) {
                Asked.push_back(Text);
                // The text is added before the size is read: the first question makes it 1 and
                // gets No, the second makes it 2 and gets Yes.
                return Asked.size() > 1;
            };
            Dialog->close();
            QVERIFY(Dialog->isVisible());
            QCOMPARE(Dialog->btnDl->text(), QString("Cancel_text"));
            Dialog->close(); // Yes
        });
        const TUpdateOutcome Outcome = Dialog->Run();
        QCOMPARE(Asked, (std::vector<QString>{"Stop Dowload and Update ?", "Stop Dowload and Update ?"}));
        QVERIFY(Outcome.DeletePartialDownload);
        QVERIFY(!Outcome.CloseAfterUpdate);
        QCOMPARE(Outcome.DownloadFilePath, installerPath("01020305"));
        // A stopped download leaves the running version here, 01020304, where a finished one
        // leaves 01020305.
        QCOMPARE(SettingsStore::user().readString(kVuzazovRoot, "APCV"), std::optional<std::string>("01020304"));
        Dialog.reset(); // the download thread is gone with it
        QVERIFY(!std::filesystem::exists(installerPath("01020305")));
        // concat appends without a separator, so this is the installer's own name with ".part" at
        // its end. Neither the finished nor the partial file may remain.
        QVERIFY(!std::filesystem::exists(std::filesystem::path(installerPath("01020305")).concat(".part")));
    }

    // Every state's texts, in every language, show whole inside the dialog's width: the
    // offer, a download (its speed and time left), a stop, and a finished download.
    void UpdateTextsShowWholeInEveryLanguage() {
        ProgramFolder();
        for (int Language = 0; Language < 9; ++Language) {
            const TTextLookup Texts = LanguageTexts(Language);
            // Collects the cut texts of every state instead of stopping at the first, so one
            // failure lists all that the language needs changed.
            QStringList Cut;
            auto Check = [&](const QDialog& Dialog, const char* State) {
                // A text set just before changes the layout when events are next processed;
                // measuring earlier would compare the new text with the old label size.
                QCoreApplication::processEvents();
                for (const QLabel* Label : Dialog.findChildren<QLabel*>())
                    if (Label->isVisibleTo(&Dialog) && !Label->text().isEmpty())
                        if (const QString Why = CutText(Dialog, Label); !Why.isEmpty())
                            Cut << QString("%1 %2: %3").arg(LanguageFile.c_str(), State, Why);
            };
            // Two rounds, because a download cannot be both stopped and finished: the first stalls
            // at 50000 of 200000 bytes and is stopped, the second runs to its end.
            for (const bool Finish : {false, true}) {
                init();
                TLoopbackHttps Server;
                Offer(Server, std::string(200000, 'w'), Finish ? std::string::npos : 50000);
                auto Dialog = UpdateDialog(kVuzazovEdition, Server, true, Texts);
                auto* Shown = Dialog.get();
                WhenShown(Shown, [&] {
                    Check(*Shown, "offer");
                    QTest::mouseClick(Shown->btnDl, Qt::LeftButton);
                    if (Finish) {
                        QVERIFY(Eventually([&] { return Shown->btnDl->text() == Texts("popup_Update_text").c_str(); }));
                        Check(*Shown, "downloaded");
                        // Leaves the dialog open on purpose; WhenShown then closes it and Run
                        // returns.
                        return;
                    }
                    // Speed and time left appear some way into the download, so the test waits for
                    // them. The words are looked for in English whatever the language.
                    QVERIFY(Eventually([&] { return Shown->StatusPanel1->text().contains("Time remaining"); }));
                    Check(*Shown, "downloading");
                    Shown->close(); // stopped
                    // Works even if closing has hidden the dialog, since isVisibleTo asks whether
                    // a label would show when the dialog does.
                    Check(*Shown, "stopped");
                });
                Dialog->Run();
            }
            QVERIFY2(Cut.isEmpty(), qPrintable(Cut.join('\n')));
        }
    }

    void UpdateWithoutServerOrNewerVersionShowsNothing() {
        TLoopbackHttps Server;
        // The version on offer equals the running one, so the checker has to report the newest
        // version.
        Server.Serve(kBase + "PrgCfg.crx", Answer(200, "files/tessel-setup-01020304 " + DigestOf("x")));
        Server.Serve(kBase + "files/tessel-setup-01020304", Answer(200, "x"));
        auto Newest = UpdateDialog(kRetouchingEdition, Server);
        // No WhenShown is armed here or below: both runs must return by themselves, and a dialog
        // that did appear would keep Run waiting.
        QCOMPARE(Newest->Run().UpdateCheckResult, int(urNewest));
        SettingsStore::user().deleteValue(std::string(kRetouchingRoot) + "\\Update", "Host");
        // Built directly, because UpdateDialog would write the host back into the settings just
        // cleared.
        TfrmAutoUpdt Lone(kRetouchingEdition,
                          std::make_unique<TUpdateChecker>(std::string(kRetouchingRoot),
                                                           TUpdateServer::Read(kRetouchingRoot), THttpsOptions{},
                                                           "1.2.3.4", std::filesystem::path()),
                          KeysAsTexts);
        QCOMPARE(Lone.Run().UpdateCheckResult, int(urNoConnection));
        QVERIFY(!Lone.isVisible());
    }
};

} // namespace tessel

// Supplies main with an application object, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tessel::TestServiceDialogs)
#include "test_dialogs.moc"
