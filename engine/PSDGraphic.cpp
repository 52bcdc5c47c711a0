/*
 * Keeps one decoded layered document and answers questions about its layers. Loading decodes the
 * stream once, passes errors and warnings on to the reporter, and replaces the held document; the
 * getters then read from that copy. The layer getters go through one index check, so a bad index
 * yields an empty value or an untouched output. Layer rectangles may reach past the canvas, and
 * only the bitmap getter cuts them to it.
 */
#include "engine/PSDGraphic.h"

#include "platform/Sinks.h"

#include <algorithm>

namespace tessel {

bool TPSDGraphic::CanLoadStream(std::span<const uint8_t> Stream) {
    if (Stream.size() <= 26) return false;
    // Setting bit 0x20 lowers the letters; '8' (0x38) already has it and stays the same.
    for (int i = 0; i < 4; ++i)
        if ((Stream[size_t(i)] | 0x20) != "8bps"[i]) return false;
    return Stream[4] == 0 && Stream[5] == 1;
}

void TPSDGraphic::LoadFromStream(std::span<const uint8_t> Stream) {
    PsdDocument document = decodePsd(Stream.data(), Stream.size());
    for (const std::string& error : document.errors)
        reporter().showMessage(error);
    for (const std::string& warning : document.warnings)
        reporter().showMessage(warning);
    // Read before the move below, which leaves the local document's lists unspecified.
    loadOK_ = document.errors.empty();
    document_ = std::move(document);
}

const PsdLayer* TPSDGraphic::layer(int index) const {
    return index >= 0 && index < LayerCount() ? &document_.layers[size_t(index)] : nullptr;
}

TRect TPSDGraphic::GetLayerRect(int Index) const {
    const PsdLayer* l = layer(Index);
    if (!l) return {};
    return {l->left, l->top, l->left + l->pixels.width(), l->top + l->pixels.height()};
}

std::string TPSDGraphic::GetLayerName(int Index) const {
    const PsdLayer* l = layer(Index);
    return l ? l->name : std::string();
}

void TPSDGraphic::GetLayerBitmap(int Index, ImageBuffer& Bitmap) const {
    const PsdLayer* l = layer(Index);
    if (!l || l->pixels.empty()) return;
    const TRect r = GetLayerRect(Index);
    // A layer at Left −10, 50 wide, on a canvas 30 wide gives left 0 and right 30: 30 columns,
    // copied from source column 10 on.
    const int left = std::max(r.Left, 0);
    const int top = std::max(r.Top, 0);
    const int right = std::min(r.Right, document_.width);
    const int bottom = std::min(r.Bottom, document_.height);
    ImageBuffer out;
    if (left >= right || top >= bottom) {
        out.resize(1, 1);
        out.allocateAlpha(0);
    } else {
        const ImageBuffer& src = l->pixels;
        const int w = right - left;
        out.resize(w, bottom - top);
        out.allocateAlpha();
        for (int y = 0; y < out.height(); ++y) {
            const int sy = top - r.Top + y;
            const int sx = left - r.Left;
            // Colour takes three bytes a pixel and alpha one, hence the different offsets.
            std::copy_n(src.row(sy) + size_t(sx) * 3, size_t(w) * 3, out.row(y));
            if (src.hasAlpha()) std::copy_n(src.alphaRow(sy) + sx, w, out.alphaRow(y));
        }
    }
    Bitmap = std::move(out);
}

bool TPSDGraphic::GetResolutionInfo(uint32_t& HRes, uint16_t& HResUnit, uint32_t& VRes,
                                    uint16_t& VResUnit) const {
    if (!document_.resolution) return false;
    HRes = document_.resolution->hRes;
    HResUnit = document_.resolution->hResUnit;
    VRes = document_.resolution->vRes;
    VResUnit = document_.resolution->vResUnit;
    return true;
}

} // namespace tessel
