// The retouch road as a user walks it, through the real programs on a private X server:
// tesselhost hands a 6000 × 4000 portrait (the shipped portrait enlarged, its real face in
// the middle) through the Retouching plug-in to tesseltouch; "Auto Select" and "Apply" are
// clicked with the mouse (xdotool) twice, then "Apply To Photoshop". Each session prints
// nothing until the end; then one line per step, medians over the sessions:
//   road_first_paint       the editor's start by the plug-in to the photo on screen
//   road_host_to_paint     the host's start (reading its file included) to the photo on screen
//   road_auto_select_first the first click to the preview shown and Apply ready
//   road_auto_select_warm  the same, the second time
//   road_apply_first       the first click on Apply to Apply greyed out again (done)
//   road_apply_warm        the same, the second time
//   road_to_host           the click on "Apply To Photoshop" to the plug-in's return to the host
// as "NAME threads=N ours_ms=X ours_spread=S% load=L" (load: the one-minute load average),
// with the editor's resident size after opening and after the first Apply (resident_mb=).
// The screen is watched through small grabs of the button's place (its text and a few
// pixels around) every few milliseconds.
//
// Exit codes: 0 done, 1 failed, 77 skipped (no Xvfb or xdotool). Arguments are ignored
// (bench/run passes Google Benchmark's); TESSEL_ROAD_SESSIONS sets the sessions (3).
#include "bench/BenchHarness.h"
#include "bench/BenchPhoto.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "editions/Edition.h"
#include "plugin/tests/EndToEnd.h"

#include <QImage>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tessel {
namespace {

using namespace e2e;

constexpr int kWidth = bench::kPhotoWidth, kHeight = bench::kPhotoHeight;
constexpr auto kPoll = std::chrono::milliseconds(4);

double Seconds(Clock::duration D) {
    return std::chrono::duration<double>(D).count();
}

// The portrait the host reads, as a JPEG.
std::filesystem::path MakePortrait(const std::filesystem::path& Folder) {
    const bench::TPortraitPlanes& Planes = bench::portraitPlanes();
    ImageBuffer Photo(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* Row = Photo.row(y);
        for (int x = 0; x < kWidth; ++x) {
            const size_t At = size_t(y) * kWidth + size_t(x);
            Row[3 * x] = Planes.B[At];
            Row[3 * x + 1] = Planes.G[At];
            Row[3 * x + 2] = Planes.R[At];
        }
    }
    const std::filesystem::path File = Folder / "road-portrait.jpg";
    writeImageFile(Photo, File, {.jpegQuality = 95});
    return File;
}

// The resident size of a process in megabytes (its VmRSS), 0 when it is gone.
double ResidentMegabytes(int64_t Pid) {
    std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("VmRSS:", 0) == 0) return std::stod(Line.substr(6)) / 1024;
    return 0;
}

