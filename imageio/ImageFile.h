// Reading and writing image files: format detection and dispatch to the codecs.
#pragma once

#include "imageio/ImageBuffer.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel {

// Every failure to read or write an image file; what() is a message for the user.
class ImageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ImageFormat { Unknown, Jpeg, Png, Tiff, Bmp, Jpeg2000, Raw, Psd };

// What a file is, without decoding its pixels.
struct ImageInfo {
    ImageFormat format = ImageFormat::Unknown;
    int width = 0;
    int height = 0;
    bool cmyk = false; // TIFF photometric "separated", JPEG CMYK or YCCK
};

// Native four-channel pixels of a CMYK file: C, M, Y, K per pixel, 0 = no ink.
struct CmykImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    ImageMetadata metadata;
};

// Settings of the writers; each codec reads the fields that concern it.
struct ImageWriteOptions {
    int jpegQuality = 90;        // 1..100
    JpegSampling jpegSampling{}; // chroma sampling of JPEG files, 4:2:0 unless set
    bool carryMarkers = true;    // JPEG: write the buffer's kept APPn markers
    bool embedIcc = true;        // write metadata().icc when not empty
    std::string exifSoftware{};  // JPEG: when set, the EXIF block (made when there is none) names it as Software
};

// Options that save a JPEG file again as it was compressed: the quality and chroma
// sampling estimated when it was read, or quality 100 and 4:4:4 when they are unknown
// (the image came from another format).
ImageWriteOptions keepJpegEncoding(const ImageMetadata& metadata);

// Format by content (magic bytes); Unknown when no reader takes it. The file's
// name, when known, matters only to camera raw formats that have no signature:
// those are taken only from a file named with a raw extension.
ImageFormat detectFormat(const uint8_t* data, size_t size, const std::filesystem::path& name = {});
// Format a writer would use for this file name's extension; Unknown when none writes it.
ImageFormat formatForExtension(const std::filesystem::path& path);

ImageInfo probeImage(const uint8_t* data, size_t size, const std::filesystem::path& name = {});
// Decodes to B,G,R (+ alpha); CMYK files are converted without colour management.
ImageBuffer decodeImage(const uint8_t* data, size_t size, const std::filesystem::path& name = {});
// For thumbnails and previews: JPEG files reduced on decoding as far as the longer side
// stays at least Box pixels (the picture is fitted to the box afterwards); other formats
// at full size.
ImageBuffer decodeImageReduced(const uint8_t* data, size_t size, const std::filesystem::path& name, int box);
// Native CMYK pixels of a CMYK JPEG or TIFF; throws ImageFileError for other files.
CmykImage decodeCmyk(const uint8_t* data, size_t size);
std::vector<uint8_t> encodeImage(const ImageBuffer& image, ImageFormat format,
                                 const ImageWriteOptions& options);

// File front ends. Reading checks the size before loading; writing goes to a
// new file beside the target and is renamed over it only once complete.
ImageBuffer readImageFile(const std::filesystem::path& path);
void writeImageFile(const ImageBuffer& image, const std::filesystem::path& path,
                    const ImageWriteOptions& options = {});

} // namespace tessel
