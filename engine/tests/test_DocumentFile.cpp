/*
 * Saves small pictures as JPEG or TIFF, reads them back, and checks pixels, profile, resolution,
 * orientation and file mode. The failure tests break a save at different points and then compare
 * the target's bytes and the folder's entries with what was there before. Tests that touch the
 * disk start from an emptied folder of their own, so a leftover work file shows up as an extra
 * entry. The last tests cover the choice of the folder a save starts in and the copying between
 * row-ordered pictures and column planes under different worker limits.
 */
#include "engine/DocumentFile.h"

#include "engine/PicturePlanes.h"
#include "engine/core.h"
#include "imageio/ImageFile.h"
#include "imageio/tests/CodecTestImages.h"
#include "platform/Folders.h"
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

using namespace tessel;
using namespace tessel::codectest;
namespace fs = std::filesystem;

namespace {

// The folder is named after the running test and emptied first, so files from an earlier run
// cannot affect the entry checks. It must be called from inside a test, since current_test_info()
// is null elsewhere.
fs::path freshFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = tempFolder() / (std::string(test->test_suite_name()) + "." + test->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Directory iteration has no fixed order, so callers compare the list only when one entry is
// expected and otherwise check its size.
std::vector<fs::path> entriesIn(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

std::vector<uint8_t> randomBytes(size_t size) {
    // The size is the seed, so a given size yields the same bytes in every run and a failure can
    // be repeated.
    std::mt19937_64 generator(size);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = uint8_t(generator() >> 56);
    return bytes;
}

// Bytes shaped as an ICC profile: its size in the header and the "acsp" signature.
std::vector<uint8_t> profileBytes(size_t size) {
    std::vector<uint8_t> icc = randomBytes(size);
    // The size is stored with its high byte first: 3000 becomes 0, 0, 11, 184. The buffer needs at
    // least 40 bytes, because the signature below fills offsets 36 to 39.
    icc[0] = uint8_t(size >> 24), icc[1] = uint8_t(size >> 16), icc[2] = uint8_t(size >> 8),
    icc[3] = uint8_t(size);
    std::copy_n("acsp", 4, icc.begin() + 36);
    return icc;
}

// The largest difference at the centres of the blocks of a blockImage of 16-pixel blocks,
// where JPEG keeps the colours; -1 for another size.
int blockCentreDifference(const ImageBuffer& a, const ImageBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int worst = 0;
    // Starting at 8 and stepping by 16 hits the block centres; a 48 × 32 picture is sampled at x =
    // 8, 24, 40 and y = 8, 24. Pixels near block borders are left out because JPEG blends colours
    // across them.
    for (int y = 8; y < a.height(); y += 16)
        for (int x = 8; x < a.width(); x += 16)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(a.row(y)[3 * x + c] - b.row(y)[3 * x + c]));
    return worst;
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
    return readFileBytes(path);
}

// Runs Save without the right to create files in Folder: as another user when the tests
// run as root (who may write anywhere), otherwise with the folder made read-only.
int saveWithoutWriteRight(const fs::path& Folder, const std::function<int()>& Save) {
    if (::geteuid() != 0) {
        ::chmod(Folder.c_str(), 0555);
        const int Error = Save();
        ::chmod(Folder.c_str(), 0755);
        return Error;
    }
    // Root rights are given up in a child process, because after setuid the process could not take
    // them back and the later tests would run as the other user.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, since setgid needs the rights that setuid gives away.
        // Status 99 marks a failed switch, so it cannot pass for a result of Save. _exit leaves
        // without running the exit handlers and stream flushes inherited from the parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(Save());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit status carries only the low eight bits, so Save must return a code from 0 to 255. A
    // child ended by a signal gives -1, which matches none of those codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(DocumentFile, FinalNameIsTheOneTheQuestionAndTheWriteUse) {
    struct Case {
        const char* given;
        TSaveKind kind;
        const char* written;
    };
    // The table covers a long form of the extension, upper case, the right extension already
    // present, none at all and one of another format. The last row shows that only the final
    // suffix is replaced, so the dot inside "my.photo" survives.
    for (const Case& c : {Case{"/p/portrait.jpeg", TSaveKind::Jpeg, "/p/portrait.jpg"},
                          Case{"/p/portrait.JPG", TSaveKind::Jpeg, "/p/portrait.jpg"},
                          Case{"/p/portrait.jpg", TSaveKind::Jpeg, "/p/portrait.jpg"},
                          Case{"/p/portrait", TSaveKind::Jpeg, "/p/portrait.jpg"},
                          Case{"/p/scan.bmp", TSaveKind::Tiff, "/p/scan.tif"},
                          Case{"/p/scan.TIFF", TSaveKind::Tiff, "/p/scan.tif"},
                          Case{"/p/my.photo.tif", TSaveKind::Jpeg, "/p/my.photo.jpg"}}) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(SaveFileName(c.given, c.kind), fs::path(c.written));
    }
}

TEST(DocumentFile, JpegProfileChunksReassembleToTheOriginalBytes) {
    const fs::path file = freshFolder() / "face.jpg";
    struct Case {
        size_t size;
        std::vector<size_t> markerLengths;
    };
    // Each marker spends 14 bytes on the ICC label, chunk number and chunk count, which leaves
    // 65533 - 14 = 65519 for the profile. So 65519 bytes fit in one marker, 65520 leave 1 + 14 =
    // 15 for a second, and 70000 leave 4481 + 14 = 4495.
    for (const Case& c : {Case{65519, {65533}}, Case{65520, {65533, 15}}, Case{70000, {65533, 4495}}}) {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> profile = randomBytes(c.size);
        ASSERT_TRUE(
            WriteDocumentFile(blockImage(2, 2, 8), file, {.Kind = TSaveKind::Jpeg, .Profile = profile}).Ok());
        std::vector<size_t> lengths;
        // 0xE2 is the APP2 marker, where JPEG files carry ICC profiles; the other segments are
        // passed over.
        for (const Segment& s : jpegSegments(fileBytes(file)))
            if (s.id == 0xE2) lengths.push_back(s.data.size());
        EXPECT_EQ(lengths, c.markerLengths);
        EXPECT_EQ(readImageFile(file).metadata().icc, profile);
    }
}

TEST(DocumentFile, TiffKeepsProfileAndResolution) {
    const fs::path file = freshFolder() / "scan.tif";
    const std::vector<uint8_t> profile = profileBytes(3000);
    const ImageBuffer picture = patternImage(9, 7);
    ASSERT_TRUE(
        WriteDocumentFile(picture, file, {.Kind = TSaveKind::Tiff, .Profile = profile, .Dpi = 240}).Ok());
    const ImageBuffer back = readImageFile(file);
    EXPECT_EQ(back.metadata().icc, profile);
    EXPECT_EQ(back.metadata().dpiX, 240);
    // The TIFF has to return exactly the same pixels, unlike the JPEG tests, which allow a small
    // difference.
    EXPECT_TRUE(back.samePixels(picture));
}

TEST(DocumentFile, EveryOrientationIsSavedUprightWithOrientationOne) {
    const fs::path folder = freshFolder();
    const ImageBuffer upright = blockImage(3, 2, 16);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // The photo as opened: pixels already upright, the camera's tag in its parameters.
        const fs::path source = folder / "camera.jpg";
        // The pixels are stored turned as the camera would store them, and the EXIF block tells
        // the reader how to turn them back. The high quality keeps the loss of this first encoding
        // small, as a second one follows when the picture is saved.
        const std::vector<uint8_t> stored = insertAfterSoi(
            encodeImage(storedForOrientation(upright, orientation), ImageFormat::Jpeg, {.jpegQuality = 98}),
            {{0xE1, exifBlock(orientation, false, 300)}});
        writeFileAtomically(source, stored);
        const ImageBuffer opened = readImageFile(source);
        // The reader hands out upright pixels but still reports the camera's tag. Copying that tag
        // into the saved file would make a viewer turn the picture a second time, so the save has
        // to write 1 instead.
        ASSERT_EQ(opened.metadata().orientation, orientation);
        ASSERT_LE(blockCentreDifference(opened, upright), 10);

        const fs::path saved = folder / "saved.jpg";
        ASSERT_TRUE(WriteDocumentFile(opened, saved, {.Source = &opened.metadata()}).Ok());
        const ImageBuffer back = readImageFile(saved);
        EXPECT_EQ(back.metadata().orientation, 1);
        EXPECT_EQ(back.metadata().dpiX, 300) << "the source's resolution is kept";
        // The helper returns -1 for a size mismatch, which would satisfy the upper bound below;
        // this lower bound catches it.
        EXPECT_GE(blockCentreDifference(back, upright), 0) << "same size as upright";
        EXPECT_LE(blockCentreDifference(back, upright), 12);
        bool exifFound = false;
        // 0xE1 is APP1, which can hold XMP as well as EXIF. The first letter picks out the EXIF
        // block, and the length test comes before the bytes are read.
        for (const Segment& s : jpegSegments(fileBytes(saved)))
            if (s.id == 0xE1 && s.data.size() > 6 && s.data[0] == 'E') {
                exifFound = true;
                EXPECT_EQ(exifOrientation(s.data), 1);
            }
        EXPECT_TRUE(exifFound) << "the source's EXIF block is carried over";
    }
}

