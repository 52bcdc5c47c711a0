// The detection behind detectface and detecteyes: load a cascade, view the
// caller's pixels in place, run the multi-scale detector once.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

namespace tessel {

// The caller's buffer as it is described across the library boundary.
struct TPixelBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    const uint8_t* pixels = nullptr;
};

// Where the caller wants the rectangles: room for capacity objects at out.
struct TResultRoom {
    int32_t* out = nullptr;
    int32_t capacity = 0;
};

enum class TDetectStatus { Found, CascadeNotLoaded, BadArguments, DetectorFailed };

// True when the buffer can be viewed (positive size within the cap, 8, 24 or 32
// bits per pixel, pixels not null) and the room is usable (capacity not
// negative, out not null unless capacity is 0).
bool isUsable(const TPixelBuffer& image, const TResultRoom& room);

// Loads the cascade at cascadePath (or takes the one loaded from that file as it still
// is), then finds objects of at least minWindow x minWindow pixels in image. found holds
// them in reading order when the status is Found (possibly none). Nothing throws.
TDetectStatus detectObjects(const TPixelBuffer& image, const TResultRoom& room, const char* cascadePath,
                            int minWindow, std::vector<cv::Rect>& found);

// Writes at most room.capacity rectangles as left, right, top, bottom and
// returns how many there are in all (capped at the largest int32_t).
int32_t writeRectangles(const std::vector<cv::Rect>& found, const TResultRoom& room);

} // namespace tessel
