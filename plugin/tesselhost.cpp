// tesselhost IN OUT [--rect X,Y,W,H] [--mask MASK] [--tile N] [--editor DIR] [--plugin FILE]
// Plays the host image editor: runs a filter plug-in (by default the Vuzazov edition's,
// beside this program) on IN and writes the image as the filter leaves it to OUT.
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Settings.h"
#include "platform/SystemError.h"
#include "editions/Edition.h"
#include "plugin/FilterHost.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace tessel {

namespace {

constexpr int kExitFilterFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128; // the shell's code for a program ended by signal N

struct THostArguments {
    std::filesystem::path In, Out, Mask, Editor;
    std::filesystem::path Plugin = programFolder() / kVuzazovEdition.PlugInLibrary;
    std::optional<THostRect> Rect;
    int TileSize = 256;
    bool Help = false; // --help or -h: the usage is printed and nothing runs
};

constexpr const char* kUsage =
    "usage: tesselhost IN OUT [--rect X,Y,W,H] [--mask MASK] [--tile N] [--editor DIR] [--plugin FILE]\n";
constexpr const char* kHelp =
    "Plays the host image editor: runs a filter plug-in on the image file IN and writes the\n"
    "image as the filter leaves it to OUT (.jpg, .png, .tif or .bmp).\n"
    "  --rect X,Y,W,H  the rectangle to filter (by default the mask's bounds, else the whole image)\n"
    "  --mask MASK     an image of IN's size: only the pixels it selects (not 0) change\n"
    "  --tile N        the host's tile size in pixels (256; 0 plays a host that hands out no tiles)\n"
    "  --editor DIR    registers DIR as the folder of the plug-in's editor\n"
    "  --plugin FILE   the plug-in library (libtesselplug.so, or libtesselplug-touch.so)\n"
    "  --help, -h      prints this text\n";

// A command line that cannot be run: the text says what is wrong.
class TUsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

std::atomic<int> Interrupted{0}; // the signal that ends the session, 0 while none

// SIGINT and SIGTERM end the session cleanly: the copy to the editor stops at the next
// row of tiles, a running editor is told to end (it then ends as a cancel), the plug-in
// removes its shared memory and OUT is not written. A thread waits for the signals, so
// nothing runs in a signal handler. Call before any other thread starts.
void EndSessionOnSignals() {
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
    std::thread([Signals] {
        int Signal = 0;
        while (sigwait(&Signals, &Signal) != 0) {
        }
        Interrupted = Signal;
        // Until the session is over: an editor that starts just now is told as well.
        std::set<int64_t> Told;
        for (;;) {
            for (const int64_t Child : childProcessIds())
                if (Told.insert(Child).second) ::kill(pid_t(Child), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }).detach();
}

// Value of Option's Name, a whole number in Min..Max.
int ParseBounded(const std::string& Option, const std::string& Name, std::string_view Text, int Min,
                 int Max) {
    int Value = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    const bool Whole = End == Text.data() + Text.size() && !Text.empty();
    if (Whole &&
        (Error == std::errc::result_out_of_range || (Error == std::errc() && (Value < Min || Value > Max))))
        throw TUsageError(Option + ": the " + Name + " " + std::string(Text) + " is not within " +
                          std::to_string(Min) + ".." + std::to_string(Max));
    if (!Whole || Error != std::errc())
        throw TUsageError(Option + ": the " + Name + " " + inQuotes(Text) + " is not a whole number");
    return Value;
}

THostRect ParseRect(std::string_view Text) {
    std::vector<std::string_view> Fields;
    for (size_t Comma; (Comma = Text.find(',')) != std::string_view::npos; Text.remove_prefix(Comma + 1))
        Fields.push_back(Text.substr(0, Comma));
    Fields.push_back(Text);
    if (Fields.size() != 4) throw TUsageError("--rect: give X,Y,W,H, four whole numbers");
    constexpr int Side = kMaxHostImageSide;
    return THostRect{ParseBounded("--rect", "left X", Fields[0], 0, Side - 1),
                     ParseBounded("--rect", "top Y", Fields[1], 0, Side - 1),
                     ParseBounded("--rect", "width W", Fields[2], 1, Side),
                     ParseBounded("--rect", "height H", Fields[3], 1, Side)};
}

// A bare file name names a library beside this program, as the plug-ins are installed;
// anything with a folder in it is taken as it stands.
std::filesystem::path PluginFile(const std::string& Text) {
    if (Text.empty()) throw TUsageError("--plugin: the file name is empty");
    if (Text.find('/') == std::string::npos) return programFolder() / Text;
    return Text;
}

// The plug-in library, loaded; a file that is not there is named as such.
std::unique_ptr<TFilterHost> LoadPlugin(const std::filesystem::path& Plugin) {
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Plugin, Error))
        throw TUsageError("--plugin: there is no plug-in library " + inQuotes(Plugin.string()));
    return std::make_unique<TFilterHost>(Plugin);
}

// Records Editor as the folder of the editor the plug-in starts, under that edition's
// settings root; the edition is known by the library's file name.
void RegisterEditor(const std::filesystem::path& Plugin, const std::filesystem::path& Editor) {
    const auto Edition =
        std::ranges::find(kEditions, Plugin.filename().string(), &TEditionTraits::PlugInLibrary);
    if (Edition == kEditions.end())
        throw TUsageError("--editor: " + inQuotes(Plugin.filename().string()) +
                          " is none of the editions' plug-ins (" + std::string(kVuzazovEdition.PlugInLibrary) +
                          ", " + std::string(kRetouchingEdition.PlugInLibrary) +
                          "), so its editor's folder cannot be recorded");
    std::string Folder = std::filesystem::absolute(Editor).string();
    if (!Folder.ends_with('/')) Folder += '/';
    SettingsStore::user().writeString(Edition->SettingsRoot, "Path", Folder);
}

THostArguments ParseArguments(int argc, char** argv) {
    THostArguments Args;
    // Asked for help, it gives it whatever else the line holds.
    Args.Help = std::any_of(argv + 1, argv + argc, [](const char* Arg) {
        return std::string_view(Arg) == "--help" || std::string_view(Arg) == "-h";
    });
    if (Args.Help) return Args;
    std::vector<std::string> Files;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        const bool Option =
            Arg == "--rect" || Arg == "--mask" || Arg == "--tile" || Arg == "--editor" || Arg == "--plugin";
        if (Option && i + 1 == argc) throw TUsageError(Arg + ": the value is missing");
        if (Arg == "--rect") {
            Args.Rect = ParseRect(argv[++i]);
        } else if (Arg == "--mask") {
            Args.Mask = argv[++i];
            if (Args.Mask.empty()) throw TUsageError("--mask: the file name is empty");
        } else if (Arg == "--tile") {
            Args.TileSize = ParseBounded("--tile", "tile size", argv[++i], 0, kMaxHostImageSide);
        } else if (Arg == "--editor") {
            Args.Editor = argv[++i];
        } else if (Arg == "--plugin") {
            Args.Plugin = PluginFile(argv[++i]);
        } else if (Arg.starts_with("--")) {
            throw TUsageError("unknown option " + Arg);
        } else {
            Files.push_back(Arg);
        }
    }
    if (Files.size() != 2) throw TUsageError("give one input and one output file");
    Args.In = Files[0];
    Args.Out = Files[1];
    return Args;
}

