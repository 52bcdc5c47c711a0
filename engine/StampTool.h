// The clone stamp of the garment workspaces: one per layer it paints (the portrait and
// the garment), each with its own source point and offset.
#pragma once

#include "imaging/dabElement.h"

namespace tessel {

class TStampTool {
public:
    // No source point yet (the next stroke is refused) and no offset fixed.
    void Forget();
    // The source point picked with Alt; the next stroke fixes a new offset from it.
    void SetSource(int X, int Y);
    bool HasSource() const { return FSource.X != kNoPoint || FSource.Y != kNoPoint; }
    TPoint Source() const { return FSource; }
    // A stroke starts at (X, Y): false without a source point (the window shows
    // "stamp_warning_message_text" and nothing is painted). With Aligned, the offset fixed by
    // an earlier stroke from the same source is kept; otherwise press − source.
    bool BeginStroke(int X, int Y, bool Aligned);
    bool Stroking() const { return FStroking; }
    void EndStroke() { FStroking = false; }
    // The stroke's offset: press point − source point.
    TPoint Offset() const { return FOffset; }
    // One dab at (X, Y) on Layer from Snapshot (the layer before the stroke, same geometry)
    // shifted by the offset; returns the dab's square.
    TRect Dab(TDABLayer& Layer, const TDABLayer& Snapshot, int X, int Y, bool UseSelection) const;

private:
    static constexpr int kNoPoint = -2147483647;
    TPoint FSource{kNoPoint, kNoPoint};
    TPoint FOffset;
    bool FOffsetFixed = false;
    bool FStroking = false;
};

} // namespace tessel
