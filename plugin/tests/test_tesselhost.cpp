// The tesselhost program: files in, the stand-in editor run through the plug-in, file out.
#include "StandInEditor.h"
#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/Settings.h"
#include "editions/Edition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tessel {
namespace {

class TesselHost : public ::testing::Test {
protected:
    void SetUp() override {
        randomGenerator().seed(5);
        Photo.resize(64, 48);
        for (size_t i = 0; i < Photo.byteCount(); ++i)
            Photo.data()[i] = static_cast<uint8_t>(randomGenerator().nextInt(256));
        // PNG keeps pixels exactly, so results can be compared with Photo byte for byte.
        writeImageFile(Photo, In);
        // The selection: a block of the mask image; its bounds become the filter rectangle.
        ImageBuffer Mask(64, 48);
        // Rows 10 to 29 and columns 20 to 44 are selected, at three bytes per pixel. The filter
        // rectangle becomes 25 by 20, which tiles of 16 split into two columns and two rows with
        // clipped ones at the edges.
        for (int y = 10; y < 30; ++y)
            std::fill_n(Mask.row(y) + 3 * 20, 3 * 25, uint8_t(255));
        writeImageFile(Mask, MaskFile);
    }

    // Extra goes last, so an option given there without its value really ends the command line.
    // The small tile size makes even these pictures take several tiles. A host ended by a signal
    // gives -1, which no exit code can equal.
    int RunHost(std::vector<std::string> Extra) {
        std::vector<std::string> Args{"tesselhost", In.string(), Out.string(), "--tile", "16"};
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        const ProcessResult Ended = runProcess(programFolder() / "tesselhost", Args);
        return Ended.exited ? Ended.exitCode : -1;
    }

    // The host's run with what it printed (both streams), through Prefix (a program and
    // its arguments that run the rest, or nothing).
    struct THostOutput {
        ProcessResult Ended;
        std::string Text;
    };
    THostOutput RunHostPrinting(const std::vector<std::string>& Extra,
                                const std::vector<std::string>& Prefix = {}) {
        const std::filesystem::path Printed = tempFolder() / "printed.txt";
        std::vector<std::string> Args = Prefix;
        // The shell takes "sh" as its own name and the path of the text file as $1; after the
        // shift, "$@" is the host with its arguments, unsplit. Because of exec the host replaces
        // the shell, so the exit code or signal in Ended is the host's own. The redirection
        // empties the file first, so text of an earlier run does not remain.
        for (const std::string& Arg : std::vector<std::string>{
                 "/bin/sh", "-c", "out=$1; shift; exec \"$@\" >\"$out\" 2>&1", "sh", Printed.string(),
                 (programFolder() / "tesselhost").string(), In.string(), Out.string(), "--tile", "16"})
            Args.push_back(Arg);
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        // The front is /bin/sh, or the first word of Prefix when there is one.
        THostOutput Result{runProcess(Args.front(), Args), {}};
        std::ifstream Read(Printed);
        Result.Text.assign(std::istreambuf_iterator<char>(Read), {});
        return Result;
    }

    TStandInEditor Editor;
    ImageBuffer Photo;
    // Not constant on purpose of use: the run helpers read these paths at each call, so a test can
    // change the format or the folder between two runs.
    std::filesystem::path In = tempFolder() / "in.png", Out = tempFolder() / "out.png",
                          MaskFile = tempFolder() / "mask.png";
};

TEST_F(TesselHost, WritesTheAppliedResultInsideTheSelection) {
    ASSERT_EQ(RunHost({"--mask", MaskFile.string(), "--editor", Editor.Folder.string()}), 0);
    const ImageBuffer Result = readImageFile(Out);
    ASSERT_EQ(Result.width(), 64);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64 * 3; ++x) {
            // Here x counts bytes, not pixels: the selected columns 20 to 44 are bytes 60 to 134
            // of the row.
            const bool Selected = y >= 10 && y < 30 && x >= 3 * 20 && x < 3 * 45;
            ASSERT_EQ(Result.row(y)[x], Selected ? 255 - Photo.row(y)[x] : Photo.row(y)[x]) << x << "," << y;
        }
}

TEST_F(TesselHost, WritesThePhotoUnchangedWhenNothingWasApplied) {
    Editor.EndWith("0");
    // Cancelling is told apart from success by the exit code, yet the output file must exist with
    // the photo's pixels.
    EXPECT_EQ(RunHost({"--rect", "5,6,30,20"}), 1);
    EXPECT_TRUE(readImageFile(Out).samePixels(Photo));
}

