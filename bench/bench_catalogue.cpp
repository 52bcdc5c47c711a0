// The garment catalogues: a uniform of 3000 × 3500 composed from its pieces (read from
// their files, merged in order) — ours only, no other tool does this job; and one faculty
// part of 2000 × 2000 recoloured by the hue/saturation shift against OpenCV's HLS in
// 32-bit floats with the same shift.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgproc.hpp>

#include "bench/BenchCv.h"
#include "catalogue/FacultyColour.h"
#include "catalogue/UniformLoader.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "platform/Random.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUniformWidth = 3000, kUniformHeight = 3500;
constexpr int kPartSide = 2000;
// The shift: 40° of hue, 20/240 of saturation, −10/240 of lightness.
constexpr int kHue = 40, kSat = 20, kLight = -10;

// A picture with soft gradients, grain and, when Alpha, a transparent border.
tessel::ImageBuffer Picture(int Width, int Height, uint64_t Seed, bool Alpha) {
    tessel::ImageBuffer Image(Width, Height);
    tessel::TRandom Random(Seed);
    for (int y = 0; y < Height; ++y) {
        uint8_t* Row = Image.row(y);
        for (int x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                Row[3 * x + c] =
                    uint8_t((x * (c + 1) / 23 + y * (3 - c) / 31 + int(Random.nextInt(16))) & 0xFF);
    }
    if (Alpha) {
        Image.allocateAlpha(255);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (x < Width / 20 || x >= Width - Width / 20 || y < Height / 40) Image.alphaRow(y)[x] = 0;
    }
    return Image;
}

// A uniform catalogue of one choice: the garment, three pins, two shoulder pieces, a band
// of a base and two overlays, and two extra signs.
fs::path UniformTree() {
    static const fs::path Root = [] {
        const fs::path Root = tessel::privateTempFolder() / "bench-uniform";
        const fs::path Config = Root / "Config", Pictures = Root / "StoredImages" / "Uniform";
        fs::create_directories(Config);
        const auto Write = [&](const char* Name, const char* Text) { std::ofstream(Config / Name) << Text; };
        Write("Main.csv", "Type,u.csv,u.csv\r\n");
        Write("u.csv", "Uniform,uniform.png,org.csv\r\n");
        Write("org.csv", "Org,lv.csv,bl.csv,pin.png,900,700,pin.png,1900,700,pin.png,1400,300,es.csv\r\n");
        Write("lv.csv", "Level,board.png,300,250,board.png,2300,250,0\r\n");
        Write("bl.csv", "Bands,bd.csv\r\n");
        Write("bd.csv", "Band,base.png,1600,1000,medal.png,150,90,medal.png,450,90,none\r\n");
        Write("es.csv", "Signs,sign.png,700,1000,sign.png,700,1200\r\n");
        const struct {
            const char* Name;
            int W, H;
        } Pieces[] = {{"uniform.png", kUniformWidth, kUniformHeight},
                      {"pin/pin.png", 140, 140},
                      {"shoulder/board.png", 420, 260},
                      {"band/base.png", 600, 180},
                      {"band/medal.png", 90, 90},
                      {"pin/sign.png", 120, 120}};
        uint64_t Seed = 1;
        for (const auto& Piece : Pieces) {
            fs::create_directories((Pictures / Piece.Name).parent_path());
            tessel::writeImageFile(Picture(Piece.W, Piece.H, Seed++, true), Pictures / Piece.Name);
        }
        return Root;
    }();
    return Root;
}

void BM_uniform_compose_ours(benchmark::State& state) {
    tessel::TGovUniform Catalogue(tessel::TCatalogueFolders::Under(UniformTree()));
    Catalogue.SetUseExtraSigns(true);
    for (auto _ : state)
        Catalogue.ComposeUniform();
    if (!Catalogue.GarmentLayer() || Catalogue.GarmentLayer()->W != kUniformWidth)
        state.SkipWithError("the uniform was not composed");
}

// The part as planes, and as the BGR picture OpenCV starts from.
const tessel::ImageBuffer& PartPicture() {
    static const tessel::ImageBuffer Part = Picture(kPartSide, kPartSide, 77, false);
    return Part;
}

cv::Mat PartBgr() {
    const tessel::ImageBuffer& Part = PartPicture();
    return cv::Mat(kPartSide, kPartSide, CV_8UC3, const_cast<uint8_t*>(Part.data())).clone();
}

// R, G and B stacked, row by row: what both sides are compared on.
cv::Mat StackedPlanes(const tessel::TDABLayer& Layer) {
    cv::Mat Stacked(3 * kPartSide, kPartSide, CV_8U);
    const tessel::TChannel* Planes[3] = {&Layer.R, &Layer.G, &Layer.B};
    for (int c = 0; c < 3; ++c)
        Planes[c]->CopyToBuffer(Stacked.ptr<uint8_t>(c * kPartSide), kPartSide, kPartSide);
    return Stacked;
}

cv::Mat StackedPlanes(const cv::Mat& Bgr) {
    std::vector<cv::Mat> Planes;
    cv::split(Bgr, Planes);
    cv::Mat Stacked;
    cv::vconcat(std::vector<cv::Mat>{Planes[2], Planes[1], Planes[0]}, Stacked);
    return Stacked;
}

tessel::TDABLayer PartLayer() {
    tessel::TDABLayer Layer(kPartSide, kPartSide);
    Layer.LoadFromIEBitmap(PartPicture());
    return Layer;
}

void BM_faculty_part_shift_ours(benchmark::State& state) {
    const tessel::TDABLayer Original = PartLayer();
    tessel::TDABLayer Layer = PartLayer();
    for (auto _ : state) {
        state.PauseTiming();
        Layer.CopyOverlap(Original);
        state.ResumeTiming();
        tessel::ApplyFacultyColour(Layer, tessel::kHueSatShift, kHue, kSat, kLight);
    }
}

// The shift in 32-bit floats: the bytes to 0..1, to hue (degrees), lightness and
// saturation, the shift with lightness and saturation held to 0..1, back, and rounded to
// bytes. Every buffer is made before the timer.
void BM_faculty_part_shift_peer(benchmark::State& state) {
    const cv::Mat Bgr = PartBgr();
    cv::Mat Unit = tessel::bench::outputMat(kPartSide, kPartSide, CV_32FC3),
            Hls = tessel::bench::outputMat(kPartSide, kPartSide, CV_32FC3),
            Back = tessel::bench::outputMat(kPartSide, kPartSide, CV_32FC3),
            Out = tessel::bench::outputMat(kPartSide, kPartSide, CV_8UC3);
    const cv::Scalar Shift(kHue, kLight / 240.0, kSat / 240.0);
    for (auto _ : state) {
        Bgr.convertTo(Unit, CV_32FC3, 1 / 255.0);
        cv::cvtColor(Unit, Hls, cv::COLOR_BGR2HLS);
        cv::add(Hls, Shift, Hls);
        cv::max(Hls, cv::Scalar(-360, 0, 0), Hls);
        cv::min(Hls, cv::Scalar(720, 1, 1), Hls);
        cv::cvtColor(Hls, Back, cv::COLOR_HLS2BGR);
        Back.convertTo(Out, CV_8UC3, 255);
    }
    tessel::TDABLayer Layer = PartLayer();
    tessel::ApplyFacultyColour(Layer, tessel::kHueSatShift, kHue, kSat, kLight);
    tessel::bench::checkSameWork(state, StackedPlanes(Layer), StackedPlanes(Out), {1, 0});
}

} // namespace

TESSEL_BENCH(BM_uniform_compose_ours, "uniform_compose_3000x3500/ours");
TESSEL_BENCH(BM_faculty_part_shift_ours, "faculty_part_shift_2000x2000/ours");
TESSEL_BENCH(BM_faculty_part_shift_peer, "faculty_part_shift_2000x2000/peer");