// Refused before the user spends time in the editor: OUT must be a format we write, in a
// folder that takes a new file (the write itself goes through a work file and a rename).
void CheckOutput(const std::filesystem::path& Out) {
    if (formatForExtension(Out) == ImageFormat::Unknown)
        throw TUsageError("Cannot write " + Out.string() + ": name it .jpg, .png, .tif or .bmp");
    const std::filesystem::path Probe = siblingWorkName(Out, "probe");
    const int Fd = ::open(Probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) {
        const std::filesystem::path Folder = Out.has_parent_path() ? Out.parent_path() : ".";
        throw systemError("Cannot write " + Out.string() + ": no new file can be made in " +
                          inQuotes(Folder.string()));
    }
    ::close(Fd);
    ::unlink(Probe.c_str());
}

// The selection mask: one byte a pixel from the mask image's green samples.
std::vector<uint8_t> ReadMask(const std::filesystem::path& File, const ImageBuffer& Image) {
    const ImageBuffer Picture = readImageFile(File);
    if (Picture.width() != Image.width() || Picture.height() != Image.height())
        throw TUsageError("--mask: " + File.string() + " is not the image's size");
    std::vector<uint8_t> Mask(size_t(Image.width()) * size_t(Image.height()));
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            Mask[size_t(y) * Image.width() + x] = Picture.row(y)[3 * x + 1];
    return Mask;
}

