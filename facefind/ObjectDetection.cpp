#include "facefind/ObjectDetection.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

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

// What tells one state of a cascade file from another: a file replaced or rewritten
// changes its identity, size or modification time.
struct TFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

bool stampOf(const char* path, TFileStamp& stamp) {
    struct stat status {};
    if (::stat(path, &status) != 0) return false;
    stamp = {status.st_dev, status.st_ino, status.st_size,
             int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
    return true;
}

// The cascades loaded lately, by path, each with the state of its file it was loaded from:
// parsing a cascade takes longer than many detections, and callers pass the same file on
// every call. A file that changed, or cannot be looked at, is loaded afresh. Detections on
// one cascade take its turn, since a classifier keeps per-image state while it detects.
class TCascadeCache {
public:
    struct TEntry {
        std::string path;
        TFileStamp stamp;
        cv::CascadeClassifier cascade;
        std::mutex inUse;
    };

    // The cascade at path, loaded or kept; null when it does not load.
    std::shared_ptr<TEntry> get(const char* path) {
        TFileStamp stamp;
        const bool stamped = stampOf(path, stamp);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& entry : entries_)
                if (stamped && entry->path == path && entry->stamp == stamp) return entry;
        }
        auto entry = std::make_shared<TEntry>();
        if (!loadCascade(entry->cascade, path)) return nullptr;
        if (!stamped) return entry; // used once, not kept
        entry->path = path;
        entry->stamp = stamp;
        const std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(entries_, [&](const auto& kept) { return kept->path == entry->path; });
        entries_.push_back(entry);
        if (entries_.size() > kMostCascades) entries_.erase(entries_.begin());
        return entry;
    }

private:
    static constexpr size_t kMostCascades = 4; // faces and eyes, and a spare
    std::mutex mutex_;
    std::vector<std::shared_ptr<TEntry>> entries_; // oldest first
};

TCascadeCache& cascades() {
    static TCascadeCache* const cache = new TCascadeCache; // never freed: detections may run at exit
    return *cache;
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
    if (cascadePath == nullptr || *cascadePath == '\0') return TDetectStatus::CascadeNotLoaded;
    std::shared_ptr<TCascadeCache::TEntry> entry;
    try {
        entry = cascades().get(cascadePath);
    } catch (...) {
    }
    if (!entry) return TDetectStatus::CascadeNotLoaded;
    if (!isUsable(image, room)) return TDetectStatus::BadArguments;
    const std::lock_guard<std::mutex> turn(entry->inUse);
    cv::CascadeClassifier& cascade = entry->cascade;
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
