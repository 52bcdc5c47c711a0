// Public interface of libvisagefind.so: face and eye detection with a Haar
// cascade file over an 8-bit interleaved pixel buffer.
//
// Pixel buffer: Width x Height pixels of BitsPerPixel / 8 bytes each, rows top
// to bottom and packed end to end (a row is exactly Width * BitsPerPixel / 8
// bytes). 8 (grey), 24 (B, G, R) and 32 (B, G, R, A) bits per pixel are read.
// The pixels are neither copied nor changed.
//
// Results: four integers per object, Out[4i .. 4i + 3] = left, right, top,
// bottom in buffer pixels (right and bottom exclusive), in reading order (by
// top, then left, then size), so that repeated calls list them alike.
// At most Capacity objects are written; the return value is the number found,
// so a caller whose room was too small calls again with room for that many.
// Capacity 0 (Out may then be null) only counts.
#pragma once

#include <cstdint>

#define VISAGEFIND_EXPORT __attribute__((visibility("default")))

namespace tessel {

// Failure results of detecteyes; detectface reports every failure as 0 faces.
inline constexpr int32_t kEyesCascadeNotLoaded = -1;
inline constexpr int32_t kEyesBadImage = -2;

// The record swapval returns: the values its arguments held before the swap.
struct TSwapRecord {
    int32_t A;
    int32_t B;
};

extern "C" {

// Faces with a smallest window of 40 x 40 pixels. Returns the number found, or
// 0 when the cascade cannot be loaded, the buffer or the output room is
// unusable (size not positive, null pointer, other bits per pixel, negative
// Capacity, null Out with Capacity > 0) or detection fails. Out is untouched
// unless objects are found.
VISAGEFIND_EXPORT int32_t detectface(int32_t Width, int32_t Height, int32_t BitsPerPixel,
                                     const uint8_t* Pixels, const char* CascadePath, int32_t* Out,
                                     int32_t Capacity);

// As detectface with a smallest window of 24 x 24 pixels; returns
// kEyesCascadeNotLoaded when the cascade cannot be loaded and kEyesBadImage when
// the buffer or the output room is unusable or detection fails.
VISAGEFIND_EXPORT int32_t detecteyes(int32_t Width, int32_t Height, int32_t BitsPerPixel,
                                     const uint8_t* Pixels, const char* CascadePath, int32_t* Out,
                                     int32_t Capacity);

// Exchanges *A and *B and returns a record of their previous values, allocated
// with malloc: the caller releases it with free(). Null when A or B is null or
// memory runs out (nothing is exchanged then).
VISAGEFIND_EXPORT TSwapRecord* swapval(int32_t* A, int32_t* B);

// Diagnostic: writes the first five bytes of Bytes and the first five integers
// of Values to "test.txt" in the current working folder, then sets each of the
// five bytes to 100 and Values[i] to i + 5. When the file cannot be written (or
// a pointer is null) nothing changes. Always returns 0.
VISAGEFIND_EXPORT int32_t testpointer(uint8_t* Bytes, int32_t* Values);
}

} // namespace tessel
