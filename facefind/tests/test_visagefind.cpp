/*
 * Tests the detection exports on a real portrait, with OpenCV's own detector as the yardstick.
 * Images pass through packed, which gives them the row layout the library reads, and results come
 * back through detect as boxes. The eye tests depend on the face test's subject: they first detect
 * the face and then search only that cut-out. Output buffers are filled with a sentinel
 * beforehand, so a write outside the offered room shows up. The remaining cases cover refused
 * arguments, a cascade file that changes between calls, and the symbols the shared library
 * exposes.
 */
#include "facefind/visagefind.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace tessel;

namespace {

// Far larger than any coordinate in the test images, so a slot still holding it was not written.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// Resolves to the folder of the running test program, so the cascades and the library are found
// whatever the working folder is.
std::filesystem::path programFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string cascadePath(const char* name) {
    return (programFolder() / "HaarCascade" / name).string();
}

// The string is static, so pointers taken from it with c_str() stay valid for the whole run; the
// tests keep such pointers in variables and tables.
const std::string& faceCascade() {
    static const std::string path = cascadePath("haarcascade_frontalface_alt.xml");
    return path;
}

const std::string& eyeCascade() {
    static const std::string path = cascadePath("haarcascade_eye.xml");
    return path;
}

using TDetect = int32_t (*)(int32_t, int32_t, int32_t, const uint8_t*, const char*, int32_t*, int32_t);

// A packed copy of an image in the layout the library reads: rows of exactly
// width * channels bytes.
struct TPacked {
    cv::Mat pixels;
    // elemSize is the bytes of one pixel over all channels: three 8-bit channels give 3 * 8 = 24.
    int32_t bitsPerPixel() const { return int32_t(pixels.elemSize() * 8); }
};

// The clone is what packs the rows. A cut-out of a larger image keeps its parent's row distance:
// 501 B, G, R pixels cut from the 512-wide portrait lie 1536 bytes apart, but 1503 after cloning.
TPacked packed(const cv::Mat& image) {
    return {image.clone()};
}

// The 512 x 512 portrait, B, G, R.
const cv::Mat& portrait() {
    // Read once and shared. A failed read gives an empty image instead of an exception, which is
    // why the first detection test checks for it.
    static const cv::Mat image = cv::imread(TESSEL_TEST_FIXTURES "/astronaut.png", cv::IMREAD_COLOR);
    return image;
}

struct TBox {
    int32_t left, right, top, bottom;
    bool operator==(const TBox&) const = default;
};

// Each box takes four numbers in the order left, right, top, bottom, so box 1 starts at out[4].
// The caller must pass a count that out has room for.
std::vector<TBox> boxesOf(const std::vector<int32_t>& out, int32_t count) {
    std::vector<TBox> boxes;
    for (int32_t i = 0; i < count; ++i)
        boxes.push_back({out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]});
    return boxes;
}

// Runs a detection export with room for `capacity` objects; the boxes written.
std::vector<TBox> detect(TDetect fn, const TPacked& image, const std::string& cascade,
                         int32_t capacity = 100) {
    // Four numbers per object, so the default capacity of 100 makes 400 slots.
    std::vector<int32_t> out(size_t(4 * capacity), kSentinel);
    const int32_t n = fn(image.pixels.cols, image.pixels.rows, image.bitsPerPixel(), image.pixels.data,
                         cascade.c_str(), out.data(), capacity);
    // These expectations do not stop the test; a negative result is recorded as a failure and then
    // read as no boxes.
    EXPECT_GE(n, 0);
    EXPECT_LE(n, capacity);
    return boxesOf(out, std::max(n, 0));
}

