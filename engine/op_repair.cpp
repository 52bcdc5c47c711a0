// Dust removal of the document.
#include "engine/op_repair.h"

#include <cmath>

#include "engine/core.h"

namespace tessel {

TDustParams TDustParams::Clamped() const {
    TDustParams p;
    p.Radius = ClampParam(Radius, MinRadius, MaxRadius);
    p.Threshold = ClampParam(Threshold, MinThreshold, MaxThreshold);
    return p;
}

int TDustParams::RadiusAt(double Scale) const {
    return static_cast<int>(std::lround(Radius * Scale));
}

void Apply(TMyFilter& Document, const TDustParams& Params, const TApplyMode& Mode) {
    const TDustParams p = Params.Clamped();
    if (!Mode.Preview) {
        if (!Document.GetHistorySnapshot()) return;
        Document.RemoveDust(p.Radius, p.Threshold, Document.FTargetKind);
        return;
    }
    if (!StartPreview(Document)) return;
    Document.RemoveDust(p.RadiusAt(Mode.WorkScale()), p.Threshold, osPreview);
}

} // namespace tessel
