// The plug-in's application object: carries the host's record between the selector
// calls, keeps the persistent parameter block, and runs the hand-off to the editor.
#pragma once

#include "plugin/HostInterface.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessel {

// A failure the host shows to the user: the text goes into the record's error string.
class TPluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A result code passed to the host unchanged (the host's own tile error, a cancel).
struct THostResult {
    int16_t Code;
};

// The three colour planes shared with the editor: filter rectangle width × height bytes
// each, row by row.
struct THandoffPlanes {
    uint8_t* Red;
    uint8_t* Green;
    uint8_t* Blue;
};

class QvPlugIn {
public:
    // One call of the entry point; every failure ends in *result, nothing is thrown.
    void Dispatch(int16_t Selector, void* Record, intptr_t* Data, int16_t* Result) noexcept;

    // The parameter value written into a new parameter block.
    static constexpr uint8_t kParameterValue = 12;

private:
    void Entry(void* Record, intptr_t* Data);
    void About(TAboutRecord& Record);
    void Parameters();
    void Prepare();
    void Start();
    void ZeroRequests();
    void UnlockParameters() noexcept;
    void ReportError(const std::string& Text) noexcept;

    // QvPlugIn_handoff.cpp
    void RunEditor();
    int16_t AwaitEditor(int Width, int Height, THandoffPlanes Planes);

    // QvPlugIn_tiles.cpp
    void CopyImageToChannels(THandoffPlanes Planes);
    void CopyChannelsToImage(THandoffPlanes Planes);
    void SplitTile(THandoffPlanes Planes, const TFilterRect& Tile);
    void MergeTile(THandoffPlanes Planes, const TFilterRect& Tile);
    template <class OnTile>
    void WalkTiles(int TileWidth, int TileHeight, TFilterRect TFilterRecord::*Request, OnTile&& Tile);

    TFilterRecord* FFilterRecord = nullptr;
    intptr_t* FData = nullptr;
    char* FParameters = nullptr;     // the parameter block while locked in this call
    uintptr_t FParameterAddress = 0; // where it was locked at prepare
    uint8_t FParameterValue = kParameterValue;
    int16_t* FResult = nullptr;
};

} // namespace tessel
