// The update check against a loopback HTTPS server: what it finds, how it downloads and
// hands the installer over, and how it fails.
#include "UpdateFixture.h"
#include "platform/UpdateHandOff.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Drives TUpdateChecker through its whole course: Check asks the server, StartDownload fetches
// what was offered, and DownloadNotified takes the final state back into the checker. The fixture
// stores the loopback server's host and certificate file in the settings, and each test sets the
// server's answers by path before it checks. What outlasts a checker is the APCV value and the
// installer file, so a fresh checker can find what an earlier one downloaded. StartDownload needs
// a Check that offered something first.
const std::string kRoot(kVuzazovRoot);
const std::string kBase = "/update/Orvane/plugin/";

class UpdateCheck : public ::testing::Test {
protected:
    // Server is a member and so already exists when this body asks it for its host. The interval
    // is a global that the reminder test changes, so it is set again for each test.
    UpdateCheck() {
        AutoUpdateInterval = 1;
        SettingsStore::user().writeString(kRoot + "\\Update", "Host", Server.Host());
        SettingsStore::user().writeString(kRoot + "\\Update", "CAFile", Server.CAFile().string());
    }

    // The server offers the installer of Code with Bytes.
    void Offer(const std::string& Code, const std::string& Bytes) {
        const std::string Path = "files/tessel-setup-" + Code;
        // The digest is taken from the same bytes that are served below, so a download of this
        // offer passes its check. Tests that want a mismatch replace this answer afterwards.
        Server.Serve(kBase + "PrgCfg.crx", Answer(200, Path + " " + DigestOf(Bytes) + "\n"));
        Server.Serve(kBase + Path, Answer(200, Bytes));
    }

    // Every call reads the settings anew, so a test can change them and then make another checker.
    // The default own version corresponds to the code 01020304.
    std::unique_ptr<TUpdateChecker> Checker(const std::string& OwnVersion = "1.2.3.4") {
        return std::make_unique<TUpdateChecker>(kRoot, TUpdateServer::Read(kRoot), TestOptions(Server), OwnVersion,
                                                LogFile, kTestLimits);
    }

    // Downloads what Check offered; gives the checker's state after the last notification.
    TUpdateState DownloadAll(TUpdateChecker& Update) {
        TNotifications Seen;
        int Number = 0;
        EXPECT_TRUE(Update.StartDownload([&](int Download, const TDownloadProgress& P) {
            Number = Download;
            Seen.Add(P);
        }));
        // Holds even if the transfer has already ended, because the checker leaves this state only
        // when it is told so below or is cancelled.
        EXPECT_EQ(Update.State(), TUpdateState::Downloading);
        // The final state is fetched in a statement of its own. The callback sets Number, and
        // within one call C++ would be free to read Number before Final() had been evaluated.
        const TDownloadState Final = Seen.Final();
        return Update.DownloadNotified(Number, Final);
    }

    std::optional<std::string> Apcv() const { return SettingsStore::user().readString(kRoot, "APCV"); }
    std::string LogText() const { return ReadFile(LogFile); }

    TLoopbackHttps Server;
    fs::path LogFile = tempFolder() / "update-log.txt";
};

TEST_F(UpdateCheck, ANewerVersionIsOfferedTheSameOrAnOlderOneIsNot) {
    struct TCase {
        const char* Offered;
        TUpdateResult Result;
    };
    // The running program is 01020304. 02000000 is newer although its later parts are smaller,
    // since the whole code is compared as one number.
    for (const TCase& Case : {TCase{"01020305", urOffered}, TCase{"01020304", urNewest}, TCase{"01020303", urNewest},
                              TCase{"02000000", urOffered}}) {
        SCOPED_TRACE(Case.Offered);
        Offer(Case.Offered, InstallerBytes(1000));
        auto Update = Checker();
        EXPECT_EQ(Update->Check(), Case.Result);
        EXPECT_EQ(Update->UpdateAvailable(), Case.Result == urOffered);
        EXPECT_EQ(Update->DownloadFilePath(), Case.Result == urOffered ? installerPath(Case.Offered) : fs::path());
    }
    // The version information was asked for over HTTPS, the installer only probed.
    for (const std::string& Line : Server.RequestLines())
        EXPECT_TRUE(Line.starts_with("GET " + kBase + "PrgCfg.crx") || Line.starts_with("HEAD " + kBase + "files/"))
            << Line;
}

