// Draws the starter library that comes with the program: studio gradients, mottled
// canvases and plain colours as backgrounds, and a dark and a light suit jacket. Every
// picture is drawn from fixed seeds, so each run writes the same bytes.
//
//   make_starter_library <folder>
//
// (re)writes <folder>/Jackets and <folder>/Backgrounds (the build lays them into
// bin/StoredImages).
#include "catalogue/BackgroundEntry.h"
#include "catalogue/LibraryFolders.h"
#include "catalogue/Thumbnails.h"
#include "engine/Bmp2Tiff.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace tessel;
namespace fs = std::filesystem;

constexpr int kBackgroundWidth = 2400;
constexpr int kBackgroundHeight = 3200;
constexpr int kJacketWidth = 1200;
constexpr int kJacketHeight = 1500;

struct TColour {
    double R, G, B;
};

TColour mix(TColour A, TColour B, double T) {
    return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T};
}

TColour scaled(TColour C, double F) {
    return {C.R * F, C.G * F, C.B * F};
}

uint8_t toByte(double V) {
    return uint8_t(std::clamp(std::nearbyint(V), 0.0, 255.0));
}

double smoothstep(double T) {
    T = std::clamp(T, 0.0, 1.0);
    return T * T * (3 - 2 * T);
}

// Smooth noise in [-1, 1]: random values on a grid of Cell pixels, blended smoothly.
class TValueNoise {
public:
    TValueNoise(int Width, int Height, int Cell, uint64_t Seed)
        : FCell(Cell), FColumns(Width / Cell + 2), FRows(Height / Cell + 2) {
        TRandom Random(Seed);
        FValues.resize(size_t(FColumns) * size_t(FRows));
        for (double& V : FValues)
            V = Random.nextReal() * 2 - 1;
    }

    double At(int X, int Y) const {
        const double GX = double(X) / FCell, GY = double(Y) / FCell;
        const int X0 = int(GX), Y0 = int(GY);
        const double TX = smoothstep(GX - X0), TY = smoothstep(GY - Y0);
        const auto V = [&](int C, int R) { return FValues[size_t(R) * size_t(FColumns) + size_t(C)]; };
        const double Top = V(X0, Y0) + (V(X0 + 1, Y0) - V(X0, Y0)) * TX;
        const double Bottom = V(X0, Y0 + 1) + (V(X0 + 1, Y0 + 1) - V(X0, Y0 + 1)) * TX;
        return Top + (Bottom - Top) * TY;
    }

private:
    int FCell, FColumns, FRows;
    std::vector<double> FValues;
};

// Noise of several octaves, each half the size and half the weight of the one before.
class TMottle {
public:
    TMottle(int Width, int Height, int LargestCell, int Octaves, uint64_t Seed) {
        for (int O = 0, Cell = LargestCell; O < Octaves && Cell >= 2; ++O, Cell /= 2)
            FOctaves.emplace_back(Width, Height, Cell, Seed * 31 + uint64_t(O));
    }
    double At(int X, int Y) const {
        double Sum = 0, Weight = 1, Total = 0;
        for (const TValueNoise& Octave : FOctaves) {
            Sum += Octave.At(X, Y) * Weight;
            Total += Weight;
            Weight /= 2;
        }
        return Sum / Total;
    }

private:
    std::vector<TValueNoise> FOctaves;
};

ImageBuffer draw(int Width, int Height, const std::function<TColour(int, int)>& Colour) {
    ImageBuffer Picture(Width, Height);
    for (int Y = 0; Y < Height; ++Y) {
        uint8_t* Row = Picture.row(Y);
        for (int X = 0; X < Width; ++X) {
            const TColour C = Colour(X, Y);
            Row[3 * X] = toByte(C.B);
            Row[3 * X + 1] = toByte(C.G);
            Row[3 * X + 2] = toByte(C.R);
        }
    }
    return Picture;
}

// A studio backdrop lit from the front: brightest behind the sitter's head, falling off
// to the edges and the floor, with a fine grain that keeps it from banding.
ImageBuffer studioGradient(TColour Centre, TColour Edge, uint64_t Seed) {
    TRandom Grain(Seed);
    return draw(kBackgroundWidth, kBackgroundHeight, [&](int X, int Y) {
        const double DX = (X - kBackgroundWidth * 0.5) / kBackgroundWidth;
        const double DY = (Y - kBackgroundHeight * 0.38) / kBackgroundHeight;
        const double Falloff = smoothstep(std::sqrt(DX * DX * 1.6 + DY * DY) / 0.75);
        const double Noise = (Grain.nextReal() - 0.5) * 3;
        const TColour C = mix(Centre, Edge, Falloff);
        return TColour{C.R + Noise, C.G + Noise, C.B + Noise};
    });
}

