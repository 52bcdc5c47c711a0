// What the end-to-end tests share: a private X server, the user's mouse through xdotool,
// screen grabs, where the photo and a button show on the screen, the host running the
// chain, and the frame of a run (skipped without Xvfb or xdotool, the last grab kept on a
// failure).
//
// Exit codes of a run: 0 passed, 1 failed, 77 skipped.
#pragma once
#include "ChildNamed.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace tessel::e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline constexpr int kExitSkipped = 77;
inline constexpr int kScreenWidth = 1600, kScreenHeight = 1000;
inline const QRgb kViewGrey = qRgb(127, 127, 127); // the view around the photo

struct TSkipped {
    std::string Why;
};

class TFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A step of the run, with the seconds since the start.
inline void Say(const std::string& Text) {
    static const auto Start = Clock::now();
    const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    std::fprintf(stderr, "e2e %6.1f s: %s\n", Seconds, Text.c_str());
}

inline std::optional<std::filesystem::path> FindOnPath(const std::string& Name) {
    const char* Path = std::getenv("PATH");
    std::string_view Rest = Path ? Path : "/usr/bin:/bin";
    while (!Rest.empty()) {
        const size_t Colon = std::min(Rest.find(':'), Rest.size());
        const std::filesystem::path Candidate = std::filesystem::path(Rest.substr(0, Colon)) / Name;
        if (::access(Candidate.c_str(), X_OK) == 0) return Candidate;
        Rest.remove_prefix(std::min(Colon + 1, Rest.size()));
    }
    return std::nullopt;
}

// Polls Ready every 100 ms until it holds; throws naming What after Limit.
inline void WaitFor(Clock::duration Limit, const std::string& What, const std::function<bool()>& Ready) {
    const auto Deadline = Clock::now() + Limit;
    while (!Ready()) {
        if (Clock::now() > Deadline)
            throw TFailure("timed out after " +
                           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Limit).count()) +
                           " s waiting for " + What);
        std::this_thread::sleep_for(100ms);
    }
}

// A private X server: Xvfb on the first free display, which it reports through a pipe.
class TVirtualScreen {
public:
    explicit TVirtualScreen(const std::filesystem::path& Xvfb) {
        int Pipe[2];
        if (::pipe(Pipe) != 0) throw TFailure("cannot make a pipe for Xvfb");
        ::fcntl(Pipe[0], F_SETFD, FD_CLOEXEC); // only the write end goes to Xvfb
        const std::string Size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        try {
            Server_.emplace(ChildProcess::start(Xvfb, {"Xvfb", "-displayfd", std::to_string(Pipe[1]),
                                                       "-screen", "0", Size, "-nolisten", "tcp"}));
        } catch (...) {
            ::close(Pipe[0]);
            ::close(Pipe[1]);
            throw;
        }
        ::close(Pipe[1]);
        Display_ = ":" + ReadDisplay(Pipe[0]);
        ::close(Pipe[0]);
    }

    const std::string& display() const { return Display_; }

private:
    // The display number Xvfb writes once it accepts connections.
    std::string ReadDisplay(int Fd) {
        std::string Number;
        const auto Deadline = Clock::now() + 20s;
        while (Number.empty() || Number.back() != '\n') {
            const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
            pollfd Wait{Fd, POLLIN, 0};
            if (Left.count() <= 0 || ::poll(&Wait, 1, int(Left.count())) <= 0)
                throw TFailure("Xvfb did not report its display within 20 s");
            char Buffer[16];
            const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
            if (Got <= 0) throw TFailure("Xvfb ended before it reported its display");
            Number.append(Buffer, size_t(Got));
        }
        Number.pop_back();
        return Number;
    }

    std::optional<ChildProcess> Server_; // killed and reaped with this object
    std::string Display_;
};

// The mouse and the keyboard of the X server, through xdotool.
class TUser {
public:
    explicit TUser(std::filesystem::path Xdotool) : Xdotool_(std::move(Xdotool)) {}