// A small area of the screen, grabbed cheaply.
QImage GrabArea(const QRect& Area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The place of a button found at Centre with a few pixels around its looks: the grabs
// and matches while a step runs stay small, and take little from the editor's cores.
QRect AroundLooks(QPoint Centre, const std::vector<QImage>& Looks) {
    constexpr int kMargin = 6;
    QSize Largest;
    for (const QImage& Look : Looks)
        Largest = Largest.expandedTo(Look.size());
    const QSize Size = Largest + QSize(2 * kMargin, 2 * kMargin);
    return {Centre - QPoint(Size.width() / 2, Size.height() / 2), Size};
}

// Whether the button of Looks shows inside Area now.
bool ShowsIn(const QRect& Area, const std::vector<QImage>& Looks) {
    double Score = 0;
    LocateButton(GrabArea(Area), Looks, Score);
    return Score >= 0.9;
}

// Polls Ready every few milliseconds; returns the time it first held. Throws after Limit.
Clock::time_point WhenReady(Clock::duration Limit, const std::string& What,
                            const std::function<bool()>& Ready) {
    const auto Deadline = Clock::now() + Limit;
    for (;;) {
        const auto At = Clock::now();
        if (Ready()) return At;
        if (At > Deadline) throw TFailure("timed out waiting for " + What);
        std::this_thread::sleep_for(kPoll);
    }
}

struct TSession {
    double FirstPaint = 0, HostToPaint = 0, ToHost = 0;
    double AutoSelect[2] = {}, Apply[2] = {};
    double ResidentOpen = 0, ResidentAfterApply = 0;
};

class TRoad {
public:
    TRoad(const TUser& User, QImage& LastGrab, std::filesystem::path Photo, std::filesystem::path Folder)
        : User_(User), LastGrab_(LastGrab), Photo_(std::move(Photo)), Folder_(std::move(Folder)),
          Shown_(QString::fromStdString(Photo_.string())) {
        if (Shown_.isNull()) throw TFailure("cannot read " + Photo_.string());
    }

    TSession Run(int Number) {
        TSession S;
        const std::filesystem::path Out = Folder_ / "road-out.jpg", Said = Folder_ / "road-host.txt";
        const std::filesystem::path Bin = programFolder();
        const auto Start = Clock::now();
        std::optional<TRunningHost> Started;
        {
            // The host says the plug-in's result on its standard output.
            const TOutputTo Output(Said);
            Started.emplace(Bin, Photo_, Out, Bin / std::string(kRetouchingEdition.PlugInLibrary),
                            std::string(kRetouchingEdition.EditorProgram));
        }
        TRunningHost& Host = *Started;
        int64_t Editor = 0;
        const auto EditorStarted = WhenReady(60s, "the editor's start", [&] {
            Host.CheckRunning("waiting for the editor");
            return (Editor = ChildNamed(Host.Process.pid(), std::string(kRetouchingEdition.EditorProgram))) !=
                   0;
        });
        const auto Painted = WhenReady(120s, "the portrait on screen", [&] {
            Host.CheckRunning("waiting for the portrait");
            LastGrab_ = GrabScreen();
            double Difference = 0;
            return LocatePhoto(LastGrab_, Shown_, Difference).has_value();
        });
        S.FirstPaint = Seconds(Painted - EditorStarted);
        S.HostToPaint = Seconds(Painted - Start);
        Say("session " + std::to_string(Number) + ": the portrait shows " + Text(S.FirstPaint) +
            " s after the editor started");

        const QPoint AutoSelect = WaitForButton(Host, "Auto Select");
        const QPoint HandBack = WaitForButton(Host, "Apply To Photoshop");
        const QRect HandBackArea(HandBack - QPoint(110, 20), QSize(220, 40));
        const QPoint Apply = WaitForButton(Host, "Apply", {HandBackArea}, false);
        const std::vector<QImage> Enabled = PageButtonLooks("Apply"),
                                  Greyed = PageButtonLooks("Apply", false);
        const QRect ApplyArea = AroundLooks(Apply, Enabled);
        S.ResidentOpen = ResidentMegabytes(Editor);

        for (int Round = 0; Round < 2; ++Round) {
            const auto Clicked = Click(AutoSelect);
            const auto Ready = WhenReady(60s, "the preview after Auto Select", [&] {
                Host.CheckRunning("waiting for Auto Select");
                return ShowsIn(ApplyArea, Enabled);
            });
            S.AutoSelect[Round] = Seconds(Ready - Clicked);
            const auto Applied = Click(Apply);
            const auto Done = WhenReady(60s, "Apply to finish", [&] {
                Host.CheckRunning("waiting for Apply");
                return ShowsIn(ApplyArea, Greyed);
            });
            S.Apply[Round] = Seconds(Done - Applied);
            if (Round == 0) S.ResidentAfterApply = ResidentMegabytes(Editor);
            Say("session " + std::to_string(Number) + ", round " + std::to_string(Round + 1) +
                ": Auto Select " + Text(S.AutoSelect[Round]) + " s, Apply " + Text(S.Apply[Round]) + " s");
        }

        const auto HandedBack = Click(HandBack);
        const auto Returned = WhenReady(60s, "the plug-in's return to the host", [&] {
            std::ifstream Text(Said);
            const std::string All((std::istreambuf_iterator<char>(Text)), std::istreambuf_iterator<char>());
            if (All.find("result") != std::string::npos) return true;
            Host.CheckRunning("waiting for the return to the host");
            return false;
        });
        S.ToHost = Seconds(Returned - HandedBack);
        Host.WaitForSuccess("Apply To Photoshop");
        std::filesystem::remove(Out);
        std::filesystem::remove(Said);
        return S;
    }

private:
    // Standard output going to a file while it lives (a child started meanwhile keeps it).
    class TOutputTo {
    public:
        explicit TOutputTo(const std::filesystem::path& File) {
            const int Fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (Fd < 0) throw TFailure("cannot make " + File.string());
            std::fflush(stdout);
            Kept_ = ::dup(STDOUT_FILENO);
            ::dup2(Fd, STDOUT_FILENO);
            ::close(Fd);
        }
        ~TOutputTo() {
            std::fflush(stdout);
            ::dup2(Kept_, STDOUT_FILENO);
            ::close(Kept_);
        }
        TOutputTo(const TOutputTo&) = delete;
        TOutputTo& operator=(const TOutputTo&) = delete;

    private:
        int Kept_ = -1;
    };

    Clock::time_point Click(QPoint At) {
        User_.MoveTo(At);
        const auto Now = Clock::now();
        User_.Do({"click", "1"});
        return Now;
    }

    QPoint WaitForButton(TRunningHost& Host, const QString& Caption, const std::vector<QRect>& Hide = {},
                         bool Enabled = true) {
        std::optional<QPoint> At;
        WaitFor(60s, "the \"" + Caption.toStdString() + "\" button", [&] {
            Host.CheckRunning("waiting for " + Caption.toStdString());
            LastGrab_ = GrabScreen();
            At = FindButton(LastGrab_, Caption, Hide, Enabled);
            return At.has_value();
        });
        return *At;
    }

    const TUser& User_;
    QImage& LastGrab_;
    std::filesystem::path Photo_, Folder_;
    QImage Shown_;
};

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    const size_t n = V.size();
    return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

void PrintLine(const std::string& Name, const std::vector<double>& Seconds, double Load,
               const std::string& Extra = "") {
    std::vector<double> Ms;
    for (double S : Seconds)
        Ms.push_back(S * 1000);
    const double Mid = Median(Ms);
    const auto [Fastest, Slowest] = std::minmax_element(Ms.begin(), Ms.end());
    std::printf("%s threads=%u ours_ms=%.1f ours_spread=%.1f%% load=%.1f%s\n", Name.c_str(),
                std::max(1u, std::thread::hardware_concurrency()), Mid,
                Mid > 0 ? 100 * (*Slowest - *Fastest) / Mid : 0.0, Load, Extra.c_str());
}

// The folders of the programs' settings, data and temporary files: the bench's own, never
// the user's.
std::filesystem::path PrivateFolders() {
    const std::filesystem::path Folder = privateTempFolder();
    for (const char* Name : {"config", "data", "runtime", "tmp"})
        std::filesystem::create_directories(Folder / Name);
    std::filesystem::permissions(Folder / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (Folder / "runtime").c_str(), 1);
    ::setenv("TMPDIR", (Folder / "tmp").c_str(), 1);
    return Folder;
}

} // namespace
} // namespace tessel

