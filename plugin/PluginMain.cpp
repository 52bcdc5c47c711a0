// The library's one export: the host calls it once per selector. One source for both
// editions' plug-ins; TESSEL_RETOUCHING_EDITION picks the edition.
#include "editions/Edition.h"
#include "plugin/HostInterface.h"
#include "plugin/QvPlugIn.h"

#include <type_traits>

namespace {

#ifdef TESSEL_RETOUCHING_EDITION
constexpr const tessel::TEditionTraits& kEdition = tessel::kRetouchingEdition;
#else
constexpr const tessel::TEditionTraits& kEdition = tessel::kVuzazovEdition;
#endif

// Lives as long as the library is loaded.
tessel::QvPlugIn& Application() {
    static tessel::QvPlugIn Instance(kEdition);
    return Instance;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, void* record,
                                                                  intptr_t* data, int16_t* result) {
    Application().Dispatch(selector, record, data, result);
}

static_assert(std::is_same_v<decltype(&PluginMain), tessel::TPluginEntry>);