    bool Try(std::vector<std::string> Args) const {
        Args.insert(Args.begin(), "xdotool");
        const ProcessResult Ended = runProcess(Xdotool_, Args);
        return Ended.exited && Ended.exitCode == 0;
    }
    void Do(const std::vector<std::string>& Args) const {
        if (!Try(Args)) throw TFailure("xdotool " + Args.front() + " failed");
    }
    void MoveTo(QPoint P) const { Do({"mousemove", "--sync", std::to_string(P.x()), std::to_string(P.y())}); }

private:
    std::filesystem::path Xdotool_;
};

inline QImage GrabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per sample of two images of one size.
inline double MeanDifference(const QImage& A, const QImage& B) {
    int64_t Sum = 0;
    for (int y = 0; y < A.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
        for (int x = 0; x < A.width(); ++x)
            Sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                   std::abs(qBlue(a[x]) - qBlue(b[x]));
    }
    return double(Sum) / (3.0 * A.width() * A.height());
}

// How many pixels changed with all eight neighbours changed too: a warped area counts,
// the thin brush outline drawn over the photo does not.
inline int64_t ChangedInside(const QImage& A, const QImage& B) {
    const auto Changed = [&](int x, int y) { return A.pixel(x, y) != B.pixel(x, y); };
    int64_t Count = 0;
    for (int y = 1; y + 1 < A.height(); ++y)
        for (int x = 1; x + 1 < A.width(); ++x) {
            bool All = true;
            for (int dy = -1; dy <= 1 && All; ++dy)
                for (int dx = -1; dx <= 1 && All; ++dx)
                    All = Changed(x + dx, y + dy);
            Count += All;
        }
    return Count;
}

