// The editor run as its program runs it (RunEditor in this process): what it takes from
// the stored settings before its main window shows.
#include "HostPlanesFixture.h"
#include "editor/EditorMain.h"
#include "editor/FormTable.h"
#include "engine/History.h"
#include "engine/core.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <filesystem>

namespace tessel {

namespace {

// What the main window shows once the host's photo is open.
struct TSeenAtStart {
    bool Opened = false;
    int HistorySlots = 0;
    std::filesystem::path SaveFolder;
};
TSeenAtStart Seen;

// Runs when the editor makes its application: once the main window shows the host's photo,
// notes what it shows and ends the run as a session ending does (a minute at most).
void WatchTheEditor() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            auto* Poll = new QTimer(QCoreApplication::instance());
            const auto Started = std::chrono::steady_clock::now();
            QObject::connect(Poll, &QTimer::timeout, [Poll, Started] {
                auto* Main = FindLongLivedForm<TForm1>();
                const bool Open = Main && Main->isVisible() && Main->Document();
                if (!Open && std::chrono::steady_clock::now() - Started < std::chrono::minutes(1)) return;
                Poll->stop();
                if (Open) {
                    Seen.Opened = true;
                    Seen.HistorySlots = Main->Document()->FHistory->SlotCount();
                    Seen.SaveFolder = Main->SaveDialogStartFolder();
                }
                std::raise(SIGTERM);
            });
            Poll->start(20);
        },
        Qt::QueuedConnection);
}

} // namespace

class TestRunEditor : public QObject {
    Q_OBJECT

private slots:
    // The history length and the fixed Save As folder stored by an earlier session hold from
    // the start, before the preferences dialog was ever opened.
    void StoredPreferencesHoldFromTheStart() {
        const TEditionTraits& Edition = kRetouchingEdition;
        const std::filesystem::path Fixed = std::filesystem::temp_directory_path() / "fixed-save";
        std::filesystem::create_directories(Fixed);
        const std::string Key = std::string(Edition.SettingsRoot) + "\\Properties";
        SettingsStore::user().writeInteger(Key, "HistoryLimit", 40);
        SettingsStore::user().writeInteger(Key, "UseFixSaveFolder", 1);
        SettingsStore::user().writeString(Key, "FixSaveFolder", Fixed.string());

        THostPlanesFixture Host(40, 30);
        std::vector<std::string> Arguments{"tesseltouch"};
        for (const std::string& A : Host.Arguments())
            Arguments.push_back(A);
        std::vector<char*> Argv;
        for (std::string& A : Arguments)
            Argv.push_back(A.data());
        Argv.push_back(nullptr);
        qAddPreRoutine(WatchTheEditor);
        QCOMPARE(RunEditor(int(Arguments.size()), Argv.data(), Edition), 0);

        QVERIFY(Seen.Opened);
        QCOMPARE(Seen.HistorySlots, 40);
        std::error_code Error;
        QVERIFY2(std::filesystem::equivalent(Seen.SaveFolder, Fixed, Error), Seen.SaveFolder.c_str());
    }
};

} // namespace tessel

// The editor makes its own application: the test runs without one.
int main(int argc, char** argv) {
    tessel::TestRunEditor Test;
    return QTest::qExec(&Test, argc, argv);
}
#include "test_runeditor.moc"
