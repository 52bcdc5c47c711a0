/*
 * Fits pictures into thumbnails and flattens transparent ones onto white, a checker or a
 * background. Colours lie as three bytes a pixel in B, G, R order, with alpha in rows of its own.
 * FitThumbnail centres a picture that already fits and otherwise averages boxes of source pixels
 * whose edges come from boxStarts. PersonPreview uses it on a blank square, while TryOnPicture
 * blends a person with a background thumbnail, or with the checker when there is none.
 */
#include "catalogue/Thumbnails.h"

#include "platform/Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessel {

namespace {

// The first source index of each output box along one axis, and the end of the last:
// box i covers [Starts[i], Starts[i + 1]). Step is the box size in single precision; the
// boxes tile the source from its start and are never empty.
std::vector<int> boxStarts(int Fitted, int SourceSide) {
    // Ten source pixels into four give a Step of 2.5 and the starts 0, 2, 5, 7, 10, so boxes of 2,
    // 3, 2 and 3 pixels.
    const float Step = 1.0f / (float(Fitted) / float(SourceSide));
    std::vector<int> Starts(size_t(Fitted) + 1);
    for (int I = 0; I <= Fitted; ++I) {
        const int Start = std::min(SourceSide, int(double(Step) * I));
        // Moving at least one pixel past the previous start keeps the area that boxMean divides by
        // above zero. This needs Fitted to be no larger than SourceSide, which FitThumbnail sees
        // to by only reducing here.
        Starts[size_t(I)] = I == 0 ? 0 : std::max(Start, Starts[size_t(I) - 1] + 1);
    }
    return Starts;
}

// The mean of a box of Area pixels whose bytes sum to Sum. The fixed-point factor is
// 65535, not 65536, so a box of 255 gives 254.
inline uint8_t boxMean(uint64_t Sum, uint64_t Area) {
    return uint8_t((Sum * 65535u / Area) >> 16);
}

// Target must be at least as large as Source. Pixels around the copy keep what Target held, and an
// odd margin puts the extra pixel right or below: 75 in 100 leaves 12 and 13.
void copyCentred(const ImageBuffer& Source, ImageBuffer& Target) {
    const int Left = (Target.width() - Source.width()) / 2;
    const int Top = (Target.height() - Source.height()) / 2;
    for (int Y = 0; Y < Source.height(); ++Y) {
        // A whole stride is copied, so source rows must hold three bytes a pixel and no padding.
        std::copy_n(Source.row(Y), Source.stride(), Target.row(Top + Y) + size_t(Left) * 3);
        uint8_t* Alpha = Target.alphaRow(Top + Y) + Left;
        if (Source.hasAlpha())
            std::copy_n(Source.alphaRow(Y), Source.width(), Alpha);
        else
            std::fill_n(Alpha, Source.width(), uint8_t(255));
    }
}

// Each output pixel of the Fitted box placed at (Left, Top) of Target is the mean of its
// box of source pixels.
void reduceInto(const ImageBuffer& Source, ImageBuffer& Target, int FittedWidth, int FittedHeight) {
    const std::vector<int> Columns = boxStarts(FittedWidth, Source.width());
    const std::vector<int> Rows = boxStarts(FittedHeight, Source.height());
    const int Left = (Target.width() - FittedWidth) / 2;
    const int Top = (Target.height() - FittedHeight) / 2;
    const bool SourceAlpha = Source.hasAlpha();
    // Rows can run in parallel because each call has its own Sums and writes only its own row of
    // Target.
    parallelFor(size_t(FittedHeight), [&](size_t J) {
        // B, G, R and alpha sums of each output column of this row of boxes.
        std::vector<std::array<uint64_t, 4>> Sums(size_t(FittedWidth), {0, 0, 0, 0});
        for (int Y = Rows[J]; Y < Rows[J + 1]; ++Y) {
            const uint8_t* Pixels = Source.row(Y);
            const uint8_t* Alpha = SourceAlpha ? Source.alphaRow(Y) : nullptr;
            for (int I = 0; I < FittedWidth; ++I) {
                // One source row of a box is summed in 32 bits, then added to the 64-bit totals
                // that span the box's full height.
                uint32_t B = 0, G = 0, R = 0, A = 0;
                for (int X = Columns[size_t(I)]; X < Columns[size_t(I) + 1]; ++X) {
                    B += Pixels[3 * X];
                    G += Pixels[3 * X + 1];
                    R += Pixels[3 * X + 2];
                }
                if (Alpha)
                    for (int X = Columns[size_t(I)]; X < Columns[size_t(I) + 1]; ++X)
                        A += Alpha[X];
                else
                    A = 255u * uint32_t(Columns[size_t(I) + 1] - Columns[size_t(I)]);
                std::array<uint64_t, 4>& Sum = Sums[size_t(I)];
                Sum[0] += B;
                Sum[1] += G;
                Sum[2] += R;
                Sum[3] += A;
            }
        }
        const uint64_t BoxHeight = uint64_t(Rows[J + 1] - Rows[J]);
        uint8_t* Out = Target.row(Top + int(J)) + size_t(Left) * 3;
        uint8_t* OutAlpha = Target.alphaRow(Top + int(J)) + Left;
        for (int I = 0; I < FittedWidth; ++I, Out += 3) {
            const uint64_t Area = BoxHeight * uint64_t(Columns[size_t(I) + 1] - Columns[size_t(I)]);
            const std::array<uint64_t, 4>& Sum = Sums[size_t(I)];
            Out[0] = boxMean(Sum[0], Area);
            Out[1] = boxMean(Sum[1], Area);
            Out[2] = boxMean(Sum[2], Area);
            // Alpha goes through the same mean, so a fully opaque box comes out as 254. Colours
            // are averaged without regard to alpha.
            OutAlpha[I] = boxMean(Sum[3], Area);
        }
    });
}

// Replaces the colours of a picture with alpha by Blend(colour, alpha, x, y) and drops the alpha.
template <class F> void compositeOpaque(ImageBuffer& Bitmap, F Blend) {
    // Without alpha the picture is left exactly as it is.
    if (!Bitmap.hasAlpha()) return;
    for (int Y = 0; Y < Bitmap.height(); ++Y) {
        uint8_t* Pixels = Bitmap.row(Y);
        const uint8_t* Alpha = Bitmap.alphaRow(Y);
        for (int X = 0; X < Bitmap.width(); ++X)
            for (int C = 0; C < 3; ++C)
                Pixels[3 * X + C] = Blend(Pixels[3 * X + C], Alpha[X], X, Y);
    }
    Bitmap.dropAlpha();
}

} // namespace

