#include "bench/BenchPhoto.h"

#include "platform/Random.h"

namespace tessel::bench {

std::unique_ptr<TDABLayer> makePhotoLayer(bool withSpecks) {
    auto layer = std::make_unique<TDABLayer>(kPhotoWidth, kPhotoHeight);
    TRandom random(7);
    TChannel* planes[3] = {&layer->R, &layer->G, &layer->B};
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < kPhotoWidth; ++x) {
            uint8_t* column = planes[c]->Column(x);
            for (int y = 0; y < kPhotoHeight; ++y) {
                int value = x / (30 + 7 * c) + y / 20 + int(random.nextInt(24));
                if (withSpecks && random.nextInt(500) == 0) value += 120;
                column[y] = uint8_t(value & 0xFF);
            }
        }
    return layer;
}

} // namespace tessel::bench
