/*
 * Builds small copies of the visible canvas at the view's zoom, adjusts them live and paints them
 * into a 32-bit image. BuildPreviewCopies samples the colours once, works out how much of the
 * adjusted layer shows at each pixel and keeps an untouched twin beside the preview. PreviewLevels
 * reads the twin and writes the preview, so repeated calls don't add up, and Restore copies the
 * twin back. The two painters share paintPreview, which handles the grey surround, the checker
 * value and the colour transform, and differ in the function that colours one pixel.
 */
#include "engine/WorkspacePreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ViewBoxes.h"
#include "imageio/myCMS.h"
#include "platform/Parallel.h"

namespace tessel {

using detail::TruncClamped;

namespace {

// The visible share of the adjusted layer at one pixel.
uint8_t visibleShare(TPreviewTarget Target, int G, int P) {
    // Adding 255 before the shift makes the floor of a negative product round towards zero, so
    // this equals ((255 − g) × p) >> 8. With g = 0 and p = 255 the sum is −64770, the shift gives
    // −254 and the share is 254, which leaves 1 for the background.
    const int person = -((P * (G - 255) + 255) >> 8);
    switch (Target) {
    case TPreviewTarget::Person:
        return uint8_t(std::clamp(person, 0, 255));
    case TPreviewTarget::Portrait:
        return uint8_t(((255 - G) * P) >> 8);
    case TPreviewTarget::Garment:
        return uint8_t(G);
    case TPreviewTarget::Background:
        return uint8_t(std::clamp(255 - G - person, 0, 255));
    }
    return 0;
}

// The levels table of black, white and gamma exponent: 0 below black, 255 from white on.
std::array<uint8_t, 256> levelsTable(int Low, int High, double Gamma) {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        // The two outer cases are tested first, so the division runs only for Low ≤ v < High and
        // its divisor is at least 1. With 0, 255 and exponent 2 the value 128 gives (128 / 255)² ×
        // 255 = 64.25, stored as 64.
        if (v < Low)
            table[size_t(v)] = 0;
        else if (v >= High)
            table[size_t(v)] = 255;
        else
            table[size_t(v)] =
                uint8_t(std::clamp(std::nearbyint(std::pow(double(v - Low) / (High - Low), Gamma) * 255), 0.0, 255.0));
    }
    return table;
}

// Walks the rows and lets Pixel write B, G and R where the preview lies; alpha is set here. Pixels
// are addressed as four bytes, hence the test for a depth of 32.
template <class Compose>
void paintPreview(QImage& Bitmap, const TPreviewCopies& Copies, const QRect& Rect, uint8_t Grey, bool ColourManaged,
                  Compose&& Pixel) {
    if (Copies.Empty() || Bitmap.isNull() || Bitmap.depth() != 32) return;
    const QRect work = Rect & Bitmap.rect();
    const QRect extent(Copies.Origin, QSize(Copies.Preview->W, Copies.Preview->H));
    const QRect painted = work & extent;
    for (int y = work.top(); y <= work.bottom(); ++y) {
        uint8_t* row = Bitmap.scanLine(y);
        for (int x = work.left(); x <= work.right(); ++x) {
            uint8_t* p = row + 4 * x;
            if (!painted.contains(x, y)) {
                p[0] = p[1] = p[2] = p[3] = Grey;
                continue;
            }
            const int i = x - Copies.Origin.x(), j = y - Copies.Origin.y();
            const int c = Copies.CheckerColumns[size_t(i)] == Copies.CheckerRows[size_t(j)] ? 255 : 180;
            Pixel(i, j, c, p);
            p[3] = 255;
        }
        // The transform works in place on the painted span once the row is complete; the grey on
        // either side keeps the value it was given.
        if (ColourManaged && GlobalCMS && !painted.isEmpty() && y >= painted.top() && y <= painted.bottom())
            GlobalCMS->TransformPixels(row + 4 * painted.left(), row + 4 * painted.left(), painted.width());
    }
}

} // namespace

void TPreviewCopies::Restore() {
    if (Preview && Untouched) Preview->CopyOverlap(*Untouched);
}

