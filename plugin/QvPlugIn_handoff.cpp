// The hand-off: the filter rectangle into shared planes, the editor run on them, and
// its result back into the host's image.
#include "editor/HostHandoff.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"
#include "platform/SystemError.h"
#include "plugin/EditorPath.h"
#include "plugin/QvPlugIn.h"

#include <optional>
#include <sys/mman.h>

namespace tessel {

namespace {

// How the editor ends.
constexpr int kEditorCancelled = 0;
constexpr int kEditorApplied = 1;
constexpr int kEditorAppliedUpdate = 5; // applied, and a downloaded update waits

// A per-run mapping named with our process id, created exclusively (mode 0600) and
// unlinked again when it goes out of scope, on every path.
SharedMemory CreateChannelMapping(const char* Name, size_t Size) {
    const std::string FullName = sharedMemoryName(Name, currentProcessId());
    // No live process but this one uses names with our id: one found is a leftover of a
    // crashed process that had the same id.
    ::shm_unlink(FullName.c_str());
    return SharedMemory::create(FullName, Size);
}

template <class Number> std::string Decimal(Number Value) {
    return std::to_string(Value);
}

} // namespace

void QvPlugIn::RunEditor() {
    const TFilterRect& Filter = FFilterRecord->filterRect;
    const int Width = Filter.right - Filter.left;
    const int Height = Filter.bottom - Filter.top;
    std::optional<SharedMemory> Red, Green, Blue, Update;
    try {
        const size_t Size = Width > 0 && Height > 0 ? size_t(Width) * size_t(Height) : 0;
        Red = CreateChannelMapping(kRedPlaneName, Size);
        Green = CreateChannelMapping(kGreenPlaneName, Size);
        Blue = CreateChannelMapping(kBluePlaneName, Size);
    } catch (const std::runtime_error&) {
        throw TPluginError("Not Enough Memory !!");
    }
    try {
        Update = CreateChannelMapping(kUpdateFilesName, kUpdateFilesSize);
    } catch (const std::runtime_error&) {
        // The editor opens it only when it exists and uses nothing in it.
    }
    const THandoffPlanes Planes{Red->data(), Green->data(), Blue->data()};
    CopyImageToChannels(Planes); // a host error or a cancel here starts no editor
    if (AwaitEditor(Width, Height, Planes) == kEditorCancelled) throw THostResult{kResultUserCancelled};
    // kEditorAppliedUpdate copies back the same way; starting the downloaded installer
    // waits for the update service's private download folder.
    CopyChannelsToImage(Planes);
}

int16_t QvPlugIn::AwaitEditor(int Width, int Height, THandoffPlanes Planes) {
    const std::filesystem::path Editor = ReadEditorPath();
    // Seven integers; the first stands where a program name would. The addresses mean
    // nothing in the editor's address space; the process id names the planes.
    const std::vector<std::string> Arguments{Decimal(FParameterAddress),
                                             Decimal(reinterpret_cast<uintptr_t>(Planes.Red)),
                                             Decimal(reinterpret_cast<uintptr_t>(Planes.Green)),
                                             Decimal(reinterpret_cast<uintptr_t>(Planes.Blue)),
                                             Decimal(currentProcessId()),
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
