// The real tesselwarp program started as the plug-in starts it.
#include "HostPlanesFixture.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QtTest>

#include <chrono>
#include <optional>
#include <thread>

namespace tessel {

// Launches the built editor as a child process and judges it by its exit code, the user's settings
// and the shared memory planes. Run waits for the process to end, while Start leaves it running
// and WaitUntilOpen polls the settings until the window has recorded its folder. That signal works
// only if "Path" is absent before the start, since a value left by an earlier process would end
// the wait at once.
class TestStartup : public QObject {
    Q_OBJECT

    static std::filesystem::path Editor() { return programFolder() / "tesselwarp"; }

    // An empty Params still passes the leading "0", so Run({}) starts the editor with one
    // argument.
    static ProcessResult Run(const std::vector<std::string>& Params) {
        std::vector<std::string> Args{"0"};
        Args.insert(Args.end(), Params.begin(), Params.end());
        return runProcess(Editor(), Args);
    }

    static ChildProcess Start(const THostPlanesFixture& Host) {
        std::vector<std::string> Args{"0"};
        for (const auto& A : Host.Arguments())
            Args.push_back(A);
        return ChildProcess::start(Editor(), Args);
    }

    // The editor records its folder in the settings when its main window is created.
    static bool WaitUntilOpen(ChildProcess& Child) {
        using namespace std::chrono;
        // The steady clock keeps the 60 second limit true even if the system time is changed
        // meanwhile.
        const auto Deadline = steady_clock::now() + seconds(60);
        while (steady_clock::now() < Deadline) {
            // Tested before the settings, so an editor that has ended fails at once, even if it
            // had recorded its folder.
            if (!Child.running()) return false;
            if (SettingsStore::user().valueExists(kVuzazovRoot, "Path")) return true;
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }

private slots:
    void endsWithZeroWithoutTheHostsCommandLine() {
        THostPlanesFixture Host(8, 8);
        auto Params = Host.Arguments();
        const ProcessResult None = Run({});
        QVERIFY(None.exited);
        QCOMPARE(None.exitCode, 0);
        const ProcessResult Five = Run({Params.begin(), Params.begin() + 5});
        QVERIFY(Five.exited);
        QCOMPARE(Five.exitCode, 0);
        QVERIFY(!SettingsStore::user().valueExists(kVuzazovRoot, "Path")); // no window was made
    }

    void endsWithZeroOnBadSizesOrShortPlanes() {
        THostPlanesFixture Host(8, 8, 60);
        const auto Red = Host.Snapshot(Host.Red);
        auto Params = Host.Arguments();
        QCOMPARE(Run(Params).exitCode, 0); // 8 × 8 does not fit in 60 bytes
        // This is 2^32 + 8, so a reader that cut it to 32 bits would take it for a plain 8.
        Params[4] = "4294967304";          // 8 in 32 bits
        QCOMPARE(Run(Params).exitCode, 0);
        Params[4] = "0";
        QCOMPARE(Run(Params).exitCode, 0);
        QCOMPARE(Host.Snapshot(Host.Red), Red);
        QVERIFY(!SettingsStore::user().valueExists(kVuzazovRoot, "Path"));
    }

    void opensClosesWithZeroAndAllowsOneInstance() {
        THostPlanesFixture Host(40, 30);
        const auto Red = Host.Snapshot(Host.Red);
        ChildProcess First = Start(Host);
        QVERIFY(WaitUntilOpen(First));
        // Mapped, the names are gone: a host that dies now leaves no planes behind.
        QVERIFY(!std::filesystem::exists("/dev/shm" + sharedMemoryName(kRedPlaneName, currentProcessId())));
        // The names carry this test's process id because the test plays the host.
        QVERIFY(!std::filesystem::exists("/dev/shm" + sharedMemoryName(kBluePlaneName, currentProcessId())));

        ChildProcess Second = Start(Host);
        const ProcessResult SecondResult = Second.wait();
        QVERIFY(SecondResult.exited);
        QCOMPARE(SecondResult.exitCode, 0);
        // The refused second start must leave the first editor running.
        QVERIFY(First.running());

        First.kill(SIGTERM); // closes the window as the user would
        const ProcessResult FirstResult = First.wait();
        QVERIFY(FirstResult.exited);
        QCOMPARE(FirstResult.exitCode, 0);
        QVERIFY(SettingsStore::user().valueExists(kVuzazovRoot, "LightType")); // saved on close
        QCOMPARE(Host.Snapshot(Host.Red), Red);
    }

    void startsAgainAfterTheFirstWasKilled() {
        // An optional lets emplace destroy the old planes before it creates the new ones under the
        // same process id.
        std::optional<THostPlanesFixture> Host(std::in_place, 40, 30);
        ChildProcess First = Start(*Host);
        QVERIFY(WaitUntilOpen(First));
        First.kill(SIGKILL);
        First.wait();
        // The killed editor left its value behind; without this the next WaitUntilOpen could
        // succeed before a window exists.
        SettingsStore::user().deleteValue(kVuzazovRoot, "Path");
        Host.emplace(40, 30); // the first editor took the names away: a new run
        ChildProcess Again = Start(*Host);
        QVERIFY(WaitUntilOpen(Again));
        Again.kill(SIGTERM);
        QCOMPARE(Again.wait().exitCode, 0);
    }
};

} // namespace tessel

QTEST_GUILESS_MAIN(tessel::TestStartup)
#include "test_startup.moc"
