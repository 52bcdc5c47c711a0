// What the operation units share.
#include "engine/op_apply.h"

#include "engine/core.h"

namespace tessel {

bool StartPreview(TMyFilter& Document) {
    if (!Document.FRegion) return false;
    if (Document.FBackupKind == osPreview) Document.RestoreBackup();
    return true;
}

} // namespace tessel
