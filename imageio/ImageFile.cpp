// The image file front end: finds a file's format and hands it to its codec.
// Adding a codec is one case in each dispatch function below.
#include "imageio/ImageFile.h"

#include "imageio/BmpFile.h"
#include "imageio/Jpeg2000File.h"
#include "imageio/JpegFile.h"
#include "imageio/PngFile.h"
#include "imageio/PsdFile.h"
#include "imageio/RawFile.h"
#include "imageio/TiffFile.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tessel {

namespace {

// Largest file readImageFile loads: a 400-megapixel 32-bit bitmap fits.
constexpr uint64_t kMaxImageFileBytes = 2ull << 30;

// The size is compared first, so a file shorter than the signature is never read past its end.
bool startsWith(const uint8_t* data, size_t size, std::initializer_list<uint8_t> magic) {
    return size >= magic.size() && std::equal(magic.begin(), magic.end(), data);
}

// Being noreturn, it can end the default branch of functions that must return a value.
[[noreturn]] void throwUnsupported() {
    throw ImageFileError("File format not supported");
}

} // namespace

// Signatures are tried first and the name is used only in the last test, so a PNG named with a raw
// extension is still a PNG.
ImageFormat detectFormat(const uint8_t* data, size_t size, const std::filesystem::path& name) {
    if (startsWith(data, size, {0xFF, 0xD8, 0xFF})) return ImageFormat::Jpeg;
    if (startsWith(data, size, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::Png;
    if (startsWith(data, size, {'B', 'M'})) return ImageFormat::Bmp;
    if (startsWith(data, size, {'8', 'B', 'P', 'S'})) return ImageFormat::Psd;
    // 42 marks classic TIFF and 43 BigTIFF, each in little-endian (II) or big-endian (MM) order.
    // Many camera raw files share these signatures, so the content has to be looked at further to
    // tell the two apart.
    if (startsWith(data, size, {'I', 'I', 42, 0}) || startsWith(data, size, {'M', 'M', 0, 42}) ||
        startsWith(data, size, {'I', 'I', 43, 0}) || startsWith(data, size, {'M', 'M', 0, 43}))
        return isCameraRawTiff(data, size) ? ImageFormat::Raw : ImageFormat::Tiff;
    // The first signature opens a JP2 file made of boxes, the second a bare codestream.
    if (startsWith(data, size, {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}) ||
        startsWith(data, size, {0xFF, 0x4F, 0xFF, 0x51}))
        return ImageFormat::Jpeg2000;
    if (probeRaw(data, size, rawMatchForName(name))) return ImageFormat::Raw; // no common magic
    return ImageFormat::Unknown;
}

// Lists only what encodeImage can write. A .jp2 or .psd name gives Unknown even though such files
// can be read, and saving under it then fails in encodeImage.
ImageFormat formatForExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII letters;
    // hence the unsigned char parameter.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") return ImageFormat::Jpeg;
    if (ext == ".png") return ImageFormat::Png;
    if (ext == ".bmp") return ImageFormat::Bmp;
    if (ext == ".tif" || ext == ".tiff") return ImageFormat::Tiff;
    return ImageFormat::Unknown;
}

ImageInfo probeImage(const uint8_t* data, size_t size, const std::filesystem::path& name) {
    switch (detectFormat(data, size, name)) {
    case ImageFormat::Jpeg:
        return probeJpeg(data, size);
    case ImageFormat::Png:
        return probePng(data, size);
    case ImageFormat::Bmp:
        return probeBmp(data, size);
    case ImageFormat::Tiff:
        return probeTiff(data, size);
    case ImageFormat::Jpeg2000:
        return probeJpeg2000(data, size);
    case ImageFormat::Raw:
        // The name goes along again because a raw file without a signature was recognised partly
        // by it.
        return probeRawImage(data, size, rawMatchForName(name));
    case ImageFormat::Psd:
        return probePsd(data, size);
    default:
        throwUnsupported();
    }
}

ImageBuffer decodeImage(const uint8_t* data, size_t size, const std::filesystem::path& name) {
    switch (detectFormat(data, size, name)) {
    case ImageFormat::Jpeg:
        return decodeJpeg(data, size);
    case ImageFormat::Png:
        return decodePng(data, size);
    case ImageFormat::Bmp:
        return decodeBmp(data, size);
    case ImageFormat::Tiff:
        return decodeTiff(data, size);
    case ImageFormat::Jpeg2000:
        return decodeJpeg2000(data, size);
    case ImageFormat::Raw:
        return decodeRaw(data, size, rawMatchForName(name));
    case ImageFormat::Psd:
        // Only the merged picture is wanted; it is moved out of the temporary result instead of
        // copying its pixels.
        return std::move(decodePsd(data, size, false).merged);
    default:
        throwUnsupported();
    }
}

// Only the JPEG decoder uses box. For other formats the result can be far larger than the box, so
// callers still have to scale it.
ImageBuffer decodeImageReduced(const uint8_t* data, size_t size, const std::filesystem::path& name, int box) {
    if (detectFormat(data, size, name) == ImageFormat::Jpeg) return decodeJpegReduced(data, size, box);
    return decodeImage(data, size, name);
}

CmykImage decodeCmyk(const uint8_t* data, size_t size) {
    // No name is passed, which changes nothing here: a file recognised by name would be Raw and
    // end in the error below. A camera raw file with a TIFF signature is refused the same way.
    switch (detectFormat(data, size)) {
    case ImageFormat::Jpeg:
        return decodeJpegCmyk(data, size);
    case ImageFormat::Tiff:
        return decodeTiffCmyk(data, size);
    default:
        throw ImageFileError("Not a CMYK image");
    }
}

std::vector<uint8_t> encodeImage(const ImageBuffer& image, ImageFormat format,
                                 const ImageWriteOptions& options) {
    if (image.empty()) throw ImageFileError("Cannot save an empty image");
    switch (format) {
    case ImageFormat::Jpeg:
        return encodeJpeg(image, options);
    case ImageFormat::Png:
        return encodePng(image, options);
    case ImageFormat::Bmp:
        return encodeBmp(image, options);
    case ImageFormat::Tiff:
        return encodeTiff(image, options);
    default:
        throw ImageFileError("Saving in this file format is not supported");
    }
}

ImageWriteOptions keepJpegEncoding(const ImageMetadata& metadata) {
    // The fallback is JpegEncoding's own default, quality 100 with 1 × 1 sampling, not the 90 and
    // 2 × 2 that ImageWriteOptions starts with. The options not set here keep their defaults.
    const JpegEncoding encoding = metadata.jpegEncoding.value_or(JpegEncoding{});
    ImageWriteOptions options;
    options.jpegQuality = encoding.quality;
    options.jpegSampling = encoding.sampling;
    return options;
}

ImageBuffer readImageFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    // Turns loading errors into ImageFileError, so callers have one type to catch. Decoding stays
    // outside the try block and its exceptions pass through unchanged.
    try {
        bytes = readFileBytes(path, kMaxImageFileBytes);
    } catch (const std::exception& e) {
        throw ImageFileError(e.what());
    }
    return decodeImage(bytes.data(), bytes.size(), path);
}

void writeImageFile(const ImageBuffer& image, const std::filesystem::path& path,
                    const ImageWriteOptions& options) {
    // The whole file is encoded in memory first, so an unsupported extension or a failed encode
    // throws before the target is touched.
    const std::vector<uint8_t> bytes = encodeImage(image, formatForExtension(path), options);
    try {
        writeFileAtomically(path, bytes);
    } catch (const std::exception& e) {
        throw ImageFileError(e.what());
    }
}

} // namespace tessel
