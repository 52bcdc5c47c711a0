// The plug-in's application object: carries the host's record between the selector
// calls, keeps the persistent parameter block, and runs the hand-off to the editor.
#pragma once

#include "editions/Edition.h"
#include "platform/SharedMemory.h"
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

// One of the run's mappings named with its token, created exclusively (mode 0600) with
// its memory reserved; it is unlinked again when it goes out of scope. A name that exists
// already is reported as taken, any other failure as "Not Enough Memory !!" (TPluginError).
SharedMemory CreateChannelMapping(const char* Name, int64_t Token, size_t Size);

// The update hand-over under Edition's settings root. "LTV" starting with a zero byte asks
// the plug-in to forget the waiting installer: ForgetPendingInstaller removes the one
// "APCV" names and marks today's check done. RunPendingInstaller starts that installer,
// once verified against the digest kept beside it, without a shell and without waiting
// for it; one that fails its check never runs.
bool IsUpdateFlagClear(const TEditionTraits& Edition);
void MarkUpdateCheckDone(const TEditionTraits& Edition);
void ForgetPendingInstaller(const TEditionTraits& Edition);
void RunPendingInstaller(const TEditionTraits& Edition);

class QvPlugIn {
public:
    // The plug-in of Edition: it starts that edition's editor and reads its settings.
    explicit QvPlugIn(const TEditionTraits& Edition) : FEdition(Edition) {}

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
    // The whole start selector: planes made, filled, edited and copied back.
    void RunEditor();
    // Runs the editor on the planes named by Token and waits for it; its exit code 0, 1
    // or 5. A missing editor, one already running, a crash or any other code throws
    // TPluginError.
    int16_t AwaitEditor(int64_t Token, int Width, int Height, THandoffPlanes Planes);

    // QvPlugIn_tiles.cpp
    // The filter rectangle in the host's in-tiles into the planes, with progress.
    void CopyImageToChannels(THandoffPlanes Planes);
    // The planes back into the host's out-tiles where the mask selects.
    void CopyChannelsToImage(THandoffPlanes Planes);
    void SplitTile(THandoffPlanes Planes, const TFilterRect& Tile);
    void MergeTile(THandoffPlanes Planes, const TFilterRect& Tile);
    // Asks the host for each tile of the filter rectangle in turn (Request and, with a
    // mask, maskRect), top to bottom and left to right, and hands it to Tile; checks
    // the user's cancel after each row of tiles. Host errors and the cancel are thrown
    // as THostResult, a filter rectangle the host changed since the start as
    // TPluginError; the requests are zeroed at the end.
    template <class OnTile>
    void WalkTiles(int TileWidth, int TileHeight, TFilterRect TFilterRecord::*Request, OnTile&& Tile);

    const TEditionTraits FEdition;
    TFilterRecord* FFilterRecord = nullptr;
    TFilterRect FFilter{}; // the host's filter rectangle as it was at start
    intptr_t* FData = nullptr;
    char* FParameters = nullptr;     // the parameter block while locked in this call
    uintptr_t FParameterAddress = 0; // where it was locked at prepare
    uint8_t FParameterValue = kParameterValue;
    int16_t* FResult = nullptr;
};

} // namespace tessel
