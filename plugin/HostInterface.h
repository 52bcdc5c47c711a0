// The host filter interface between an image editor (the host) and a filter plug-in:
// the entry point, its selectors, the filter record with the host's tiles and
// procedures, and the result codes. Plain C layout, so a host written in any language
// can load the plug-in.
#pragma once

#include <cstdint>

namespace tessel {

// What the host asks of the plug-in, one call of the entry point each.
enum TFilterSelector : int16_t {
    kSelectorAbout = 0,      // the record is a TAboutRecord
    kSelectorParameters = 1, // create the persistent parameters (first run only)
    kSelectorPrepare = 2,    // say how much memory the filter wants
    kSelectorStart = 3,      // the whole edit
    kSelectorContinue = 4,   // more data wanted?
    kSelectorFinish = 5,     // after the last continue
};

// Results the plug-in stores through the entry point's result pointer.
enum TFilterResult : int16_t {
    kResultNoError = 0,
    kResultGenericError = -1,
    kResultUserCancelled = -128,  // the host shows nothing and keeps its image
    kResultCannotFilter = -30100, // the host cannot give the plug-in what it needs
    kResultErrorString = -30904,  // the host shows the text in errorString
};

// Image modes a host may declare; the plug-in takes RGB only.
enum TImageMode : int16_t {
    kModeGrayscale = 1,
    kModeRGB = 3,
    kModeCMYK = 4,
    kModeLab = 9,
};

// A rectangle in image coordinates: right and bottom are exclusive. All zero means none.
struct TFilterRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Memory that survives between runs of the filter while the host keeps it.
typedef struct THostHandleTag* THostHandle;

struct THandleProcs {
    THostHandle (*newHandle)(int32_t size); // null when no memory
    void (*disposeHandle)(THostHandle handle);
    char* (*lockHandle)(THostHandle handle, uint8_t moveHigh); // null on failure
    void (*unlockHandle)(THostHandle handle);
};

struct TFilterRecord;

// Host procedures. advanceState delivers the rectangles the plug-in asked for (0 or the
// host's error code); abortProc is non-zero once the user cancels.
typedef int16_t (*TAdvanceStateProc)(TFilterRecord* record);
typedef void (*TProgressProc)(TFilterRecord* record, int32_t done, int32_t total);
typedef uint8_t (*TAbortProc)(TFilterRecord* record);

// Filled by the host before each selector; the plug-in writes the request fields
// (rectangles and planes) and reads back the data pointers after advanceState.
struct TFilterRecord {
    uint32_t recordSize; // sizeof(TFilterRecord) of the host's build
    void* hostData;      // the host's own context, untouched by the plug-in

    int16_t imageMode; // TImageMode
    int16_t depth;     // bits per sample
    int16_t planes;    // colour planes plus any alpha
    int32_t maxSpace;  // bytes the host offers; the plug-in may lower it at prepare

    TFilterRect filterRect; // the selection's bounds, or the whole image

    // The plug-in's request: planes inLoPlane..inHiPlane of inRect, and so on.
    TFilterRect inRect;
    int16_t inLoPlane, inHiPlane;
    TFilterRect outRect;
    int16_t outLoPlane, outHiPlane;
    TFilterRect maskRect;

    // The host's answer, valid until the next advanceState: interleaved samples of the
    // requested planes, rows inRowBytes / outRowBytes apart; the mask one byte a pixel
    // (0 unselected), rows maskRowBytes apart. Out-tiles arrive holding the current
    // pixels and go back to the image at the next advanceState or when the run ends.
    const uint8_t* inData;
    int32_t inRowBytes;
    uint8_t* outData;
    int32_t outRowBytes;
    uint8_t haveMask;
    const uint8_t* maskData;
    int32_t maskRowBytes;

    // Tile sizes the host prefers; 0 when it cannot hand out tiles.
    int16_t inTileWidth, inTileHeight;
    int16_t outTileWidth, outTileHeight;

    TAdvanceStateProc advanceState; // null when the host has none
    TProgressProc progressProc;
    TAbortProc abortProc;
    const THandleProcs* handleProcs;

    // A 256-byte buffer for a length-prefixed message (length byte, then the text),
    // shown by the host with kResultErrorString; null when the host has none.
    uint8_t* errorString;
};

// The record of the about selector.
struct TAboutRecord {
    void* hostData;
    // Shows a message box with an OK button; null when the host shows none.
    void (*showMessage)(TAboutRecord* record, const char* caption, const char* text);
};

// The plug-in's one export. `record` is a TFilterRecord, or a TAboutRecord for the
// about selector; `data` is the host's slot for the plug-in's persistent handle.
typedef void (*TPluginEntry)(int16_t selector, void* record, intptr_t* data, int16_t* result);

inline constexpr const char* kPluginEntryName = "PluginMain";

} // namespace tessel
