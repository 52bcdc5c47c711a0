// Builds PSD files field by field for the reader tests, with an encoder of its
// own: any channel order, colour mode, depth and compression, layer masks,
// and deliberately broken fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel::psdtest {

enum Compression : uint16_t { Raw = 0, PackBits = 1, Zip = 2, ZipPredicted = 3 };

// One channel's samples, rows top first (16-bit samples big-endian), `rowSamples` a row.
struct FixtureChannel {
    int16_t id = 0;
    uint16_t compression = Raw;
    int rowSamples = 0;
    std::vector<uint8_t> samples;
};

struct FixtureLayer {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    std::vector<FixtureChannel> channels;
    std::string name;              // Pascal name
    std::u16string unicodeName;    // written as 'luni' when not empty
    std::vector<uint8_t> maskData; // the layer mask record after its length (20 or 36 bytes)
    std::string blendSignature = "8BIM";
};

struct FixtureDocument {
    uint16_t channels = 3;
    uint16_t depth = 8;
    uint16_t mode = 3; // RGB
    uint32_t width = 1;
    uint32_t height = 1;
    std::vector<uint8_t> colourModeData;
    std::vector<uint8_t> resources;
    bool negativeLayerCount = false;
    bool layerSection = true;   // false: the layer and mask section is empty
    bool globalMaskInfo = true; // the section ends with an empty global mask record
    std::vector<FixtureLayer> layers;
    // The merged picture: every channel's planes one after another, rowSamples = width.
    FixtureChannel merged;
};

// The compression word and the encoded rows.
std::vector<uint8_t> encodeChannel(const FixtureChannel& channel, int bytesPerSample);
std::vector<uint8_t> buildPsd(const FixtureDocument& document);

// An "8BIM" resource block.
std::vector<uint8_t> resource(uint16_t id, const std::vector<uint8_t>& data);
// ResolutionInfo of `ppi` pixels per inch both ways.
std::vector<uint8_t> resolutionResource(uint32_t ppi);

// A w × h plane whose samples differ by position and `seed`.
std::vector<uint8_t> plane(int w, int h, int seed);
// An 8-bit channel of a w × h layer.
FixtureChannel channel(int16_t id, int w, int h, int seed, uint16_t compression = Raw);
// A flat merged picture of `channels` planes of w × h.
FixtureChannel flatMerged(int channels, int w, int h, uint8_t value = 200);

} // namespace tessel::psdtest