// Where the photo shows on the screen: the bounds of what is not grey inside the grey
// around it, checked against the photo scaled to those bounds. Null when it is not shown.
// The view's grey is told from a lone grey pixel of some text by its long rows.
inline std::optional<QRect> LocatePhoto(const QImage& Screen, const QImage& Photo, double& Difference) {
    constexpr int kLongRun = 32;
    const auto IsGrey = [](QRgb Pixel) { return (Pixel & 0xFFFFFF) == (kViewGrey & 0xFFFFFF); };
    QRect Grey;
    for (int y = 0; y < Screen.height(); ++y) {
        const QRgb* Row = reinterpret_cast<const QRgb*>(Screen.constScanLine(y));
        for (int x = 0; x < Screen.width();) {
            const int Start = x;
            while (x < Screen.width() && IsGrey(Row[x]))
                ++x;
            if (x - Start >= kLongRun) Grey |= QRect(Start, y, x - Start, 1);
            x += x == Start;
        }
    }
    if (Grey.width() < 64 || Grey.height() < 64) return std::nullopt;
    // The photo's rows and columns are mostly not grey; the brush outline's few pixels
    // drawn over the grey are left out.
    std::vector<int> Columns(size_t(Grey.width())), Rows(size_t(Grey.height()));
    for (int y = Grey.top(); y <= Grey.bottom(); ++y) {
        const QRgb* Row = reinterpret_cast<const QRgb*>(Screen.constScanLine(y));
        for (int x = Grey.left(); x <= Grey.right(); ++x)
            if (!IsGrey(Row[x])) ++Columns[size_t(x - Grey.left())], ++Rows[size_t(y - Grey.top())];
    }
    const auto Span = [](const std::vector<int>& Counts, int Offset) {
        const int Half = std::max(*std::max_element(Counts.begin(), Counts.end()) / 2, 1);
        const auto First = std::find_if(Counts.begin(), Counts.end(), [Half](int c) { return c >= Half; });
        const auto Last = std::find_if(Counts.rbegin(), Counts.rend(), [Half](int c) { return c >= Half; });
        return std::pair(Offset + int(First - Counts.begin()), Offset + int(Counts.rend() - Last) - 1);
    };
    const auto [Left, Right] = Span(Columns, Grey.left());
    const auto [Top, Bottom] = Span(Rows, Grey.top());
    const QRect Shown(QPoint(Left, Top), QPoint(Right, Bottom));
    if (Shown.width() < 32 || Shown.height() < 32) return std::nullopt;
    const QImage Scaled = Photo.scaled(Shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    Difference = MeanDifference(Screen.copy(Shown), Scaled);
    const double Aspect = double(Shown.width()) * Photo.height() / (double(Shown.height()) * Photo.width());
    if (Difference > 12 || std::abs(Aspect - 1) > 0.02) return std::nullopt;
    return Shown;
}

// The button with Caption as this style draws it, Width wide and at least MinHeight high
// (greyed out unless Enabled): its text and a little of its face around, in grey levels.
inline QImage ButtonLook(const QString& Caption, int Width, int MinHeight = 30, bool Enabled = true) {
    QPushButton Button(Caption);
    Button.setEnabled(Enabled);
    Button.setMinimumHeight(MinHeight);
    Button.resize(Width, Button.sizeHint().height());
    Button.ensurePolished();
    const QImage Drawn = Button.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const QRect Text = Button.fontMetrics().boundingRect(Caption);
    const QRect Around(Drawn.width() / 2 - Text.width() / 2 - 3, Drawn.height() / 2 - Text.height() / 2 - 2,
                       Text.width() + 6, Text.height() + 4);
    return Drawn.copy(Around);
}

// The centre of the best match of Look on the screen by normalised cross-correlation.
// Only places whose darkest and lightest pixels are near the look's there are scored:
// that leaves a handful, and a greyed-out button among those left out.
inline QPoint LocateLook(const QImage& Screen, const QImage& Look, double& Score) {
    constexpr int kNear = 48;
    const QImage Grey = Screen.convertToFormat(QImage::Format_Grayscale8);
    const int w = Look.width(), h = Look.height(), n = w * h;
    std::vector<double> T(static_cast<size_t>(n));
    double Mean = 0;
    QPoint Dark, Light;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = Look.constScanLine(y)[x];
            Mean += T[size_t(y * w + x)] = v;
            if (v < Look.constScanLine(Dark.y())[Dark.x()]) Dark = QPoint(x, y);
            if (v > Look.constScanLine(Light.y())[Light.x()]) Light = QPoint(x, y);
        }
    Mean /= n;
    double Norm = 0;
    for (double& v : T) {
        v -= Mean;
        Norm += v * v;
    }
    const auto Near = [&](int x0, int y0, QPoint Anchor) {
        return std::abs(Grey.constScanLine(y0 + Anchor.y())[x0 + Anchor.x()] -
                        Look.constScanLine(Anchor.y())[Anchor.x()]) <= kNear;
    };
    Score = -1;
    QPoint Best;
    for (int y0 = 0; y0 + h <= Grey.height(); ++y0)
        for (int x0 = 0; x0 + w <= Grey.width(); ++x0) {
            if (!Near(x0, y0, Dark) || !Near(x0, y0, Light)) continue;
            double Sum = 0, Square = 0, Cross = 0;
            for (int y = 0; y < h; ++y) {
                const uint8_t* Row = Grey.constScanLine(y0 + y) + x0;
                const double* t = T.data() + y * w;
                for (int x = 0; x < w; ++x) {
                    Sum += Row[x];
                    Square += double(Row[x]) * Row[x];
                    Cross += t[x] * Row[x];
                }
            }
            const double Variance = Square - Sum * Sum / n;
            if (Variance < 1) continue;
            const double r = Cross / std::sqrt(Variance * Norm);
            if (r > Score) {
                Score = r;
                Best = QPoint(x0 + w / 2, y0 + h / 2);
            }
        }
    return Best;
}