TPreviewCopies BuildPreviewCopies(const TPreviewRequest& Request) {
    TPreviewCopies copies;
    const int z = std::clamp(Request.Zoom, 1, 1600);
    const QSize canvas = Request.Canvas;
    if (canvas.isEmpty()) return copies;
    // A canvas starting inside the view is laid out from its first column and row.
    const QPoint o(std::min(Request.Offset.x(), 0), std::min(Request.Offset.y(), 0));
    // Right and bottom are exclusive here. A canvas 1000 wide at 50 % in a view 800 wide gives 500
    // columns and Origin 30 at offset 30, but columns 0 to 299 and Origin 0 at offset −200.
    const int left = std::max(Request.Rect.left(), o.x()), top = std::max(Request.Rect.top(), o.y());
    const int right = std::min(Request.Rect.right() + 1, TruncClamped(canvas.width() * z / 100.0 + o.x()));
    const int bottom = std::min(Request.Rect.bottom() + 1, TruncClamped(canvas.height() * z / 100.0 + o.y()));
    if (right <= left || bottom <= top) return copies;
    const QRect area(QPoint(left, top), QPoint(right - 1, bottom - 1));
    const int w = area.width(), h = area.height();
    copies.Origin = QPoint(std::max(Request.Offset.x(), 0), std::max(Request.Offset.y(), 0));
    copies.Preview = std::make_unique<TDABLayer>(w, h);
    copies.Preview->CreateAlpha();
    copies.Visibility = std::make_unique<TDABSelect>(w, h, false);
    if (Request.Garment) copies.GarmentMask = std::make_unique<TChannel>(w, h);
    const bool person = Request.Variant == TPreviewVariant::Person;
    if (person && Request.Background) copies.Background = std::make_unique<TDABLayer>(w, h);

    // The samplers hold a reference to these boxes, so the boxes must be declared before them and
    // outlive them.
    const detail::TViewBoxes boxes(canvas, z, o, area, true);
    const TDABLayer* shown = Request.Variant == TPreviewVariant::Layer ? Request.Layer : Request.Person;
    const bool composite = Request.Variant == TPreviewVariant::Composite;
    const detail::TBoxSampler colour(composite ? nullptr : shown, composite ? Request.Composite : nullptr,
                                     Request.Checker, boxes);
    std::unique_ptr<detail::TBoxSampler> back;
    if (copies.Background)
        back = std::make_unique<detail::TBoxSampler>(Request.Background, nullptr, Request.Checker, boxes);
    // The checkerboard's parity at each preview column and row's document point.
    const auto parity = [](const std::vector<uint8_t>* Table, int I) {
        // A missing table or an index past its end reads as 0; a negative index turns huge as
        // size_t and ends there too.
        return Table && size_t(I) < Table->size() ? (*Table)[size_t(I)] : uint8_t(0);
    };
    copies.CheckerColumns.resize(size_t(w));
    copies.CheckerRows.resize(size_t(h));
    for (int i = 0; i < w; ++i)
        copies.CheckerColumns[size_t(i)] = parity(Request.Checker ? &Request.Checker->Columns : nullptr, boxes.ColQ[size_t(i)]);
    for (int j = 0; j < h; ++j)
        copies.CheckerRows[size_t(j)] = parity(Request.Checker ? &Request.Checker->Rows : nullptr, boxes.RowN[size_t(j)]);
    TDABLayer& preview = *copies.Preview;
    // A strip writes only its own columns of the preview, the background and both masks, so the
    // strips need no lock.
    parallelStrips(size_t(w), 16, [&](size_t First, size_t Last) {
        for (int i = int(First); i < int(Last); ++i) {
            for (int j = 0; j < h; ++j) {
                uint8_t p[4];
                colour.Sample(i, j, p);
                preview.B.Column(i)[j] = p[0];
                preview.G.Column(i)[j] = p[1];
                preview.R.Column(i)[j] = p[2];
                preview.Alpha->Column(i)[j] = composite ? 255 : p[3];
                if (back) {
                    back->Sample(i, j, p);
                    copies.Background->B.Column(i)[j] = p[0];
                    copies.Background->G.Column(i)[j] = p[1];
                    copies.Background->R.Column(i)[j] = p[2];
                }
                // The masks read the box's first pixel.
                const int x = boxes.ColQ[size_t(i)], y = boxes.RowN[size_t(j)];
                // A missing garment or person counts as alpha 0, so the shares still work out: a
                // Background target with neither gets 255.
                const int g = Request.Garment ? LayerAlphaAt(*Request.Garment, x, y) : 0;
                const int pa = Request.Person ? LayerAlphaAt(*Request.Person, x, y) : 0;
                copies.Visibility->Mask.Column(i)[j] = visibleShare(Request.Target, g, pa);
                if (copies.GarmentMask) copies.GarmentMask->Column(i)[j] = uint8_t(g);
            }
        }
    });
    copies.Visibility->SetHasSelection(true);
    // The twin must be taken before any adjustment, since PreviewLevels and Restore use it as the
    // original pixels.
    copies.Untouched = std::make_unique<TDABLayer>(w, h);
    copies.Untouched->CopyOverlap(preview);
    // The copies own the mask and the preview is handed a plain pointer to it. Moving the copies
    // moves the unique_ptrs, not the mask, so the pointer holds after the return.
    preview.AttachSelection(copies.Visibility.get());
    return copies;
}

