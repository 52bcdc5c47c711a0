/*
 * Turns a preview and a frame chosen on it into the final picture. FinalScanSettings places the
 * planned area on the glass, SetUpScan sends settings to the device and reports what it took, and
 * FinishFinalScan needs that report to find the frame in the scanned pixels.
 */
#include "services/ScanSteps.h"

#include "services/ScanPictures.h"

namespace tessel {

namespace {

constexpr double kMMPerInch = 25.4;

} // namespace

TScanSettings SetUpScan(TSaneDevice& Device, const TScanSettings& Wanted) {
    Device.SetColourMode();
    Device.SetPreview(Wanted.Preview);
    TScanSettings Took;
    Took.Preview = Wanted.Preview;
    Took.Dpi = Device.SetResolution(Wanted.Dpi);
    Took.Area = Device.SetArea(Wanted.Area);
    return Took;
}

TScanSettings PreviewSettings(const TSaneDevice& Device) {
    return {Device.Glass(), kPreviewDpi, true};
}

double PreviewResolution(const TScanSettings& Preview) {
    return Preview.Dpi > 0 ? Preview.Dpi : kPreviewDpi;
}

TScanSettings FinalScanSettings(const TFinalScanPlan& Plan, const TScanSettings& Preview) {
    const TScanAreaMM& P = Preview.Area;
    // The plan's area is in inches from the preview's corner: Left 2 over a preview starting at 10
    // mm gives 10 + 2 * 25.4 = 60.8 mm on the glass.
    return {{P.Left + Plan.Area.Left * kMMPerInch, P.Top + Plan.Area.Top * kMMPerInch,
             P.Left + Plan.Area.Right * kMMPerInch, P.Top + Plan.Area.Bottom * kMMPerInch},
            Plan.Resolution,
            false};
}

ImageBuffer FinishFinalScan(ImageBuffer Scan, const TFinalScanPlan& Plan, const TScanSettings& Preview,
                            const TScanSettings& Took, const TPreviewTurn& Turn, const TPreviewTurn& After,
                            const TPictureSize* Custom) {
    // The frame in the scan's pixels, from where the device really put the scan's corner.
    const double Dpi = Took.Dpi > 0 ? Took.Dpi : Plan.Resolution;
    const TTransformFrame InScan =
        FrameInScan(Plan, PreviewResolution(Preview), Dpi, (Took.Area.Left - Preview.Area.Left) / kMMPerInch,
                    (Took.Area.Top - Preview.Area.Top) / kMMPerInch);
    // Read before TurnPicture, because the frame is turned within the size the picture has before
    // its own turn.
    int W = Scan.width(), H = Scan.height();
    const TTransformFrame Frame = TurnFrame(InScan, Turn, W, H);
    TurnPicture(Scan, Turn);
    const auto Geometry = CropGeometry(Frame, Custom);
    if (!Geometry) return {};
    ImageBuffer Result = CropToFrame(Scan, Frame, *Geometry);
    TurnPicture(Result, After);
    return Result;
}

} // namespace tessel
