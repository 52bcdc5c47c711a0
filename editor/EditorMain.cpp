#include "editor/EditorMain.h"

#include "editor/FormTable.h"
#include "editor/SplashDialog.h"
#include "imaging/common.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessel {

namespace {

class TMessageBoxReporter : public TReporter {
public:
    void showMessage(const std::string& Text) override {
        QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(),
                                 QString::fromStdString(Text));
    }
};

// SIGTERM (a session ending, a supervisor stopping the editor) closes the main window
// as the user would, so the settings are kept and the exit code stays what it was.
int TerminatePipe[2] = {-1, -1};
bool TerminateRequested = false; // a SIGTERM that came before the main window existed

void OnTerminate(int) {
    const char Byte = 1;
    [[maybe_unused]] ssize_t Written = write(TerminatePipe[1], &Byte, 1);
}

void CloseOnTerminate(QObject* Owner) {
    if (pipe2(TerminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* Notifier = new QSocketNotifier(TerminatePipe[0], QSocketNotifier::Read, Owner);
    QObject::connect(Notifier, &QSocketNotifier::activated, [] {
        char Byte;
        while (read(TerminatePipe[0], &Byte, 1) > 0) {
        }
        if (auto* Main = FindLongLivedForm<TForm1>())
            Main->close();
        else
            TerminateRequested = true;
    });
    struct sigaction Action = {};
    Action.sa_handler = OnTerminate;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGTERM, &Action, nullptr);
}

void ShowSplashFor(int Milliseconds) {
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < Milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

} // namespace

int RunEditor(int argc, char** argv, const TEdition& Edition) {
    std::optional<InstanceLock> Lock;
    try {
        Lock = InstanceLock::tryAcquire("Pelmora-Plugin");
    } catch (const std::runtime_error&) {
    }
    if (!Lock) return kExitNothing;
    const std::optional<THostParams> Params =
        ParseHostArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!Params) return kExitNothing;
    TFormContext Context{Edition, std::nullopt, nullptr};
    try {
        Context.Planes = THostPlanes::Open(*Params);
    } catch (const std::runtime_error&) {
        return kExitNothing;
    }
    setEditionRoot(Edition.SettingsRoot);
    LoadHistoryLimit();
    ExitCode = kExitNothing;

    QApplication App(argc, argv);
    CloseOnTerminate(&App);
    TMessageBoxReporter Reporter;
    setReporter(&Reporter);
    {
        auto Splash = std::make_unique<TFrmSplashScreen>();
        Context.Splash = Splash.get();
        Splash->show();
        QApplication::processEvents();
        ShowSplashFor(500);
        QApplication::setApplicationName("Qv Mirelle");
        try {
            CreateLongLivedForms(Context);
        } catch (const std::exception& Error) {
            Splash.reset();
            QMessageBox::critical(nullptr, QApplication::applicationName(), Error.what());
            setReporter(nullptr);
            return kExitNothing;
        }
        Splash->hide();
    }
    auto* Main = FindLongLivedForm<TForm1>();
    if (TerminateRequested)
        Main->close();
    else {
        Main->show();
        QApplication::exec();
    }
    FreeLongLivedForms();
    setReporter(nullptr);
    return ExitCode;
}

} // namespace tessel
