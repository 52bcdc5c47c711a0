// The whole hand-off: this folder's host runs the real plug-in library, which starts a
// stand-in editor over the shared planes and copies its result back.
#include "RunSharedMemory.h"
#include "StandInEditor.h"
#include "editor/HostHandoff.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/SharedMemory.h"
#include "plugin/FilterHost.h"
#include "plugin/QvPlugIn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace tessel {
namespace {

constexpr int kWidth = 1001, kHeight = 777;
const THostRect kRect{37, 53, 900, 700}; // tiles of 256 leave clipped ones at the right and bottom

std::filesystem::path LibraryPath() {
    return programFolder() / "libtesselplug.so";
}

class PluginHandoff : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed seed gives the same noise in each test, so a failing pixel can be found again.
        randomGenerator().seed(13);
        Original.resize(kWidth, kHeight);
        for (size_t i = 0; i < Original.byteCount(); ++i)
            Original.data()[i] = static_cast<uint8_t>(randomGenerator().nextInt(256));
        // A ring-shaped selection with soft and hard edges; it reaches past the filter
        // rectangle, where nothing may change all the same.
        Mask.resize(size_t(kWidth) * kHeight);
        // Squared distances from the centre (480, 400) are compared with squared radii, so no root
        // is taken. Pixel (480, 30) has r2 = 370 * 370 = 136900, below 380 * 380, and gets 255
        // although its row lies above the filter rectangle, which begins at row 53. The values 1
        // and 254 must count as selected just like 255.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int dx = x - 480, dy = y - 400, r2 = dx * dx + dy * dy;
                uint8_t& m = Mask[size_t(y) * kWidth + x];
                m = r2 < 120 * 120 ? 0 : r2 < 150 * 150 ? 1 : r2 < 380 * 380 ? 255 : r2 < 400 * 400 ? 254 : 0;
            }
        Image = Original;
    }

    // The last editor's planes are gone, whatever the end.
    void TearDown() override {
        // The fifth argument is the run's token, from which the names of its planes are made. When
        // no editor was started there is no token to look them up by.
        if (EditorRan()) {
            EXPECT_EQ(SharedMemoryOfRun(EditorArguments().at(4)), std::vector<std::string>());
        }
    }

    // A number given as text is the editor's exit code, and "crash" makes it end abnormally. It
    // has to be set before Run; tests that leave it out get an applied result.
    void EndEditorWith(const char* How) { Editor.EndWith(How); }
    bool EditorRan() const { return Editor.Ran(); }
    // Reads one argument per line. A log that cannot be opened gives an empty list, on which at(4)
    // throws and fails the test instead of reading past the end.
    std::vector<std::string> EditorArguments() const {
        std::ifstream In(Editor.Log);
        std::vector<std::string> Lines;
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        return Lines;
    }

    // Image is both input and output, and Host stays the same object for the whole test, so the
    // picture and the plug-in's parameter slot carry over from one run to the next.
    TFilterRun Run(const TFilterHostOptions& Options = {}) { return Host.Run(Image, kRect, Mask, Options); }

    // Original, with every selected pixel inside the filter rectangle inverted (what the
    // stand-in editor does to the planes).
    ImageBuffer Expected() const {
        ImageBuffer Result = Original;
        // Any nonzero mask value inverts the pixel in full, without blending: a channel of 10
        // becomes 245 under mask 1 as under 255. The bounds cover columns 37 to 936 and rows 53 to
        // 752; selected pixels beyond them keep their values.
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
    // Exit codes 1 and 5 both have to lead to an applied result.
    for (const char* Code : {"1", "5"}) {
        SCOPED_TRACE(Code);
        EndEditorWith(Code);
        // The first pass left Image inverted; without this reset the second would turn it back
        // into Original and fail the comparison.
        Image = Original;
        const TFilterRun Result = Run();
        EXPECT_EQ(Result.Result, kResultNoError) << Result.Message;
        EXPECT_TRUE(Image.samePixels(Expected()));
    }
}

