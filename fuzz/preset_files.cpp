// The preset file readers take any bytes as any of the three preset files. What they read
// must be written and read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "adjust/AdditionalUI.h"

namespace {

template <class TList> void RoundTrip(std::string_view Bytes) {
    const std::string Written = TList::WriteText(TList::ReadText(Bytes).Items);
    const auto Again = TList::ReadText(Written);
    if (Again.BadFields != 0 || TList::WriteText(Again.Items) != Written) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    const std::string_view Bytes(reinterpret_cast<const char*>(data), size);
    RoundTrip<TBrushOptionPresetList>(Bytes);
    RoundTrip<TSepiaPresetList>(Bytes);
    RoundTrip<TColorandLevelPresetList>(Bytes);
    return 0;
}