std::string Describe(const TFilterRun& Run) {
    switch (Run.Result) {
    case kResultNoError:
        return "0 (done)";
    case kResultUserCancelled:
        return "-128 (cancelled)";
    case kResultErrorString:
        return "-30904: " + Run.Message;
    default:
        return std::to_string(Run.Result);
    }
}

// The rectangle to filter: --rect, else the mask's bounds, else the whole image.
THostRect FilterRect(const THostArguments& Args, const ImageBuffer& Image, const std::vector<uint8_t>& Mask) {
    const std::string Size = std::to_string(Image.width()) + "x" + std::to_string(Image.height());
    if (Args.Rect) {
        const THostRect& R = *Args.Rect;
        if (int64_t(R.X) + R.Width > Image.width() || int64_t(R.Y) + R.Height > Image.height())
            throw TUsageError("--rect: " + std::to_string(R.X) + "," + std::to_string(R.Y) + "," +
                              std::to_string(R.Width) + "," + std::to_string(R.Height) + " leaves the " +
                              Size + " image");
        return R;
    }
    if (Mask.empty()) return THostRect{0, 0, Image.width(), Image.height()};
    const THostRect Bounds = MaskBounds(Mask, Image.width(), Image.height());
    if (Bounds.Width == 0) throw TUsageError("--mask: " + Args.Mask.string() + " selects nothing");
    return Bounds;
}

int Main(const THostArguments& Args) {
    const std::unique_ptr<TFilterHost> Host = LoadPlugin(Args.Plugin);
    if (!Args.Editor.empty()) RegisterEditor(Args.Plugin, Args.Editor);
    CheckOutput(Args.Out);
    ImageBuffer Image = readImageFile(Args.In);
    if (Image.width() > kMaxHostImageSide || Image.height() > kMaxHostImageSide)
        throw std::runtime_error(Args.In.string() + " is larger than " + std::to_string(kMaxHostImageSide) +
                                 " pixels a side");
    const std::vector<uint8_t> Mask = Args.Mask.empty() ? std::vector<uint8_t>() : ReadMask(Args.Mask, Image);
    const THostRect Rect = FilterRect(Args, Image, Mask);

    TFilterHostOptions Options;
    Options.TileSize = Args.TileSize;
    int Shown = -1;
    Options.Progress = [&Shown](int32_t Done, int32_t Total) {
        const int Percent = Total > 0 ? int(int64_t(Done) * 100 / Total) : 100;
        if (Percent == Shown) return;
        Shown = Percent;
        std::fprintf(stderr, "\rtesselhost: handing over %d%%%s", Percent, Percent == 100 ? "\n" : "");
    };
    Options.Abort = [] { return Interrupted.load() != 0; };

    const TFilterRun Run = Host->Run(Image, Rect, Mask, Options);
    std::printf("result %s\n", Describe(Run).c_str());
    std::fflush(stdout);
    if (const int Signal = Interrupted.load()) {
        std::fprintf(stderr, "tesselhost: interrupted; %s is not written\n", Args.Out.string().c_str());
        return kExitSignalBase + Signal;
    }
    writeImageFile(Image, Args.Out, keepJpegEncoding(Image.metadata()));
    return Run.Result == kResultNoError ? 0 : kExitFilterFailed;
}

} // namespace

} // namespace tessel

int main(int argc, char** argv) {
    tessel::EndSessionOnSignals();
    try {
        const tessel::THostArguments Args = tessel::ParseArguments(argc, argv);
        if (Args.Help) {
            std::fputs(tessel::kUsage, stdout);
            std::fputs(tessel::kHelp, stdout);
            return 0;
        }
        return tessel::Main(Args);
    } catch (const tessel::TUsageError& Error) {
        std::fprintf(stderr, "tesselhost: %s\n%s", Error.what(), tessel::kUsage);
        return tessel::kExitUsage;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "tesselhost: %s\n", Error.what());
        return tessel::kExitUsage;
    }
}
