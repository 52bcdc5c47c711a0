// The whole hand-off: this folder's host runs the real plug-in library, which starts a
// stand-in editor over the shared planes and copies its result back.
#include "StandInEditor.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/SharedMemory.h"
#include "plugin/FilterHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>

namespace tessel {
namespace {

constexpr int kWidth = 1001, kHeight = 777;
const THostRect kRect{37, 53, 900, 700}; // tiles of 256 leave clipped ones at the right and bottom

std::filesystem::path LibraryPath() {
    return programFolder() / "libtesselplug.so";
}

// Shared memory objects named with this process's id.
std::vector<std::string> OurSharedMemory() {
    const std::string Prefix =
        "tessel-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()) + "-";
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::directory_iterator("/dev/shm"))
        if (Entry.path().filename().string().starts_with(Prefix)) Found.push_back(Entry.path().filename());
    return Found;
}

class PluginHandoff : public ::testing::Test {
protected:
    void SetUp() override {
        randomGenerator().seed(13);
        Original.resize(kWidth, kHeight);
        for (size_t i = 0; i < Original.byteCount(); ++i)
            Original.data()[i] = static_cast<uint8_t>(randomGenerator().nextInt(256));
        // A ring-shaped selection with soft and hard edges; it reaches past the filter
        // rectangle, where nothing may change all the same.
        Mask.resize(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int dx = x - 480, dy = y - 400, r2 = dx * dx + dy * dy;
                uint8_t& m = Mask[size_t(y) * kWidth + x];
                m = r2 < 120 * 120 ? 0 : r2 < 150 * 150 ? 1 : r2 < 380 * 380 ? 255 : r2 < 400 * 400 ? 254 : 0;
            }
        Image = Original;
    }

    void TearDown() override { EXPECT_EQ(OurSharedMemory(), std::vector<std::string>()); }

    void EndEditorWith(const char* How) { Editor.EndWith(How); }
    bool EditorRan() const { return Editor.Ran(); }
    std::vector<std::string> EditorArguments() const {
        std::ifstream In(Editor.Log);
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        return Lines;
    }

    TFilterRun Run(const TFilterHostOptions& Options = {}) { return Host.Run(Image, kRect, Mask, Options); }

    // Original, with every selected pixel inside the filter rectangle inverted (what the
    // stand-in editor does to the planes).
    ImageBuffer Expected() const {
        ImageBuffer Result = Original;
        for (int y = kRect.Y; y < kRect.Y + kRect.Height; ++y)
            for (int x = kRect.X; x < kRect.X + kRect.Width; ++x)
                if (Mask[size_t(y) * kWidth + x] != 0)
                    for (int c = 0; c < 3; ++c)
                        Result.row(y)[3 * x + c] = static_cast<uint8_t>(255 - Original.row(y)[3 * x + c]);
        return Result;
    }