// The centre of the best match on the screen of any of the looks of a button, by
// normalised cross-correlation; Score is the match, 1 at best.
inline QPoint LocateButton(const QImage& Screen, const std::vector<QImage>& Looks, double& Score) {
    Score = -1;
    QPoint Best;
    for (const QImage& Look : Looks) {
        double Match = 0;
        const QPoint At = LocateLook(Screen, Look, Match);
        if (Match > Score) std::tie(Score, Best) = std::pair(Match, At);
    }
    return Best;
}

inline std::string Text(QPoint P);
inline std::string Text(double V);

// The looks of a button with Caption on the editor's pages: they keep the height the style
// gives them, and an odd width moves the centred text by half a pixel.
inline std::vector<QImage> PageButtonLooks(const QString& Caption, bool Enabled = true) {
    return {ButtonLook(Caption, 120, 0, Enabled), ButtonLook(Caption, 121, 0, Enabled),
            ButtonLook(Caption, 200, 30, Enabled), ButtonLook(Caption, 201, 30, Enabled)};
}

// The place of the button with Caption on Screen (enabled, or greyed out when not Enabled),
// the areas in Hide left out; none while no such button shows.
inline std::optional<QPoint> FindButton(const QImage& Screen, const QString& Caption,
                                        const std::vector<QRect>& Hide = {}, bool Enabled = true) {
    QImage Searched = Screen;
    {
        QPainter Painter(&Searched);
        for (const QRect& Area : Hide)
            Painter.fillRect(Area, Qt::white);
    }
    double Score = 0;
    const QPoint At = LocateButton(Searched, PageButtonLooks(Caption, Enabled), Score);
    if (Score < 0.9) return std::nullopt;
    Say("\"" + Caption.toStdString() + "\"" + (Enabled ? "" : " (greyed out)") + " at " + Text(At) +
        " (match " + Text(Score) + ")");
    return At;
}

inline std::string Text(QPoint P) {
    return std::to_string(P.x()) + "," + std::to_string(P.y());
}
inline std::string Text(const QRect& R) {
    return std::to_string(R.width()) + "x" + std::to_string(R.height()) + "+" + Text(R.topLeft());
}
inline std::string Text(double V) {
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%.2f", V);
    return Buffer;
}

inline std::string Describe(const ProcessResult& Ended) {
    return Ended.exited ? "exit code " + std::to_string(Ended.exitCode)
                        : "signal " + std::to_string(Ended.signal);
}

// tesselhost running the chain on In through the plug-in library Plugin (empty: the host's
// own choice), whose editor is named Editor. Left early, it is ended the way that lets the
// plug-in clean up: the editor is closed as the user would close it, and the host is
// killed only if it does not end by itself then.
struct TRunningHost {
    TRunningHost(const std::filesystem::path& Bin, const std::filesystem::path& In,
                 const std::filesystem::path& Out, const std::filesystem::path& Plugin, std::string Editor)
        : Process(ChildProcess::start(Bin / "tesselhost", Arguments(Bin, In, Out, Plugin))),
          EditorName(std::move(Editor)) {}
    ~TRunningHost() {
        if (!Process.running()) return;
        if (const int64_t Editor = ChildNamed(Process.pid(), EditorName)) ::kill(pid_t(Editor), SIGTERM);
        const auto Deadline = Clock::now() + 10s;
        while (Process.running() && Clock::now() < Deadline)
            std::this_thread::sleep_for(100ms);
    }
    static std::vector<std::string> Arguments(const std::filesystem::path& Bin,
                                              const std::filesystem::path& In,
                                              const std::filesystem::path& Out,
                                              const std::filesystem::path& Plugin) {
        std::vector<std::string> Args{"tesselhost", In.string(), Out.string(), "--editor", Bin.string()};
        if (!Plugin.empty()) Args.insert(Args.end(), {"--plugin", Plugin.string()});
        return Args;
    }

