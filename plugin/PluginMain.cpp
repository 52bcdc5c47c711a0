// The library's one export: the host calls it once per selector.
#include "plugin/HostInterface.h"
#include "plugin/QvPlugIn.h"

#include <type_traits>

namespace {

// Lives as long as the library is loaded.
tessel::QvPlugIn& Application() {
    static tessel::QvPlugIn Instance;
    return Instance;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, void* record,
                                                                  intptr_t* data, int16_t* result) {
    Application().Dispatch(selector, record, data, result);
}

static_assert(std::is_same_v<decltype(&PluginMain), tessel::TPluginEntry>);
