// The numbers behind a scan: print sizes, the crop frame's placement and reshaping, how the
// preview was turned, the resolution rules, the area and resolution of the final scan, the
// crop of its result and the size it is resampled to. No pixels and no device here.
#pragma once

#include "engine/TransformFrame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

enum TLengthUnit : uint8_t { luInch = 0, luCm = 1, luPixel = 2 };

// A print size: width and height in Unit; both 0 for no size (the free frame).
struct TPictureSize {
    std::string Caption;
    double Width = 0, Height = 0;
    uint8_t Unit = luInch;
    bool Sized() const { return Width > 0 && Height > 0; }
};

// The standard print sizes, and the one chosen at first.
extern const std::array<TPictureSize, 5> kStandardPictureSizes;
inline constexpr int kDefaultStandardSize = 1;

// The resolutions the rules step over when the device gives a range.
inline constexpr std::array<int, 24> kStandardDpis = {50,   72,   96,   150,  200,  240,  300,  360,
                                                     400,  600,  720,  800,  1200, 1600, 1800, 2400,
                                                     3200, 4000, 4800, 5600, 6400, 7200, 8000, 9600};

// The resolutions a device takes: a list of its own, or any value of a range.
struct TResolutionChoices {
    std::vector<double> List; // ascending; empty for a range
    double Min = 0, Max = 0;  // the range, or the list's ends
    // The allowed value nearest to Dpi.
    double Nearest(double Dpi) const;
};

// The next resolution up or down from Value. Over a range: the standard values from the
// first not below the minimum to the last below the maximum (a value equal to the maximum
// counts as outside); Up gives the smallest above Value, else the highest; Down the
// largest not above Value, else the one before the highest. A device's list is stepped
// the same way over all its values. A range that holds no standard value gives its value
// nearest to Value.
double StepDpi(double Value, bool Up, const TResolutionChoices& Choices);

// How the preview was mirrored and turned: flipped left to right first, then Rotation
// quarter turns counter-clockwise (0 none, 1 +90°, 2 180°, 3 −90°).
struct TPreviewTurn {
    bool Flipped = false;
    int Rotation = 0;
    // Mirroring a turned picture swaps the sense of its turn.
    void Flip();
    void TurnCounterClockwise();
    void TurnClockwise();
    bool operator==(const TPreviewTurn&) const = default;
};

// The frame that fills as much of a W × H preview as the size's proportions allow,
// centred; the whole preview without a size. Nothing for an empty preview.
std::optional<TTransformFrame> DefaultFrame(const TPictureSize& Size, int W, int H);

// The frame's top edge kept, its left edge made |top| × h / w long along its own direction,
// the bottom-right corner completing the parallelogram. Nothing without a size or for a
// frame whose top or left edge has no length.
std::optional<TTransformFrame> ReshapeFrame(const TTransformFrame& Frame, const TPictureSize& Size);

// A new frame drawn from P0 to the pointer; with a size the pointer's cross movement
// follows the size's proportions.
TTransformFrame DrawnFrame(TPoint P0, TPoint Pointer, const TPictureSize& Size);

// The corner mean, rounded toward zero.
TPoint FrameCentre(const TTransformFrame& Frame);

// A length in one unit as another, pixels at Dpi: inch ↔ cm by 2.54, pixels rounded.
// Nothing when pixels are involved and Dpi is not positive.
std::optional<double> ConvertLength(double Value, TLengthUnit From, TLengthUnit To, double Dpi);

// The resolution for a print of Size from the frame drawn on a preview of PreviewDpi:
// the preview's own for a size in pixels; else from the print's area in inches (the
// frame's own without a size), stepped down over Choices. Nothing for a PreviewDpi that is
// not positive or a print or frame of no area.
std::optional<double> AutoDpi(const TPictureSize& Size, const TTransformFrame& Frame, double PreviewDpi,
                              const TResolutionChoices& Choices);

// The area of a scan, in inches from the preview's top-left corner.
struct TScanArea {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The resolution at which Area, in 24-bit colour, takes half of MemoryUnits × 2 MB.
// Nothing for an area of no size or no memory.
std::optional<double> ResolutionCap(const TScanArea& Area, uint64_t MemoryUnits);

struct TFinalScanInput {
    TTransformFrame Frame; // on the preview as shown, turned by Turn
    TPreviewTurn Turn;
    int PreviewWidth = 0, PreviewHeight = 0; // the preview as scanned
    double PreviewDpi = 0;
    TPictureSize Size;   // the size choice (no size for the free frame)
    double Dpi = 0;      // the resolution the print wants
    uint64_t MemoryUnits = 0; // physical memory in units of 2 MB
    TResolutionChoices Choices;
};

struct TFinalScanPlan {
    TScanArea Area;            // the frame's box with a tenth of an inch around, inside the preview
    double Resolution = 0;     // to scan at
    TTransformFrame RawFrame;  // the frame on the preview as scanned, in its pixels
};

// Where and how finely the frame's area is scanned. Nothing for a preview without size or
// resolution, or a frame of no area.
std::optional<TFinalScanPlan> PlanFinalScan(const TFinalScanInput& Input);

// The plan's frame in the pixels of a scan at ScanDpi whose top-left corner lies at
// (OriginX, OriginY) inches from the preview's (the area the device really took).
TTransformFrame FrameInScan(const TFinalScanPlan& Plan, double PreviewDpi, double ScanDpi, double OriginX,
                            double OriginY);

// The frame's corners carried along when a W × H picture is turned as Turn says; W and H
// become the turned picture's size.
TTransformFrame TurnFrame(const TTransformFrame& Frame, const TPreviewTurn& Turn, int& W, int& H);

// What the crop of a frame takes: the size of the upright result and the angle (degrees,
// counter-clockwise on screen) the frame's picture is turned by. Custom: the frame's height
// follows the custom size's proportions. Nothing for a frame of no size.
struct TCropGeometry {
    int Width = 0, Height = 0;
    double Angle = 0;
};
std::optional<TCropGeometry> CropGeometry(const TTransformFrame& Frame, const TPictureSize* Custom);

// The size a result of W × H pixels scanned at ScanDpi is resampled to for a print at Dpi:
// the size's own, or the result's at Dpi; the longer side across when the result is wider
// than high. Nothing without a positive ScanDpi, or past the largest picture.
struct TPixelSize {
    int Width = 0, Height = 0;
    bool operator==(const TPixelSize&) const = default;
};
std::optional<TPixelSize> TargetSize(const TPictureSize& Size, double Dpi, int W, int H, double ScanDpi);

} // namespace tessel