    // Throws, naming Step, once the host has ended.
    void CheckRunning(const std::string& Step) {
        if (Process.running()) return;
        throw TFailure("tesselhost ended (" + Describe(Process.wait()) + ") while " + Step);
    }
    // Waits for the editor's main window, then moves the pointer out of the photo's way.
    void WaitForEditorWindow(const TUser& User) {
        WaitFor(60s, "the editor's main window", [&] {
            CheckRunning("waiting for the editor's window");
            // tesselwarp names its window "Qv Mirelle" and the version, tesseltouch by its fixed caption.
            return User.Try({"search", "--onlyvisible", "--name", "^(Qv Mirelle|Orvane Lustrix PlugIn)"});
        });
        Say("the editor's window is up");
        User.MoveTo({1, 1});
    }
    // Waits for the host to end after Step and throws unless it reports success.
    void WaitForSuccess(const std::string& Step) {
        WaitFor(60s, "tesselhost to end after " + Step, [&] { return !Process.running(); });
        const ProcessResult Ended = Process.wait();
        if (!Ended.exited || Ended.exitCode != 0)
            throw TFailure("tesselhost did not report success: " + Describe(Ended));
    }

    ChildProcess Process; // killed and reaped with this object if still running
    std::string EditorName;
};

// The samples' portrait copied into the temporary folder as Name for the host to read,
// and the photo the host writes back.
struct TSamplePortrait {
    explicit TSamplePortrait(const std::string& Name)
        : In(tempFolder() / (Name + ".png")), Out(tempFolder() / (Name + "-out.png")) {
        std::filesystem::copy_file(programFolder() / "samples" / "portrait.png", In,
                                   std::filesystem::copy_options::overwrite_existing);
        Original = readImageFile(In);
        Photo = QImage(QString::fromStdString(In.string()));
        if (Photo.isNull()) throw TFailure("cannot read " + In.string());
    }
    // What the host wrote back, checked to be of the portrait's size.
    ImageBuffer Result() const {
        ImageBuffer Edited = readImageFile(Out);
        if (Edited.width() != Original.width() || Edited.height() != Original.height())
            throw TFailure("the result is not the photo's size");
        return Edited;
    }

    std::filesystem::path In, Out;
    ImageBuffer Original;
    QImage Photo;
};

// A sanitizer build ends a faulty program with exit code 1 by default, which from the
// editor means "apply": the chain's programs are given a code of their own instead.
inline void GiveSanitizersTheirOwnExitCode() {
    for (const char* Name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* Options = std::getenv(Name);
        const std::string Before = Options && *Options ? std::string(Options) + ":" : "";
        ::setenv(Name, (Before + "exitcode=86").c_str(), 1);
    }
}

// Runs Body with the user's mouse on a private X server; a failure keeps the last grab
// as FailureGrab in the working folder. Returns the process exit code.
inline int RunOnVirtualScreen(int argc, char** argv, const char* FailureGrab,
                              const std::function<void(const TUser&, QImage&)>& Body) {
    try {
        const auto Xvfb = FindOnPath("Xvfb");
        const auto Xdotool = FindOnPath("xdotool");
        if (!Xvfb || !Xdotool) throw TSkipped{"Xvfb and xdotool are needed (scripts/deps.sh installs them)"};

        TVirtualScreen Screen(*Xvfb);
        Say("Xvfb on display " + Screen.display());
        ::setenv("DISPLAY", Screen.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        QApplication App(argc, argv);
        QImage LastGrab;
        try {
            TUser User(*Xdotool);
            Body(User, LastGrab);
        } catch (const std::exception&) {
            if (!LastGrab.isNull() && LastGrab.save(FailureGrab))
                Say("the last screen grab is " + (std::filesystem::current_path() / FailureGrab).string());
            throw;
        }
        Say("passed");
        return 0;
    } catch (const TSkipped& Skip) {
        Say("skipped: " + Skip.Why);
        return kExitSkipped;
    } catch (const std::exception& Error) {
        Say(std::string("FAILED: ") + Error.what());
        return 1;
    }
}

} // namespace tessel::e2e
