// Layered Photoshop documents (PSD, version 1): an RGB writer with named,
// positioned layers and the merged picture, and a reader of 8- and 16-bit
// grey, indexed, RGB and CMYK documents, their layers and resolution.
#pragma once

#include "imageio/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel {

// A plane of 8-bit samples held by the caller: sample (x, y) is first[x × xStep + y × yStep].
struct PsdPlaneView {
    const uint8_t* first = nullptr;
    size_t xStep = 0;
    size_t yStep = 0;
};

// Bytes of an encoded file or of decoded samples, not cleared before they are written.
using PsdBuffer = std::vector<uint8_t, LargeAllocator<uint8_t>>;

// One layer: its name (UTF-8), its position on the canvas and its pixels
// (B,G,R with an alpha plane when the layer has transparency). A layer of
// a colour mode that gives no picture (CMYK), or one that could not be
// composed, has empty pixels.
struct PsdLayer {
    std::string name;
    int left = 0;
    int top = 0;
    ImageBuffer pixels;

    // Read as planes (PsdLayerForm::Planes), in place of `pixels`: the decoded channels,
    // each row-major over planeWidth × planeHeight, red, green and blue (one grey plane for
    // grey documents) and the transparency, empty when the layer has none. No colour planes
    // where `pixels` would be empty.
    int planeWidth = 0;
    int planeHeight = 0;
    std::vector<PsdBuffer> colourPlanes{};
    PsdBuffer alphaPlane{};

    // For writing without an interleaved copy: when viewWidth and viewHeight are set, the
    // layer's pixels are the red, green and blue planes and, when its `first` is set, the
    // transparency plane of views; `pixels` is then not used.
    int viewWidth = 0;
    int viewHeight = 0;
    PsdPlaneView red{}, green{}, blue{}, alpha{};
};

// The ResolutionInfo resource as stored: resolutions are 16.16 fixed point
// pixels per unit, units 1 (inch) or 2 (centimetre).
struct PsdResolution {
    uint32_t hRes = 0;
    uint16_t hResUnit = 1;
    uint16_t widthUnit = 1;
    uint32_t vRes = 0;
    uint16_t vResUnit = 1;
    uint16_t heightUnit = 1;
    bool operator==(const PsdResolution&) const = default;
};

// PSD colour modes as the header stores them.
enum class PsdColourMode : uint16_t {
    Bitmap = 0,
    Grey = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9,
};

struct PsdDocument {
    int width = 0;
    int height = 0;
    PsdColourMode mode = PsdColourMode::Rgb; // the writer always writes RGB
    std::optional<PsdResolution> resolution;
    std::vector<PsdLayer> layers; // file order: index 0 is the bottom layer
    ImageBuffer merged;           // the whole picture, as flattened by the writer of the file
    // For writing: when it names a layer, that layer covers the canvas from (0, 0) and its
    // colour is the merged picture, stored without a copy; `merged` is then not used.
    int mergedLayer = -1;

    // Filled by the reader. Errors name parts of the file that could not be used (a
    // corrupt layer section leaves no layers, a layer that cannot be composed has no
    // pixels) while the rest loaded; warnings are for the user's information only.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// The messages of the reader that its callers may show.
inline constexpr const char* kPsdFormatError =
    "Cannot load image. Invalid or unexpected PSD or PDD image format.";
inline constexpr const char* kPsdBadSignature = "Error: layer blend signature is incorrect.";
inline constexpr const char* kPsdNoRgbaChannels = "Error: Cannot identify required RGBA channels";
inline constexpr const char* kPsdNoGreyChannels = "Error: Cannot identify required grey channels";
inline constexpr const char* kPsdUnsupportedMode = "Program does not support this color mode";
inline constexpr const char* kPsdNoMaskInfo = "PSD: Stern warning - no mask info.";

// 8-bit RGB, every channel PackBits-compressed (raw where that is smaller); a layer name
// is stored both as a Pascal string and as a Unicode name. Throws ImageFileError when the
// document does not fit the format (sizes past the section limits, layers without the
// canvas' channel layout).
std::vector<uint8_t> encodePsd(const PsdDocument& document);

// The encoded file as pieces to be written one after another. Pieces point into
// `storage` and into the pixels of the document, which must outlive them unchanged.
struct PsdPieces {
    std::vector<PsdBuffer> storage;
    std::vector<std::span<const uint8_t>> pieces;

    void add(PsdBuffer bytes);
    void add(std::span<const uint8_t> bytes);
    uint64_t size() const;
};
// encodePsd without joining the pieces into one block of memory.
PsdPieces encodePsdPieces(const PsdDocument& document);

// Reads a document. Throws ImageFileError when the header, the section lengths or the
// merged picture are unusable; problems inside the layer section are reported in
// `errors` instead. `withLayers` false skips the layer section (only the merged picture);
// `withMerged` false leaves `merged` empty, its data only checked to be whole (its
// compression and row lengths against the bytes there), for callers that need the layers
// only. Layer channels are decoded in parallel; `form` says whether each layer is handed
// out as interleaved pixels or as its decoded planes.
enum class PsdLayerForm { Interleaved, Planes };
PsdDocument decodePsd(const uint8_t* data, size_t size, bool withLayers = true, bool withMerged = true,
                      PsdLayerForm form = PsdLayerForm::Interleaved);

ImageInfo probePsd(const uint8_t* data, size_t size);

} // namespace tessel