// The quantisation tables of a JPEG file as stored (its DQT segments), in file order.
std::vector<std::vector<int>> QuantisationTables(const std::filesystem::path& File) {
    const std::vector<uint8_t> Bytes = readFileBytes(File);
    std::vector<std::vector<int>> Tables;
    // Skips the two-byte marker that begins the file.
    size_t Pos = 2;
    // Four bytes must remain for a marker and its length. The walk ends at the start of scan,
    // 0xDA, since compressed data and not a further segment follows its header.
    while (Pos + 4 <= Bytes.size() && Bytes[Pos] == 0xFF && Bytes[Pos + 1] != 0xDA) {
        // The stored length is big-endian and counts its own two bytes but not the marker. For one
        // table of 8-bit entries it is 2 + 1 + 64 = 67, so a segment at 20 ends at 89.
        const size_t End = Pos + 2 + (size_t(Bytes[Pos + 2]) << 8 | Bytes[Pos + 3]);
        // One segment may hold several tables, so reading goes on until its end; for other
        // segments the condition is false at once and they are skipped.
        for (size_t At = Pos + 4; Bytes[Pos + 1] == 0xDB && At < End;) {
            // The upper four bits give the entry size: 0x01 is table 1 with one-byte entries, 0x11
            // the same table with two-byte entries. The table's number is dropped, as both files
            // are compared in file order.
            const bool Wide = Bytes[At++] >> 4;
            std::vector<int>& Table = Tables.emplace_back();
            // Entries keep their stored zigzag order, which does no harm because they are compared
            // with entries stored the same way.
            for (int i = 0; i < 64; ++i, At += Wide ? 2 : 1)
                Table.push_back(Wide ? Bytes[At] << 8 | Bytes[At + 1] : Bytes[At]);
        }
        Pos = End;
    }
    return Tables;
}

// A JPEG is saved as it came (quality and chroma sampling estimated from its tables), so
// what the edit left alone moves by a level or two at most.
TEST_F(TesselHost, SavesAJpegWithTheQualityAndChromaSamplingItCameWith) {
    // The largest value is 30 + 95 + 63 + 40 + 8 = 236, so nothing wraps round in a byte. Hard
    // edges from wrapping would make the losses of a second saving larger.
    ImageBuffer Smooth(96, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int c = 0; c < 3; ++c)
                Smooth.row(y)[3 * x + c] = uint8_t(30 + x + y + 20 * c + (x * y + 7 * c) % 9);
    In = tempFolder() / "in.jpg";
    Out = tempFolder() / "out.jpg";
    // Sampling {2, 2} stores colour at half the width and height, so a block of colour covers 16
    // by 16 pixels.
    writeImageFile(Smooth, In, {.jpegQuality = 75, .jpegSampling = {2, 2}});
    ASSERT_EQ(RunHost({"--rect", "48,32,32,16", "--editor", Editor.Folder.string()}), 0);

    const std::vector<std::vector<int>> Before = QuantisationTables(In), After = QuantisationTables(Out);
    ASSERT_EQ(After.size(), Before.size());
    // An estimated quality may be off by rounding, hence the tolerance of 1 in each entry.
    for (size_t t = 0; t < Before.size(); ++t)
        for (size_t i = 0; i < 64; ++i)
            EXPECT_NEAR(After[t][i], Before[t][i], 1) << "table " << t << " entry " << i;
    const ImageBuffer Saved = readImageFile(Out);
    ASSERT_TRUE(Saved.metadata().jpegEncoding);
    EXPECT_EQ(Saved.metadata().jpegEncoding->quality, 75);
    EXPECT_EQ(Saved.metadata().jpegEncoding->sampling, (JpegSampling{2, 2}));

    // Away from the inverted rectangle and the 16-pixel blocks it touches.
    const ImageBuffer Opened = readImageFile(In);
    int Largest = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            // The rectangle covers columns 48 to 79 and rows 32 to 47, which fall on whole
            // 16-pixel blocks. The skipped area adds 8 pixels on each side: 40 to 87 and 24 to 55.
            if (x >= 40 && x < 88 && y >= 24 && y < 56) continue;
            for (int c = 0; c < 3; ++c)
                Largest = std::max(Largest, std::abs(Saved.row(y)[3 * x + c] - Opened.row(y)[3 * x + c]));
        }
    EXPECT_LE(Largest, 2);
    // Pixel (60, 40) lies inside the rectangle. Without this check a plain copy of the input would
    // pass all the comparisons above.
    EXPECT_NE(Saved.row(40)[3 * 60], Opened.row(40)[3 * 60]) << "the edit itself is saved";

    // An image from another format is saved at quality 100, 4:4:4.
    In = tempFolder() / "in.png";
    // Out is still the .jpg path, so this run converts: a PNG brings no JPEG quality or sampling
    // to carry over.
    writeImageFile(Smooth, In);
    ASSERT_EQ(RunHost({"--rect", "48,32,32,16"}), 0);
    const ImageBuffer Converted = readImageFile(Out);
    EXPECT_EQ(Converted.metadata().jpegEncoding->quality, 100);
    EXPECT_EQ(Converted.metadata().jpegEncoding->sampling, (JpegSampling{1, 1}));
}

