#include "editor/EditorMain.h"

#include "editor/FormTable.h"
#include "editor/SplashDialog.h"
#include "imaging/common.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"
#include "platform/Sinks.h"
#include "services/PreferenceStore.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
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

// SIGTERM (a session ending, a supervisor stopping the editor, the plug-in's host gone)
// and SIGINT end the editor as a cancel: open dialogs are dismissed and the main window
// closes, so the settings are kept and the host gets "nothing applied". The handler only
// writes to a pipe; the event loop does the rest.
int TerminatePipe[2] = {-1, -1};
bool TerminateRequested = false; // a signal that came before the main window was shown
bool SessionRunning = false;     // the main window is shown and the event loop runs

void OnTerminate(int) {
    const int Saved = errno;
    const char Byte = 1;
    [[maybe_unused]] ssize_t Written = write(TerminatePipe[1], &Byte, 1);
    errno = Saved;
}

// Before anything slow: a signal from now on waits in the pipe for the event loop.
bool CatchTerminate() {
    if (pipe2(TerminatePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction Action = {};
    Action.sa_handler = OnTerminate;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &Action, nullptr) == 0 && sigaction(SIGINT, &Action, nullptr) == 0;
}

void EndAsCancelled() {
    for (QWidget* Window : QApplication::topLevelWidgets())
        if (auto* Dialog = qobject_cast<QDialog*>(Window); Dialog && Dialog->isVisible()) Dialog->reject();
    if (!SessionRunning) {
        TerminateRequested = true;
        return;
    }
    // Set by "Apply To Photoshop" (or a close already under way): the planes hold the result.
    const bool Decided = ExitCode != kExitNothing;
    if (auto* Main = FindLongLivedForm<TForm1>(); Main && Main->isVisible()) Main->close();
    if (!Decided) ExitCode = kExitNothing;
    QApplication::exit(ExitCode); // also ends any event loop a dialog left running
}

void CloseOnTerminate(QObject* Owner) {
    auto* Notifier = new QSocketNotifier(TerminatePipe[0], QSocketNotifier::Read, Owner);
    QObject::connect(Notifier, &QSocketNotifier::activated, [] {
        char Byte;
        while (read(TerminatePipe[0], &Byte, 1) > 0) {
        }
        EndAsCancelled();
    });
}

// The host that started us is gone for good when our parent changed: the editor then
// gets SIGTERM, or, when the parent died before this call, ends at once.
bool FollowParent(pid_t Parent) {
    return prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() == Parent && Parent != 1;
}

// The program's own file name. The host's first parameter stands where a program name
// would, and the window system names the windows' class after that word.
std::string ProgramName() {
    std::error_code Error;
    const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error || Exe.filename().empty() ? std::string("tessel") : Exe.filename().string();
}

} // namespace

int RunEditor(int argc, char** argv, const TEditionTraits& Edition) {
    if (argc < 1) return kExitNothing; // not even the host's first parameter
    const pid_t Parent = getppid();
    std::optional<InstanceLock> Lock;
    try {
        Lock = InstanceLock::tryAcquire(kEditorLockName);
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
    // Mapped: the names go, so a host that dies leaves no planes behind.
    Context.Planes->UnlinkNames();
    if (!CatchTerminate() || !FollowParent(Parent)) return kExitNothing;
    setEditionRoot(Edition.SettingsRoot);
    LoadHistoryLimit();
    Preferences().Load(Edition.SettingsRoot);
    ExitCode = kExitNothing;

    std::string Name = ProgramName();
    std::vector<char*> QtArguments(argv, argv + argc);
    QtArguments.front() = Name.data();
    QtArguments.push_back(nullptr);
    int QtArgumentCount = argc;
    QApplication App(QtArgumentCount, QtArguments.data());
    CloseOnTerminate(&App);
    TMessageBoxReporter Reporter;
    setReporter(&Reporter);
    {
        auto Splash = std::make_unique<TFrmSplashScreen>();
        Context.Splash = Splash.get();
        // Shown while the windows are made, no longer: the photo shows as soon as it can.
        Splash->show();
        QApplication::processEvents();
        QApplication::setApplicationName(QString::fromUtf8(Edition.ApplicationTitle.data(), qsizetype(Edition.ApplicationTitle.size())));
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
        SessionRunning = true;
        QApplication::exec();
        SessionRunning = false;
    }
    FreeLongLivedForms();
    setReporter(nullptr);
    return ExitCode;
}

} // namespace tessel