TEST(DocumentFile, ReplacingKeepsOneFileAndItsMode) {
    const fs::path folder = freshFolder();
    const fs::path file = folder / "name.jpg";
    writeFileAtomically(file, "old picture");
    ::chmod(file.c_str(), 0604);
    ASSERT_TRUE(WriteDocumentFile(blockImage(1, 1, 8), file, {}).Ok());
    EXPECT_EQ(entriesIn(folder), std::vector<fs::path>{"name.jpg"});
    // Mode 0604 is not what a newly created file usually gets, so finding it here shows that the
    // replaced file's mode was carried over to the new one.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0604));
    EXPECT_EQ(readImageFile(file).width(), 8);
}

TEST(DocumentFile, FailuresLeaveTheOldFileAndNoWorkFile) {
    const fs::path folder = freshFolder();
    const fs::path file = folder / "name.jpg";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeFileAtomically(file, old);

    // A failure between the write and the rename.
    const TSaveResult injected = WriteDocumentFile(blockImage(1, 1, 8), file, {}, [&](const fs::path& work) {
        // The hook runs once the work file is complete and before it takes the final name. The
        // work file must sit in the target's folder, because a rename replaces a file in one step
        // only within one file system.
        EXPECT_EQ(work.parent_path(), file.parent_path());
        EXPECT_GT(fs::file_size(work), 0u);
        throw std::runtime_error("power cut");
    });
    EXPECT_EQ(injected.Error, kSaveOtherError);
    EXPECT_EQ(injected.Reason, "power cut");
    EXPECT_EQ(fileBytes(file), old);
    EXPECT_EQ(entriesIn(folder), std::vector<fs::path>{"name.jpg"});

    // The new file vanishing before it is renamed.
    const TSaveResult vanished =
        WriteDocumentFile(blockImage(1, 1, 8), file, {}, [](const fs::path& work) { fs::remove(work); });
    // With the work file gone, the rename has nothing to move; this is reported as a failed
    // replacement and not as the general error that an exception gives.
    EXPECT_EQ(vanished.Error, kSaveNotReplaced);
    EXPECT_EQ(fileBytes(file), old);

    // A folder in the way of the name: the rename fails.
    fs::create_directories(folder / "busy.jpg" / "inside");
    // A file cannot be renamed over a directory, and the nested folder shows that the save does
    // not clear the obstacle away.
    EXPECT_EQ(WriteDocumentFile(blockImage(1, 1, 8), folder / "busy.jpg", {}).Error, kSaveNotReplaced);
    EXPECT_TRUE(fs::is_directory(folder / "busy.jpg" / "inside"));

    // A profile too large for the JPEG markers is refused before anything is written.
    const std::vector<uint8_t> huge(255 * 65519 + 1, 3);
    // The chunk number is a single byte, so at most 255 chunks of 65519 bytes can be numbered,
    // 16707345 bytes in all. This profile is one byte longer.
    EXPECT_EQ(WriteDocumentFile(blockImage(1, 1, 8), file, {.Profile = huge}).Error, kSaveOtherError);
    EXPECT_EQ(fileBytes(file), old);
    // The two entries are name.jpg and the busy.jpg folder, so none of the failed saves left a
    // work file behind.
    EXPECT_EQ(entriesIn(folder).size(), 2u);
}