TEST_F(TesselHost, RefusesBadArgumentsBeforeAnyEditorRunsAndSaysWhatIsWrong) {
    ImageBuffer Small(10, 10);
    writeImageFile(Small, tempFolder() / "small.png");
    writeImageFile(ImageBuffer(64, 48), tempFolder() / "blank.png");
    struct TBad {
        std::vector<std::string> Args;
        const char* Says;
    };
    // The large numbers are chosen for arithmetic that could go wrong: 1 + 2147483647 overflows an
    // int, and 4294967312 is 2^32 + 16, which cut to 32 bits would pass as a tile size of 16. X
    // ends at 32766 because a width of at least 1 must fit beside it. 60 + 10 exceeds the width
    // 64, and 40 + 10 the height 48.
    const TBad Cases[] = {
        {{"--rect", "1,0,2147483647,1"}, "--rect: the width W 2147483647 is not within 1..32767"},
        {{"--rect", "2147483647,0,1,1"}, "the left X 2147483647 is not within 0..32766"},
        {{"--rect", "0,0,99999999999,1"}, "the width W 99999999999 is not within"},
        {{"--rect", "-1,0,5,5"}, "the left X -1 is not within"},
        {{"--rect", "0,0,0,5"}, "the width W 0 is not within"},
        {{"--rect", "0,-3,5,5"}, "the top Y -3 is not within"},
        {{"--rect", "0,0,5,70000"}, "the height H 70000 is not within"},
        {{"--rect", "a,0,5,5"}, "the left X \"a\" is not a whole number"},
        {{"--rect", "0,0,5,5x"}, "is not a whole number"},
        {{"--rect", "1,2,3"}, "give X,Y,W,H"},
        {{"--rect", "1,2,3,4,5"}, "give X,Y,W,H"},
        {{"--rect", "60,0,10,10"}, "--rect: 60,0,10,10 leaves the 64x48 image"},
        {{"--rect", "0,40,10,10"}, "leaves the 64x48 image"},
        {{"--rect"}, "--rect: the value is missing"},
        {{"--tile", "x"}, "--tile: the tile size \"x\" is not a whole number"},
        {{"--tile", "-1"}, "the tile size -1 is not within 0..32767"},
        {{"--tile", "4294967312"}, "the tile size 4294967312 is not within"},
        {{"--mask", (tempFolder() / "small.png").string()}, "is not the image's size"},
        {{"--mask", (tempFolder() / "blank.png").string()}, "selects nothing"},
        {{"--mask", ""}, "--mask: the file name is empty"},
        {{"--mask"}, "--mask: the value is missing"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"extra.png"}, "one input and one output"},
    };
    for (const TBad& Bad : Cases) {
        SCOPED_TRACE(Bad.Args[0] + " " + (Bad.Args.size() > 1 ? Bad.Args[1] : ""));
        const THostOutput Run = RunHostPrinting(Bad.Args);
        EXPECT_TRUE(Run.Ended.exited);
        EXPECT_EQ(Run.Ended.exitCode, 2);
        EXPECT_NE(Run.Text.find(Bad.Says), std::string::npos) << Run.Text;
        // A bad number must be named as such and not surface later as a failed allocation.
        EXPECT_EQ(Run.Text.find("Memory"), std::string::npos) << Run.Text;
        EXPECT_FALSE(Editor.Ran());
    }
    // An output name whose extension is no known image format is refused in the same way.
    Out = tempFolder() / "out.xyz";
    EXPECT_EQ(RunHost({}), 2);
    EXPECT_FALSE(Editor.Ran());
}