// What OpenCV's detector finds on the same grey pixels with the same settings.
std::vector<TBox> reference(const cv::Mat& grey, const std::string& cascade, int minWindow) {
    cv::CascadeClassifier classifier(cascade);
    std::vector<cv::Rect> found;
    classifier.detectMultiScale(grey, found, 1.1, 2, cv::CASCADE_DO_CANNY_PRUNING,
                                cv::Size(minWindow, minWindow));
    std::vector<TBox> boxes;
    for (const cv::Rect& r : found)
        boxes.push_back({r.x, r.x + r.width, r.y, r.y + r.height});
    // The same order as the library's sort. Comparing bottoms after equal tops amounts to
    // comparing heights, and rights after equal lefts to comparing widths, so the two lists can be
    // compared element by element.
    std::sort(boxes.begin(), boxes.end(), [](const TBox& a, const TBox& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return boxes;
}

// The detections centred where the astronaut's head is: left of centre in the
// upper part of the photo.
std::vector<TBox> onTheHead(const std::vector<TBox>& faces) {
    std::vector<TBox> head;
    for (const TBox& f : faces) {
        // Only the centre counts, not the size. A box from 180 to 280 across and 70 to 170 down
        // has its centre at (230, 120) and is kept.
        const int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
        if (cx > 170 && cx < 290 && cy > 60 && cy < 170) head.push_back(f);
    }
    return head;
}

// Gives an all-zero box unless exactly one detection lies on the head. faceRegion then cuts out an
// empty image, which makes the tests built on it fail at their first assertion instead of
// searching a wrong area.
TBox theFace() {
    const std::vector<TBox> head = onTheHead(detect(detectface, packed(portrait()), faceCascade()));
    return head.size() == 1 ? head[0] : TBox{};
}

TPacked faceRegion() {
    const TBox face = theFace();
    return packed(portrait()(cv::Rect(face.left, face.top, face.right - face.left, face.bottom - face.top)));
}

} // namespace

// The detector's fixed settings (two neighbours) also take a patch of the suit
// lower down for a face; the head itself is found once, at a plausible size.
TEST(Detection, FindsTheFaceOfThePortrait) {
    ASSERT_FALSE(portrait().empty());
    const std::vector<TBox> head = onTheHead(detect(detectface, packed(portrait()), faceCascade()));
    ASSERT_EQ(head.size(), 1u);
    const TBox face = head[0];
    EXPECT_GE(face.right - face.left, 80);
    EXPECT_LE(face.right - face.left, 140);
    EXPECT_EQ(face.right - face.left, face.bottom - face.top);
}

TEST(Detection, FindsTwoEyesInTheFace) {
    const TPacked face = faceRegion();
    ASSERT_FALSE(face.pixels.empty());
    const std::vector<TBox> eyes = detect(detecteyes, face, eyeCascade());
    ASSERT_EQ(eyes.size(), 2u);
    // Rows count downwards, so a centre below this number lies in the upper half of the face.
    const int halfHeight = face.pixels.rows / 2;
    for (const TBox& eye : eyes)
        EXPECT_LT((eye.top + eye.bottom) / 2, halfHeight);
    // One eye on each side of the face's middle.
    const int middle = face.pixels.cols / 2;
    // The list is sorted by top edge first, so either eye may come first; the minimum and maximum
    // below make the check independent of that.
    const int centre0 = (eyes[0].left + eyes[0].right) / 2, centre1 = (eyes[1].left + eyes[1].right) / 2;
    EXPECT_LT(std::min(centre0, centre1), middle);
    EXPECT_GT(std::max(centre0, centre1), middle);
}

// Grey, B, G, R and B, G, R, A buffers of an odd width (rows not a multiple of
// four bytes) give exactly what OpenCV finds on the grey pixels, for both
// exports, listed top to bottom.
TEST(Detection, ReadsEveryPixelLayoutAsPackedRows) {
    // At 501 pixels wide, a grey row has 501 bytes and a B, G, R row 1503. A reader that assumed
    // rows padded to four bytes would drift further off with each row.
    const cv::Mat bgr = portrait()(cv::Rect(3, 0, 501, 497));
    cv::Mat grey, bgra;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    // The least window sizes, 40 for faces and 24 for eyes, must match what the two exports use,
    // or the lists may differ.
    const std::vector<TBox> faces = reference(grey, faceCascade(), 40);
    const std::vector<TBox> eyes = reference(grey, eyeCascade(), 24);
    // Two empty lists would compare equal and prove nothing, so the reference must find something
    // first.
    ASSERT_FALSE(faces.empty());
    ASSERT_FALSE(eyes.empty());
    for (const cv::Mat& layout : {grey, bgr, bgra}) {
        const TPacked image = packed(layout);
        SCOPED_TRACE(image.bitsPerPixel());
        EXPECT_EQ(detect(detectface, image, faceCascade()), faces);
        EXPECT_EQ(detect(detecteyes, image, eyeCascade()), eyes);
    }
}

TEST(Detection, NothingFoundLeavesOutUntouched) {
    const TPacked flat = packed(cv::Mat(300, 400, CV_8UC3, cv::Scalar(90, 120, 150)));
    std::array<int32_t, 8> out;
    out.fill(kSentinel);
    for (TDetect fn : {detectface, detecteyes}) {
        // Both exports get the face cascade; in an image of one flat colour there is nothing for
        // either to find. Result 0 here means a successful search, and out has room for exactly
        // two objects.
        EXPECT_EQ(fn(400, 300, 24, flat.pixels.data, faceCascade().c_str(), out.data(), 2), 0);
        for (int32_t v : out)
            EXPECT_EQ(v, kSentinel);
    }
}

// The room offered bounds the writes; the result tells how much room all need.
TEST(Detection, CapacityBoundsWritesAndTheRetryGetsAll) {
    const TPacked face = faceRegion();
    const auto& px = face.pixels;
    const char* cascade = eyeCascade().c_str();

    // Asking with no room is allowed even with a null out, and gives the count needed to size the
    // buffer for the retry.
    const int32_t total = detecteyes(px.cols, px.rows, 24, px.data, cascade, nullptr, 0);
    ASSERT_EQ(total, 2);

    // Room for three boxes, though only one is offered: slots 0 to 3 may change and 4 to 11 must
    // not.
    std::vector<int32_t> small(12, kSentinel);
    ASSERT_EQ(detecteyes(px.cols, px.rows, 24, px.data, cascade, small.data(), 1), total);
    for (size_t i = 4; i < small.size(); ++i)
        EXPECT_EQ(small[i], kSentinel) << i;

    // One box more than needed. With two eyes, slots 0 to 7 are filled and 8 to 11 stand guard
    // behind them.
    std::vector<int32_t> all(size_t(4 * total) + 4, kSentinel);
    ASSERT_EQ(detecteyes(px.cols, px.rows, 24, px.data, cascade, all.data(), total), total);
    EXPECT_EQ(boxesOf(all, total), detect(detecteyes, face, eyeCascade()));
    // The box from the short call must be the first of the full list, which holds only because
    // repeated calls list the objects in the same order.
    EXPECT_EQ(boxesOf(small, 1)[0], boxesOf(all, 1)[0]);
    for (size_t i = size_t(4 * total); i < all.size(); ++i)
        EXPECT_EQ(all[i], kSentinel) << i;

    // Capacity 0 with a real pointer must also write nothing, not just the null case above.
    std::array<int32_t, 4> none;
    none.fill(kSentinel);
    EXPECT_EQ(detecteyes(px.cols, px.rows, 24, px.data, cascade, none.data(), 0), total);
    for (int32_t v : none)
        EXPECT_EQ(v, kSentinel);
}

TEST(Detection, UnusableArgumentsGiveTheFailureResultAndTouchNothing) {
    const TPacked image = packed(portrait());
    const uint8_t* pixels = image.pixels.data;
    const std::string notACascade = TESSEL_TEST_FIXTURES "/astronaut.png";
    const std::string missing = (programFolder() / "HaarCascade" / "missing.xml").string();
    struct TCase {
        const char* what;
        int32_t width, height, bitsPerPixel;
        const uint8_t* pixels;
        const char* cascade;
        bool nullOut;
        int32_t capacity;
        int32_t eyesResult; // detectface reports every failure as 0
    };
    // Each row spoils one thing and keeps the rest usable, so the expected code can be traced to
    // that one argument. The oversized case claims 65536 * 65536 = 4294967296 pixels, above the
    // cap of 1073741824, over a much smaller buffer, so it must be refused before any pixel is
    // read. A product taken in 32 bits would wrap to 0 and slip under the cap.
    const TCase cases[] = {
        {"null pixels", 512, 512, 24, nullptr, faceCascade().c_str(), false, 4, kEyesBadImage},
        {"zero width", 0, 512, 24, pixels, faceCascade().c_str(), false, 4, kEyesBadImage},
        {"negative height", 512, -512, 24, pixels, faceCascade().c_str(), false, 4, kEyesBadImage},
        {"16 bits per pixel", 512, 512, 16, pixels, faceCascade().c_str(), false, 4, kEyesBadImage},
        {"25 bits per pixel", 512, 512, 25, pixels, faceCascade().c_str(), false, 4, kEyesBadImage},
        {"0 bits per pixel", 512, 512, 0, pixels, faceCascade().c_str(), false, 4, kEyesBadImage},
        {"too many pixels", 1 << 16, 1 << 16, 8, pixels, faceCascade().c_str(), false, 4, kEyesBadImage},
        {"negative capacity", 512, 512, 24, pixels, faceCascade().c_str(), false, -1, kEyesBadImage},
        {"null out with room", 512, 512, 24, pixels, faceCascade().c_str(), true, 4, kEyesBadImage},
        {"null cascade path", 512, 512, 24, pixels, nullptr, false, 4, kEyesCascadeNotLoaded},
        {"empty cascade path", 512, 512, 24, pixels, "", false, 4, kEyesCascadeNotLoaded},
        {"missing cascade", 512, 512, 24, pixels, missing.c_str(), false, 4, kEyesCascadeNotLoaded},
        {"not a cascade", 512, 512, 24, pixels, notACascade.c_str(), false, 4, kEyesCascadeNotLoaded},
        {"cascade is a folder", 512, 512, 24, pixels, "/", false, 4, kEyesCascadeNotLoaded},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<int32_t, 16> out;
        // Both exports run on every row, and out is refilled before each call so that a stray
        // write is charged to the right one.
        for (auto [fn, expected] : {std::pair<TDetect, int32_t>{detectface, 0}, {detecteyes, c.eyesResult}}) {
            out.fill(kSentinel);
            EXPECT_EQ(fn(c.width, c.height, c.bitsPerPixel, c.pixels, c.cascade,
                         c.nullOut ? nullptr : out.data(), c.capacity),
                      expected);
            for (int32_t v : out)
                EXPECT_EQ(v, kSentinel);
        }
    }
}

// A cascade is loaded once and kept while its file stays as it was: a file replaced by
// another between two calls is read afresh, whichever way it changed.
TEST(Detection, ACascadeFileThatChangesIsReadAfresh) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("visagefind-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path cascade = folder / "faces.xml";
    // Overwrites the file under an unchanged path, so the path alone cannot tell the library that
    // its kept cascade is out of date.
    const auto install = [&](const std::string& from) {
        std::filesystem::copy_file(from, cascade, std::filesystem::copy_options::overwrite_existing);
    };
    const TPacked image = packed(portrait());
    const auto found = [&] {
        // 64 numbers hold 16 boxes. Only the count matters here, so the boxes are not read.
        std::array<int32_t, 64> out;
        return detectface(512, 512, 24, image.pixels.data, cascade.c_str(), out.data(), 16);
    };
    install(faceCascade());
    const int32_t faces = found();
    EXPECT_GT(faces, 0);
    EXPECT_EQ(found(), faces); // kept
    install(TESSEL_TEST_FIXTURES "/astronaut.png");
    // The picture is not a cascade, so loading fails and detectface gives 0. A cascade still kept
    // from before would find the faces again.
    EXPECT_EQ(found(), 0);
    install(faceCascade());
    // The failed load must not stick: with the good file back, the count is the same as at first.
    EXPECT_EQ(found(), faces);
    std::filesystem::remove_all(folder);
}

// The editor may also load the library at run time: the entry points resolve by
// their plain names and nothing internal is visible.
TEST(Exports, DlopenResolvesTheEntryPointsOnly) {
    // RTLD_NOW resolves the library's undefined symbols at once, so a missing dependency fails
    // here and dlerror names it. RTLD_LOCAL keeps its symbols out of later global lookups.
    void* library = dlopen((programFolder() / "libvisagefind.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Equal addresses show that the plain name leads to the very function this program calls
    // directly, not merely to some symbol of that name.
    EXPECT_EQ(dlsym(library, "detectface"), reinterpret_cast<void*>(&detectface));
    EXPECT_EQ(dlsym(library, "detecteyes"), reinterpret_cast<void*>(&detecteyes));
    EXPECT_EQ(dlsym(library, "swapval"), reinterpret_cast<void*>(&swapval));
    EXPECT_EQ(dlsym(library, "testpointer"), reinterpret_cast<void*>(&testpointer));
    // The mangled names of isUsable and writeRectangles, which must stay hidden. The strings
    // encode the parameter types, so they have to follow any change of signature; an outdated name
    // would give null whether or not the function is visible.
    for (const char* internal :
         {"_ZN6tessel8isUsableERKNS_12TPixelBufferERKNS_11TResultRoomE",
          "_ZN6tessel15writeRectanglesERKSt6vectorIN2cv5Rect_IiEESaIS3_EERKNS_11TResultRoomE"})
        EXPECT_EQ(dlsym(library, internal), nullptr) << internal;
    dlclose(library);
}
