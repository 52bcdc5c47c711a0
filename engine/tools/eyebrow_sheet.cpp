// Paints some of the shipped eyebrow and eyelash templates on a portrait, one copy of the
// face per template, through the document's own loading and final rendering, and writes
// the copies side by side into one picture:
//
//   eyebrow_sheet engine/tests/fixtures/portrait.png data/StoredImages/eyebrows docs/eyebrow-templates.png
//
// The portrait is enlarged four times first, so the brows are about as many pixels long
// as on a typical photo's face; the sheet shows the upper part of each face. The curves are placed as the
// eyebrow tool places them from a line drawn across both brows (or both eyes, for eyelashes).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/core_eyebrows.h"
#include "imageio/ImageFile.h"

namespace {

using namespace tessel;

constexpr int kScale = 4;
// The part of the portrait shown: brows, eyes and nose.
constexpr TRect kShown{0, 10, 90, 80};

// A template of the list and the line the user draws for it, in portrait pixels.
struct TSample {
    int Item;
    TPoint LineStart, LineEnd;
    uint8_t Opacity;
};

// Across the outer ends of both brows, or the outer corners of both eyes.
constexpr TPoint kBrowLineStart{4, 34}, kBrowLineEnd{75, 30};
constexpr TPoint kEyeLineStart{7, 44}, kEyeLineEnd{69, 43};

const TSample kSamples[] = {
    {22, kBrowLineStart, kBrowLineEnd, 230}, {25, kBrowLineStart, kBrowLineEnd, 230},
    {29, kBrowLineStart, kBrowLineEnd, 230}, {11, kBrowLineStart, kBrowLineEnd, 230},
    {16, kBrowLineStart, kBrowLineEnd, 230}, {0, kEyeLineStart, kEyeLineEnd, 230},
};
constexpr int kColumns = 3;

TPoint scaled(TPoint P) {
    return {P.X * kScale, P.Y * kScale};
}

// The portrait with one template painted, as a bitmap.
ImageBuffer paintSample(const ImageBuffer& Portrait, const std::filesystem::path& Folder, const TSample& S) {
    std::vector<uint8_t> r, g, b;
    SplitBitmapPlanes(Portrait, r, g, b);
    auto document = TMyFilter::CreateFromPlanes(r.data(), g.data(), b.data(), Portrait.width(),
                                                Portrait.height(), nullptr);
    const TEyebrowTemplateSet& set = EyebrowTemplateSets()[size_t(S.Item)];
    const auto files = set.Pictures();
    auto [left, right] = PlaceEyebrowCurves(scaled(S.LineStart), scaled(S.LineEnd), set.Kind);
    left.Opacity = right.Opacity = S.Opacity;
    const TEyebrowColour colour;
    if (set.FourPart()) {
        document->LoadEyebrowPictures4(Folder / files[0], Folder / files[1], Folder / files[2],
                                       Folder / files[3]);
        document->PaintEyebrows4(left, right, colour, 1.0);
    } else {
        document->LoadEyebrowPictures2(Folder / files[0], Folder / files[1]);
        document->PaintEyebrows2(left, right, colour, 1.0);
    }
    document->FreeEyebrowLayers();
    ImageBuffer out;
    document->FTarget->SaveToIEBitmap(out);
    return out;
}

ImageBuffer enlarged(const ImageBuffer& Picture) {
    TDABLayer layer(Picture.width(), Picture.height());
    layer.LoadFromIEBitmap(Picture);
    layer.Resize(Picture.width() * kScale, Picture.height() * kScale);
    ImageBuffer out;
    layer.SaveToIEBitmap(out);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: eyebrow_sheet PORTRAIT TEMPLATE_FOLDER OUTPUT.png\n");
        return 2;
    }
    try {
        const ImageBuffer portrait = enlarged(readImageFile(argv[1]));
        const int w = (kShown.Right - kShown.Left) * kScale, h = (kShown.Bottom - kShown.Top) * kScale;
        const int count = int(std::size(kSamples)), rows = (count + kColumns - 1) / kColumns;
        ImageBuffer sheet(w * kColumns, h * rows);
        for (int k = 0; k < count; ++k) {
            const ImageBuffer tile = paintSample(portrait, argv[2], kSamples[k]);
            const int x0 = (k % kColumns) * w, y0 = (k / kColumns) * h;
            for (int y = 0; y < h; ++y)
                std::copy_n(tile.row(kShown.Top * kScale + y) + 3 * kShown.Left * kScale, 3 * w,
                            sheet.row(y0 + y) + 3 * x0);
        }
        writeImageFile(sheet, argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "eyebrow_sheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
