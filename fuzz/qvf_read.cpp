// The project file reader takes any bytes: it builds a document or throws TDocumentError,
// and on failure the colour profile of later saves stays as it was. A document it built
// writes a file that reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/core.h"
#include "imageio/myCMS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessel;
    static TmyCMS cms;
    static const std::vector<uint8_t> kept = {1, 2, 3};
    GlobalCMS = &cms;
    cms.ProfileBytes = kept;
    std::unique_ptr<TMyFilter> doc;
    try {
        doc = TMyFilter::CreateFromBytes(std::span(data, size));
    } catch (const TDocumentError&) {
        if (cms.ProfileBytes != kept) std::abort();
        return 0;
    }
    if (!doc || doc->FTarget != doc->FOutput.get() || doc->FSelection->W != doc->FWidth ||
        doc->FSelection->H != doc->FHeight)
        std::abort();
    const std::vector<uint8_t> written = doc->SaveToBytes();
    const auto again = TMyFilter::CreateFromBytes(written);
    if (again->SaveToBytes() != written) std::abort();
    return 0;
}
