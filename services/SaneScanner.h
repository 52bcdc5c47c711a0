// Scanners through SANE: the device list, one open device, its options (mode, depth,
// resolution, preview, scan area) and the reading of one image into an 8-bit B, G, R
// picture, whatever frames and sample depths the device sends.
#pragma once

#include "imageio/ImageBuffer.h"
#include "services/ScanRules.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// A SANE status other than success, with the library's text for it.
class TScanError : public std::runtime_error {
public:
    TScanError(int Status, const std::string& What) : std::runtime_error(What), FStatus(Status) {}
    int Status() const { return FStatus; }
    // Whether the scan ended because it was cancelled.
    bool Cancelled() const;

private:
    int FStatus;
};

// The language key of the message for a failed scan's status, or nullptr for the general
// message (with the library's text).
const char* ScanErrorKey(int Status);

struct TScannerInfo {
    std::string Name;   // what the device is opened by
    std::string Vendor; // what it is shown as, with the model
    std::string Model;
};

// How far a scan has come: bytes received of those expected (0 when the device does not
// know its image's height). Read from any thread while the scan runs.
struct TScanProgress {
    std::atomic<int64_t> Done{0};
    std::atomic<int64_t> Expected{0};
};

// The library from sane_init to sane_exit; devices opened through it must go first.
class TSaneSession {
public:
    // Throws TScanError when the library cannot start.
    TSaneSession();
    ~TSaneSession();
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;

    // The devices in the order the backends give them.
    std::vector<TScannerInfo> Devices();
};

// The scan area of a device, in millimetres from its origin.
struct TScanAreaMM {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TSaneDevice {
public:
    // Throws TScanError when the device cannot be opened.
    TSaneDevice(TSaneSession& Session, const std::string& Name);
    ~TSaneDevice();
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;

    // Colour at 8 bits a sample, as far as the device offers them.
    void SetColourMode();
    // The device's preview switch, when it has one.
    void SetPreview(bool On);
    // The resolutions the device takes (a range of 0..0 when it has no such option).
    TResolutionChoices Resolutions() const;
    // The allowed resolution nearest to Dpi; returns the value the device took (0 when it
    // has no resolution option).
    double SetResolution(double Dpi);
    // The whole area the device can scan, and the area set for the next scan; a device
    // without area options, or whose area is not in millimetres, scans it all.
    bool HasArea() const;
    TScanAreaMM Glass() const;
    // Sets the area inside the glass; returns the area the device took.
    TScanAreaMM SetArea(const TScanAreaMM& Area);

    // Any option by its name: a string, or a number for an integer, fixed-point or Boolean
    // option. Throws TScanError when the device has no such option or refuses the value.
    void SetOption(std::string_view Name, std::string_view Value);
    void SetOption(std::string_view Name, double Value);

    // Scans one image: every frame read and assembled into B, G, R rows (grey repeated,
    // three passes merged, 1-bit samples black or white, 16-bit samples by their high
    // byte). Throws TScanError on a status other than success, cancelled included; the
    // device is ready for the next scan either way.
    ImageBuffer Scan(TScanProgress& Progress);
    // Ends a scan in progress as soon as the device can, or the next one before it starts
    // when none is in progress; safe from another thread.
    void Cancel();

private:
    struct TOption;
    int FindOption(std::string_view Name) const;
    void SetWord(int Index, int32_t Word);
    int32_t Word(int Index) const;

    void* FHandle = nullptr;
    // Set by Cancel, cleared when a scan ends: some devices end a cancelled scan as if it
    // were complete.
    std::atomic<bool> FCancelled{false};
};

} // namespace tessel