// White under zero alpha: whatever a fitted picture does not cover stays transparent.
ImageBuffer BlankThumbnail(int Side) {
    ImageBuffer Blank(Side, Side);
    std::fill_n(Blank.data(), Blank.byteCount(), uint8_t(255));
    Blank.allocateAlpha(0);
    return Blank;
}

void FitThumbnail(const ImageBuffer& Source, ImageBuffer& Target) {
    // Done before the check for empty pictures, so Target gets its alpha even when there is
    // nothing to draw.
    if (!Target.hasAlpha()) Target.allocateAlpha(255);
    const int SW = Source.width(), SH = Source.height(), TW = Target.width(), TH = Target.height();
    if (Source.empty() || Target.empty()) return;
    if (SW <= TW && SH <= TH) {
        copyCentred(Source, Target);
        return;
    }
    // The smaller ratio decides, so both sides fit and the shape is kept: 1000 × 500 into 100 ×
    // 100 has ratios 0.1 and 0.2 and becomes 100 × 50.
    const float RX = float(TW) / float(SW);
    const float RY = float(TH) / float(SH);
    int FW = TW, FH = TH;
    if (RX > RY)
        FW = int(std::nearbyint(double(SW) * double(RY)));
    else
        FH = int(std::nearbyint(double(SH) * double(RX)));
    // A very thin picture could round to a side of 0, so each side is held at 1 or more: 1000 × 2
    // into 100 × 100 becomes 100 × 1.
    reduceInto(Source, Target, std::clamp(FW, 1, TW), std::clamp(FH, 1, TH));
}

void CompositeOnWhite(ImageBuffer& Bitmap) {
    compositeOpaque(Bitmap, [](int Colour, int A, int, int) {
        // Colour 100 at alpha 128 gives 50 + 127 = 177. The first term never exceeds A, so the sum
        // fits a byte.
        return uint8_t(std::nearbyint(Colour * A / 255.0) + (255 - A));
    });
}

void CompositeOnChecker(ImageBuffer& Bitmap) {
    compositeOpaque(Bitmap, [](int Colour, int A, int X, int Y) {
        return uint8_t(std::nearbyint((CheckerGrey(X, Y) * (255 - A) + Colour * A) / 255.0));
    });
}

ImageBuffer PersonPreview(const ImageBuffer& Person) {
    // A picture already of this size is returned as it is, with or without alpha; any other comes
    // back with alpha.
    if (Person.width() == kPersonPreviewSide && Person.height() == kPersonPreviewSide) return Person;
    ImageBuffer Fitted = BlankThumbnail(kPersonPreviewSide);
    FitThumbnail(Person, Fitted);
    return Fitted;
}

ImageBuffer TryOnPicture(const ImageBuffer& Person, const ImageBuffer* BackgroundThumbnail) {
    ImageBuffer Out = Person;
    if (!BackgroundThumbnail || BackgroundThumbnail->empty()) {
        CompositeOnChecker(Out);
        return Out;
    }
    constexpr int kStretched = 150;
    const ImageBuffer& Back = *BackgroundThumbnail;
    // The background is treated as stretched to a square of kStretched pixels, of which the person
    // covers the middle.
    const int Offset = (kStretched - kPersonPreviewSide) >> 1;
    for (int Y = 0; Y < Out.height(); ++Y) {
        // Maps a row of the stretched square to one of the thumbnail: in a thumbnail 300 high, row
        // 149 reads row 298. The limit keeps the lookup inside for a larger person.
        const int BY = std::min(Y + Offset, kStretched - 1) * Back.height() / kStretched;
        const uint8_t* Alpha = Person.hasAlpha() ? Person.alphaRow(Y) : nullptr;
        uint8_t* P = Out.row(Y);
        for (int X = 0; X < Out.width(); ++X) {
            const int BX = std::min(X + Offset, kStretched - 1) * Back.width() / kStretched;
            const uint8_t* B = Back.row(BY) + 3 * BX;
            const int A = Alpha ? Alpha[X] : 255;
            // The shift divides by 256, not 255, so white comes out as 254 even where the person
            // is opaque. The background's own alpha is not read.
            for (int C = 0; C < 3; ++C)
                P[3 * X + C] = uint8_t((P[3 * X + C] * A + B[C] * (255 - A)) >> 8);
        }
    }
    Out.dropAlpha();
    return Out;
}

} // namespace tessel