TEST(DocumentFile, ReadOnlyFolderGivesError20WithTheOldFileIntact) {
    const fs::path folder = freshFolder();
    const fs::path file = folder / "name.jpg";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeFileAtomically(file, old);
    const int error = saveWithoutWriteRight(folder, [&] {
        const TSaveResult result = WriteDocumentFile(blockImage(1, 1, 8), file, {});
        // The lambda may run in a child process whose memory the test cannot see, so both findings
        // travel in one number: 98 for a missing reason text, otherwise the error code.
        return result.Reason.empty() ? 98 : result.Error;
    });
    EXPECT_EQ(error, kSaveIOError);
    EXPECT_EQ(fileBytes(file), old);
    EXPECT_EQ(entriesIn(folder), std::vector<fs::path>{"name.jpg"});
}

TEST(DocumentFile, DocumentPictureRoundTripsThroughADocument) {
    const ImageBuffer picture = patternImage(13, 6);
    const auto document = CreateDocumentFromPicture(picture, nullptr);
    ASSERT_EQ(document->GetWidth(), 13);
    EXPECT_TRUE(DocumentPicture(*document).samePixels(picture));
}

TEST(DocumentFile, SaveStartsInTheFixedFolderThenTheDocumentsFolder) {
    const fs::path folder = freshFolder();
    // The fallback folder is not created, yet it is the expected answer in several cases: it is
    // returned without having to exist.
    const fs::path fixed = folder / "fixed", photos = folder / "photos", fallback = folder / "home";
    fs::create_directories(fixed);
    fs::create_directories(photos);
    const fs::path photo = photos / "portrait.jpg", lost = folder / "gone" / "portrait.jpg";
    // The rows give the order of choice: the fixed folder if it is switched on, named and present,
    // then the document's own folder if it exists and is not private, then the fallback.
    const struct {
        const char* name;
        TFixedSaveFolder preference;
        fs::path document;
        fs::path expected;
    } cases[] = {
        {"fixed folder used", {true, fixed}, photo, fixed},
        {"fixed folder not used", {false, fixed}, photo, photos},
        {"fixed folder missing", {true, folder / "nowhere"}, photo, photos},
        {"fixed folder empty", {true, {}}, photo, photos},
        {"document's folder missing", {}, lost, fallback},
        {"no document file", {}, {}, fallback},
        {"both missing", {true, folder / "nowhere"}, lost, fallback},
        // A scan opened from the private temporary folder: that folder goes at exit.
        {"document in the private folder", {}, privateTempFolder() / "scan-1.tif", fallback},
        {"document below the private folder", {}, privateTempFolder() / "Qv" / "a.tif", fallback},
    };
    // This folder has to exist; otherwise its case would reach the fallback because the folder is
    // missing, and would not test that places below the private folder are refused.
    fs::create_directories(privateTempFolder() / "Qv");
    for (const auto& c : cases)
        EXPECT_EQ(SaveStartFolder(c.preference, c.document, fallback), c.expected) << c.name;
}

