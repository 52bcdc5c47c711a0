// The pictures garments are composed of: read into layers and merged one over another.
#pragma once

#include "catalogue/CatalogueFolder.h"
#include "imaging/dabElement.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace tessel {

// True for a file field that names no file: "none" in any letter case.
bool IsNone(std::string_view Field);

// The picture Field names in Folder as a layer at (0, 0), with the picture's alpha plane
// unless every alpha byte is 0 (a picture without transparency counts as opaque). Null
// when Field is "none" or names no file; TCatalogueError (BadPicture) when the file is no
// picture the program reads.
std::unique_ptr<TDABLayer> LoadPieceLayer(const TCatalogueFolder& Folder, std::string_view Field);

// Moves Layer's top left to (X, Y). Positions come from catalogue files: they are held
// within ±2^30, far outside any picture, so no sum of a position and a size overflows.
void PlacePiece(TDABLayer& Layer, int64_t X, int64_t Y);

// Piece merged over Into inside the piece's rectangle; what falls outside Into is cut.
void MergePiece(TDABLayer& Into, const TDABLayer& Piece);

} // namespace tessel
