// The PSD reader takes any bytes: it gives a document or throws ImageFileError. A
// document read without errors, written again, reads back with the same layers and
// merged picture.
#include "imageio/PsdFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool sameLayers(const tessel::PsdDocument& a, const tessel::PsdDocument& b) {
    if (a.layers.size() != b.layers.size()) return false;
    for (size_t i = 0; i < a.layers.size(); ++i) {
        const tessel::PsdLayer& x = a.layers[i];
        const tessel::PsdLayer& y = b.layers[i];
        if (x.name != y.name || !x.pixels.samePixels(y.pixels)) return false;
        if (!x.pixels.empty() && (x.left != y.left || x.top != y.top)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    PsdDocument doc;
    try {
        doc = decodePsd(data, size);
    } catch (const ImageFileError&) {
        return 0;
    }
    if (!doc.errors.empty() || doc.layers.size() > 32767) return 0;
    int64_t pixels = int64_t(doc.width) * doc.height;
    for (const PsdLayer& layer : doc.layers)
        pixels += int64_t(layer.pixels.width()) * layer.pixels.height();
    if (pixels > 4'000'000) return 0;
    const std::vector<uint8_t> written = encodePsd(doc);
    const PsdDocument back = decodePsd(written.data(), written.size());
    if (!back.errors.empty() || !back.merged.samePixels(doc.merged) || !sameLayers(doc, back) ||
        back.resolution != doc.resolution)
        std::abort();
    return 0;
}