namespace {

// The layer's value at document point (x, y), 0 where it does not reach.
uint8_t planeAt(const TChannel& plane, int x, int y) {
    // Document coordinates are turned into plane coordinates by taking off the layer's offset:
    // with Left at -2, document x = 0 reads column 2.
    const int cx = x - plane.Left(), cy = y - plane.Top();
    if (cx < 0 || cy < 0 || cx >= plane.Width() || cy >= plane.Height()) return 0;
    return plane.Column(cx)[cy];
}

void fillLayer(TDABLayer& layer, uint32_t seed) {
    std::mt19937 generator(seed);
    for (TChannel* plane : {&layer.R, &layer.G, &layer.B})
        for (int x = 0; x < plane->Width(); ++x)
            for (int y = 0; y < plane->Height(); ++y)
                plane->Column(x)[y] = uint8_t(generator());
}

} // namespace

// Pictures in and out of column planes, in tiles over several threads, give exactly what a
// pixel-by-pixel copy gives, for sizes around the tile size and layers not at the origin.
TEST(DocumentFile, PictureTilesMatchAPixelByPixelCopy) {
    const struct { int w, h; } sizes[] = {{1, 1}, {17, 5}, {64, 64}, {65, 130}, {200, 3}, {3, 200}};
    for (const unsigned workers : {1u, 3u, 8u}) {
        // The limit is a local object, so it covers one round of the loop and ends before the next
        // worker count is tried.
        const TParallelWorkersCap limit(workers);
        for (const auto& size : sizes) {
            const ImageBuffer picture = patternImage(size.w, size.h);
            TDABLayer layer(size.w, size.h);
            ImportPicture(picture, layer);
            int wrong = 0;
            for (int y = 0; y < size.h; ++y)
                for (int x = 0; x < size.w; ++x) {
                    const uint8_t* p = picture.row(y) + 3 * x;
                    // Picture rows hold blue, green, red in that order, while the layer keeps a
                    // separate plane for each. Mismatches are counted so that a broken copy gives
                    // one message per size instead of one per pixel.
                    wrong += layer.B.Column(x)[y] != p[0] || layer.G.Column(x)[y] != p[1] ||
                             layer.R.Column(x)[y] != p[2];
                }
            EXPECT_EQ(wrong, 0) << size.w << " x " << size.h << " on " << workers;
            ImageBuffer back(size.w, size.h);
            ExportPicture(layer, back);
            EXPECT_TRUE(back.samePixels(picture)) << size.w << " x " << size.h << " on " << workers;
            const auto copy = CopyLayer(layer);
            for (int x = 0; x < size.w; ++x)
                ASSERT_EQ(std::memcmp(copy->G.Column(x), layer.G.Column(x), size_t(size.h)), 0);
        }
        // Layers inside, across the edges of, and outside the picture.
        const struct {
            // The first layer lies wholly inside the 90 × 70 picture. The second crosses the left
            // edge, the third covers x from -10 to 89 and y from -7 to 72 and so the entire
            // picture, and the fourth starts at x = 200, beyond the right edge.
            int w, h, left, top;
        } layers[] = {{5, 4, 3, 2}, {70, 9, -2, 60}, {100, 80, -10, -7}, {4, 4, 200, 0}};
        for (const auto& placed : layers) {
            TDABLayer layer(placed.w, placed.h, placed.left, placed.top);
            fillLayer(layer, uint32_t(placed.w * 31 + placed.top));
            ImageBuffer picture(90, 70);
            ExportPicture(layer, picture);
            int wrong = 0;
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 90; ++x) {
                    const uint8_t* p = picture.row(y) + 3 * x;
                    // Where the layer does not reach, planeAt gives 0, so the export is also
                    // required to leave black there.
                    wrong += p[0] != planeAt(layer.B, x, y) || p[1] != planeAt(layer.G, x, y) ||
                             p[2] != planeAt(layer.R, x, y);
                }
            EXPECT_EQ(wrong, 0) << placed.left << ", " << placed.top << " on " << workers;
        }
    }
}
