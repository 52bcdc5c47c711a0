/*
 * Serialises a described document into PSD bytes, writing multi-byte fields big-endian by
 * appending to vectors. A block that needs a length in front is built in its own vector first and
 * then copied behind its size, so lengths always match what was built. Layer channels and the
 * merged picture go through the same channel encoder. Fields are written as given, without
 * checking them against each other, so a test can describe a file that contradicts itself.
 */
#include "PsdFixture.h"

#include <zlib.h>

#include <stdexcept>

namespace tessel::psdtest {

namespace {

void u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void u32(std::vector<uint8_t>& out, uint32_t v) {
    u16(out, uint16_t(v >> 16));
    u16(out, uint16_t(v));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void appendText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

void appendWithLength(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    u32(out, uint32_t(bytes.size()));
    append(out, bytes);
}

} // namespace

std::vector<uint8_t> encodeChannel(const FixtureChannel& channel, int bytesPerSample) {
    std::vector<uint8_t> out;
    u16(out, channel.compression);
    const size_t rowBytes = size_t(channel.rowSamples) * size_t(bytesPerSample);
    // The row count comes from the sample bytes, not from a height, so the merged picture's planes
    // are encoded as one tall plane: 3 channels of 2 rows give 6 rows. A zero row width gives no
    // rows, which also keeps the prediction loops below from starting at a wrapped index.
    const size_t rows = rowBytes ? channel.samples.size() / rowBytes : 0;
    switch (channel.compression) {
    case Raw:
        append(out, channel.samples);
        break;
    case PackBits: { // literal packets only: valid PackBits, unlike the writer's output
        std::vector<std::vector<uint8_t>> packed(rows);
        for (size_t r = 0; r < rows; ++r)
            for (size_t x = 0; x < rowBytes; x += 128) {
                // A literal packet holds 1 to 128 bytes behind a header of its length minus one. A
                // row of 300 bytes becomes packets of 128, 128 and 44 with headers 127, 127 and
                // 43, which is 303 bytes in all.
                const size_t n = std::min<size_t>(128, rowBytes - x);
                packed[r].push_back(uint8_t(n - 1));
                const uint8_t* src = channel.samples.data() + r * rowBytes + x;
                packed[r].insert(packed[r].end(), src, src + n);
            }
        // The packed lengths of all rows come before the first row's data, so every row has to be
        // packed before anything is written.
        for (const auto& row : packed)
            u16(out, uint16_t(row.size()));
        for (const auto& row : packed)
            append(out, row);
        break;
    }
    case Zip:
    case ZipPredicted: {
        std::vector<uint8_t> data = channel.samples;
        if (channel.compression == ZipPredicted)
            for (size_t r = 0; r < rows; ++r) {
                uint8_t* row = data.data() + r * rowBytes;
                if (bytesPerSample == 1) {
                    // Runs from right to left so that the left neighbour still holds its original
                    // value when it is subtracted. The samples 10, 13, 12 become 10, 3, 255, with
                    // differences wrapping at 256.
                    for (size_t x = rowBytes - 1; x > 0; --x)
                        row[x] = uint8_t(row[x] - row[x - 1]);
                } else {
                    for (size_t x = rowBytes / 2 - 1; x > 0; --x) {
                        // Whole big-endian samples are subtracted, not single bytes: 0x0100 after
                        // 0x00FF gives 0x0001.
                        const unsigned v = unsigned(row[2 * x] << 8 | row[2 * x + 1]) -
                                           unsigned(row[2 * x - 2] << 8 | row[2 * x - 1]);
                        row[2 * x] = uint8_t(v >> 8);
                        row[2 * x + 1] = uint8_t(v);
                    }
                }
            }
        // compressBound gives the largest possible output. compress2 replaces it with the real
        // size, to which the buffer is then cut.
        uLongf size = compressBound(uLong(data.size()));
        std::vector<uint8_t> packed(size);
        if (compress2(packed.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK)
            throw std::runtime_error("compress2 failed");
        packed.resize(size);
        append(out, packed);
        break;
    }
    // An unknown compression number is kept in the file with the samples stored raw behind it.
    default:
        append(out, channel.samples);
    }
    return out;
}

std::vector<uint8_t> buildPsd(const FixtureDocument& d) {
    const int bps = d.depth == 16 ? 2 : 1;
    std::vector<uint8_t> out;
    appendText(out, "8BPS");
    u16(out, 1);
    out.insert(out.end(), 6, 0);
    u16(out, d.channels);
    u32(out, d.height);
    u32(out, d.width);
    u16(out, d.depth);
    u16(out, d.mode);
    appendWithLength(out, d.colourModeData);
    appendWithLength(out, d.resources);

    std::vector<uint8_t> section;
    if (d.layerSection) {
        std::vector<uint8_t> info;
        const int count = int(d.layers.size());
        // A negative count is stored in two's complement, so two layers become 0xFFFE.
        u16(info, uint16_t(d.negativeLayerCount ? -count : count));
        // Encoded channels wait here because all layer records come before the first channel's
        // data. They are appended later in the order in which the records were written.
        std::vector<std::vector<uint8_t>> data;
        for (const FixtureLayer& l : d.layers) {
            u32(info, uint32_t(l.top));
            u32(info, uint32_t(l.left));
            u32(info, uint32_t(l.bottom));
            u32(info, uint32_t(l.right));
            u16(info, uint16_t(l.channels.size()));
            for (const FixtureChannel& c : l.channels) {
                data.push_back(encodeChannel(c, bps));
                u16(info, uint16_t(c.id));
                // This length includes the two bytes of the compression word that encodeChannel
                // puts first.
                u32(info, uint32_t(data.back().size()));
            }
            appendText(info, l.blendSignature);
            appendText(info, "norm");
            info.insert(info.end(), {255, 0, 0, 0});
            std::vector<uint8_t> extra;
            appendWithLength(extra, l.maskData);
            u32(extra, 0); // blending ranges
            extra.push_back(uint8_t(l.name.size()));
            appendText(extra, l.name);
            // Pads the length byte and the name together to a multiple of four: a 4-letter name
            // takes 5 bytes and gets 3 zeros, a 3-letter name gets none.
            extra.insert(extra.end(), (4 - (1 + l.name.size()) % 4) % 4, 0);
            if (!l.unicodeName.empty()) {
                appendText(extra, "8BIMluni");
                std::vector<uint8_t> luni;
                // The count is in UTF-16 units, while the block length written around it is in
                // bytes.
                u32(luni, uint32_t(l.unicodeName.size()));
                for (char16_t c : l.unicodeName)
                    u16(luni, uint16_t(c));
                appendWithLength(extra, luni);
            }
            appendWithLength(info, extra);
        }
        for (const auto& bytes : data)
            append(info, bytes);
        appendWithLength(section, info);
        if (d.globalMaskInfo) u32(section, 0);
    }
    appendWithLength(out, section);
    append(out, encodeChannel(d.merged, bps));
    return out;
}

std::vector<uint8_t> resource(uint16_t id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    appendText(out, "8BIM");
    u16(out, id);
    u16(out, 0); // empty name, padded
    appendWithLength(out, data);
    // The padding byte that keeps the block even is not counted in the length written before it.
    if (data.size() % 2) out.push_back(0);
    return out;
}

std::vector<uint8_t> resolutionResource(uint32_t ppi) {
    std::vector<uint8_t> data;
    // The resolution is 16.16 fixed point, so 72 ppi is stored as 0x00480000. Values above 65535
    // would lose their high bits.
    u32(data, ppi << 16);
    u16(data, 1);
    u16(data, 1);
    u32(data, ppi << 16);
    u16(data, 1);
    u16(data, 1);
    return resource(1005, data);
}

std::vector<uint8_t> plane(int w, int h, int seed) {
    std::vector<uint8_t> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(y) * size_t(w) + size_t(x)] = uint8_t(x * 7 + y * 31 + seed * 53);
    return out;
}

FixtureChannel channel(int16_t id, int w, int h, int seed, uint16_t compression) {
    return {id, compression, w, plane(w, h, seed)};
}

FixtureChannel flatMerged(int channels, int w, int h, uint8_t value) {
    return {0, Raw, w, std::vector<uint8_t>(size_t(channels) * size_t(w) * size_t(h), value)};
}

} // namespace tessel::psdtest
