// The detection entry points of libvisagefind.so. Nothing may throw across
// the C boundary, so every path ends in a result code.
#include "facefind/visagefind.h"

#include "facefind/ObjectDetection.h"

namespace tessel {

namespace {

constexpr int kFaceMinWindow = 40;
constexpr int kEyesMinWindow = 24;

// The results a detection export gives for each way it can fail.
struct TFailureResults {
    int32_t cascadeNotLoaded;
    int32_t badArguments;
};

int32_t runDetection(int32_t width, int32_t height, int32_t bitsPerPixel, const uint8_t* pixels,
                     const char* cascadePath, int32_t* out, int32_t capacity, int minWindow,
                     const TFailureResults& failures) noexcept {
    try {
        const TPixelBuffer image{width, height, bitsPerPixel, pixels};
        const TResultRoom room{out, capacity};
        std::vector<cv::Rect> found;
        switch (detectObjects(image, room, cascadePath, minWindow, found)) {
        case TDetectStatus::Found:
            return writeRectangles(found, room);
        case TDetectStatus::CascadeNotLoaded:
            return failures.cascadeNotLoaded;
        case TDetectStatus::BadArguments:
        case TDetectStatus::DetectorFailed:
            break;
        }
    } catch (...) {
    }
    return failures.badArguments;
}

} // namespace

extern "C" {

int32_t detectface(int32_t Width, int32_t Height, int32_t BitsPerPixel, const uint8_t* Pixels,
                   const char* CascadePath, int32_t* Out, int32_t Capacity) {
    return runDetection(Width, Height, BitsPerPixel, Pixels, CascadePath, Out, Capacity, kFaceMinWindow,
                        {0, 0});
}

int32_t detecteyes(int32_t Width, int32_t Height, int32_t BitsPerPixel, const uint8_t* Pixels,
                   const char* CascadePath, int32_t* Out, int32_t Capacity) {
    return runDetection(Width, Height, BitsPerPixel, Pixels, CascadePath, Out, Capacity, kEyesMinWindow,
                        {kEyesCascadeNotLoaded, kEyesBadImage});
}
}

} // namespace tessel
