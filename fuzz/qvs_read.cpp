// The selection file reader takes any bytes: it loads the file, or throws TDABFileError
// and leaves the selection exactly as it was. A loaded selection keeps its hard mask at
// the mask's size and survives being written and read back.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "imaging/dabElement.h"
#include "imaging/tests/ElementState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    TDABSelect selection(3, 2, 5, 6, true);
    selection.Mask.SetPixel(6, 7, 99);
    selection.HardMask[1][1] = true;
    selection.SetHasSelection(true);
    const testing::TElementState before = testing::stateOf(selection);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        selection.LoadFromStream(in);
    } catch (const TDABFileError&) {
        if (!(testing::stateOf(selection) == before)) std::abort();
        return 0;
    }
    if (selection.Mask.Width() != selection.W || selection.Mask.Height() != selection.H) std::abort();
    if (selection.HasHardMask() &&
        (selection.HardMask.width() != selection.W || selection.HardMask.height() != selection.H))
        std::abort();
    const testing::TElementState loaded = testing::stateOf(selection);
    TDABSelect again(1, 1, false);
    std::istringstream written(loaded.File);
    again.LoadFromStream(written);
    again.SetHasSelection(selection.HasSelection);
    if (!(testing::stateOf(again) == loaded)) std::abort();
    return 0;
}