TEST_F(PluginHandoff, EditorIsStartedWithSevenIntegersAndAFreshTokenNamingThePlanes) {
    ASSERT_EQ(Run().Result, kResultNoError);
    const std::vector<std::string> Args = EditorArguments();
    ASSERT_EQ(Args.size(), 7u);
    EXPECT_EQ(Args[5], std::to_string(kRect.Width));
    EXPECT_EQ(Args[6], std::to_string(kRect.Height));
    // Not the process id, which another user could guess and take the names of first.
    EXPECT_NE(Args[4], std::to_string(::getpid()));
    EXPECT_EQ(Args[4].find_first_not_of("0123456789"), std::string::npos) << Args[4];
    // stoll throws on a number too large for its type, so a token that does not fit fails here
    // too.
    EXPECT_GT(std::stoll(Args[4]), 0);
    ASSERT_EQ(Run().Result, kResultNoError);
    // By now the log has to describe the second run; the same token twice would mean that its
    // plane names are reused.
    EXPECT_NE(EditorArguments().at(4), Args[4]);
}

struct TUnapplied {
    const char* Name;
    const char* End;
    int16_t Result;
    const char* Message; // part of the message shown, for kResultErrorString
};

// GoogleTest finds this overload through the namespace of the argument and prints the case's name
// instead of the bytes of the struct.
void PrintTo(const TUnapplied& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Joins the fixture with a parameter, so SetUp and TearDown of PluginHandoff run around each case
// of the table below.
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
    // The rectangle is 700 high, which makes three rows of tiles, so a true answer at the second
    // question leaves the last row uncopied. Asked staying at 2 shows that the plug-in stops
    // asking once it was told to abort.
    Options.Abort = [&Asked] { return ++Asked == 2; }; // after the second row of tiles
    const TFilterRun Result = Run(Options);
    EXPECT_EQ(Result.Result, kResultUserCancelled);
    EXPECT_EQ(Asked, 2);
    EXPECT_FALSE(EditorRan());
    EXPECT_TRUE(Image.samePixels(Original));
}

TEST_F(PluginHandoff, MissingEditorIsAnErrorNotACancel) {
    // Three ways to have no usable editor follow: its file is gone, its folder is not registered,
    // and its file cannot be executed. They must not look like the user's cancel, which would end
    // without an explanation.
    std::filesystem::remove(Editor.Folder / "tesselwarp");
    TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find("tesselwarp"), std::string::npos) << Result.Message;

    SettingsStore::user().deleteValue(kVuzazovRoot, "Path");
    Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find("tesselhost --editor"), std::string::npos) << Result.Message;

    // A folder holding a file of that name that is no program.
    std::ofstream(Editor.Folder / "tesselwarp") << "#!/nothing\n";
    // The setting was deleted above and must be back, or this run would fail for the missing
    // folder and not for the file. That file was newly made by the stream, so it has no execute
    // permission either.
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

// Each row departs in one value from a host that is accepted: tiles of 256, advance state, RGB, 8
// bits. A host lacking a needed service gets kResultCannotFilter, an unsupported kind of image
// kResultErrorString.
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
    // 900 / 256 rounds up to 4 columns and 700 / 256 to 3 rows. Tiles are counted for one
    // direction of copying; counting both would give 24 calls.
    ASSERT_EQ(Progress.size(), 12u); // 4 × 3 tiles
    EXPECT_EQ(Progress.front(), std::make_pair(1, 12));
    EXPECT_EQ(Progress.back(), std::make_pair(12, 12));

    Progress.clear();
    ASSERT_EQ(Run(Options).Result, kResultNoError);
    EXPECT_EQ(Host.ParameterSlot(), Slot);
    ASSERT_FALSE(Progress.empty());
    // A count carried over from the first run would begin at 13 here.
    EXPECT_EQ(Progress.front(), std::make_pair(1, 12));
    EXPECT_TRUE(Image.samePixels(Original)); // inverted twice
}

// A name someone else made first is reported as such, not as a lack of memory.
TEST(PluginChannelMapping, NameTakenByAnotherUserIsReportedAsTaken) {
    const int64_t Token = unguessableToken();
    const std::string Name = sharedMemoryName(kGreenPlaneName, Token);
    // O_EXCL makes the call fail if the name exists already, so the test knows that it holds the
    // name itself.
    const int Fd = ::shm_open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(Fd, 0);
    // Only root may give the object to another user. For others it stays their own, and the name
    // is taken all the same.
    if (::geteuid() == 0) {
        EXPECT_EQ(::fchown(Fd, 65534, 65534), 0);
    }
    ::close(Fd);
    // A wrongly successful call is recorded without leaving the test, so the name is still
    // unlinked at the end.
    try {
        CreateChannelMapping(kGreenPlaneName, Token, 640 * 480);
        ADD_FAILURE() << "the taken name was used";
    } catch (const TPluginError& Error) {
        const std::string Text = Error.what();
        EXPECT_NE(Text.find("already taken"), std::string::npos) << Text;
        EXPECT_NE(Text.find(Name), std::string::npos) << Text;
        EXPECT_EQ(Text.find("Memory"), std::string::npos) << Text;
    }
    ::shm_unlink(Name.c_str());
}

