// Importing into the library: a layered file's layers and a flat picture, saved as a
// jacket template or a background pair and listed; the resolution a layered file carries;
// the background files' EXIF; and folder runs with their layer choices, progress, disk
// stop, failures and replacements.
#include "LibraryFixtures.h"
#include "catalogue/BackgroundEntry.h"
#include "catalogue/FolderImport.h"
#include "catalogue/ImportSource.h"
#include "catalogue/LibraryListing.h"
#include "catalogue/Thumbnails.h"
#include "engine/Bmp2Tiff.h"
#include "engine/PSDGraphic.h"
#include "engine/PictureFormats.h"
#include "engine/QvTIFFGraphic.h"
#include "imageio/ImageFile.h"
#include "imageio/JpegFile.h"
#include "imageio/tests/CodecTestImages.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

namespace tessel {
namespace {

namespace fs = std::filesystem;
using namespace librarytest;

// The template writer's resolution lives for the process: each test starts from the
// default and leaves it so.
class Import : public ::testing::Test {
protected:
    void SetUp() override { templateResolution() = TTemplateResolution{}; }
    void TearDown() override { templateResolution() = TTemplateResolution{}; }
};

ImageMetadata MetadataOf(const fs::path& File) {
    const std::vector<uint8_t> Bytes = readFileBytes(File);
    return decodeJpeg(Bytes.data(), Bytes.size()).metadata();
}

std::set<std::string> ListedNames(const std::vector<TLibraryEntry>& Entries) {
    std::set<std::string> Names;
    for (const TLibraryEntry& E : Entries)
        Names.insert(E.Name);
    return Names;
}

std::string SoftwareOf(const fs::path& File) {
    for (const JpegMarker& M : MetadataOf(File).markers)
        if (M.id == 0xE1) return codectest::exifSoftware(M.bytes);
    return "(no EXIF)";
}

TEST_F(Import, ALayeredFileBecomesAListedJacket) {
    const fs::path Folder = FreshFolder("layered");
    ImageBuffer Back = Filled(300, 400, 10, 20, 30, 255);
    ImageBuffer Jacket = Filled(300, 400, 40, 50, 60, 0);
    for (int Y = 200; Y < 400; ++Y)
        std::fill_n(Jacket.alphaRow(Y), 300, uint8_t(255)); // the lower half
    WriteBytes(Folder / "suit.psd", LayeredFile({Back, Jacket}, {"Back", ""}));

    TImportSource Source;
    ASSERT_EQ(LoadImportSource(Folder / "suit.psd", TLibraryKind::Jackets, Source), TSourceLoad::Loaded);
    ASSERT_EQ(Source.Layers.size(), 2u);
    EXPECT_EQ(Source.Layers[0].Name, "Back");
    EXPECT_EQ(Source.Layers[1].Name, "Unnamed");
    EXPECT_EQ(Source.CanvasWidth, 300);
    EXPECT_FALSE(Source.Resolution);

    const TLayerThumbnails Thumbnails = MakeLayerThumbnails(Source.Layers[1].Picture);
    EXPECT_EQ(Thumbnails.Stored.row(10)[3 * 48], 255);   // transparent top: white when stored
    EXPECT_EQ(Thumbnails.Shown.row(1)[3 * 20], 192);     // and the checkerboard when shown
    EXPECT_EQ(Thumbnails.Stored.row(80)[3 * 48], 40);    // the jacket's own colour below
    const fs::path Type = Folder / "Suits";
    fs::create_directories(Type);
    SaveJacketEntry(Type / "Dark.qvt", Source, 1, Thumbnails.Stored);

    const std::vector<TLibraryEntry> Listed = ListJackets(Type);
    ASSERT_EQ(Listed.size(), 1u);
    EXPECT_EQ(Listed[0].Name, "Dark");
    ImageBuffer Expected = Thumbnails.Stored;
    Expected.allocateAlpha(255);
    EXPECT_TRUE(Listed[0].Thumbnail.samePixels(Expected));
    const ImageBuffer Picture = LoadPicture(Type / "Dark.qvt");
    EXPECT_TRUE(Picture.samePixels(Source.Layers[1].Picture)); // its transparency kept
}

// A layered file of 300 pixels per inch gives a template of 300 per inch; a template
// written later in the run from a file without resolution carries the same.
TEST_F(Import, AResolutionCarriesIntoTheTemplates) {
    const fs::path Folder = FreshFolder("resolution");
    WriteBytes(Folder / "300.psd", LayeredFile({Filled(20, 20, 1, 2, 3)}, {}, 300));
    WriteBytes(Folder / "none.tif", encodeImage(Filled(20, 20, 1, 2, 3), ImageFormat::Tiff, {}));
    for (const char* Name : {"300.psd", "none.tif"}) {
        TImportSource Source;
        ASSERT_EQ(LoadImportSource(Folder / Name, TLibraryKind::Jackets, Source), TSourceLoad::Loaded);
        const fs::path Target = Folder / (std::string(Name) + ".qvt");
        SaveJacketEntry(Target, Source, 0, MakeLayerThumbnails(Source.Layers[0].Picture).Stored);
        const std::vector<uint8_t> Bytes = readFileBytes(Target);
        TQvTIFFGraphic Graphic;
        ASSERT_TRUE(Graphic.ReadProperties(Bytes, 0));
        EXPECT_DOUBLE_EQ(Graphic.Properties().XResolution, 300) << Name;
        EXPECT_DOUBLE_EQ(Graphic.Properties().YResolution, 300) << Name;
    }
}

// A JPEG becomes a background entry named like the file; both of its files carry the
// program's EXIF Software text and the source's other EXIF fields, at quality 100 and 60.
TEST_F(Import, AJpegBecomesAListedBackgroundWithItsMetadata) {
    const fs::path Folder = FreshFolder("jpeg");
    WriteBytes(Folder / "sky.jpg", JpegWithExif(400, 300));
    TImportSource Source;
    ASSERT_EQ(LoadImportSource(Folder / "sky.jpg", TLibraryKind::Backgrounds, Source), TSourceLoad::Loaded);
    ASSERT_EQ(Source.Layers.size(), 1u);
    EXPECT_EQ(Source.Layers[0].Name, "sky.jpg");
    const fs::path Type = Folder / "Outdoor";
    fs::create_directories(Type);
    ImageBuffer Thumbnail = MakeLayerThumbnails(Source.Layers[0].Picture).Stored;
    WriteBackgroundEntry(Source.Metadata, Type / "Sky.qvj", Thumbnail, Source.Layers[0].Picture);

    const std::vector<TLibraryEntry> Listed = ListBackgrounds(Type);
    ASSERT_EQ(Listed.size(), 1u);
    EXPECT_EQ(Listed[0].Path, Type / "Sky.qvj");
    for (const char* Name : {"Sky.qvj", "Sky.tmb"}) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(SoftwareOf(Type / Name), "Orvane Lustrix ");
        const ImageMetadata Metadata = MetadataOf(Type / Name);
        EXPECT_EQ(Metadata.dpiX, 200); // the source's resolution field kept
        EXPECT_EQ(Metadata.jpegEncoding->quality, std::string(Name) == "Sky.qvj" ? 100 : 60);
    }
    EXPECT_EQ(LoadPicture(Type / "Sky.qvj").width(), 400);
}

TEST_F(Import, WhatEachWindowTakes) {
    const fs::path Folder = FreshFolder("takes");
    const std::vector<uint8_t> Tiff = encodeImage(Filled(8, 8, 1, 2, 3), ImageFormat::Tiff, {});
    WriteBytes(Folder / "a.tiff", Tiff);
    WriteBytes(Folder / "a.jpg", JpegWithExif(16, 16));
    WriteBytes(Folder / "a.png", encodeImage(Filled(8, 8, 1, 2, 3), ImageFormat::Png, {}));
    WriteBytes(Folder / "tiff.psd", Tiff);
    WriteBytes(Folder / "empty.psd", LayeredFile({}));
    WriteBytes(Folder / "cut.psd", [] {
        std::vector<uint8_t> Bytes = LayeredFile({Filled(50, 50, 1, 2, 3)});
        Bytes.resize(Bytes.size() * 3 / 4);
        return Bytes;
    }());
    const struct {
        const char* File;
        TLibraryKind Kind;
        const char* Outcome;
    } Cases[] = {
        {"a.tiff", TLibraryKind::Jackets, "loaded"},    // ".tiff" loads as TIFF
        {"a.jpg", TLibraryKind::Jackets, "nothing"},    // jackets come from layered files and TIFF only
        {"tiff.psd", TLibraryKind::Jackets, "nothing"}, // not the layered reader's
        {"empty.psd", TLibraryKind::Jackets, "no layers"},
        {"cut.psd", TLibraryKind::Jackets, "error"},
        {"a.tiff", TLibraryKind::Backgrounds, "loaded"},
        {"a.jpg", TLibraryKind::Backgrounds, "loaded"},
        {"tiff.psd", TLibraryKind::Backgrounds, "loaded"}, // recognised: one picture
        {"a.png", TLibraryKind::Backgrounds, "File format not supported"},
        {"missing.jpg", TLibraryKind::Backgrounds, "error"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.File << (C.Kind == TLibraryKind::Jackets ? " jacket" : " background"));
        TImportSource Source;
        std::string Outcome;
        try {
            const TSourceLoad Load = LoadImportSource(Folder / C.File, C.Kind, Source);
            Outcome = Load == TSourceLoad::Loaded ? "loaded" : Load == TSourceLoad::NoLayers ? "no layers" : "nothing";
        } catch (const ImageFileError& Failure) {
            Outcome = std::string(Failure.what()) == "File format not supported" ? Failure.what() : "error";
        }
        EXPECT_EQ(Outcome, C.Outcome);
    }
}

// ---- folder runs ----

// A window's part in a run: scripted layer choices, the progress seen, a disk that can
// run out.
class TScriptedHost : public TFolderImportHost {
public:
    // By layer count, the answers to its questions in turn (a cancel when they run out).
    std::map<int, std::deque<std::optional<TLayerChoice>>> Answers;
    std::vector<std::string> Asked; // "file: layer count"
    std::vector<int> Progress_;
    std::optional<TDiskSpace> Space = TDiskSpace{uint64_t(1) << 40, uint64_t(1) << 41};