void PaintPreviewLayer(QImage& Bitmap, const TPreviewCopies& Copies, const QRect& Rect, uint8_t Grey,
                       bool ColourManaged) {
    const TDABLayer& preview = *Copies.Preview;
    paintPreview(Bitmap, Copies, Rect, Grey, ColourManaged, [&](int I, int J, int C, uint8_t* P) {
        const int a = preview.Alpha ? preview.Alpha->Column(I)[J] : 255;
        const uint8_t v[3] = {preview.B.Column(I)[J], preview.G.Column(I)[J], preview.R.Column(I)[J]};
        // Full alpha is handled apart because the blend divides by 256: v = 255 over c = 180 would
        // give ((255 × 75) >> 8) + 180 = 254.
        for (int k = 0; k < 3; ++k)
            P[k] = a == 255 ? v[k] : uint8_t(((a * (v[k] - C)) >> 8) + C);
    });
}

void PaintPreviewComposite(QImage& Bitmap, const TPreviewCopies& Copies, const QRect& Rect, uint8_t Grey,
                           bool ColourManaged) {
    // The preview is the middle layer over the background copy, with no front layer. The
    // checkerboard passed along is empty, as paintPreview has already found the checker value C.
    const TCompositeLayers layers{nullptr, Copies.Preview.get(), Copies.Background.get(), false};
    const TCheckerboard none;
    paintPreview(Bitmap, Copies, Rect, Grey, ColourManaged, [&](int I, int J, int C, uint8_t* P) {
        CompositeAt(layers, none, I, J, P, nullptr, 0, 0, C);
    });
}

void PreviewLevels(TPreviewCopies& Copies, const TDABLayer::TLevelPoints& Background, double BackgroundGamma,
                   const TPersonLevels& Person) {
    if (Copies.Empty()) return;
    if (Background.InHigh == Background.InLow || Person.InHigh == Person.InLow) return;
    const bool backgroundIdentity = Background.InLow == 0 && Background.InHigh == 255 && BackgroundGamma == 1;
    // Returning here leaves the preview as the last call made it, so going back to identity levels
    // after a change takes a Restore.
    if (backgroundIdentity && Person.Identity()) return;
    const auto tableB = levelsTable(Background.InLow, Background.InHigh, BackgroundGamma);
    const auto tableP = levelsTable(Person.InLow, Person.InHigh, Person.Gamma);
    TDABLayer& preview = *Copies.Preview;
    const TDABLayer& untouched = *Copies.Untouched;
    for (int i = 0; i < preview.W; ++i) {
        const uint8_t* m = Copies.Visibility->Mask.Column(i);
        const uint8_t* gm = Copies.GarmentMask ? Copies.GarmentMask->Column(i) : nullptr;
        for (const auto& [to, from] : {std::pair{&preview.R, &untouched.R}, std::pair{&preview.G, &untouched.G},
                                       std::pair{&preview.B, &untouched.B}}) {
            uint8_t* out = to->Column(i);
            const uint8_t* in = from->Column(i);
            for (int j = 0; j < preview.H; ++j) {
                const int g = gm ? gm[j] : 0;
                if (g >= 255) continue;
                const int v = in[j];
                // The three weights add up to 256 and wp is at least 1, so the result stays within
                // 0 to 255. With g = 0 and m = 255, wb is 254 and wp is 2; with both 0 the pixel
                // is exactly the person's table value.
                const int wb = ((255 - g) * m[j]) >> 8, wp = 256 - g - wb;
                out[j] = uint8_t((v * g + tableB[size_t(v)] * wb + tableP[size_t(v)] * wp) >> 8);
            }
        }
    }
}

} // namespace tessel
