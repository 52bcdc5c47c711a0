// The layer file reader takes any bytes: it loads the file, or throws TDABFileError and
// leaves the layer exactly as it was. A loaded layer must survive being written and
// read back.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "imaging/dabElement.h"
#include "imaging/tests/ElementState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    TDABLayer layer(2, 3, 5, 6);
    layer.CreateAlpha();
    layer.R.SetPixel(6, 7, 99);
    const testing::TElementState before = testing::stateOf(layer);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        layer.LoadFromStream(in);
    } catch (const TDABFileError&) {
        if (!(testing::stateOf(layer) == before)) std::abort();
        return 0;
    }
    const testing::TElementState loaded = testing::stateOf(layer);
    TDABLayer again(1, 1);
    std::istringstream written(loaded.File);
    again.LoadFromStream(written);
    if (!(testing::stateOf(again) == loaded)) std::abort();
    return 0;
}
