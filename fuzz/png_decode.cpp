// The PNG reader takes any bytes: it returns pixels or throws ImageFileError.
#include "fuzz/image_codec_fuzz.h"
#include "imageio/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tessel::fuzzLosslessCodec(data, size, tessel::probePng, tessel::decodePng, tessel::encodePng);
    return 0;
}
