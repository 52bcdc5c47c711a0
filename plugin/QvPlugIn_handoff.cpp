// The hand-off: the filter rectangle into shared planes, the editor run on them, and
// its result back into the host's image.
#include "editor/HostHandoff.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"
#include "platform/SystemError.h"
#include "plugin/EditorPath.h"
#include "plugin/QvPlugIn.h"

#include <optional>

namespace tessel {

namespace {

// How the editor ends.
constexpr int kEditorCancelled = 0;
constexpr int kEditorApplied = 1;
constexpr int kEditorAppliedUpdate = 5; // applied, and a downloaded update waits

// Only one editor of either edition runs at a time: a second one would end at once and
// look like a cancel.
void CheckEditorIsFree() {
    std::optional<InstanceLock> Probe;
    try {
        Probe = InstanceLock::tryAcquire(kEditorLockName);
    } catch (const std::runtime_error& Error) {
        throw TPluginError(std::string("The editor cannot be started: ") + Error.what());
    }
    if (!Probe)
        throw TPluginError("An editor (" + std::string(kVuzazovEdition.EditorProgram) + " or " +
                           std::string(kRetouchingEdition.EditorProgram) +
                           ") is already running for another image: finish that edit first");
}

template <class Number> std::string Decimal(Number Value) {
    return std::to_string(Value);
}

} // namespace

SharedMemory CreateChannelMapping(const char* Name, int64_t Token, size_t Size) {
    try {
        return SharedMemory::create(sharedMemoryName(Name, Token), Size);
    } catch (const SharedMemoryNameTaken& Taken) {
        throw TPluginError(std::string(Taken.what()) + "; the editor was not started");
    } catch (const std::runtime_error&) {
        throw TPluginError("Not Enough Memory !!");
    }
}

void QvPlugIn::RunEditor() {
    // The rectangle as the host gave it at start; the walks check that it stays so.
    FFilter = FFilterRecord->filterRect;
    const int Width = FFilter.right - FFilter.left;
    const int Height = FFilter.bottom - FFilter.top;
    ForgetPendingInstaller(FEdition);
    const int64_t Token = unguessableToken();
    const size_t Size = Width > 0 && Height > 0 ? size_t(Width) * size_t(Height) : 0;
    SharedMemory Red = CreateChannelMapping(kRedPlaneName, Token, Size);
    SharedMemory Green = CreateChannelMapping(kGreenPlaneName, Token, Size);
    SharedMemory Blue = CreateChannelMapping(kBluePlaneName, Token, Size);
    std::optional<SharedMemory> Update;
    try {
        Update = CreateChannelMapping(kUpdateFilesName, Token, kUpdateFilesSize);
    } catch (const TPluginError&) {
        // The editor opens it only when it exists and uses nothing in it.
    }
    const THandoffPlanes Planes{Red.data(), Green.data(), Blue.data()};
    CopyImageToChannels(Planes); // a host error or a cancel here starts no editor
    // The editor removes the names once it has mapped them; ours stay mapped.
    const int16_t Ended = AwaitEditor(Token, Width, Height, Planes);
    if (Ended == kEditorCancelled) throw THostResult{kResultUserCancelled};
    CopyChannelsToImage(Planes);
    if (Ended == kEditorAppliedUpdate) RunPendingInstaller(FEdition);
}

int16_t QvPlugIn::AwaitEditor(int64_t Token, int Width, int Height, THandoffPlanes Planes) {
    const std::filesystem::path Editor = ReadEditorPath(FEdition);
    CheckEditorIsFree();
    // Seven integers; the first stands where a program name would. The addresses mean
    // nothing in the editor's address space; the token names the planes.
    const std::vector<std::string> Arguments{Decimal(FParameterAddress),
                                             Decimal(reinterpret_cast<uintptr_t>(Planes.Red)),
                                             Decimal(reinterpret_cast<uintptr_t>(Planes.Green)),
                                             Decimal(reinterpret_cast<uintptr_t>(Planes.Blue)),
                                             Decimal(Token),
                                             Decimal(Width),
                                             Decimal(Height)};
    ProcessResult Ended;
    try {
        Ended = runProcess(Editor, Arguments);
    } catch (const std::runtime_error& Error) {
        throw TPluginError(std::string("The editor could not be started: ") + Error.what());
    }
    if (!Ended.exited)
        throw TPluginError("The editor ended abnormally" +
                           (Ended.signal ? " (signal " + Decimal(Ended.signal) + ")" : std::string()) +
                           "; the image is unchanged");
    if (Ended.exitCode != kEditorCancelled && Ended.exitCode != kEditorApplied &&
        Ended.exitCode != kEditorAppliedUpdate)
        throw TPluginError("The editor ended with code " + Decimal(Ended.exitCode) +
                           "; the image is unchanged");
    return static_cast<int16_t>(Ended.exitCode);
}

} // namespace tessel