// A painted canvas backdrop: large soft clouds of light and dark over the base colour.
ImageBuffer mottledCanvas(TColour Light, TColour Dark, uint64_t Seed) {
    const TMottle Clouds(kBackgroundWidth, kBackgroundHeight, 800, 6, Seed);
    const TMottle Weave(kBackgroundWidth, kBackgroundHeight, 6, 2, Seed + 1);
    return draw(kBackgroundWidth, kBackgroundHeight, [&](int X, int Y) {
        const double DX = (X - kBackgroundWidth * 0.5) / kBackgroundWidth;
        const double DY = (Y - kBackgroundHeight * 0.4) / kBackgroundHeight;
        const double Vignette = 1 - 0.35 * smoothstep(std::sqrt(DX * DX + DY * DY) / 0.8);
        const double T = std::clamp(0.5 + Clouds.At(X, Y) * 1.4, 0.0, 1.0);
        return scaled(mix(Dark, Light, T), Vignette * (1 + Weave.At(X, Y) * 0.03));
    });
}

ImageBuffer plainColour(TColour C) {
    return draw(kBackgroundWidth, kBackgroundHeight, [&](int, int) { return C; });
}

// ---- the suit jacket ----

// Where a point of the jacket lies, in units of the picture's width from its middle (D,
// both sides alike) and of its height from the top (V).
enum class TPart { Outside, Cloth, Lapel, Shirt, Tie, Button };

TPart jacketPart(double U, double V) {
    const double D = std::abs(U - 0.5);
    // The shoulders: from the collar at D 0.13 the line falls, gently at first and then
    // ever more steeply, into the sleeves at the edges.
    double Top;
    if (D < 0.13) {
        Top = 0.27 + (0.13 - D) * 0.75; // the back of the collar, lowest in the middle
    } else {
        const double T = (D - 0.13) / 0.37;
        Top = 0.27 + 0.05 * T + 0.15 * T * T * T;
    }
    if (V < Top) return TPart::Outside;
    // The opening of the jacket: a V from the collar to the top button.
    const double OpeningBottom = 0.70;
    const double OpeningHalf = 0.15 * (1 - (V - 0.30) / (OpeningBottom - 0.30));
    if (V < OpeningBottom && D < OpeningHalf) {
        if (D < 0.022 && V > 0.36) return TPart::Tie;
        if (D < 0.03 && V > 0.33) return TPart::Tie; // the knot
        return TPart::Shirt;
    }
    // The lapels: a band along the opening's edge down to the top button.
    if (V < OpeningBottom + 0.02 && D < OpeningHalf + 0.07 && D > OpeningHalf) return TPart::Lapel;
    for (const double ButtonV : {0.76, 0.88}) {
        const double BU = D / 0.012, BV = (V - ButtonV) / (0.012 * kJacketWidth / kJacketHeight);
        if (BU * BU + BV * BV < 1) return TPart::Button;
    }
    return TPart::Cloth;
}

