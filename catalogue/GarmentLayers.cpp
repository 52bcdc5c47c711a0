/*
 * Turns the picture a catalogue field names into a layer, moves it and composites it onto another.
 * A piece is loaded at (0, 0) and must be placed before it is merged, because the merge takes its
 * rectangle from the piece's current position.
 */
#include "catalogue/GarmentLayers.h"

#include "engine/PictureFormats.h"
#include "platform/Text.h"

#include <algorithm>

namespace tessel {

bool IsNone(std::string_view Field) {
    return equalsIgnoreCase(Field, "none");
}

std::unique_ptr<TDABLayer> LoadPieceLayer(const TCatalogueFolder& Folder, std::string_view Field) {
    if (IsNone(Field)) return nullptr;
    const std::optional<std::filesystem::path> Path = Folder.Find(Field);
    if (!Path) return nullptr;
    ImageBuffer Picture;
    try {
        Picture = LoadPicture(*Path);
    } catch (const std::exception& Failure) {
        throw TCatalogueError(TCatalogueProblem::BadPicture, *Path, 0, Failure.what());
    }
    if (Picture.empty())
        throw TCatalogueError(TCatalogueProblem::BadPicture, *Path, 0, "the picture is empty");
    if (Picture.hasAlpha()) {
        bool AnyAlpha = false;
        // The scan ends at the first nonzero alpha byte, so only a fully zero plane is read to the
        // end.
        for (int y = 0; y < Picture.height() && !AnyAlpha; ++y) {
            const uint8_t* Row = Picture.alphaRow(y);
            AnyAlpha = std::any_of(Row, Row + Picture.width(), [](uint8_t A) { return A != 0; });
        }
        if (!AnyAlpha) Picture.dropAlpha();
    }
    auto Layer = std::make_unique<TDABLayer>(Picture.width(), Picture.height());
    Layer->LoadFromIEBitmap(Picture);
    return Layer;
}

void PlacePiece(TDABLayer& Layer, int64_t X, int64_t Y) {
    constexpr int64_t kFar = int64_t(1) << 30;
    // The clamp runs in 64 bits before the narrowing: an X of 3,000,000,000 becomes 1,073,741,824
    // instead of wrapping to a negative int.
    Layer.SetPosition(int(std::clamp(X, -kFar, kFar)), int(std::clamp(Y, -kFar, kFar)));
}

void MergePiece(TDABLayer& Into, const TDABLayer& Piece) {
    Into.CompositeOver(Into, Piece, {Piece.Left, Piece.Top, Piece.Left + Piece.W, Piece.Top + Piece.H});
}

} // namespace tessel
