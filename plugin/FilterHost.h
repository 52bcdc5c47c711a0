// A small host of filter plug-ins: loads the plug-in library, calls its selectors in
// the host's order and serves its record, tiles, mask, progress, abort and handles
// over an image in memory.
#pragma once

#include "imageio/ImageBuffer.h"
#include "plugin/HostInterface.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessel {

// A rectangle of the image by corner and size.
struct THostRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Largest image side the 16-bit record can address.
inline constexpr int kMaxHostImageSide = 32767;

struct TFilterHostOptions {
    int TileSize = 256;           // square tiles; 0 = a host that hands out no tiles
    bool AdvanceState = true;     // false = a host without the advanceState procedure
    int16_t ImageMode = kModeRGB; // what the host says its image is
    int16_t Depth = 8;
    std::function<void(int32_t Done, int32_t Total)> Progress;
    std::function<bool()> Abort; // true once the user cancels
    // Called with the record after each delivery of advanceState: plays a host that
    // changes its record behind the plug-in's back.
    std::function<void(TFilterRecord& Record)> AfterDelivery;
};

// How a run ended: the plug-in's result and, for kResultErrorString, its message.
struct TFilterRun {
    int16_t Result = kResultNoError;
    std::string Message;
};

class TFilterHost {
public:
    // Loads the library; throws std::runtime_error when it cannot be loaded or has no
    // entry point.
    explicit TFilterHost(const std::filesystem::path& Plugin);
    ~TFilterHost();
    TFilterHost(const TFilterHost&) = delete;
    TFilterHost& operator=(const TFilterHost&) = delete;

    // One run of the filter over Rect of Image, with Mask (one byte a pixel of the whole
    // image, 0 unselected) when not empty. Image changes only when the result is
    // kResultNoError. Throws std::invalid_argument when Rect, Mask or Image do not fit.
    TFilterRun Run(ImageBuffer& Image, const THostRect& Rect, const std::vector<uint8_t>& Mask,
                   const TFilterHostOptions& Options = {});

    // What the plug-in showed for the about selector: its caption and text.
    struct TAboutShown {
        std::string Caption, Text;
    };
    TAboutShown About();

    // The plug-in's persistent handle as the host keeps it between runs (0 = none yet).
    intptr_t ParameterSlot() const { return FSlot; }

private:
    void* FLibrary = nullptr;
    TPluginEntry FEntry = nullptr;
    intptr_t FSlot = 0;
};

// The bounds of the non-zero bytes of a width × height mask; empty when none.
THostRect MaskBounds(const std::vector<uint8_t>& Mask, int Width, int Height);

} // namespace tessel
