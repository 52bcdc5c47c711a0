// What the operation units share.
#include "engine/op_apply.h"

#include "engine/core.h"
#include "imaging/dabElement_detail.h"

namespace tessel {

// Readies the preview region for an operation: StartPreview puts it back from a backup of kind
// osPreview, while StartPreviewReading can hand out that backup as the source and skips the copy
// when both layers' planes coincide.
bool StartPreview(TMyFilter& Document) {
    if (!Document.FRegion) return false;
    if (Document.FBackupKind == osPreview) Document.RestoreBackup();
    return true;
}

namespace {
bool sameFrame(const TChannel& A, const TChannel& B) {
    return A.Left() == B.Left() && A.Top() == B.Top() && A.Width() == B.Width() && A.Height() == B.Height();
}
} // namespace

const TDABLayer* StartPreviewReading(TMyFilter& Document, bool WritesWholeRegion) {
    const TDABLayer* backup = Document.FBackupKind == osPreview ? Document.FBackup.get() : nullptr;
    TDABLayer* region = Document.FRegion.get();
    // Alpha presence is compared before the alpha planes are dereferenced, so they are compared
    // only when both layers have one.
    if (WritesWholeRegion && backup && region && backup->HasAlpha() == region->HasAlpha() &&
        sameFrame(backup->R, region->R) && sameFrame(backup->G, region->G) && sameFrame(backup->B, region->B) &&
        (!backup->HasAlpha() || sameFrame(*backup->Alpha, *region->Alpha))) {
        // The operation writes colour only, so alpha would otherwise keep what an earlier preview
        // left.
        if (backup->HasAlpha()) detail::copyOverlap(*region->Alpha, *backup->Alpha); // put back as restoring would
        return backup;
    }
    return StartPreview(Document) ? region : nullptr;
}

} // namespace tessel
