// Layered Photoshop documents for the template import: the merged picture,
// each layer's name, rectangle and pixels, and the document's resolution.
#pragma once

#include "imageio/PsdFile.h"
#include "imaging/common.h"

#include <cstdint>
#include <span>
#include <string>

namespace tessel {

class TPSDGraphic {
public:
    // True for more than 26 bytes that start with "8BPS" in any letter case and version 1.
    static bool CanLoadStream(std::span<const uint8_t> Stream);

    // Reads the whole document. Throws ImageFileError when it is not a usable PSD; this
    // object is then unchanged. Layers that could not be read are reported through
    // reporter() and clear LoadOK; the rest of the document is loaded all the same.
    void LoadFromStream(std::span<const uint8_t> Stream);

    // True after a load whose layers all read; callers use the layers only then.
    bool LoadOK() const { return loadOK_; }
    int LayerCount() const { return int(document_.layers.size()); }
    const ImageBuffer& Picture() const { return document_.merged; }

    TRect GetCanvasRect() const { return {0, 0, document_.width, document_.height}; }
    // The layer's full rectangle on the canvas; empty for an index out of range.
    TRect GetLayerRect(int Index) const;
    // The layer's name; empty for an index out of range.
    std::string GetLayerName(int Index) const;
    // The part of the layer inside the canvas as B, G, R with alpha; 1 × 1 when none of it
    // is. Bitmap is unchanged for an index out of range or a layer without pixels.
    void GetLayerBitmap(int Index, ImageBuffer& Bitmap) const;
    // The ResolutionInfo as stored (16.16 fixed point; units 1 inch, 2 centimetre);
    // false when the document has none.
    bool GetResolutionInfo(uint32_t& HRes, uint16_t& HResUnit, uint32_t& VRes, uint16_t& VResUnit) const;

private:
    const PsdLayer* layer(int index) const;

    PsdDocument document_;
    bool loadOK_ = false;
};

} // namespace tessel
