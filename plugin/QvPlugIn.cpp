/*
 * Carries out the host's selector calls and turns failures into result codes, since no exception
 * may cross into the host. Dispatch keeps the result pointer, Entry checks and keeps the record
 * and slot, one step runs, and UnlockParameters releases what that step locked. The parameter
 * value and the block's address pass between calls in the object's fields, so Start depends on an
 * earlier Prepare for the address it hands on.
 */
#include "plugin/QvPlugIn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace tessel {

void QvPlugIn::Dispatch(int16_t Selector, void* Record, intptr_t* Data, int16_t* Result) noexcept {
    FResult = Result;
    if (!FResult) return; // nowhere to say anything
    *FResult = kResultNoError;
    try {
        if (Selector == kSelectorAbout) {
            FFilterRecord = nullptr; // an about record is no filter record
            if (!Record) throw TPluginError("pAboutRecord == NULL in QvPlugIn::Entry");
            About(*static_cast<TAboutRecord*>(Record));
            return;
        }
        Entry(Record, Data);
        switch (Selector) {
        case kSelectorParameters:
            Parameters();
            break;
        case kSelectorPrepare:
            Prepare();
            break;
        case kSelectorStart:
            Start();
            break;
        case kSelectorContinue:
            ZeroRequests();
            break;
        default: // finish and selectors this plug-in does not know
            break;
        }
    } catch (const THostResult& Host) {
        *FResult = Host.Code;
    } catch (const std::exception& Error) {
        ReportError(Error.what());
    } catch (...) {
        *FResult = kResultGenericError;
    }
    // Reached after the catch blocks as well, so a step that throws after locking still gives the
    // block back.
    UnlockParameters();
}

// FFilterRecord stays null until both checks pass, so ReportError cannot write into an earlier
// call's record or one too short to hold errorString.
void QvPlugIn::Entry(void* Record, intptr_t* Data) {
    FFilterRecord = nullptr;
    FData = Data;
    if (!Record) throw TPluginError("pFilterRecord == NULL in QvPlugIn::Entry");
    auto* Filter = static_cast<TFilterRecord*>(Record);
    // A host built against an older, shorter record would be read past its end.
    if (Filter->recordSize < sizeof(TFilterRecord))
        throw TPluginError("The host's filter record is older than this plug-in needs");
    FFilterRecord = Filter;
}

void QvPlugIn::About(TAboutRecord& Record) {
    if (Record.showMessage) Record.showMessage(&Record, std::string(FEdition.FilterName).c_str(), "About!");
}

void QvPlugIn::Parameters() {
    if (!FData) throw TPluginError("No data slot in QvPlugIn::Parameters");
    if (*FData != 0) return; // the host kept the block of an earlier run
    const THandleProcs* Procs = FFilterRecord->handleProcs;
    if (!Procs || !Procs->newHandle || !Procs->lockHandle)
        throw TPluginError("No handle created in QvPlugIn::Parameters");
    // Only the first of the four bytes is used. The slot is filled before the lock, so the host
    // keeps the handle even when locking fails.
    THostHandle Handle = Procs->newHandle(4);
    if (!Handle) throw TPluginError("No handle created in QvPlugIn::Parameters");
    *FData = reinterpret_cast<intptr_t>(Handle);
    FParameters = Procs->lockHandle(Handle, 1);
    if (!FParameters) throw TPluginError("No pointer to data in QvPlugIn::Parameters");
    // This is 12 until a Prepare has read a block; after that it is the value last read, so a
    // block the host dropped is recreated with it.
    FParameters[0] = static_cast<char>(FParameterValue);
}

void QvPlugIn::Prepare() {
    const THandleProcs* Procs = FFilterRecord->handleProcs;
    // Starting from null lets the one test below catch a missing slot, missing procedures and a
    // failed lock alike.
    FParameters = nullptr;
    if (FData && *FData != 0 && Procs && Procs->lockHandle)
        FParameters = Procs->lockHandle(reinterpret_cast<THostHandle>(*FData), 1);
    if (!FParameters) throw TPluginError("No pointer to data in QvPlugIn::Prepare");
    // Kept as a number because the block is unlocked when this call ends: it is passed to the
    // editor as an argument and must not be dereferenced later.
    FParameterAddress = reinterpret_cast<uintptr_t>(FParameters);
    FParameterValue = static_cast<uint8_t>(FParameters[0]);
    // An offer of 1 << 30 bytes becomes 536870912.
    FFilterRecord->maxSpace /= 2;
}

void QvPlugIn::Start() {
    TFilterRecord& R = *FFilterRecord;
    // This refusal carries only a code, without a message, unlike the image format check below.
    if (R.inTileWidth <= 0 || R.inTileHeight <= 0 || !R.advanceState) {
        *FResult = kResultCannotFilter;
        return;
    }
    // The planes hold one byte per sample of R, G and B: anything else would be misread.
    if (R.imageMode != kModeRGB || R.depth != 8 || R.planes < 3)
        throw TPluginError("Tessel edits 8-bit RGB images only");
    RunEditor();
}

// Three empty rectangles tell the host that no more data is wanted, which ends its continue loop.
void QvPlugIn::ZeroRequests() {
    FFilterRecord->inRect = {};
    FFilterRecord->outRect = {};
    FFilterRecord->maskRect = {};
}

// FParameters is non-null only when this call locked the block, which keeps locks and unlocks
// paired.
void QvPlugIn::UnlockParameters() noexcept {
    if (!FParameters) return;
    FParameters = nullptr;
    const THandleProcs* Procs = FFilterRecord ? FFilterRecord->handleProcs : nullptr;
    if (FData && *FData != 0 && Procs && Procs->unlockHandle)
        Procs->unlockHandle(reinterpret_cast<THostHandle>(*FData));
}

void QvPlugIn::ReportError(const std::string& Text) noexcept {
    std::fprintf(stderr, "tesselplug: %s\n", Text.c_str());
    *FResult = kResultErrorString;
    uint8_t* Buffer = FFilterRecord ? FFilterRecord->errorString : nullptr;
    if (!Buffer) return;
    // The length must fit the single prefix byte: a 300-byte text is cut to 255, which with the
    // prefix exactly fills the 256-byte buffer.
    const size_t Length = std::min<size_t>(Text.size(), 255);
    Buffer[0] = static_cast<uint8_t>(Length);
    std::memcpy(Buffer + 1, Text.data(), Length);
}

} // namespace tessel
