// Face warp rendering: the work copy's previews and the full-size result.
#include "engine/op_warp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/History.h"
#include "engine/core.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"

namespace tessel {

TFaceWarpParams TFaceWarpParams::Clamped() const {
    TFaceWarpParams p = *this;
    p.ScalePercent = ClampParam(ScalePercent, MinScalePercent, MaxScalePercent);
    // The origin has no upper limit here; Apply cuts the marked rectangle to the document's size.
    p.OriginX = std::max(OriginX, MinOrigin);
    p.OriginY = std::max(OriginY, MinOrigin);
    return p;
}

void ApplyFaceRotateWarp(TMyFilter& Document, const TFaceWarpWork& Work, const TFaceWarpParams& Params) {
    const TRect& a = Work.Area;
    // Returning before Apply means an empty area needs no prepared history step.
    if (a.Left >= a.Right || a.Top >= a.Bottom) return;
    Apply(Document, Work, Params, TApplyMode::Final());
}

void Preview(const TFaceWarpWork& Work) {
    // Field and copy share coordinates, hence origin 0 and scale 1. Unless both layers are given,
    // nothing is drawn.
    if (Work.Copy && Work.Unwarped) Work.Copy->ApplyWarp(Work.Field, *Work.Unwarped, Work.Area, 0, 0, 1, 1);
}

void Apply(TMyFilter& Document, const TFaceWarpWork& Work, const TFaceWarpParams& Params,
           const TApplyMode& Mode) {
    if (Mode.Preview) return Preview(Work);
    // The warp reads its source pixels from the history snapshot while it writes the target, so it
    // cannot start without one.
    if (!Document.FHistory || !Document.FHistory->SnapshotLayer)
        throw TDocumentError("The face warp needs a prepared history step");
    const TFaceWarpParams p = Params.Clamped();
    const double scale = p.ScalePercent / 100.0;
    const TRect& area = Work.Area;
    // Maps field coordinates to the photo: at 50 percent with OriginX 30, a left edge of 100
    // becomes 230 and a right edge of 200 becomes 431. The extra 1 on the right and bottom covers
    // the fraction that truncation drops.
    const auto at = [scale](int V) { return int(std::trunc(V / scale)); };
    Document.MarkChanged(std::max(0, at(area.Left) + p.OriginX), std::max(0, at(area.Top) + p.OriginY),
                         std::min(at(area.Right) + p.OriginX + 1, Document.GetWidth()),
                         std::min(at(area.Bottom) + p.OriginY + 1, Document.GetHeight()));
    // This is a reference to the pending rectangle, so the rectangle may be cleared only after the
    // warp and the log lines have used it.
    const TRect& r = Document.FPendingRect;
    ProgressBar().setTotal(int(std::trunc((r.Bottom - r.Top) * 1.03)));
    ProgressBar().setPosition(0);
    LogMemo().addLine(" - blend warp vector (" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                      std::to_string(r.Right) + "," + std::to_string(r.Bottom) + ")");
    TDABLayer& target = *Document.FTarget;
    target.ApplyWarp(Work.Field, *Document.GetHistorySnapshot(), r, p.OriginX, p.OriginY, scale,
                     p.Bicubic ? 2 : 1);
    LogMemo().addLine(" * blend warp vector - pass");
    // Runs after the warp because it works on the already warped target.
    target.BlurWarpEdge(Work.Field, p.OriginX, p.OriginY, scale);
    LogMemo().addLine(" - blur mouth edge - pass");
    TMyFilter::ClearRect(Document.FPendingRect);
}

void TWarpBrushSlots::Load(const std::string& Key) {
    const SettingsStore& Store = SettingsStore::user();
    if (!Store.keyExists(Key)) return;
    for (int n = 0; n < 16; ++n) {
        // Values are read one by one, so a size outside 0..400 does not stop the others from
        // loading.
        if (auto V = readIntegerWithin(Store, Key, "brushSize" + std::to_string(n), 0, 400)) Sizes[size_t(n)] = *V;
        if (auto V = readIntegerWithin(Store, Key, "brushOpacity" + std::to_string(n), 0, 255))
            Opacities[size_t(n)] = *V;
    }
}

void TWarpBrushSlots::Save(const std::string& Key) const {
    // The first write that throws ends the loop, and the caller is not told.
    try {
        SettingsStore& Store = SettingsStore::user();
        for (int n = 0; n < 16; ++n) {
            Store.writeInteger(Key, "brushSize" + std::to_string(n), Sizes[size_t(n)]);
            Store.writeInteger(Key, "brushOpacity" + std::to_string(n), Opacities[size_t(n)]);
        }
    } catch (const std::runtime_error&) {
        // A store that cannot be written keeps the slots of the last run.
    }
}

} // namespace tessel
