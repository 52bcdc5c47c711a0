// Red-eye correction and dust removal of the document.
#include "engine/op_repair.h"

#include "engine/core.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// A seed fill reporting this much or more found no pupil worth feathering for.
constexpr int kNoPupilSize = 20000;
// The pupil size that a feather radius of one pixel stands for.
constexpr double kPupilPerFeatherPixel = 140.0;

} // namespace

TRedEyeParams TRedEyeParams::Clamped() const {
    const TRedEyeParams d;
    TRedEyeParams p;
    p.AreaSize = ClampParam(AreaSize, MinAreaSize, MaxAreaSize);
    p.Darkness = ClampParam(Darkness, MinDarkness, MaxDarkness);
    p.Expand = ClampParam(Expand, MinExpand, MaxExpand);
    p.Tolerance = ClampParam(Tolerance, MinTolerance, MaxTolerance, d.Tolerance);
    return p;
}

int SelectRedEyes(TMyFilter& Document, const std::vector<TPoint>& Eyes, const TRedEyeParams& Params) {
    const TRedEyeParams p = Params.Clamped();
    const int W = Document.GetWidth(), H = Document.GetHeight();
    Document.Deselect();
    int Seeded = 0;
    int Largest = 0;
    for (const TPoint& Eye : Eyes) {
        // The seed fill would move a point outside the photo onto its edge and select
        // whatever red lies there.
        if (Eye.X < 0 || Eye.Y < 0 || Eye.X >= W || Eye.Y >= H) continue;
        const int Size = Document.SelectRedEyeAt(Eye.X, Eye.Y, p.SizeFactor(), p.Tolerance);
        if (Size < kNoPupilSize) Largest = std::max(Largest, Size);
        ++Seeded;
    }
    if (Seeded == 0) return 0;
    Document.GrowRedEyeSelection({0, 0, W, H}, p.Expand);
    Document.FeatherSelection(std::max(Largest, int(kPupilPerFeatherPixel)) / kPupilPerFeatherPixel);
    return Seeded;
}

void Apply(TMyFilter& Document, const TRedEyeParams& Params, const TApplyMode& Mode) {
    const TRedEyeParams p = Params.Clamped();
    if (Mode.Preview && !StartPreview(Document)) return;
    Document.CorrectRedEye(355, 18, p.Darkness, p.Tolerance, p.SizeFactor(),
                           Mode.Preview ? osPreview : osOutput);
}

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
