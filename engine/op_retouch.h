// The skin retouch as an operation: the engine's retouch record run as a live preview on
// the preview region or once at full size on the document.
#pragma once

#include "engine/op_apply.h"

namespace tessel {

struct TRetouchParams;

// Final: the record becomes the document's, the main selection is feathered by prBWidth
// and the retouch is rebuilt over it (an empty selection gives the original back).
// Preview: the preview region is put back from its backup and retouched inside the
// selection it holds, the record scaled to the view (Mode.Scale, the zoom / 100) and no
// further feather; the document's own layers and record are left alone. The base layer's
// reduced width follows the face the record was chosen for (prFwidth), or the width of
// the selection when no face width is known.
void Apply(TMyFilter& Document, const TRetouchParams& Params, const TApplyMode& Mode);

} // namespace tessel
