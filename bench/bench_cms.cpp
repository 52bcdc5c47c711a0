// Colour management of a 24-megapixel photo: converting a decoded image with an
// embedded profile to the working space, and passing every row through the display
// transform. Ours through TmyCMS; the peer is a plain lcms2 user doing the same job.
#include "bench/BenchHarness.h"
#include "imageio/myCMS.h"
#include "imageio/tests/TestProfiles.h"
#include "platform/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace tessel;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::vector<uint8_t> adobeLikeProfile() {
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    return tessel::rgbProfileBytes(primaries, 2.2);
}

struct Inputs {
    std::vector<uint8_t> icc = adobeLikeProfile();
    ImageBuffer image{kWidth, kHeight};
    std::vector<uint8_t> view = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);

    Inputs() {
        TRandom random(20240601);
        for (size_t i = 0; i < image.byteCount(); ++i)
            image.data()[i] = uint8_t(random.nextInt(256));
        for (size_t i = 0; i < view.size(); ++i)
            view[i] = uint8_t(random.nextInt(256));
        image.metadata().icc = icc;
    }
};

const Inputs& inputs() {
    static const Inputs in;
    return in;
}

constexpr uint32_t kFlags = cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_BLACKPOINTCOMPENSATION;

// The photo converted by our colour management, as it converts an opened file.
void convertWithOurs(TmyCMS& cms, ImageBuffer& image) {
    cms.ManageRgbImage(image, "photo.jpg");
}

// Our colour management set to convert opened files to the working space.
struct TConvertingCms : TmyCMS {
    TConvertingCms() {
        TICCProfileProperties properties = GetProperties();
        properties.RGBPolicies = kPolicyConvert;
        SetProperties(properties);
    }
};

// The plain lcms2 user's conversion of the same photo in place.
void convertWithLcms(ImageBuffer& image) {
    const Inputs& in = inputs();
    cmsHPROFILE source = cmsOpenProfileFromMem(in.icc.data(), cmsUInt32Number(in.icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, kFlags);
    cmsDoTransform(transform, image.data(), image.data(), cmsUInt32Number(kWidth) * kHeight);
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
}

// Each sample converts a fresh copy of the photo, made before the timer.
template <class Convert> void convertSamples(benchmark::State& state, Convert&& convert) {
    ImageBuffer image;
    for (auto _ : state) {
        state.PauseTiming();
        image = inputs().image;
        state.ResumeTiming();
        convert(image);
        benchmark::DoNotOptimize(image.data());
    }
}

void convertOurs(benchmark::State& state) {
    TConvertingCms cms;
    convertSamples(state, [&](ImageBuffer& image) { convertWithOurs(cms, image); });
}

// The same transform (profile, intent and flags) by lcms2 itself: the same bytes.
void convertPeer(benchmark::State& state) {
    convertSamples(state, convertWithLcms);
    ImageBuffer ours = inputs().image, peer = inputs().image;
    TConvertingCms cms;
    convertWithOurs(cms, ours);
    convertWithLcms(peer);
    bench::checkSameWork(
        state, ours.byteCount() == peer.byteCount(),
        bench::compareBytes(ours.data(), peer.data(), std::min(ours.byteCount(), peer.byteCount())), {0, 0});
}

// The display transform of the opened photo's profile, row by row over the view's pixels.
struct TOursDisplay {
    TmyCMS cms;
    TOursDisplay() {
        ImageBuffer image = inputs().image;
        cms.ManageRgbImage(image, "photo.jpg"); // the embedded profile becomes the image profile
    }
    void run(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) const {
        for (int y = 0; y < kHeight; ++y)
            cms.TransformPixels(&from[size_t(y) * kWidth * 4], &to[size_t(y) * kWidth * 4], kWidth);
    }
};

struct TPeerDisplay {
    cmsHPROFILE source, srgb;
    cmsHTRANSFORM transform;
    TPeerDisplay()
        : source(cmsOpenProfileFromMem(inputs().icc.data(), cmsUInt32Number(inputs().icc.size()))),
          srgb(cmsCreate_sRGBProfile()),
          transform(cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, kFlags)) {}
    ~TPeerDisplay() {
        cmsDeleteTransform(transform);
        cmsCloseProfile(source);
        cmsCloseProfile(srgb);
    }
    void run(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) const {
        for (int y = 0; y < kHeight; ++y)
            cmsDoTransform(transform, &from[size_t(y) * kWidth * 4], &to[size_t(y) * kWidth * 4], kWidth);
    }
};

// From the view's pixels into an output made before the timer.
template <class Display> std::vector<uint8_t> displaySamples(benchmark::State& state) {
    const Display display;
    std::vector<uint8_t> out(inputs().view.size());
    for (auto _ : state) {
        display.run(inputs().view, out);
        benchmark::DoNotOptimize(out.data());
    }
    return out;
}

void displayOurs(benchmark::State& state) {
    displaySamples<TOursDisplay>(state);
}

// The same transform by lcms2 itself: the same bytes.
void displayPeer(benchmark::State& state) {
    const std::vector<uint8_t> peer = displaySamples<TPeerDisplay>(state);
    std::vector<uint8_t> ours(peer.size());
    TOursDisplay().run(inputs().view, ours);
    bench::checkSameWork(state, true, bench::compareBytes(ours.data(), peer.data(), ours.size()), {0, 0});
}

} // namespace

TESSEL_BENCH(convertOurs, "cms_convert/ours");
TESSEL_BENCH(convertPeer, "cms_convert/peer");
TESSEL_BENCH(displayOurs, "cms_display/ours");
TESSEL_BENCH(displayPeer, "cms_display/peer");
