/*
 * Turns a picked source point into the offset that a stroke's dabs copy by, going from source to
 * stroke start to dab.
 */
#include "engine/StampTool.h"

namespace tessel {

void TStampTool::Forget() {
    FSource = {kNoPoint, kNoPoint};
    FOffsetFixed = false;
    FStroking = false;
}

void TStampTool::SetSource(int X, int Y) {
    FSource = {X, Y};
    FOffsetFixed = false;
}

bool TStampTool::BeginStroke(int X, int Y, bool Aligned) {
    if (!HasSource()) return false;
    FStroking = true;
    if (!(Aligned && FOffsetFixed)) FOffset = {X - FSource.X, Y - FSource.Y};
    // An unaligned stroke unfixes the offset, so an aligned stroke after it measures a new one.
    FOffsetFixed = Aligned;
    return true;
}

TRect TStampTool::Dab(TDABLayer& Layer, const TDABLayer& Snapshot, int X, int Y, bool UseSelection) const {
    const int r = Layer.GetRadius();
    Layer.DabCloneStamp(X, Y, FOffset.X, FOffset.Y, Snapshot, UseSelection);
    return {X - r, Y - r, X + r, Y + r};
}

} // namespace tessel
