// What the image reader fuzz targets share: a size past which decoding only
// costs time, and the body of the targets of lossless codecs.
#pragma once

#include "imageio/ImageFile.h"

#include <cstdint>
#include <cstdlib>

namespace tessel {

// Every path of a reader is reached by small images.
inline bool smallEnoughToFuzz(const ImageInfo& info) {
    return int64_t(info.width) * info.height <= 1'000'000;
}

// Any bytes give pixels or ImageFileError; the probe agrees with the decoder,
// and what was decoded survives being written and read back exactly.
template <class Probe, class Decode, class Encode>
void fuzzLosslessCodec(const uint8_t* data, size_t size, Probe probe, Decode decode, Encode encode) {
    try {
        const ImageInfo info = probe(data, size);
        if (!smallEnoughToFuzz(info)) return;
        const ImageBuffer image = decode(data, size);
        if (image.width() != info.width || image.height() != info.height) std::abort();
        const std::vector<uint8_t> file = encode(image, ImageWriteOptions{});
        if (!decode(file.data(), file.size()).samePixels(image)) std::abort();
    } catch (const ImageFileError&) {
    }
}

} // namespace tessel