// --help and -h, wherever they stand, print the usage with what each option does and end
// well, before anything is read, written or started.
TEST_F(TesselHost, HelpPrintsTheUsageAndEndsWell) {
    for (const char* Asked : {"--help", "-h"}) {
        SCOPED_TRACE(Asked);
        // The unknown option comes first and would end with code 2 by itself, so asking for help
        // has to win over errors before it.
        const THostOutput Run = RunHostPrinting({"--frobnicate", Asked});
        EXPECT_TRUE(Run.Ended.exited);
        EXPECT_EQ(Run.Ended.exitCode, 0);
        // Searching backwards from position 0 can match at the very beginning alone, so nothing
        // may be printed before the usage.
        EXPECT_EQ(Run.Text.rfind("usage: tesselhost IN OUT [--rect X,Y,W,H]", 0), 0u) << Run.Text;
        // The two spaces in front tell the described option from its mention in brackets on the
        // usage line.
        for (const char* Option :
             {"--rect X,Y,W,H ", "--mask MASK ", "--tile N ", "--editor DIR ", "--plugin FILE "})
            EXPECT_NE(Run.Text.find(std::string("  ") + Option), std::string::npos) << Option;
        EXPECT_FALSE(Editor.Ran());
        EXPECT_FALSE(std::filesystem::exists(Out));
    }
}

// --plugin picks the edition: its library runs, --editor records the folder under that
// edition's settings alone, and that edition's editor is the one started.
TEST_F(TesselHost, PluginPicksTheEditionWhoseEditorIsRegisteredAndStarted) {
    struct TPick {
        std::vector<std::string> Plugin;
        const TEditionTraits& Edition;
    };
    // The editions' plug-in can be left out, given as a bare name that is looked for beside the
    // program, or given as a full path.
    const TPick Picks[] = {
        {{}, kVuzazovEdition},
        {{"--plugin", "libtesselplug.so"}, kVuzazovEdition},
        {{"--plugin", "libtesselplug-touch.so"}, kRetouchingEdition},
        {{"--plugin", (programFolder() / "libtesselplug-touch.so").string()}, kRetouchingEdition},
    };
    for (const TPick& Pick : Picks) {
        SCOPED_TRACE(Pick.Plugin.empty() ? "default" : Pick.Plugin[1]);
        TStandInEditor Own(Pick.Edition);
        for (const TEditionTraits& Edition : kEditions)
            SettingsStore::user().deleteValue(Edition.SettingsRoot, "Path");
        std::vector<std::string> Args{"--rect", "5,6,30,20", "--editor", Own.Folder.string()};
        Args.insert(Args.end(), Pick.Plugin.begin(), Pick.Plugin.end());
        ASSERT_EQ(RunHost(Args), 0);
        // The picked edition must hold the folder with a slash added at its end, and the other
        // must still have no value at all.
        for (const TEditionTraits& Edition : kEditions)
            EXPECT_EQ(SettingsStore::user().readString(Edition.SettingsRoot, "Path"),
                      Edition.PlugInLibrary == Pick.Edition.PlugInLibrary ? std::optional(Own.Folder.string() + "/")
                                                              : std::nullopt)
                << Edition.SettingsRoot;
        EXPECT_TRUE(Own.Ran());
        const ImageBuffer Result = readImageFile(Out);
        // Pixel (5, 6) is the upper left corner of the rectangle. The host reads In afresh for
        // each pick, so the inversions do not add up.
        EXPECT_EQ(Result.row(6)[3 * 5], 255 - Photo.row(6)[3 * 5]);
    }
}

