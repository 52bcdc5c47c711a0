/*
 * Makes the benchmarks' inputs: a layer computed from gradients and fixed-seed noise, and a
 * portrait decoded once, enlarged onto a canvas and split into planes.
 */
#include "bench/BenchPhoto.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/ImageFile.h"
#include "platform/Folders.h"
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
                // The speck draw happens only with withSpecks, so the two variants also differ in
                // their noise.
                if (withSpecks && random.nextInt(500) == 0) value += 120;
                // Wraps instead of clamping: red's last pixel has gradient 199 + 199 = 398, stored
                // as 142 before noise.
                column[y] = uint8_t(value & 0xFF);
            }
        }
    return layer;
}

const TPortraitPlanes& portraitPlanes() {
    static const TPortraitPlanes planes = [] {
        const ImageBuffer sample = readImageFile(programFolder() / "samples" / "portrait.png");
        const cv::Mat small(sample.height(), sample.width(), CV_8UC3, const_cast<uint8_t*>(sample.data()));
        cv::Mat square, canvas(kPhotoHeight, kPhotoWidth, CV_8UC3, cv::Scalar(200, 200, 200));
        cv::resize(small, square, cv::Size(kPhotoHeight, kPhotoHeight), 0, 0, cv::INTER_CUBIC);
        // The view matches the square's size and type, so copyTo writes into canvas columns 1000
        // to 4999.
        square.copyTo(canvas(cv::Rect((kPhotoWidth - kPhotoHeight) / 2, 0, kPhotoHeight, kPhotoHeight)));
        std::vector<cv::Mat> bgr;
        cv::split(canvas, bgr);
        TPortraitPlanes out;
        // Channels are in blue, green, red order; each split plane is continuous, so the range
        // holds no row padding.
        out.R.assign(bgr[2].datastart, bgr[2].dataend);
        out.G.assign(bgr[1].datastart, bgr[1].dataend);
        out.B.assign(bgr[0].datastart, bgr[0].dataend);
        return out;
    }();
    return planes;
}

} // namespace tessel::bench
