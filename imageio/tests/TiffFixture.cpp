/*
 * Turns chunky sample rows into a complete TIFF in memory by way of libtiff. The tags are set
 * first, then the picture is cut into strips or tiles, plane by plane for separate planes, and
 * each piece is copied out of the chunky input before libtiff encodes it. A failed write is thrown
 * as a runtime_error that carries the handle's first error. A finished file can afterwards be
 * altered in place, one directory value at a time, to get fields that libtiff was not asked to
 * write.
 */
#include "TiffFixture.h"

#include "imageio/TiffHandle.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tessel::test {

namespace {

// Bytes of a chunky region: rows [y, y + rows) and columns [x, x + columns) of
// plane `plane` (all samples for chunky files), padded to `paddedColumns`.
std::vector<uint8_t> region(const TiffSpec& s, const std::vector<uint8_t>& samples, uint32_t x, uint32_t y,
                            uint32_t columns, uint32_t rows, uint32_t paddedColumns, uint32_t paddedRows,
                            int plane) {
    const bool separate = s.planar == PLANARCONFIG_SEPARATE;
    // Sub-byte depths would divide to 0. They take the whole-row path below, which does not use
    // this value.
    const size_t bytesPerSample = std::max(1, s.bitsPerSample / 8);
    // The input is chunky even when the file is planar, so a row spans all samples. Rows round up
    // to whole bytes: 10 one-bit samples take 2.
    const size_t rowBytes = (size_t(s.width) * s.samplesPerPixel * s.bitsPerSample + 7) / 8;
    const int perChunk = separate ? 1 : s.samplesPerPixel;
    const size_t outRowBytes = (size_t(paddedColumns) * perChunk * s.bitsPerSample + 7) / 8;
    // The buffer starts zeroed, so columns and rows of a tile beyond the picture's edge stay 0.
    std::vector<uint8_t> out(outRowBytes * paddedRows);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* src = samples.data() + size_t(y + r) * rowBytes;
        uint8_t* dst = out.data() + size_t(r) * outRowBytes;
        // This copy ignores x and plane and takes a full input row, so sub-byte pictures must be
        // chunky and each piece must be at least as wide as the picture.
        if (s.bitsPerSample < 8) { // packed sub-byte samples: whole rows only
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        for (uint32_t c = 0; c < columns; ++c) {
            const uint8_t* pixel = src + size_t(x + c) * s.samplesPerPixel * bytesPerSample;
            // For separate planes one sample is picked out of each interleaved pixel and packed
            // next to the previous one.
            if (separate)
                std::memcpy(dst + c * bytesPerSample, pixel + plane * bytesPerSample, bytesPerSample);
            else
                std::memcpy(dst + c * perChunk * bytesPerSample, pixel, perChunk * bytesPerSample);
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> writeTiff(const TiffSpec& s, const std::vector<uint8_t>& samples) {
    MemoryWriter out;
    {
        TiffHandle tiff = TiffHandle::openForWriting(out);
        TIFF* tif = tiff.get();
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bitsPerSample);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samplesPerPixel);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
        if (!s.extraSamples.empty())
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(s.extraSamples.size()), s.extraSamples.data());
        if (s.tileSize) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.tileSize);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, s.tileSize);
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip ? s.rowsPerStrip : s.height);
        }
        // Runs after the compression is set, because libtiff knows a codec's own fields, such as
        // the predictor, only from then on. It can also replace any tag set above.
        if (s.moreTags) s.moreTags(tif);

        const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.samplesPerPixel : 1;
        for (int plane = 0; plane < planes; ++plane) {
            if (s.tileSize) {
                for (uint32_t y = 0; y < s.height; y += s.tileSize)
                    for (uint32_t x = 0; x < s.width; x += s.tileSize) {
                        // Tiles are full size even at the edges: a width of 20 with 16-pixel tiles
                        // gives a second tile of 4 picture columns and 12 of padding.
                        std::vector<uint8_t> tile =
                            region(s, samples, x, y, std::min(s.tileSize, s.width - x),
                                   std::min(s.tileSize, s.height - y), s.tileSize, s.tileSize, plane);
                        const uint32_t index = TIFFComputeTile(tif, x, y, 0, uint16_t(plane));
                        if (TIFFWriteEncodedTile(tif, index, tile.data(), tmsize_t(tile.size())) < 0)
                            throw std::runtime_error("fixture tile not written: " + tiff.firstError());
                    }
                continue;
            }
            const uint32_t rps = s.rowsPerStrip ? s.rowsPerStrip : s.height;
            for (uint32_t y = 0; y < s.height; y += rps) {
                // Strips are not padded, so the last one may be shorter: 10 rows at 4 per strip
                // give 4, 4 and 2.
                const uint32_t rows = std::min(rps, s.height - y);
                std::vector<uint8_t> strip = region(s, samples, 0, y, s.width, rows, s.width, rows, plane);
                const uint32_t index = TIFFComputeStrip(tif, y, uint16_t(plane));
                if (TIFFWriteEncodedStrip(tif, index, strip.data(), tmsize_t(strip.size())) < 0)
                    throw std::runtime_error("fixture strip not written: " + tiff.firstError());
            }
        }
        // Writing is finished and the handle destroyed at the end of this block, before the bytes
        // are taken from the writer it was opened on.
        tiff.finishWriting();
    }
    return out.take();
}

std::vector<uint8_t> wideSamples(const std::vector<uint16_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

bool patchTag(std::vector<uint8_t>& file, uint16_t tag, uint32_t value) {
    auto u16 = [&](size_t at) { return uint16_t(file.at(at) | file.at(at + 1) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // Bytes 4 to 7 of the header hold the first directory's offset. Reads and writes use at(), so
    // a file too short for its directory throws out_of_range.
    const size_t ifd = u32(4);
    const uint16_t count = u16(ifd);
    // Entries of 12 bytes follow the 2-byte count, with the value at byte 8 of each. For a
    // directory at 8, the third entry starts at 34 and its value at 42.
    for (size_t e = ifd + 2; e < ifd + 2 + size_t(count) * 12; e += 12) {
        if (u16(e) != tag) continue;
        const uint16_t type = u16(e + 2);
        // A SHORT fills only the first two value bytes, so higher bits of the value are dropped.
        // Other types get all four bytes. The entry's own count is not looked at, so for a tag
        // with values stored elsewhere this would change their offset.
        if (type == TIFF_SHORT) {
            file.at(e + 8) = uint8_t(value);
            file.at(e + 9) = uint8_t(value >> 8);
        } else {
            for (int i = 0; i < 4; ++i)
                file.at(e + 8 + i) = uint8_t(value >> (8 * i));
        }
        return true;
    }
    return false;
}

} // namespace tessel::test