ImageBuffer suitJacket(TColour Cloth, TColour Shirt, TColour Tie, uint64_t Seed) {
    const TMottle Weave(kJacketWidth, kJacketHeight, 4, 2, Seed);
    const TMottle Folds(kJacketWidth, kJacketHeight, 300, 3, Seed + 1);
    ImageBuffer Jacket(kJacketWidth, kJacketHeight);
    Jacket.allocateAlpha(0);
    constexpr int kSamples = 3; // per axis, for smooth edges
    for (int Y = 0; Y < kJacketHeight; ++Y) {
        uint8_t* Row = Jacket.row(Y);
        uint8_t* Alpha = Jacket.alphaRow(Y);
        for (int X = 0; X < kJacketWidth; ++X) {
            TColour Sum{0, 0, 0};
            int Covered = 0;
            for (int SY = 0; SY < kSamples; ++SY)
                for (int SX = 0; SX < kSamples; ++SX) {
                    const double U = (X + (SX + 0.5) / kSamples) / kJacketWidth;
                    const double V = (Y + (SY + 0.5) / kSamples) / kJacketHeight;
                    const TPart Part = jacketPart(U, V);
                    if (Part == TPart::Outside) continue;
                    ++Covered;
                    const double D = std::abs(U - 0.5);
                    const double Light = (1 - 0.35 * D * D * 4) * (1 + Folds.At(X, Y) * 0.12);
                    TColour C;
                    switch (Part) {
                    case TPart::Shirt: C = scaled(Shirt, 1 - 0.15 * smoothstep((0.33 - V) / 0.06)); break;
                    case TPart::Tie: C = scaled(Tie, 1 + Weave.At(X, Y) * 0.1); break;
                    case TPart::Lapel: C = scaled(Cloth, Light * 0.85 * (1 + Weave.At(X, Y) * 0.06)); break;
                    case TPart::Button: C = scaled(Cloth, 0.55); break;
                    default: C = scaled(Cloth, Light * (1 + Weave.At(X, Y) * 0.08)); break;
                    }
                    Sum = {Sum.R + C.R, Sum.G + C.G, Sum.B + C.B};
                }
            if (Covered == 0) continue;
            Row[3 * X] = toByte(Sum.B / Covered);
            Row[3 * X + 1] = toByte(Sum.G / Covered);
            Row[3 * X + 2] = toByte(Sum.R / Covered);
            Alpha[X] = toByte(255.0 * Covered / (kSamples * kSamples));
        }
    }
    return Jacket;
}

void writeJacket(const fs::path& Folder, const char* Name, const ImageBuffer& Jacket) {
    ImageBuffer Thumbnail = BlankThumbnail();
    FitThumbnail(Jacket, Thumbnail);
    CompositeOnWhite(Thumbnail);
    SaveTemplateFile(Folder / (std::string(Name) + kJacketExtension), Jacket, Thumbnail);
}

void writeBackground(const fs::path& Folder, const char* Name, ImageBuffer Picture) {
    ImageBuffer Thumbnail = BlankThumbnail();
    FitThumbnail(Picture, Thumbnail);
    ImageMetadata Metadata;
    Metadata.dpiX = Metadata.dpiY = 300;
    WriteBackgroundEntry(Metadata, Folder / (std::string(Name) + kBackgroundExtension), Thumbnail, Picture);
}

fs::path freshFolder(const fs::path& Folder) {
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    return Folder;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_starter_library <folder>\n");
        return 2;
    }
    try {
        const fs::path Root = argv[1];
        const fs::path Suits = freshFolder(Root / "Jackets" / "Suits");
        writeJacket(Suits, "Dark suit", suitJacket({38, 41, 52}, {246, 246, 242}, {120, 24, 36}, 11));
        writeJacket(Suits, "Light suit", suitJacket({196, 184, 160}, {236, 241, 250}, {40, 62, 112}, 12));

        const fs::path Backgrounds = Root / "Backgrounds";
        fs::remove_all(Backgrounds);
        const fs::path Studio = freshFolder(Backgrounds / "Studio");
        writeBackground(Studio, "Blue studio", studioGradient({120, 160, 205}, {22, 38, 70}, 21));
        writeBackground(Studio, "Grey studio", studioGradient({175, 175, 172}, {45, 45, 48}, 22));
        writeBackground(Studio, "Warm studio", studioGradient({214, 176, 130}, {78, 46, 30}, 23));
        const fs::path Canvas = freshFolder(Backgrounds / "Canvas");
        writeBackground(Canvas, "Brown canvas", mottledCanvas({150, 118, 86}, {58, 40, 30}, 31));
        writeBackground(Canvas, "Blue canvas", mottledCanvas({110, 138, 160}, {28, 42, 60}, 32));
        writeBackground(Canvas, "Green canvas", mottledCanvas({122, 140, 104}, {36, 48, 34}, 33));
        const fs::path Plain = freshFolder(Backgrounds / "Plain");
        writeBackground(Plain, "White", plainColour({250, 250, 250}));
        writeBackground(Plain, "Light grey", plainColour({200, 201, 204}));
        writeBackground(Plain, "Sky blue", plainColour({138, 190, 232}));
        writeBackground(Plain, "Red", plainColour({176, 28, 36}));
    } catch (const std::exception& Failure) {
        std::fprintf(stderr, "make_starter_library: %s\n", Failure.what());
        return 1;
    }
    return 0;
}
