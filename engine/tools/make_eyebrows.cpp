// Draws the eyebrow and eyelash template pictures the eyebrow tool offers and writes them
// as template files, under the names of the template list:
//
//   make_eyebrows data/StoredImages/eyebrows
//
// An eyebrow is a few hundred soft hair strands along a brow arc; an eyelash picture is a
// row of curled lashes along an upper or lower lid line. Every picture carries the three
// marker pixels the painter aligns: green at the inner end of its curve (near the nose),
// red at the outer end, blue at the control point of the curve through them. Eyebrows
// are drawn along their straight chord and bent by the user's curve; eyelashes are drawn
// on the lid curve the tool first places, with blue at its control point, so they are not
// bent at first. Right pictures are the mirror images of left ones. Each set has its own
// thickness, density, arch, hair length and colour. The output depends only on the fixed
// seeds, so running the tool again gives the same files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/Bmp2Tiff.h"
#include "engine/core_eyebrows.h"
#include "imageio/ImageBuffer.h"
#include "platform/Random.h"

namespace {

using tessel::TEyebrowKind;

struct TVec {
    double X = 0, Y = 0;
};
TVec operator+(TVec a, TVec b) {
    return {a.X + b.X, a.Y + b.Y};
}
TVec operator-(TVec a, TVec b) {
    return {a.X - b.X, a.Y - b.Y};
}
TVec operator*(TVec a, double k) {
    return {a.X * k, a.Y * k};
}
TVec normalised(TVec a) {
    const double n = std::hypot(a.X, a.Y);
    return n > 0 ? a * (1 / n) : TVec{1, 0};
}
TVec turned(TVec a, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {a.X * c - a.Y * s, a.X * s + a.Y * c};
}

struct TColour {
    double R = 0, G = 0, B = 0;
};

// A soft line: points with a width each, one colour and opacity.
struct TStroke {
    std::vector<TVec> Points;
    std::vector<double> Widths;
    TColour Colour;
    double Opacity = 1;
};

// What one picture is made of, in picture units with the chord from the red marker at
// (0, 0) to the green one at (Length, 0), y down.
struct TDrawing {
    std::vector<TStroke> Strokes;
    TVec Blue;
    double Length = 0;
    TColour Base; // colour of the fully transparent pixels, so edges sample no fringe
};

tessel::TRandom& random() {
    return tessel::randomGenerator();
}
double between(double lo, double hi) {
    return lo + (hi - lo) * random().nextReal();
}
double smoothstep(double lo, double hi, double v) {
    const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The quadratic curve from (0, 0) over Control to (Length, 0) at parameter t.
TVec bezier(double Length, TVec Control, double t) {
    const TVec p0{0, 0}, p2{Length, 0};
    return p0 * ((1 - t) * (1 - t)) + Control * (2 * t * (1 - t)) + p2 * (t * t);
}
TVec bezierTangent(double Length, TVec Control, double t) {
    return normalised(Control * (2 * (1 - 2 * t)) + TVec{Length, 0} * (2 * t));
}

// A strand from Root along Direction, turning by Curl radians over its length and
// narrowing from Width to a third of it.
TStroke strand(TVec Root, TVec Direction, double Length, double Curl, double Width, TColour Colour,
               double Opacity) {
    TStroke s;
    s.Colour = Colour;
    s.Opacity = Opacity;
    constexpr int kSteps = 6;
    TVec p = Root, d = normalised(Direction);
    for (int i = 0; i <= kSteps; ++i) {
        s.Points.push_back(p);
        s.Widths.push_back(Width * (1 - 0.65 * i / kSteps));
        p = p + d * (Length / kSteps);
        d = turned(d, Curl / kSteps);
    }
    return s;
}

TColour jittered(TColour c, double spread) {
    const double k = between(1 - spread, 1 + spread);
    return {c.R * k, c.G * k, c.B * k};
}

// ---- eyebrows ----

struct TBrowStyle {
    double Thickness;  // widest part, in units of the chord length
    double Arch;       // the arch once placed, as a share of the tool's first curve
    int Strands;       // hairs
    double HairLength; // in units of the chord length
    double HairWidth;  // pixels
    double TailTaper;  // exponent: larger thins the outer end sooner
    double HeadLift;   // 0..1: how steeply the hairs at the inner end rise
    double Fill;       // opacity of the soft tint under the hairs
    TColour Colour;
};

constexpr double kBrowLength = 60; // pixels between the red and green markers

const TColour kBrowColours[] = {{52, 37, 27}, {34, 27, 23}, {72, 50, 34}, {88, 62, 42},
                                {70, 61, 54}, {92, 56, 34}, {60, 43, 32}, {44, 33, 28}};

TBrowStyle maleStyle(int i) {
    return {0.115 + 0.012 * (i % 4), 0.55 + 0.13 * (i % 3), 190 + 35 * (i % 3),         0.17 + 0.03 * (i % 2),
            0.95 + 0.1 * (i % 2),    0.6 + 0.3 * (i % 3),   0.35 + 0.3 * ((i + 1) % 2), 0.12,
            kBrowColours[i % 6]};
}

TBrowStyle femaleStyle(int i) {
    return {0.068 + 0.009 * (i % 4),  1.0 + 0.14 * (i % 4), 120 + 25 * (i % 3),   0.13 + 0.02 * (i % 3),
            0.75 + 0.08 * (i % 2),    1.0 + 0.35 * (i % 3), 0.3 + 0.35 * (i % 2), 0.14,
            kBrowColours[(i + 2) % 8]};
}

TDrawing drawBrow(const TBrowStyle& Style) {
    const double L = kBrowLength;
    TDrawing out;
    out.Length = L;
    out.Base = Style.Colour;
    // The picture's curve is its straight chord (blue on the chord, just beyond the inner
    // end, clear of the hairs), so the user's curve alone bends the brow. The tool's first
    // curve has its control point a quarter of the chord from the outer end and a quarter
    // of its length above it; the brow is drawn with what its arch adds to that curve's.
    out.Blue = {L + 3, 0};
    const TVec control{L / 4, -(Style.Arch - 1) * L / 4};
    // u = 0 at the outer (red) end, 1 at the inner (green) end.
    const auto tOf = [](double u) { return (-1 + std::sqrt(1 + 8 * u)) / 2; };
    const auto centre = [&](double u) { return bezier(L, control, tOf(u)); };
    const auto width = [&](double u) {
        const double body = std::pow(smoothstep(-0.05, 0.8, u), Style.TailTaper);
        return Style.Thickness * L * (0.12 + 0.88 * body) * (1 - 0.25 * smoothstep(0.9, 1.0, u));
    };

    // Darkest along the body; the inner end is lighter and the tail fades out.
    const auto strength = [](double u) {
        return (0.5 + 0.5 * smoothstep(0.0, 0.35, u)) * (1 - 0.4 * smoothstep(0.78, 1.0, u));
    };

    // The tint under the hairs: short cross strokes filling the band.
    for (double u = 0; u <= 1.0; u += 0.5 / L) {
        const TVec c = centre(u), t = bezierTangent(L, control, tOf(u));
        const TVec n{-t.Y, t.X};
        const double w = width(u);
        TStroke s;
        s.Colour = Style.Colour;
        s.Opacity = Style.Fill * strength(u) * smoothstep(0.0, 0.3, u);
        s.Points = {c - n * (0.35 * w), c + n * (0.35 * w)};
        s.Widths = {0.6 * w, 0.6 * w};
        out.Strokes.push_back(s);
    }

    for (int i = 0; i < Style.Strands; ++i) {
        // Roots spread by the band's width, so the brow is evenly dense.
        double u;
        do
            u = random().nextReal();
        while (random().nextReal() * Style.Thickness * L > width(u));
        const double w = width(u);
        const double v = between(-0.5, 0.5); // across the band, negative above
        const TVec c = centre(u), t = bezierTangent(L, control, tOf(u));
        const TVec n{-t.Y, t.X}; // points down at the middle of the brow
        const TVec root = c + n * (v * w);
        // Hairs grow toward the tail, converging on the middle line; at the inner end
        // they stand up.
        const TVec along = t * -1.0;
        TVec direction = normalised(along + n * (-0.7 * v + between(-0.12, 0.12)));
        const double lift = Style.HeadLift * smoothstep(0.72, 0.98, u);
        direction = normalised(direction * (1 - lift) + normalised(TVec{-0.35, -1}) * lift);
        const double length = Style.HairLength * L * between(0.65, 1.2) *
                              (0.45 + 0.55 * smoothstep(0, 0.5, u)) * (1 - 0.45 * lift);
        const double curl = (v > 0 ? -1 : 1) * between(0.05, 0.35);
        out.Strokes.push_back(strand(root, direction, length, curl, Style.HairWidth * between(0.8, 1.2),
                                     jittered(Style.Colour, 0.3), between(0.4, 0.85) * strength(u)));
    }
    return out;
}

// ---- eyelashes ----

struct TLashStyle {
    int Lashes;
    double LashLength;  // in units of the chord length
    double LashWidth;   // pixels at the root
    double Sweep;       // how far the outer lashes lean outward, radians
    double Curl;        // radians over a lash
    double LineOpacity; // the lash line along the lid
    double Opacity;
    TColour Colour;
};

constexpr double kLashLength = 40; // pixels between the red and green markers

TDrawing drawLashes(const TLashStyle& Style, bool Upper) {
    const double L = kLashLength;
    TDrawing out;
    out.Length = L;
    out.Base = Style.Colour;
    // The upper lid is drawn on the tool's first curve, whose control point lies halfway
    // along, a third of the chord above it. The short lower lashes are drawn along the
    // straight chord (blue on it, beyond the inner end) and bent by the user's curve.
    out.Blue = Upper ? TVec{L / 2, -L / 3} : TVec{L + 3, 0};
    const TVec control = Upper ? out.Blue : TVec{L / 2, 0};

    for (double t = 0; t <= 1.0; t += 0.5 / L) {
        const TVec p = bezier(L, control, t), q = bezier(L, control, std::min(1.0, t + 0.5 / L));
        TStroke s;
        s.Colour = Style.Colour;
        s.Opacity = Style.LineOpacity * (0.4 + 0.6 * smoothstep(0, 0.25, 1 - t)) * smoothstep(0, 0.08, t);
        s.Points = {p, q};
        const double w = Upper ? 1.3 : 0.8;
        s.Widths = {w, w};
        out.Strokes.push_back(s);
    }
    for (int i = 0; i < Style.Lashes; ++i) {
        // u = 0 at the outer end; lashes thin out toward the inner corner.
        const double u = std::clamp((i + between(0.1, 0.9)) / Style.Lashes * 0.94 + 0.03, 0.0, 1.0);
        const double t = std::pow(u, 1.15);
        const TVec root = bezier(L, control, t);
        const TVec tangent = bezierTangent(L, control, t);
        TVec normal{tangent.Y, -tangent.X}; // up for the upper lid
        if (!Upper) normal = normal * -1.0;
        // Outer lashes lean toward the outer corner (−x), inner ones stand straighter; a
        // positive angle turns clockwise on the picture.
        const double lean = Style.Sweep * (1.15 - u) * (Upper ? -1 : 1);
        const TVec direction = turned(normal, lean + between(-0.12, 0.12));
        const double profile = Upper
                                   ? 0.55 + 0.45 * std::sin(std::numbers::pi * std::min(1.0, u * 1.3 + 0.08))
                                   : 0.6 + 0.4 * std::sin(std::numbers::pi * u);
        const double length =
            Style.LashLength * L * profile * between(0.8, 1.15) * (1 - 0.5 * smoothstep(0.8, 1, u));
        out.Strokes.push_back(strand(root, direction, length, lean > 0 ? Style.Curl : -Style.Curl,
                                     Style.LashWidth * between(0.85, 1.15), jittered(Style.Colour, 0.1),
                                     Style.Opacity * between(0.8, 1.0)));
    }
    return out;
}

// ---- rasterising ----

struct TCanvas {
    int W = 0, H = 0;
    std::vector<double> R, G, B, A; // premultiplied
    TCanvas(int Width, int Height)
        : W(Width), H(Height), R(size_t(W * H)), G(size_t(W * H)), B(size_t(W * H)), A(size_t(W * H)) {}
};

double distanceToSegment(TVec p, TVec a, TVec b, double& along) {
    const TVec ab = b - a, ap = p - a;
    const double len2 = ab.X * ab.X + ab.Y * ab.Y;
    along = len2 > 0 ? std::clamp((ap.X * ab.X + ap.Y * ab.Y) / len2, 0.0, 1.0) : 0;
    const TVec d = ap - ab * along;
    return std::hypot(d.X, d.Y);
}

// Coverage of each pixel is the stroke's widest reach over it, so a stroke never darkens
// itself where its segments meet; the stroke then goes over the canvas.
void paintStroke(TCanvas& Canvas, const TStroke& S, TVec Offset) {
    std::vector<double> coverage(size_t(Canvas.W * Canvas.H), 0.0);
    for (size_t k = 0; k + 1 < S.Points.size(); ++k) {
        const TVec a = S.Points[k] + Offset, b = S.Points[k + 1] + Offset;
        const double reach = std::max(S.Widths[k], S.Widths[k + 1]) / 2 + 1;
        const int x0 = std::max(0, int(std::floor(std::min(a.X, b.X) - reach)));
        const int x1 = std::min(Canvas.W - 1, int(std::ceil(std::max(a.X, b.X) + reach)));
        const int y0 = std::max(0, int(std::floor(std::min(a.Y, b.Y) - reach)));
        const int y1 = std::min(Canvas.H - 1, int(std::ceil(std::max(a.Y, b.Y) + reach)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double along;
                const double d = distanceToSegment({x + 0.5, y + 0.5}, a, b, along);
                const double half = (S.Widths[k] * (1 - along) + S.Widths[k + 1] * along) / 2;
                // Thin strands cover less of a pixel rather than shrinking below it.
                const double c =
                    std::min(1.0, half * 2) * std::clamp(std::max(half, 0.5) + 0.5 - d, 0.0, 1.0);
                double& cell = coverage[size_t(y * Canvas.W + x)];
                cell = std::max(cell, c);
            }
    }
    for (size_t i = 0; i < coverage.size(); ++i) {
        const double a = coverage[i] * S.Opacity;
        if (a <= 0) continue;
        Canvas.R[i] = S.Colour.R * a + Canvas.R[i] * (1 - a);
        Canvas.G[i] = S.Colour.G * a + Canvas.G[i] * (1 - a);
        Canvas.B[i] = S.Colour.B * a + Canvas.B[i] * (1 - a);
        Canvas.A[i] = a + Canvas.A[i] * (1 - a);
    }
}

uint8_t toByte(double v) {
    return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

// The left picture: strokes rasterised inside a box around them with a margin, then the
// markers set.
tessel::ImageBuffer render(const TDrawing& D) {
    double x0 = std::min(0.0, D.Blue.X), x1 = std::max(D.Length, D.Blue.X);
    double y0 = std::min(0.0, D.Blue.Y), y1 = std::max(0.0, D.Blue.Y);
    for (const TStroke& s : D.Strokes)
        for (size_t k = 0; k < s.Points.size(); ++k) {
            const double r = s.Widths[k] / 2;
            x0 = std::min(x0, s.Points[k].X - r), x1 = std::max(x1, s.Points[k].X + r);
            y0 = std::min(y0, s.Points[k].Y - r), y1 = std::max(y1, s.Points[k].Y + r);
        }
    constexpr int kMargin = 2;
    const TVec offset{kMargin - std::floor(x0), kMargin - std::floor(y0)};
    TCanvas canvas(int(std::ceil(x1) - std::floor(x0)) + 2 * kMargin + 1,
                   int(std::ceil(y1) - std::floor(y0)) + 2 * kMargin + 1);
    for (const TStroke& s : D.Strokes)
        paintStroke(canvas, s, offset);

    tessel::ImageBuffer image(canvas.W, canvas.H);
    image.allocateAlpha();
    for (int y = 0; y < canvas.H; ++y)
        for (int x = 0; x < canvas.W; ++x) {
            const size_t i = size_t(y * canvas.W + x);
            const double a = canvas.A[i];
            const TColour c = a > 1e-6 ? TColour{canvas.R[i] / a, canvas.G[i] / a, canvas.B[i] / a} : D.Base;
            uint8_t* p = image.row(y) + 3 * x;
            p[0] = toByte(c.B), p[1] = toByte(c.G), p[2] = toByte(c.R);
            image.alphaRow(y)[x] = toByte(a * 255);
        }
    const auto mark = [&](TVec at, uint8_t r, uint8_t g, uint8_t b) {
        const int x = int(std::nearbyint(at.X + offset.X)), y = int(std::nearbyint(at.Y + offset.Y));
        uint8_t* p = image.row(y) + 3 * x;
        p[0] = b, p[1] = g, p[2] = r;
        image.alphaRow(y)[x] = 255;
    };
    mark({0, 0}, 255, 0, 0);
    mark({D.Length, 0}, 0, 255, 0);
    mark(D.Blue, 0, 0, 255);
    return image;
}

tessel::ImageBuffer mirrored(const tessel::ImageBuffer& Image) {
    tessel::ImageBuffer out(Image.width(), Image.height());
    out.allocateAlpha();
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const int from = Image.width() - 1 - x;
            std::copy_n(Image.row(y) + 3 * from, 3, out.row(y) + 3 * x);
            out.alphaRow(y)[x] = Image.alphaRow(y)[from];
        }
    return out;
}

// A quarter-size thumbnail, alpha-weighted box means.
tessel::ImageBuffer thumbnail(const tessel::ImageBuffer& Image) {
    constexpr int kStep = 4;
    const int w = (Image.width() + kStep - 1) / kStep, h = (Image.height() + kStep - 1) / kStep;
    tessel::ImageBuffer out(w, h);
    out.allocateAlpha();
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx) {
            double sum[3] = {0, 0, 0}, alpha = 0;
            int n = 0;
            for (int y = ty * kStep; y < std::min(Image.height(), (ty + 1) * kStep); ++y)
                for (int x = tx * kStep; x < std::min(Image.width(), (tx + 1) * kStep); ++x, ++n) {
                    const double a = Image.alphaRow(y)[x];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += Image.row(y)[3 * x + c] * a;
                    alpha += a;
                }
            for (int c = 0; c < 3; ++c)
                out.row(ty)[3 * tx + c] = alpha > 0 ? toByte(sum[c] / alpha) : Image.row(0)[c];
            out.alphaRow(ty)[tx] = toByte(alpha / n);
        }
    return out;
}

// ---- the sets ----

const TColour kLashColour{22, 17, 15};

TLashStyle upperLashStyle(int i) {
    return {22 + 4 * (i % 4),
            0.36 + 0.05 * (i % 3),
            0.85 + 0.12 * (i % 2),
            0.55 + 0.1 * (i % 3),
            0.35 + 0.1 * (i % 2),
            0.3,
            0.85,
            kLashColour};
}

TLashStyle lowerLashStyle(int i) {
    return {12 + 3 * (i % 3), 0.13 + 0.03 * (i % 2), 0.6, 0.35, 0.1, 0.1, 0.5 + 0.1 * (i % 2), kLashColour};
}

// The picture of one file of set Index (its FilePosition-th file).
tessel::ImageBuffer drawPicture(const tessel::TEyebrowTemplateSet& Set, int Index, int FilePosition) {
    random().seed(0xB20u * 1000 + uint64_t(Index) * 10 + uint64_t(FilePosition / 2));
    TDrawing drawing;
    switch (Set.Kind) {
    case TEyebrowKind::MaleEyebrows:
        drawing = drawBrow(maleStyle(Index - 8));
        break;
    case TEyebrowKind::FemaleEyebrows:
        drawing = drawBrow(femaleStyle(Index - 21));
        break;
    case TEyebrowKind::Eyelashes:
        drawing = FilePosition < 2 ? drawLashes(upperLashStyle(Index), true)
                                   : drawLashes(lowerLashStyle(Index), false);
        break;
    }
    const tessel::ImageBuffer left = render(drawing);
    return FilePosition % 2 == 0 ? left : mirrored(left);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_eyebrows OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        const auto sets = tessel::EyebrowTemplateSets();
        std::map<std::string, bool> written;
        for (size_t index = 0; index < sets.size(); ++index) {
            const auto pictures = sets[index].Pictures();
            for (size_t position = 0; position < pictures.size(); ++position) {
                const std::string name(pictures[position]);
                if (written[name]) continue; // a picture shared by two sets is the first set's
                written[name] = true;
                const tessel::ImageBuffer image = drawPicture(sets[index], int(index), int(position));
                tessel::SaveTemplateFile(folder / name, image, thumbnail(image));
            }
        }
        std::printf("make_eyebrows: %zu pictures in %s\n", written.size(), folder.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_eyebrows: %s\n", e.what());
        return 1;
    }
    return 0;
}
