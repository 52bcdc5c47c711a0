/*
 * Feeds tightly packed rows one at a time through a libjpeg compressor that writes to memory, and
 * returns the finished JPEG as a vector.
 */
#include "LibjpegFiles.h"

// clang-format off
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <cstdlib>

namespace tessel::codectest {

std::vector<uint8_t> libjpegFile(const uint8_t* pixels, int width, int height,
                                 const LibjpegOptions& options) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard error manager exits the process on a fatal libjpeg error, so no failure is
    // reported to the caller.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = options.cmyk ? 4 : 3;
    info.in_color_space = options.cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // The defaults depend on in_color_space and overwrite earlier choices, so quality, Adobe
    // marker and progression are set after this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.cmyk) info.write_Adobe_marker = options.adobeMarker;
    if (options.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * size_t(info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The size is final only after jpeg_finish_compress. libjpeg allocated the buffer with malloc,
    // and it is this function's to free.
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

} // namespace tessel::codectest
