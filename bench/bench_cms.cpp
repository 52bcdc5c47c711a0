// Colour management of a 24-megapixel photo: converting a decoded image with an
// embedded profile to the working space, and passing every row through the display
// transform. Ours through TmyCMS; the peer is a plain lcms2 user doing the same job.
#include "bench/BenchHarness.h"
#include "imageio/myCMS.h"
#include "imageio/tests/TestProfiles.h"
#include "platform/Random.h"

#include <benchmark/benchmark.h>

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

void convertOurs(benchmark::State& state) {
    const Inputs& in = inputs();
    TmyCMS cms;
    TICCProfileProperties properties = cms.GetProperties();
    properties.RGBPolicies = kPolicyConvert;
    cms.SetProperties(properties);
    for (auto _ : state) {
        ImageBuffer image = in.image;
        cms.ManageRgbImage(image, "photo.jpg");
        benchmark::DoNotOptimize(image.data());
    }
}

void convertPeer(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        ImageBuffer image = in.image;
        cmsHPROFILE source = cmsOpenProfileFromMem(in.icc.data(), cmsUInt32Number(in.icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM transform =
            cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, kFlags);
        cmsDoTransform(transform, image.data(), image.data(), cmsUInt32Number(kWidth) * kHeight);
        cmsDeleteTransform(transform);
        cmsCloseProfile(source);
        cmsCloseProfile(srgb);
        benchmark::DoNotOptimize(image.data());
    }
}

void displayOurs(benchmark::State& state) {
    TmyCMS cms;
    ImageBuffer image = inputs().image;
    cms.ManageRgbImage(image, "photo.jpg"); // the embedded profile becomes the image profile
    std::vector<uint8_t> view = inputs().view;
    for (auto _ : state)
        for (int y = 0; y < kHeight; ++y)
            cms.TransformPixels(&view[size_t(y) * kWidth * 4], &view[size_t(y) * kWidth * 4], kWidth);
}

void displayPeer(benchmark::State& state) {
    const Inputs& in = inputs();
    cmsHPROFILE source = cmsOpenProfileFromMem(in.icc.data(), cmsUInt32Number(in.icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, kFlags);
    std::vector<uint8_t> view = in.view;
    for (auto _ : state)
        for (int y = 0; y < kHeight; ++y)
            cmsDoTransform(transform, &view[size_t(y) * kWidth * 4], &view[size_t(y) * kWidth * 4], kWidth);
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
}

} // namespace

TESSEL_BENCH(convertOurs, "cms_convert/ours");
TESSEL_BENCH(convertPeer, "cms_convert/peer");
TESSEL_BENCH(displayOurs, "cms_display/ours");
TESSEL_BENCH(displayPeer, "cms_display/peer");
