// Shared planes made as the plug-in makes them, for tests of the hand-off.
#pragma once
#include "editor/HostHandoff.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

#include <string>
#include <vector>

namespace tessel {

struct THostPlanesFixture {
    THostPlanesFixture(int W, int H, size_t Bytes)
        : Width(W), Height(H), Red(Make(kRedPlaneName, Bytes, 0)), Green(Make(kGreenPlaneName, Bytes, 1)),
          Blue(Make(kBluePlaneName, Bytes, 2)), Update(SharedMemory::create(Name(kUpdateFilesName), 100)) {}
    THostPlanesFixture(int W, int H) : THostPlanesFixture(W, H, size_t(W) * size_t(H)) {}

    // The editor's six parameters.
    std::vector<std::string> Arguments() const {
        return {"4096",
                "8192",
                "12288",
                std::to_string(currentProcessId()),
                std::to_string(Width),
                std::to_string(Height)};
    }
    THostParams Params() const { return THostParams{currentProcessId(), Width, Height}; }
    // What the editor does once it has mapped the planes.
    void UnlinkNames() {
        for (SharedMemory* Plane : {&Red, &Green, &Blue, &Update})
            Plane->unlinkName();
    }
    std::vector<uint8_t> Snapshot(const SharedMemory& Plane) const {
        return std::vector<uint8_t>(Plane.data(), Plane.data() + Plane.size());
    }

    int Width, Height;
    SharedMemory Red, Green, Blue, Update;

private:
    static std::string Name(const char* Plane) { return sharedMemoryName(Plane, currentProcessId()); }
    static SharedMemory Make(const char* Plane, size_t Bytes, int Channel) {
        SharedMemory Memory = SharedMemory::create(Name(Plane), Bytes);
        for (size_t i = 0; i < Bytes; ++i)
            Memory.data()[i] = static_cast<uint8_t>(i * 7 + Channel * 50);
        return Memory;
    }
};

} // namespace tessel
