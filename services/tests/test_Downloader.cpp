// The download thread against a loopback HTTPS server: what it keeps, what it refuses,
// stalls, cancels and its log.
#include "UpdateFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessel {
namespace {

namespace fs = std::filesystem;

class UpdateDownloader : public ::testing::Test {
protected:
    // Clears what an earlier test left in the shared folder, then makes it again, because the
    // target and the log both need an existing parent.
    UpdateDownloader() : Target(tempFolder() / "downloads" / "installer"), LogFile(tempFolder() / "downloads" / "log.txt") {
        fs::remove_all(Target.parent_path());
        fs::create_directories(Target.parent_path());
    }

    std::string Url(const std::string& Path) const { return "https://" + Server.Host() + Path; }

    // Downloads Path expecting Digest; gives the final state.
    TDownloadState Download(const std::string& Path, const std::string& Digest) {
        Start(Path, Digest);
        return Wait();
    }
    // Returns while the transfer is running, so a test can cancel it midway; Download is this
    // followed by Wait.
    void Start(const std::string& Path, const std::string& Digest) {
        THttpsOptions Options = TestOptions(Server);
        Options.Timeout = {}; // a download has only its watchdog
        Thread = std::make_unique<TkivHTTPMD5Downloader>(Options, kTestLimits);
        Log = std::make_shared<TkivStreamLogger>(LogFile);
        // The callback writes to Seen through this fixture, so Seen has to outlive the thread.
        Thread->Configure(Url(Path), Digest, Target, Log, [this](const TDownloadProgress& P) { Seen.Add(P); });
        Thread->Start();
    }
    // Takes the final state from the notifications, then waits for the thread itself and checks
    // that its own state agrees with what it reported.
    TDownloadState Wait() {
        const TDownloadState Final = Seen.Final();
        Thread->Wait();
        EXPECT_EQ(Thread->State(), Final);
        return Final;
    }
    // Nothing but the log is left beside the target.
    void ExpectNothingKept() {
        EXPECT_FALSE(fs::exists(Target));
        EXPECT_FALSE(fs::exists(fs::path(Target).concat(".part")));
    }
    // The whole log: the download and this test let go of it, so it has its last line.
    std::string LogText() {
        // Leaves Thread empty, so a test must be done with it before calling this, or call Start
        // again.
        Thread.reset();
        Log.reset();
        return ReadFile(LogFile);
    }

