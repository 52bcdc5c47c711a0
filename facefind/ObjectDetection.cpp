#include "facefind/ObjectDetection.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace tessel {

namespace {

constexpr double kScaleFactor = 1.1;
constexpr int kMinNeighbours = 2;
// Larger buffers are refused before any pixel is read: the grey copy and the
// detector's pyramid are sized from Width x Height.
constexpr int64_t kMaxPixels = int64_t(1) << 30;

int channelsOf(int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 8:
        return 1;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// A view of the caller's packed rows; no pixel is copied.
cv::Mat viewOf(const TPixelBuffer& image) {
    const int channels = channelsOf(image.bitsPerPixel);
    const size_t rowBytes = size_t(image.width) * size_t(channels);
    return cv::Mat(image.height, image.width, CV_8UC(channels), const_cast<uint8_t*>(image.pixels), rowBytes);
}

// The detector works on grey; the buffer's channels are B, G, R (and A).
cv::Mat greyOf(const cv::Mat& view) {
    if (view.channels() == 1) return view;
    cv::Mat grey;
    cv::cvtColor(view, grey, view.channels() == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
    return grey;
}

// OpenCV's detector runs in parallel, so the order of its groups varies from
// run to run. Reading order (top, then left, then size) makes repeated calls
// agree, which a caller retrying with more room relies on.
void sortInReadingOrder(std::vector<cv::Rect>& found) {
    std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return std::tie(a.y, a.x, a.height, a.width) < std::tie(b.y, b.x, b.height, b.width);
    });
}

bool loadCascade(cv::CascadeClassifier& cascade, const char* cascadePath) {
    if (cascadePath == nullptr || *cascadePath == '\0') return false;
    try {
        return cascade.load(cascadePath) && !cascade.empty();
    } catch (...) {
        // A file that is not a cascade makes the XML reader throw.
        return false;
    }
}

} // namespace

bool isUsable(const TPixelBuffer& image, const TResultRoom& room) {
    if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr) return false;
    if (channelsOf(image.bitsPerPixel) == 0) return false;
    if (int64_t(image.width) * int64_t(image.height) > kMaxPixels) return false;
    return room.capacity >= 0 && (room.out != nullptr || room.capacity == 0);
}

TDetectStatus detectObjects(const TPixelBuffer& image, const TResultRoom& room, const char* cascadePath,
                            int minWindow, std::vector<cv::Rect>& found) {
    cv::CascadeClassifier cascade;
    if (!loadCascade(cascade, cascadePath)) return TDetectStatus::CascadeNotLoaded;
    if (!isUsable(image, room)) return TDetectStatus::BadArguments;
    try {
        // Canny pruning of flat regions is asked for, but OpenCV 4 applies the
        // flag only to cascades in the old XML format; the shipped cascades are
        // in the current format, so it has no effect on them.
        cascade.detectMultiScale(greyOf(viewOf(image)), found, kScaleFactor, kMinNeighbours,
                                 cv::CASCADE_DO_CANNY_PRUNING, cv::Size(minWindow, minWindow));
    } catch (...) {
        found.clear();
        return TDetectStatus::DetectorFailed;
    }
    sortInReadingOrder(found);
    return TDetectStatus::Found;
}

int32_t writeRectangles(const std::vector<cv::Rect>& found, const TResultRoom& room) {
    const size_t written = std::min(found.size(), size_t(std::max(room.capacity, 0)));
    for (size_t i = 0; i < written; ++i) {
        const cv::Rect& r = found[i];
        int32_t* slot = room.out + 4 * i;
        slot[0] = r.x;
        slot[1] = r.x + r.width;
        slot[2] = r.y;
        slot[3] = r.y + r.height;
    }
    return int32_t(std::min(found.size(), size_t(std::numeric_limits<int32_t>::max())));
}

} // namespace tessel