TEST_F(TesselHost, WrongPluginIsNamedAndNothingRuns) {
    const std::filesystem::path Renamed = tempFolder() / "renamed.so";
    // The copy can be loaded like the real library, but its file name belongs to no edition, so
    // there are no settings under which --editor could record the folder.
    std::filesystem::copy_file(programFolder() / "libtesselplug-touch.so", Renamed);
    const std::filesystem::path Missing = tempFolder() / "none.so";
    struct TBad {
        std::vector<std::string> Args;
        std::string Says;
    };
    // The cases go from a path that does not exist, through a bare name completed with the
    // program's folder and a directory, to an existing file that is no library.
    const TBad Cases[] = {
        {{"--plugin", Missing.string()},
         "--plugin: there is no plug-in library \"" + Missing.string() + "\""},
        {{"--plugin", "libtesselplug-none.so"},
         "there is no plug-in library \"" + (programFolder() / "libtesselplug-none.so").string() + "\""},
        {{"--plugin", tempFolder().string()}, "there is no plug-in library"},
        {{"--plugin", In.string()}, "Cannot load the plug-in: " + In.string()},
        {{"--plugin", Renamed.string(), "--editor", Editor.Folder.string()},
         "--editor: \"renamed.so\" is none of the editions' plug-ins (libtesselplug.so, "
         "libtesselplug-touch.so)"},
        {{"--plugin", ""}, "--plugin: the file name is empty"},
        {{"--plugin"}, "--plugin: the value is missing"},
    };
    // With the value gone beforehand, finding one after a refused run would prove that the host
    // had recorded a folder too early.
    SettingsStore::user().deleteValue(kVuzazovRoot, "Path");
    for (const TBad& Bad : Cases) {
        SCOPED_TRACE(Bad.Says);
        const THostOutput Run = RunHostPrinting(Bad.Args);
        EXPECT_TRUE(Run.Ended.exited);
        EXPECT_EQ(Run.Ended.exitCode, 2);
        EXPECT_NE(Run.Text.find(Bad.Says), std::string::npos) << Run.Text;
        EXPECT_FALSE(Editor.Ran());
        EXPECT_FALSE(std::filesystem::exists(Out));
        for (const TEditionTraits& Edition : kEditions)
            EXPECT_FALSE(SettingsStore::user().valueExists(Edition.SettingsRoot, "Path"));
    }
}

// Found out before the session, not after it when the edits would be lost.
TEST_F(TesselHost, OutputThatCannotBeWrittenIsRefusedBeforeTheEditorRuns) {
    // A plain file in the place of a folder: the path below it cannot be created, even by root.
    std::ofstream(tempFolder() / "a-file") << "not a folder";
    for (const std::filesystem::path& Unwritable :
         {tempFolder() / "no-such-folder" / "out.png", tempFolder() / "a-file" / "out.png"}) {
        SCOPED_TRACE(Unwritable);
        Out = Unwritable;
        const THostOutput Run = RunHostPrinting({});
        EXPECT_EQ(Run.Ended.exitCode, 2);
        EXPECT_NE(Run.Text.find("Cannot write " + Unwritable.string()), std::string::npos) << Run.Text;
        EXPECT_FALSE(Editor.Ran());
    }
    // Nothing of the check is left behind in a folder that takes the file.
    Out = tempFolder() / "ok" / "out.png";
    std::filesystem::create_directory(Out.parent_path());
    ASSERT_EQ(RunHost({}), 0);
    // The one entry is out.png itself; a trial file left by the check would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Out.parent_path()), {}), 1);
}

// A memory file system too small for the planes: the host is told, and lives. Run in a
// mount namespace of its own with a 512 KB /dev/shm; skipped where none can be made.
TEST_F(TesselHost, SharedMemoryTooSmallForThePlanesIsReportedAndTheHostLives) {
    // The last "sh" becomes the inner shell's $0, and the command appended later becomes "$@". The
    // mount is private to the new namespace, so the machine's own /dev/shm keeps its size.
    const std::vector<std::string> SmallShm{"/usr/bin/unshare",
                                            "--mount",
                                            "--propagation",
                                            "private",
                                            "/bin/sh",
                                            "-c",
                                            "mount -t tmpfs -o size=512k tmpfs /dev/shm && exec \"$@\"",
                                            "sh"};
    // The same wrapper is tried first with a program that does nothing, so missing rights skip the
    // test instead of failing it.
    std::vector<std::string> Probe = SmallShm;
    Probe.push_back("/bin/true");
    if (const ProcessResult Can = runProcess(Probe.front(), Probe); !Can.exited || Can.exitCode != 0)
        GTEST_SKIP() << "no mount namespace with a small /dev/shm can be made here";
    // 512 * 512 is 262144 bytes per plane. Two planes fill the 524288 bytes completely and the
    // third finds no room.
    Photo.resize(512, 512); // three planes of 256 KB
    writeImageFile(Photo, In);
    const THostOutput Run = RunHostPrinting({"--editor", Editor.Folder.string()}, SmallShm);
    // Touching a mapped page for which the file system has no room raises a signal that ends the
    // process, so a normal exit shows that the shortage was noticed beforehand.
    ASSERT_TRUE(Run.Ended.exited) << "killed by signal " << Run.Ended.signal;
    EXPECT_EQ(Run.Ended.exitCode, 1);
    EXPECT_NE(Run.Text.find("result -30904: Not Enough Memory !!"), std::string::npos) << Run.Text;
    EXPECT_FALSE(Editor.Ran());
    EXPECT_TRUE(readImageFile(Out).samePixels(Photo));
}

} // namespace
} // namespace tessel