TEST_F(UpdateCheck, AVerifiedDownloadIsHandedOverAndThenFoundDownloaded) {
    const std::string Bytes = InstallerBytes(120000);
    Offer("01020305", Bytes);
    auto Update = Checker();
    // Without an offer there is nothing to download, so the test stops here instead of failing
    // further on.
    ASSERT_EQ(Update->Check(), urOffered);
    EXPECT_EQ(DownloadAll(*Update), TUpdateState::Downloaded);
    EXPECT_EQ(Update->Result(), urDownloaded);
    EXPECT_EQ(Apcv(), "01020305");
    std::string Digest;
    ASSERT_TRUE(openVerifiedInstaller("01020305", &Digest));
    EXPECT_EQ(Digest, DigestOf(Bytes));
    // Read, write and execute for the owner, and nothing for group or others.
    EXPECT_EQ(fs::status(installerPath("01020305")).permissions(), fs::perms::owner_all);
    // The next check finds it waiting.
    EXPECT_EQ(Checker()->Check(), urDownloaded);
    // A newer one on the server is offered again; the same code with other bytes too.
    Offer("01020306", InstallerBytes(1000));
    EXPECT_EQ(Checker()->Check(), urOffered);
    Offer("01020305", InstallerBytes(1000, 'z'));
    // The code alone does not identify an installer: the server's digest now differs from that of
    // the waiting file, so the new one is offered.
    EXPECT_EQ(Checker()->Check(), urOffered);
}

TEST_F(UpdateCheck, AWaitingInstallerThatFailsItsCheckIsNotTrusted) {
    const std::string Bytes = InstallerBytes(5000);
    Offer("01020305", Bytes);
    auto Update = Checker();
    ASSERT_EQ(Update->Check(), urOffered);
    ASSERT_EQ(DownloadAll(*Update), TUpdateState::Downloaded);
    // The name and the stored code stay as they were and only the digest changes. The temporary
    // stream closes at the end of the statement, so the added bytes are in the file before the
    // next check reads it.
    std::ofstream(installerPath("01020305"), std::ios::app) << "changed";
    EXPECT_EQ(Checker()->Check(), urOffered);
    // A file of that name in the temporary folder is nothing to us.
    removeInstaller("01020305");
    // Even the right bytes do not count here, since only the file at installerPath is looked at.
    std::ofstream(tempFolder() / "01020305") << Bytes;
    EXPECT_EQ(Checker()->Check(), urOffered);
}

TEST_F(UpdateCheck, WhileDownloadingApcvNamesTheRunningProgram) {
    const std::string Bytes = InstallerBytes(60000);
    Server.Serve(kBase + "PrgCfg.crx", Answer(200, "files/tessel-setup-01020305 " + DigestOf(Bytes)));
    // Answers by request number: the HEAD is 1, the download to be cancelled is 2, and the second
    // download, from request 3 on, gets the whole body.
    Server.Serve(kBase + "files/tessel-setup-01020305", [&](int Request) {
        // The probe is a HEAD: the stall hits the download's first GET.
        return Request == 2 ? StalledBody(Bytes, 30000) : Answer(200, Bytes);
    });
    auto Update = Checker();
    ASSERT_EQ(Update->Check(), urOffered);
    TNotifications Seen;
    int Number = 0;
    ASSERT_TRUE(Update->StartDownload([&](int Download, const TDownloadProgress& P) {
        Number = Download;
        Seen.Add(P);
    }));
    ASSERT_TRUE(Seen.WaitForData());
    EXPECT_EQ(Apcv(), "01020304");
    Update->CancelDownload();
    // Cancelling changes the state at once, before the download's last notification has been
    // passed on.
    EXPECT_EQ(Update->State(), TUpdateState::Cancelled);
    EXPECT_EQ(Update->DownloadNotified(Number, Seen.Final()), TUpdateState::Cancelled);
    EXPECT_EQ(Apcv(), "01020304");
    EXPECT_FALSE(fs::exists(installerPath("01020305")));
    // Downloading again after a stop works, and a late word of the stopped one changes nothing.
    EXPECT_EQ(DownloadAll(*Update), TUpdateState::Downloaded);
    // Number still belongs to the first download, as DownloadAll keeps its own. The checker must
    // tell the two apart by it, or this late word would undo the finished download and its APCV.
    EXPECT_EQ(Update->DownloadNotified(Number, TDownloadState::Cancelled), TUpdateState::Downloaded);
    EXPECT_EQ(Apcv(), "01020305");
}

TEST_F(UpdateCheck, AFailedDownloadKeepsNothing) {
    Offer("01020305", InstallerBytes(5000));
    // The server's digest is not that of the bytes it serves.
    Server.Serve(kBase + "PrgCfg.crx", Answer(200, "files/tessel-setup-01020305 " + std::string(64, '0')));
    auto Update = Checker();
    // The wrong digest cannot show yet: the check only probes the installer with a HEAD and sees
    // none of its bytes. It comes out when the download is verified.
    ASSERT_EQ(Update->Check(), urOffered);
    EXPECT_EQ(DownloadAll(*Update), TUpdateState::Failed);
    EXPECT_FALSE(fs::exists(installerPath("01020305")));
    EXPECT_EQ(Apcv(), "01020304");
}

