// The preview and the final scan on a device: how each is set up, and how the final
// scan's picture becomes the framed, upright result.
#pragma once

#include "services/SaneScanner.h"
#include "services/ScanRules.h"

namespace tessel {

// The preview's resolution, as near as the device allows.
inline constexpr double kPreviewDpi = 72;

// What a scan asks of the device, or what the device took.
struct TScanSettings {
    TScanAreaMM Area; // on the device; all 0 for a device that always scans its whole glass
    double Dpi = 0;   // 0 for a device without a resolution
    bool Preview = false;
};

// Colour at 8 bits, the preview switch, the resolution nearest to Wanted.Dpi and the area;
// returns the resolution and area the device took.
TScanSettings SetUpScan(TSaneDevice& Device, const TScanSettings& Wanted);

// The preview's settings: the whole glass at kPreviewDpi.
TScanSettings PreviewSettings(const TSaneDevice& Device);

// The final scan's settings for Plan over a preview taken as Preview.
TScanSettings FinalScanSettings(const TFinalScanPlan& Plan, const TScanSettings& Preview);

// The resolution of a preview taken as Preview (kPreviewDpi when the device keeps none).
double PreviewResolution(const TScanSettings& Preview);

// The final scan's picture (taken as Took) turned as the preview was (Turn), cut to the
// plan's frame, then turned as the crop preview was (After). Custom: the custom print size
// when one is chosen. An empty picture when the frame has no size.
ImageBuffer FinishFinalScan(ImageBuffer Scan, const TFinalScanPlan& Plan, const TScanSettings& Preview,
                            const TScanSettings& Took, const TPreviewTurn& Turn, const TPreviewTurn& After,
                            const TPictureSize* Custom);

} // namespace tessel