int main(int argc, char** argv) {
    using namespace tessel;
    const std::filesystem::path Folder = PrivateFolders();
    const char* Wanted = std::getenv("TESSEL_ROAD_SESSIONS");
    const int Sessions = std::max(1, Wanted ? std::atoi(Wanted) : 3);
    std::printf("load_average start=%s\n", bench::loadAverage().c_str());
    std::vector<TSession> Done;
    std::vector<double> Loads;
    const int Code = e2e::RunOnVirtualScreen(argc, argv, "road-failure.png",
                                             [&](const e2e::TUser& User, QImage& LastGrab) {
                                                 const std::filesystem::path Photo = MakePortrait(Folder);
                                                 TRoad Road(User, LastGrab, Photo, Folder);
                                                 for (int S = 1; S <= Sessions; ++S) {
                                                     Done.push_back(Road.Run(S));
                                                     Loads.push_back(bench::loadNow());
                                                 }
                                             });
    if (Code == 0) {
        const double Load = Median(Loads);
        const auto Column = [&](auto Of) {
            std::vector<double> V;
            for (const TSession& S : Done)
                V.push_back(Of(S));
            return V;
        };
        char Resident[96];
        std::snprintf(Resident, sizeof Resident, " resident_open_mb=%.0f resident_after_apply_mb=%.0f",
                      Median(Column([](const TSession& S) { return S.ResidentOpen; })),
                      Median(Column([](const TSession& S) { return S.ResidentAfterApply; })));
        PrintLine("road_first_paint", Column([](const TSession& S) { return S.FirstPaint; }), Load);
        PrintLine("road_host_to_paint", Column([](const TSession& S) { return S.HostToPaint; }), Load);
        PrintLine("road_auto_select_first", Column([](const TSession& S) { return S.AutoSelect[0]; }), Load);
        PrintLine("road_auto_select_warm", Column([](const TSession& S) { return S.AutoSelect[1]; }), Load);
        PrintLine("road_apply_first", Column([](const TSession& S) { return S.Apply[0]; }), Load, Resident);
        PrintLine("road_apply_warm", Column([](const TSession& S) { return S.Apply[1]; }), Load);
        PrintLine("road_to_host", Column([](const TSession& S) { return S.ToHost; }), Load);
    } else if (Code != e2e::kExitSkipped) {
        std::printf("FAILED road: see the messages above\n");
    }
    std::printf("load_average end=%s\n", bench::loadAverage().c_str());
    return Code == e2e::kExitSkipped ? 0 : Code;
}
