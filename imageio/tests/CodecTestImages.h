// Small images and hand-made file pieces shared by the codec tests.
#pragma once

#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel::codectest {

// Every pixel different from its neighbours, so any lost or moved byte shows.
ImageBuffer patternImage(int width, int height, bool alpha = false);

// Flat blocks of distinct colours, `columns` × `rows` blocks of `side` pixels:
// survives JPEG compression well enough to tell which block went where.
ImageBuffer blockImage(int columns, int rows, int side);

// What a camera stores for an upright picture under EXIF orientation 1..8,
// built from quarter turns and mirroring.
ImageBuffer storedForOrientation(const ImageBuffer& upright, int orientation);

// Largest difference of any colour byte; images must have the same size.
int maxDifference(const ImageBuffer& a, const ImageBuffer& b);

// A JPEG segment: marker id (0xE0..0xEF) and the data after the length field.
struct Segment {
    uint8_t id;
    std::vector<uint8_t> data;
};

// The JPEG with the segments inserted right after its SOI marker.
std::vector<uint8_t> insertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<Segment>& segments);
// The segments before the first SOS, in file order.
std::vector<Segment> jpegSegments(const std::vector<uint8_t>& jpeg);

// An APP1 EXIF block ("Exif\0\0" + TIFF) whose first directory holds an
// orientation and, when dpi > 0, X/YResolution in inches.
std::vector<uint8_t> exifBlock(int orientation, bool bigEndian, uint32_t dpi = 0);
// The orientation in an EXIF marker's first directory (the marker's bytes from "Exif\0\0"); 0 when none.
int exifOrientation(const std::vector<uint8_t>& block);
// The Software text (tag 305, without its terminating zero) of an EXIF marker's first
// directory (the marker's bytes from "Exif\0\0"); empty when it has none.
std::string exifSoftware(const std::vector<uint8_t>& block);

std::vector<uint8_t> bytesOf(const std::string& text);

// The message a decoder fails with on `bytes`, or "decoded" when it succeeds.
template <class Decode> std::string failureOf(Decode decode, const std::vector<uint8_t>& bytes) {
    try {
        decode(bytes.data(), bytes.size());
    } catch (const ImageFileError& e) {
        return e.what();
    }
    return "decoded";
}

} // namespace tessel::codectest