    TStandInEditor Editor;
    ImageBuffer Original, Image;
    std::vector<uint8_t> Mask;
    TFilterHost Host{LibraryPath()};
};

TEST_F(PluginHandoff, AppliedResultChangesExactlyTheSelectedPixels) {
    for (const char* Code : {"1", "5"}) {
        SCOPED_TRACE(Code);
        EndEditorWith(Code);
        Image = Original;
        const TFilterRun Result = Run();
        EXPECT_EQ(Result.Result, kResultNoError) << Result.Message;
        EXPECT_TRUE(Image.samePixels(Expected()));
    }
}

TEST_F(PluginHandoff, EditorIsStartedWithSevenIntegersNamingThisProcess) {
    ASSERT_EQ(Run().Result, kResultNoError);
    const std::vector<std::string> Args = EditorArguments();
    ASSERT_EQ(Args.size(), 7u);
    EXPECT_EQ(Args[4], std::to_string(::getpid()));
    EXPECT_EQ(Args[5], std::to_string(kRect.Width));
    EXPECT_EQ(Args[6], std::to_string(kRect.Height));
}

struct TUnapplied {
    const char* Name;
    const char* End;
    int16_t Result;
    const char* Message; // part of the message shown, for kResultErrorString
};

void PrintTo(const TUnapplied& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PluginUnapplied : public PluginHandoff, public ::testing::WithParamInterface<TUnapplied> {};

TEST_P(PluginUnapplied, LeavesTheImageUnchanged) {
    EndEditorWith(GetParam().End);
    const TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, GetParam().Result);
    EXPECT_NE(Result.Message.find(GetParam().Message), std::string::npos) << Result.Message;
    EXPECT_TRUE(EditorRan());
    EXPECT_TRUE(Image.samePixels(Original));
}

INSTANTIATE_TEST_SUITE_P(Ends, PluginUnapplied,
                         ::testing::Values(TUnapplied{"Cancelled", "0", kResultUserCancelled, ""},
                                           TUnapplied{"Code7", "7", kResultErrorString, "ended with code 7"},
                                           TUnapplied{"Crash", "crash", kResultErrorString,
                                                      "ended abnormally"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PluginHandoff, AbortDuringTheCopyStartsNoEditor) {
    TFilterHostOptions Options;
    int Asked = 0;
    Options.Abort = [&Asked] { return ++Asked == 2; }; // after the second row of tiles
    const TFilterRun Result = Run(Options);
    EXPECT_EQ(Result.Result, kResultUserCancelled);
    EXPECT_EQ(Asked, 2);
    EXPECT_FALSE(EditorRan());
    EXPECT_TRUE(Image.samePixels(Original));
}

TEST_F(PluginHandoff, MissingEditorIsAnErrorNotACancel) {
    std::filesystem::remove(Editor.Folder / "tesselwarp");
    TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find("tesselwarp"), std::string::npos) << Result.Message;

    SettingsStore::user().deleteValue(kVuzazovRoot, "Path");
    Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find("start tesselwarp once"), std::string::npos) << Result.Message;

    // A folder holding a file of that name that is no program.
    std::ofstream(Editor.Folder / "tesselwarp") << "#!/nothing\n";
    SettingsStore::user().writeString(kVuzazovRoot, "Path", Editor.Folder.string() + "/");
    EXPECT_EQ(Run().Result, kResultErrorString);
    EXPECT_TRUE(Image.samePixels(Original));
}

struct THostKind {
    const char* Name;
    TFilterHostOptions Options;
    int16_t Result;
};

void PrintTo(const THostKind& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PluginHostKinds : public PluginHandoff, public ::testing::WithParamInterface<THostKind> {};

TEST_P(PluginHostKinds, AreRefusedBeforeAnyEditorStarts) {
    EXPECT_EQ(Run(GetParam().Options).Result, GetParam().Result);
    EXPECT_FALSE(EditorRan());
    EXPECT_TRUE(Image.samePixels(Original));
}

TFilterHostOptions HostWith(int TileSize, bool AdvanceState, int16_t Mode, int16_t Depth) {
    TFilterHostOptions Options;
    Options.TileSize = TileSize;
    Options.AdvanceState = AdvanceState;
    Options.ImageMode = Mode;
    Options.Depth = Depth;
    return Options;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PluginHostKinds,
    ::testing::Values(THostKind{"NoTiles", HostWith(0, true, kModeRGB, 8), kResultCannotFilter},
                      THostKind{"NoAdvanceState", HostWith(256, false, kModeRGB, 8), kResultCannotFilter},
                      THostKind{"Cmyk", HostWith(256, true, kModeCMYK, 8), kResultErrorString},
                      THostKind{"SixteenBit", HostWith(256, true, kModeRGB, 16), kResultErrorString}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PluginHandoff, SecondRunKeepsTheParameterBlockAndCountsProgressAgain) {
    std::vector<std::pair<int32_t, int32_t>> Progress;
    TFilterHostOptions Options;
    Options.Progress = [&Progress](int32_t Done, int32_t Total) { Progress.emplace_back(Done, Total); };
    ASSERT_EQ(Run(Options).Result, kResultNoError);
    const intptr_t Slot = Host.ParameterSlot();
    EXPECT_NE(Slot, 0);
    ASSERT_EQ(Progress.size(), 12u); // 4 × 3 tiles
    EXPECT_EQ(Progress.front(), std::make_pair(1, 12));
    EXPECT_EQ(Progress.back(), std::make_pair(12, 12));

    Progress.clear();
    ASSERT_EQ(Run(Options).Result, kResultNoError);
    EXPECT_EQ(Host.ParameterSlot(), Slot);
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.front(), std::make_pair(1, 12));
    EXPECT_TRUE(Image.samePixels(Original)); // inverted twice
}

TEST_F(PluginHandoff, LeftoverMappingOfADeadProcessWithOurIdDoesNotBlockTheRun) {
    const std::string Name = sharedMemoryName("red_channel_object", currentProcessId());
    const int Fd = ::shm_open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::ftruncate(Fd, 10), 0); // far smaller than the plane
    ::close(Fd);
    const TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, kResultNoError) << Result.Message;
    EXPECT_TRUE(Image.samePixels(Expected()));
}

TEST_F(PluginHandoff, AboutShowsItsText) {
    EXPECT_EQ(Host.About(), "About!");
}

} // namespace
} // namespace tessel
