// Shared planes made as the plug-in makes them, for tests of the hand-off.
#pragma once
#include "editor/HostHandoff.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace tessel {

// Creates three colour planes and an update block in shared memory, named after the current
// process id, and fills the planes with a known byte pattern. Arguments and Params describe the
// same process and size in two forms. PhotoHost builds on this, overwriting the pattern with a
// picture's pixels.
struct THostPlanesFixture {
    // Bytes is independent of W and H, so a test can make planes whose size disagrees with the
    // stated dimensions.
    THostPlanesFixture(int W, int H, size_t Bytes)
        : Width(W), Height(H), Red(Make(kRedPlaneName, Bytes, 0)), Green(Make(kGreenPlaneName, Bytes, 1)),
          Blue(Make(kBluePlaneName, Bytes, 2)), Update(SharedMemory::create(Name(kUpdateFilesName), 100)) {}
    // One byte per pixel; widening before the multiplication keeps large sizes from overflowing
    // int.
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
    // The copy stays unchanged when the plane is written later, so before and after can be
    // compared.
    std::vector<uint8_t> Snapshot(const SharedMemory& Plane) const {
        return std::vector<uint8_t>(Plane.data(), Plane.data() + Plane.size());
    }

    int Width, Height;
    SharedMemory Red, Green, Blue, Update;

private:
    // Fixtures alive together in one process ask for the same names.
    static std::string Name(const char* Plane) { return sharedMemoryName(Plane, currentProcessId()); }
    static SharedMemory Make(const char* Plane, size_t Bytes, int Channel) {
        SharedMemory Memory = SharedMemory::create(Name(Plane), Bytes);
        // Values wrap at 256: byte 40 of Green is 280 + 50 = 330, stored as 74.
        for (size_t i = 0; i < Bytes; ++i)
            Memory.data()[i] = static_cast<uint8_t>(i * 7 + Channel * 50);
        return Memory;
    }
};

// Host planes holding the photo File, or null when it cannot be read.
inline std::unique_ptr<THostPlanesFixture> PhotoHost(const char* File) {
    QImage Portrait(File);
    if (Portrait.isNull()) return nullptr;
    Portrait = Portrait.convertToFormat(QImage::Format_RGB32);
    auto Host = std::make_unique<THostPlanesFixture>(Portrait.width(), Portrait.height());
    for (int y = 0; y < Portrait.height(); ++y)
        for (int x = 0; x < Portrait.width(); ++x) {
            const QRgb P = Portrait.pixel(x, y);
            // Rows are packed without padding: at width 480, pixel (5, 2) is byte 965.
            const size_t i = size_t(y) * size_t(Portrait.width()) + size_t(x);
            Host->Red.data()[i] = uint8_t(qRed(P));
            Host->Green.data()[i] = uint8_t(qGreen(P));
            Host->Blue.data()[i] = uint8_t(qBlue(P));
        }
    return Host;
}

} // namespace tessel
