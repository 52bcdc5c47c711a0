// tesselhost IN OUT [--rect X,Y,W,H] [--mask MASK] [--tile N] [--editor DIR]
// Plays the host image editor: runs the filter plug-in beside this program on IN and
// writes the image as the filter leaves it to OUT.
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "plugin/FilterHost.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

namespace tessel {

namespace {

constexpr int kExitFilterFailed = 1;
constexpr int kExitUsage = 2;

struct THostArguments {
    std::filesystem::path In, Out, Mask, Editor;
    std::optional<THostRect> Rect;
    int TileSize = 256;
};

std::atomic<bool> Interrupted{false};

void OnInterrupt(int) {
    Interrupted = true;
}

bool ParseInt(std::string_view Text, int& Value) {
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Error == std::errc() && End == Text.data() + Text.size();
}

std::optional<THostRect> ParseRect(std::string_view Text) {
    int Values[4];
    for (int i = 0; i < 4; ++i) {
        const size_t Comma = i < 3 ? Text.find(',') : Text.size();
        if (Comma == std::string_view::npos || !ParseInt(Text.substr(0, Comma), Values[i]))
            return std::nullopt;
        Text.remove_prefix(std::min(Comma + 1, Text.size()));
    }
    return THostRect{Values[0], Values[1], Values[2], Values[3]};
}

std::optional<THostArguments> ParseArguments(int argc, char** argv) {
    THostArguments Args;
    std::vector<std::string> Files;
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        const bool HasValue = i + 1 < argc;
        if (Arg == "--rect" && HasValue) {
            Args.Rect = ParseRect(argv[++i]);
            if (!Args.Rect) return std::nullopt;
        } else if (Arg == "--mask" && HasValue) {
            Args.Mask = argv[++i];
        } else if (Arg == "--tile" && HasValue) {
            if (!ParseInt(argv[++i], Args.TileSize) || Args.TileSize < 0 || Args.TileSize > kMaxHostImageSide)
                return std::nullopt;
        } else if (Arg == "--editor" && HasValue) {
            Args.Editor = argv[++i];
        } else if (Arg.starts_with("--")) {
            return std::nullopt;
        } else {
            Files.push_back(Arg);
        }
    }
    if (Files.size() != 2) return std::nullopt;
    Args.In = Files[0];
    Args.Out = Files[1];
    return Args;
}

// The selection mask: one byte a pixel from the mask image's green samples.
std::vector<uint8_t> ReadMask(const std::filesystem::path& File, const ImageBuffer& Image) {
    const ImageBuffer Picture = readImageFile(File);
    if (Picture.width() != Image.width() || Picture.height() != Image.height())
        throw std::invalid_argument("The mask " + File.string() + " is not the image's size");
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

int Main(const THostArguments& Args) {
    if (!Args.Editor.empty()) {
        std::string Folder = std::filesystem::absolute(Args.Editor).string();
        if (!Folder.ends_with('/')) Folder += '/';
        SettingsStore::user().writeString(kVuzazovRoot, "Path", Folder);
    }
    // Refused before the user spends time in the editor.
    if (formatForExtension(Args.Out) == ImageFormat::Unknown)
        throw std::invalid_argument("Cannot write " + Args.Out.string() +
                                    ": name it .jpg, .png, .tif or .bmp");
    ImageBuffer Image = readImageFile(Args.In);
    const std::vector<uint8_t> Mask = Args.Mask.empty() ? std::vector<uint8_t>() : ReadMask(Args.Mask, Image);
    THostRect Rect{0, 0, Image.width(), Image.height()};
    if (Args.Rect)
        Rect = *Args.Rect;
    else if (!Mask.empty())
        Rect = MaskBounds(Mask, Image.width(), Image.height());

    TFilterHostOptions Options;
    Options.TileSize = Args.TileSize;
    int Shown = -1;
    Options.Progress = [&Shown](int32_t Done, int32_t Total) {
        const int Percent = Total > 0 ? int(int64_t(Done) * 100 / Total) : 100;
        if (Percent == Shown) return;
        Shown = Percent;
        std::fprintf(stderr, "\rtesselhost: handing over %d%%%s", Percent, Percent == 100 ? "\n" : "");
    };
    Options.Abort = [] { return Interrupted.load(); };
    std::signal(SIGINT, OnInterrupt);

    TFilterHost Host(programFolder() / "libtesselplug.so");
    const TFilterRun Run = Host.Run(Image, Rect, Mask, Options);
    std::printf("result %s\n", Describe(Run).c_str());
    std::fflush(stdout);
    writeImageFile(Image, Args.Out);
    return Run.Result == kResultNoError ? 0 : kExitFilterFailed;
}

} // namespace

} // namespace tessel

int main(int argc, char** argv) {
    const auto Args = tessel::ParseArguments(argc, argv);
    if (!Args) {
        std::fprintf(stderr,
                     "usage: tesselhost IN OUT [--rect X,Y,W,H] [--mask MASK] [--tile N] [--editor DIR]\n");
        return tessel::kExitUsage;
    }
    try {
        return tessel::Main(*Args);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "tesselhost: %s\n", Error.what());
        return tessel::kExitUsage;
    }
}