TEST_F(PluginHandoff, SecondHostWhileTheEditorRunsIsToldSo) {
    // Holding the lock here stands for an editor that is already open, without starting one.
    std::optional<InstanceLock> Running = InstanceLock::tryAcquire(kEditorLockName);
    ASSERT_TRUE(Running);
    const TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find("already running"), std::string::npos) << Result.Message;
    EXPECT_FALSE(EditorRan());
    EXPECT_TRUE(Image.samePixels(Original));
    // Gives the lock back, after which the same host must be able to run normally.
    Running.reset();
    EXPECT_EQ(Run().Result, kResultNoError);
}

// Without the session's runtime folder the editor's lock lives in a folder of its own
// under the shared temporary folder; one prepared by someone else is refused aloud.
TEST_F(PluginHandoff, LockFolderOthersCouldWriteIsRefusedWithItsReason) {
    // Copied before unsetenv, as getenv returns a pointer into the environment. The variable has
    // to be set when the test begins.
    const std::string Session = std::getenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::filesystem::path Folder = tempFolder() / ("tessel-" + std::to_string(::geteuid()));
    std::filesystem::create_directory(Folder);
    // Set separately because the umask cuts down the permissions of a newly created directory. The
    // sticky bit in 01777 does not help: others could still put files of their own there.
    std::filesystem::permissions(Folder, std::filesystem::perms(01777));
    const TFilterRun Result = Run();
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find("may be written by other users"), std::string::npos) << Result.Message;
    EXPECT_FALSE(EditorRan());
    // The same folder is accepted once its owner alone may write to it. The check does not end the
    // test on failure, so the variable is restored for the tests that follow.
    std::filesystem::permissions(Folder, std::filesystem::perms(0700));
    EXPECT_EQ(Run().Result, kResultNoError);
    ::setenv("XDG_RUNTIME_DIR", Session.c_str(), 1);
}

// A host that changes its filter rectangle while the tiles go back and forth: the planes
// are laid out for the first one, so the run stops instead of writing past them.
struct TMovedRect {
    const char* Name;
    int Delivery; // the delivery after which the host changes it (the copy-in has 12)
    TFilterRect Changed;
};

void PrintTo(const TMovedRect& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PluginMovedRect : public PluginHandoff, public ::testing::WithParamInterface<TMovedRect> {};

TEST_P(PluginMovedRect, IsRefusedAndTheImageStaysUnchanged) {
    TFilterHostOptions Options;
    int Deliveries = 0;
    Options.AfterDelivery = [&Deliveries](TFilterRecord& Record) {
        // One counter runs through the copy-in and the copy-back, and the equality makes the
        // change happen once, at the chosen delivery.
        if (++Deliveries == GetParam().Delivery) Record.filterRect = GetParam().Changed;
    };
    const TFilterRun Result = Run(Options);
    EXPECT_EQ(Result.Result, kResultErrorString);
    EXPECT_NE(Result.Message.find("changed the filter rectangle"), std::string::npos) << Result.Message;
    EXPECT_TRUE(Image.samePixels(Original));
    // The editor starts after all 12 tiles are in. A change made at the twelfth is therefore
    // caught before the start, while one at the fourteenth comes when the editor has already
    // ended.
    EXPECT_EQ(EditorRan(), GetParam().Delivery > 12);
}

// The sides are given as top, left, bottom, right, so the first rectangle is {53, 37, 753, 937}.
// The third case, {0, 0, 700, 900}, has the same 900 by 700 size at another place, which a
// comparison of sizes alone would miss.
INSTANTIATE_TEST_SUITE_P(Hosts, PluginMovedRect,
                         ::testing::Values(TMovedRect{"GrownDuringTheCopyIn", 1, {0, 0, kHeight, kWidth}},
                                           TMovedRect{"ShrunkDuringTheCopyIn", 5, {300, 300, 310, 310}},
                                           TMovedRect{"MovedAtTheLastTileOfTheCopyIn", 12, {0, 0, 700, 900}},
                                           TMovedRect{"GrownDuringTheCopyBack", 14, {0, 0, kHeight, kWidth}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PluginHandoff, AboutShowsItsText) {
    EXPECT_EQ(Host.About().Text, "About!");
}

} // namespace
} // namespace tessel