TEST_F(UpdateCheck, WhatTheServerAnswersBadlyGivesResultTenAndALogLine) {
    struct TCase {
        const char* Name;
        std::string Body;
    };
    const std::string Digest(64, 'c');
    for (const TCase& Case : {TCase{"non-numeric code", "files/tessel-setup-0102030x " + Digest},
                              TCase{"no marker", "files/setup-01020305 " + Digest},
                              TCase{"oversized", std::string(5000, 'a')},
                              TCase{"no digest", "files/tessel-setup-01020305"}}) {
        SCOPED_TRACE(Case.Name);
        Server.Serve(kBase + "PrgCfg.crx", Answer(200, Case.Body));
        // A reply that arrives but cannot be parsed has its own result, apart from the one for a
        // server that gives no usable answer.
        EXPECT_EQ(Checker()->Check(), urBadReply);
        EXPECT_NE(LogText().find("version information"), std::string::npos) << LogText();
    }
}

TEST_F(UpdateCheck, NoServerNoAnswerOrAnErrorGivesNoConnection) {
    struct TCase {
        const char* Name;
        TLoopbackReply Reply;
    };
    for (const TCase& Case : {TCase{"404", Answer(404, "no")}, TCase{"500", Answer(500, "no")},
                              TCase{"hang", NoAnswer()}}) {
        SCOPED_TRACE(Case.Name);
        Server.Serve(kBase + "PrgCfg.crx", Case.Reply);
        // An HTTP error status counts as no connection, not as a bad reply, because its body is
        // not version information.
        EXPECT_EQ(Checker()->Check(), urNoConnection);
    }
    SettingsStore::user().writeString(kRoot + "\\Update", "Host", TLoopbackHttps::RefusingHost());
    EXPECT_EQ(Checker()->Check(), urNoConnection);
    // A certificate the client does not trust: no connection either.
    SettingsStore::user().writeString(kRoot + "\\Update", "Host", Server.Host());
    SettingsStore::user().deleteValue(kRoot + "\\Update", "CAFile");
    // The last answer set above was the hang, which would give the same result by itself. With a
    // good offer in place, only the certificate is left to make the check fail.
    Offer("01020305", "x");
    // Built by hand because Checker() passes the options made for the loopback server, while this
    // one needs the default options.
    auto Untrusted = std::make_unique<TUpdateChecker>(kRoot, TUpdateServer::Read(kRoot), THttpsOptions{}, "1.2.3.4",
                                                      LogFile, kTestLimits);
    EXPECT_EQ(Untrusted->Check(), urNoConnection);
    // Without a host nothing is asked and nothing logged.
    fs::remove(LogFile);
    SettingsStore::user().deleteValue(kRoot + "\\Update", "Host");
    // The server still remembers the earlier requests, so the count before and after is compared
    // rather than expected to be zero.
    const int Asked = int(Server.RequestLines().size());
    EXPECT_EQ(Checker()->Check(), urNoConnection);
    EXPECT_EQ(int(Server.RequestLines().size()), Asked);
    EXPECT_FALSE(fs::exists(LogFile));
}

TEST_F(UpdateCheck, AnInstallerThatCannotBeFetchedIsNotOffered) {
    Server.Serve(kBase + "PrgCfg.crx", Answer(200, "files/tessel-setup-01020305 " + std::string(64, 'c')));
    auto Update = Checker();
    // Only the version information is served. A newer version whose installer fails the probe is
    // reported as nothing new, not as an error, and StartDownload then refuses.
    EXPECT_EQ(Update->Check(), urNewest);
    EXPECT_FALSE(Update->UpdateAvailable());
    EXPECT_FALSE(Update->StartDownload([](int, const TDownloadProgress&) {}));
}

TEST_F(UpdateCheck, TheReminderIsReadAndWritten) {
    Offer("01020304", "x");
    SettingsStore::user().writeInteger(kRoot, "AutoUpdate", 30);
    ReadReminder(kRoot);
    EXPECT_EQ(AutoUpdateInterval, 30);
    auto Update = Checker();
    Update->Check();
    // WriteReminder stores what the global holds at that moment, so the 7 set here must replace
    // the 30 read earlier.
    AutoUpdateInterval = 7;
    Update->WriteReminder();
    EXPECT_EQ(SettingsStore::user().readInteger(kRoot, "AutoUpdate"), 7);
    // The other edition's settings stay untouched.
    EXPECT_FALSE(SettingsStore::user().keyExists(kRetouchingRoot));
}

} // namespace
} // namespace tessel