    std::optional<TLayerChoice> ChooseLayer(const TPSDGraphic& File, const fs::path& Path) override {
        Asked.push_back(Path.filename().string() + ": " + std::to_string(File.LayerCount()));
        std::deque<std::optional<TLayerChoice>>& Queue = Answers[File.LayerCount()];
        if (Queue.empty()) return std::nullopt;
        const std::optional<TLayerChoice> Answer = Queue.front();
        Queue.pop_front();
        return Answer;
    }
    void Progress(int Percent) override { Progress_.push_back(Percent); }
    std::optional<TDiskSpace> Disk() override { return Space; }
};

// Layers 0..Count-1, each of its own colour (blue byte = 10 × index).
std::vector<ImageBuffer> NumberedLayers(int Count) {
    std::vector<ImageBuffer> Layers;
    for (int I = 0; I < Count; ++I)
        Layers.push_back(Filled(40, 30, uint8_t(10 * I), 50, 60));
    return Layers;
}

int LayerInTemplate(const fs::path& File) {
    return LoadPicture(File).row(5)[0] / 10;
}

TEST_F(Import, ALayerChoiceKeptServesTheRestOfTheRun) {
    const fs::path Source = FreshFolder("choices");
    for (const char* Name : {"a.psd", "b.psd", "c.psd"})
        WriteBytes(Source / Name, LayeredFile(NumberedLayers(2)));
    WriteBytes(Source / "one.psd", LayeredFile(NumberedLayers(1)));
    WriteBytes(Source / "eleven.psd", LayeredFile(NumberedLayers(11)));
    WriteBytes(Source / "none.psd", LayeredFile({}));

    {
        const fs::path Target = FreshFolder("choices-kept");
        TScriptedHost Host;
        Host.Answers[2] = {TLayerChoice{1, true}};
        Host.Answers[11] = {TLayerChoice{10, false}};
        EXPECT_EQ(ImportFolder(Source, Target, TLibraryKind::Jackets, Host), TFolderRunEnd::Done);
        // Asked once for two layers and once for eleven; never for one layer or none.
        std::multiset<std::string> Counts;
        for (const std::string& Question : Host.Asked)
            Counts.insert(Question.substr(Question.find(':')));
        EXPECT_EQ(Counts, (std::multiset<std::string>{": 2", ": 11"}));
        for (const char* Name : {"a.qvt", "b.qvt", "c.qvt"})
            EXPECT_EQ(LayerInTemplate(Target / Name), 1) << Name;
        EXPECT_EQ(LayerInTemplate(Target / "one.qvt"), 0);
        EXPECT_EQ(LayerInTemplate(Target / "eleven.qvt"), 10);
        EXPECT_FALSE(fs::exists(Target / "none.qvt"));
        EXPECT_EQ(ListJackets(Target).size(), 5u);
        EXPECT_EQ(Host.Progress_, (std::vector<int>{0, 17, 33, 50, 67, 83, 100}));
    }
    {
        // Not kept: asked for every two-layer file; a cancel takes the last choice.
        const fs::path Target = FreshFolder("choices-each");
        TScriptedHost Host;
        Host.Answers[2] = {std::nullopt, TLayerChoice{0, false}, std::nullopt};
        ImportFolder(Source, Target, TLibraryKind::Jackets, Host);
        std::vector<std::string> TwoLayerFiles;
        for (const std::string& Question : Host.Asked)
            if (Question.ends_with(": 2")) TwoLayerFiles.push_back(Question.substr(0, 1));
        ASSERT_EQ(TwoLayerFiles.size(), 3u);
        // The first two-layer file was cancelled with no earlier choice: not imported.
        EXPECT_FALSE(fs::exists(Target / (TwoLayerFiles[0] + ".qvt")));
        EXPECT_EQ(LayerInTemplate(Target / (TwoLayerFiles[1] + ".qvt")), 0);
        EXPECT_EQ(LayerInTemplate(Target / (TwoLayerFiles[2] + ".qvt")), 0);
    }
}

// A background run skips a ".tif" no reader knows and ends at a layered file cut short
// with the reader's error after that file's progress step; entries written before stay.
TEST_F(Import, ABackgroundRunEndsAtAFileThatCannotBeRead) {
    const fs::path Source = FreshFolder("bg-run");
    WriteBytes(Source / "first.jpg", JpegWithExif(64, 48));
    WriteBytes(Source / "second.bmp", encodeImage(Filled(30, 20, 1, 2, 3), ImageFormat::Bmp, {}));
    WriteBytes(Source / "fake.tif", {'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'f', 'f'});
    std::vector<uint8_t> Cut = LayeredFile(NumberedLayers(1));
    Cut.resize(Cut.size() - 200);
    WriteBytes(Source / "cut.psd", Cut);
    WriteBytes(Source / "notes.txt", {1});

    std::vector<std::string> Order; // as the run meets them
    for (const auto& Entry : fs::directory_iterator(Source))
        if (Entry.path().extension() != ".txt") Order.push_back(Entry.path().stem().string());

    const fs::path Target = FreshFolder("bg-run-target");
    TScriptedHost Host;
    std::string Failure;
    try {
        ImportFolder(Source, Target, TLibraryKind::Backgrounds, Host);
    } catch (const ImageFileError& E) {
        Failure = E.what();
    }
    EXPECT_FALSE(Failure.empty());
    std::set<std::string> Expected;
    int Handled = 0;
    for (const std::string& Name : Order) {
        if (Name == "cut") {
            ++Handled;
            break;
        }
        if (Name == "fake") continue; // skipped, no progress
        ++Handled;
        Expected.insert(Name);
    }
    EXPECT_EQ(ListedNames(ListBackgrounds(Target)), Expected);
    ASSERT_EQ(Host.Progress_.size(), size_t(Handled) + 1);
    EXPECT_EQ(Host.Progress_.back(), Handled * 25); // four importable files
    for (const std::string& Name : Expected)
        EXPECT_EQ(SoftwareOf(Target / (Name + ".qvj")), "Orvane Lustrix ");
}

// Entries of the same name are replaced once the new files are complete: no work files
// stay behind; with too little free disk the run stops before writing anything.
TEST_F(Import, SameNamesAreReplacedWholeAndALowDiskStops) {
    const fs::path Source = FreshFolder("replace");
    WriteBytes(Source / "x.jpg", JpegWithExif(64, 48));
    const fs::path Target = FreshFolder("replace-target");
    WriteBytes(Target / "x.qvj", {1, 2, 3});
    WriteBytes(Target / "x.tmb", {4, 5, 6});
    TScriptedHost Host;
    EXPECT_EQ(ImportFolder(Source, Target, TLibraryKind::Backgrounds, Host), TFolderRunEnd::Done);
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Target))
        Names.insert(Entry.path().filename().string());
    EXPECT_EQ(Names, (std::set<std::string>{"x.qvj", "x.tmb"}));
    EXPECT_EQ(LoadPicture(Target / "x.qvj").width(), 64);
    EXPECT_EQ(LoadPicture(Target / "x.tmb").width(), 96);

    const fs::path Empty = FreshFolder("replace-low");
    Host.Space = TDiskSpace{kFolderRunMinFreeBytes - 1, uint64_t(1) << 40};
    Host.Progress_.clear();
    EXPECT_EQ(ImportFolder(Source, Empty, TLibraryKind::Backgrounds, Host), TFolderRunEnd::DiskFull);
    EXPECT_TRUE(fs::is_empty(Empty));
    EXPECT_EQ(Host.Progress_, std::vector<int>{0});

    EXPECT_EQ(ImportFolder(FreshFolder("replace-none"), Empty, TLibraryKind::Backgrounds, Host),
              TFolderRunEnd::NoFiles);
    EXPECT_EQ(CountImportableFiles(Source, TLibraryKind::Jackets), 0);
    EXPECT_EQ(CountImportableFiles(Source, TLibraryKind::Backgrounds), 1);
}

} // namespace
} // namespace tessel
