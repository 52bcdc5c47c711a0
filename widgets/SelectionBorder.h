// The marching-ants outline of a selection mask over a zoomed 32-bit view bitmap.
#pragma once
#include <QColor>
#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

class TDABSelect;
class TDABLayer;

// Sides of an outline pixel's cell along which the outline runs.
inline constexpr uint8_t kBorderTop = 1, kBorderRight = 2, kBorderLeft = 4, kBorderBottom = 8;

struct TBorderPixel {
    int32_t X = 0, Y = 0; // mask coordinates
    uint8_t Sides = 0;
};

struct TBorderPoint {
    int32_t X = 0, Y = 0;   // view pixels relative to where mask pixel (0, 0) is drawn
    int32_t PixelIndex = 0; // the outline pixel the point belongs to
    uint8_t Phase = 0;      // wraps at 256
};

// A mask pixel's cell in view pixels at a zoom (inclusive edges).
struct TBorderCell {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TSelectionBorder {
public:
    TSelectionBorder(int Width, int Height);
    // The two colours the dashes alternate between (black and white unless set).
    void SetColours(const QColor& PhaseSet, const QColor& PhaseClear);

    // The outline one pixel outside the selected area (mask 128 or more inside the image,
    // above 128 on its border); empty when the selection is off. Points are not touched.
    void BuildFromSelection(const TDABSelect& Selection);
    // Every mask pixel equal to Value, whole cells.
    void BuildFromMaskValue(const TDABSelect& Selection, int Value);
    // One more outline pixel, its whole cell mapped at once; outside the mask nothing.
    void AddPixel(int X, int Y, int Zoom);
    // The points as the flagged sides of each outline pixel's cell (thin edges).
    void MapEdgesToZoom(int Zoom);
    // The points as the whole cell of each outline pixel.
    void MapCellsToZoom(int Zoom);
    // The dashes move one step.
    void AdvancePhase();

    // Paint into a B, G, R, A bitmap (the fourth byte is left alone); Origin is the view
    // pixel of mask pixel (0, 0). Points outside the bitmap are skipped.
    void DrawMappedPoints(QImage& Bitmap, QPoint Origin) const;
    // Above 100 % whole cells (a cell not wholly inside is skipped), otherwise the points.
    void DrawCells(QImage& Bitmap, int Zoom, QPoint Origin) const;
    // Puts the layer's colours back where the points were drawn.
    void EraseFromView(QImage& Bitmap, QPoint Origin, const TDABLayer& Layer) const;

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    std::span<const TBorderPixel> Pixels() const { return FPixels; }
    std::span<const TBorderPoint> Points() const { return FPoints; }
    uint8_t Phase() const { return FPhase; }
    TBorderCell CellOf(int X, int Y, int Zoom) const;

private:
    void AppendCell(int PixelIndex, int Zoom);

    std::vector<TBorderPixel> FPixels;
    std::vector<TBorderPoint> FPoints;
    const uint8_t* ColourOf(unsigned Phase) const { return (Phase & 4) ? FSet.data() : FClear.data(); }

    int32_t FWidth = 0, FHeight = 0;
    uint8_t FPhase = 0;
    std::array<uint8_t, 3> FSet{0, 0, 0}, FClear{255, 255, 255}; // B, G, R
};

} // namespace tessel
