// Thumbnails of library entries and layers: a picture fitted into a square box, and
// transparent thumbnails made opaque over white (stored) or a checkerboard (shown).
#pragma once

#include "imageio/ImageBuffer.h"

namespace tessel {

// The side of the library's thumbnails.
inline constexpr int kThumbnailSide = 96;

// A Side × Side picture, every pixel white and fully transparent: the box FitThumbnail
// fills. What the fitted picture leaves of it shows white once the alpha is dropped (a
// background's thumbnail file), as over white (a jacket's).
ImageBuffer BlankThumbnail(int Side = kThumbnailSide);

// Fits Source into Target (already sized: the box) keeping its proportions, centred.
// Target gets an alpha plane (opaque) when it has none; its pixels outside the fitted
// picture keep what they held. A Source that fits is copied unscaled; a larger one is
// reduced by averaging whole boxes of source pixels (every byte, alpha too; a source
// without alpha counts as opaque). A fitted side that would round to nothing is one
// pixel. Rows are reduced on the worker pool; the result does not depend on the threads.
void FitThumbnail(const ImageBuffer& Source, ImageBuffer& Target);

// The colours of a picture with alpha over white: each of B, G, R becomes
// Round(colour × a / 255) + 255 − a; the alpha plane goes. A picture without alpha stays.
void CompositeOnWhite(ImageBuffer& Bitmap);

// The colours of a picture with alpha over a checkerboard of 8 × 8 cells (silver
// 192 at the top left, white beside it): Round((checker × (255 − a) + colour × a) / 255);
// the alpha plane goes. A picture without alpha stays.
void CompositeOnChecker(ImageBuffer& Bitmap);

// The side of the picture of the cut-out person that a background is tried on with.
inline constexpr int kPersonPreviewSide = 120;

// Person as the background chooser keeps it: a 120 × 120 picture as it is, any other
// size fitted into a blank 120 × 120 one.
ImageBuffer PersonPreview(const ImageBuffer& Person);

// The person over a background: the background's thumbnail stretched (nearest pixels) to
// 150 × 150, its middle 120 × 120 under the person, each of B, G, R
// (person × a + background × (255 − a)) >> 8, opaque. Without a background, the person
// over the checkerboard.
ImageBuffer TryOnPicture(const ImageBuffer& Person, const ImageBuffer* BackgroundThumbnail);

// The checkerboard's grey at (X, Y): 192 or 255.
inline int CheckerGrey(int X, int Y) {
    return ((X >> 3) ^ (Y >> 3)) & 1 ? 255 : 192;
}

} // namespace tessel