    // Members are destroyed in reverse order, so the server and Seen outlast Thread, which is
    // declared last and uses both.
    TLoopbackHttps Server;
    fs::path Target, LogFile;
    std::shared_ptr<TkivLogger> Log;
    TNotifications Seen;
    std::unique_ptr<TkivHTTPMD5Downloader> Thread;
};

TEST_F(UpdateDownloader, KeepsAVerifiedFileWholeOrChunkedOrRedirected) {
    const std::string Bytes = InstallerBytes(300000);
    Server.Serve("/whole", Answer(200, Bytes));
    Server.Serve("/chunked", ChunkedBody(Bytes));
    Server.Serve("/moved", Redirect(302, "https://" + Server.Host() + "/whole"));
    for (const char* Path : {"/whole", "/chunked", "/moved"}) {
        SCOPED_TRACE(Path);
        // Without this, the file from the previous path, which has the same bytes, could pass for
        // the new download.
        fs::remove(Target);
        ASSERT_EQ(Download(Path, DigestOf(Bytes)), TDownloadState::Completed);
        EXPECT_EQ(ReadFile(Target), Bytes);
        EXPECT_FALSE(fs::exists(fs::path(Target).concat(".part")));
        const std::vector<TDownloadProgress> All = Seen.Seen();
        ASSERT_FALSE(All.empty());
        EXPECT_EQ(All.front().State, TDownloadState::Downloading);
        EXPECT_EQ(All.back().Position, int64_t(Bytes.size()));
        // A chunked body announces no size: the total stays unknown.
        EXPECT_EQ(All.back().Total, std::string(Path) == "/chunked" ? 0 : int64_t(Bytes.size()));
        // Progress may repeat but not go back, as no transfer restarts here.
        for (size_t i = 1; i < All.size(); ++i)
            EXPECT_GE(All[i].Position, All[i - 1].Position);
        // Drops this round's notifications, its final state among them, so the next round is
        // judged on its own.
        Seen.Clear();
    }
    // Once for /whole itself and once through the redirect from /moved.
    EXPECT_EQ(Server.Requests("/whole"), 2);
}

TEST_F(UpdateDownloader, RefusesAndLeavesNothingBehind) {
    const std::string Bytes = InstallerBytes(200000);
    Server.Serve("/installer", Answer(200, Bytes));
    Server.Serve("/cut", CutBody(Bytes, 70000));
    Server.Serve("/error", Answer(500, "broken"));
    // Another host than the server's, while /plain keeps the host and changes only the scheme, so
    // each redirect rule is tested alone.
    Server.Serve("/elsewhere", Redirect(302, "https://localhost:1/installer"));
    Server.Serve("/plain", Redirect(301, "http://" + Server.Host() + "/installer"));
    struct TCase {
        const char* Name;
        std::string Path;
        std::string Digest;
    };
    // The digest for "server error" matches the body that is sent, so only the status 500 can make
    // it fail. The redirect cases likewise carry the right digest for the installer.
    const TCase Cases[] = {
        {"wrong bytes", "/installer", DigestOf(Bytes + "x")},
        {"missing", "/nothing-here", DigestOf(Bytes)},
        {"server error", "/error", DigestOf("broken")},
        {"cut mid-body", "/cut", DigestOf(Bytes)},
        {"redirect to another host", "/elsewhere", DigestOf(Bytes)},
        {"redirect to plain HTTP", "/plain", DigestOf(Bytes)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Download(Case.Path, Case.Digest), TDownloadState::Failed);
        ExpectNothingKept();
        Seen.Clear();
    }
    // An existing file of the target's name is not lost to a failed download.
    std::ofstream(Target) << "kept";
    // The transfer breaks off partway, and the old file must come through untouched: the target
    // may be replaced only once a download is complete and verified.
    EXPECT_EQ(Download("/cut", DigestOf(Bytes)), TDownloadState::Failed);
    EXPECT_EQ(ReadFile(Target), "kept");
}

TEST_F(UpdateDownloader, ATargetThatCannotBeCreatedFails) {
    Server.Serve("/installer", Answer(200, "abc"));
    // The parent folder is missing, so the file cannot be opened. LogFile keeps its place in the
    // existing folder and can still record the reason.
    Target = tempFolder() / "no-such-folder" / "installer";
    EXPECT_EQ(Download("/installer", DigestOf("abc")), TDownloadState::Failed);
    // The local file is opened first; when that fails, the server is not contacted at all.
    EXPECT_EQ(Server.Requests("/installer"), 0);
    EXPECT_NE(LogText().find("Cannot create"), std::string::npos);
}

TEST_F(UpdateDownloader, AStallRestartsTheTransferFromTheStart) {
    const std::string Bytes = InstallerBytes(150000);
    // The first request stops after 40000 of 150000 bytes and the second gets the full answer.
    // Equal bytes afterwards show that the first 40000 were dropped, not kept in front of the new
    // ones.
    Server.Serve("/installer", [&](int Request) {
        return Request == 1 ? StalledBody(Bytes, 40000) : Answer(200, Bytes);
    });
    ASSERT_EQ(Download("/installer", DigestOf(Bytes)), TDownloadState::Completed);
    EXPECT_EQ(ReadFile(Target), Bytes);
    EXPECT_EQ(Server.Requests("/installer"), 2);
    // Read once and kept, because LogText lets go of the thread and the logger.
    const std::string Text = LogText();
    EXPECT_NE(Text.find("Download stall detected. Aborting..."), std::string::npos) << Text;
    EXPECT_NE(Text.find("Download succesfully completed."), std::string::npos) << Text;
}

TEST_F(UpdateDownloader, AServerThatNeverAnswersOrKeepsStallingFailsAfterAFewRestarts) {
    const std::string Bytes = InstallerBytes(50000);
    Server.Serve("/silent", NoAnswer());
    Server.Serve("/stalling", StalledBody(Bytes, 1000));
    for (const char* Path : {"/silent", "/stalling"}) {
        SCOPED_TRACE(Path);
        EXPECT_EQ(Download(Path, DigestOf(Bytes)), TDownloadState::Failed);
        // The first attempt plus the permitted restarts: a limit of 2 would give 3 requests. A
        // server that sends nothing uses up the same number as one that stops midway.
        EXPECT_EQ(Server.Requests(Path), kTestLimits.MostRestarts + 1);
        ExpectNothingKept();
        Seen.Clear();
    }
}

TEST_F(UpdateDownloader, CancelInAStallEndsAtOnceWithNoRestart) {
    const std::string Bytes = InstallerBytes(100000);
    Server.Serve("/installer", StalledBody(Bytes, 20000));
    Start("/installer", DigestOf(Bytes));
    // Waits for the first bytes, so the cancel hits a transfer under way and not one still
    // connecting.
    ASSERT_TRUE(Seen.WaitForData());
    Thread->Cancel();
    EXPECT_EQ(Wait(), TDownloadState::Cancelled);
    EXPECT_EQ(Server.Requests("/installer"), 1);
    ExpectNothingKept();
    EXPECT_NE(LogText().find("Download canceled."), std::string::npos);
}

TEST_F(UpdateDownloader, ACancelRightAfterAStallStartsNoNewAttempt) {
    const std::string Bytes = InstallerBytes(100000);
    Server.Serve("/installer", StalledBody(Bytes, 20000));
    Start("/installer", DigestOf(Bytes));
    // Cancel as soon as the watchdog has asked for a restart.
    while (ReadFile(LogFile).find("Aborted") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Thread->Cancel();
    EXPECT_EQ(Wait(), TDownloadState::Cancelled);
    // The restart may already have sent its request when the cancel arrives, so a second one is
    // allowed, but not a third.
    EXPECT_LE(Server.Requests("/installer"), 2);
    ExpectNothingKept();
}

TEST_F(UpdateDownloader, LogLinesAreStampedAndEndWithLineFeedThenCarriageReturn) {
    Server.Serve("/installer", Answer(200, "abc"));
    ASSERT_EQ(Download("/installer", DigestOf("abc")), TDownloadState::Completed);
    const std::string Text = LogText();
    ASSERT_TRUE(Text.ends_with("\n\r")) << Text;
    std::vector<std::string> Lines;
    // Cuts at each line feed and carriage return pair and steps over its two characters. The text
    // is known to end with the pair, so a search from inside it should always find one.
    for (size_t At = 0; At < Text.size();) {
        const size_t End = Text.find("\n\r", At);
        ASSERT_NE(End, std::string::npos);
        Lines.push_back(Text.substr(At, End - At));
        At = End + 2;
    }
    ASSERT_GE(Lines.size(), 4u);
    for (const std::string& Line : Lines) {
        // "[dd-mm-yyyy hh:nn:ss] "
        ASSERT_GE(Line.size(), 22u) << Line;
        // The bracket and 19 characters of date and time fill positions 0 to 19, "] " takes 20 and
        // 21, and the message starts at 22.
        EXPECT_EQ(Line[0], '[');
        EXPECT_EQ(Line.substr(20, 2), "] ") << Line;
        EXPECT_EQ(Line.find('\r'), std::string::npos);
    }
    // The logger writes these two lines itself, the first on opening and the last when its final
    // owner lets go, which is why LogText releases both owners before reading.
    EXPECT_EQ(Lines.front().substr(22, 13), "Log start on ");
    EXPECT_EQ(Lines.back().substr(22, 14), "Log finish on ");
}

TEST(UpdateDownloaderLog, AnEmptyPathWritesNothingAnywhere) {
    const fs::path Folder = tempFolder() / "quiet";
    fs::create_directories(Folder);
    {
        // The braces matter: with round brackets this would declare a function taking a function,
        // and no logger would be made. The block ends the logger before the folder is checked, so
        // its closing line is covered too.
        TkivStreamLogger Log{fs::path()};
        Log.Log("nothing");
    }
    EXPECT_TRUE(fs::is_empty(Folder));
    // An empty path means no log, but a path that cannot be opened is an error and throws.
    EXPECT_THROW(TkivStreamLogger(tempFolder() / "missing" / "log.txt"), std::runtime_error);
}

} // namespace
} // namespace tessel
