// The BMP reader takes any bytes: it returns pixels or throws ImageFileError.
#include "fuzz/image_codec_fuzz.h"
#include "imageio/BmpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tessel::fuzzLosslessCodec(data, size, tessel::probeBmp, tessel::decodeBmp, tessel::encodeBmp);
    return 0;
}
