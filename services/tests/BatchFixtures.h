// Photo folders for the batch tests, made from the shipped portrait.
#pragma once

#include "imageio/ImageBuffer.h"

#include <filesystem>
#include <vector>

namespace tessel::batchtest {

// The portrait shipped in the program folder's "samples".
ImageBuffer Portrait();

// Writes Picture in the format of Path's extension (PSD included).
void WritePicture(const ImageBuffer& Picture, const std::filesystem::path& Path);

// A folder of portraits: "a_portrait.jpg", "b_turned.tif" (the portrait stored a quarter
// turn clockwise: an angle of 90 turns it back), "c_faceless.bmp" (a gradient) and
// "d_corrupt.jpg" (not a picture). Returns the four paths in that order.
std::vector<std::filesystem::path> MakePortraitFolder(const std::filesystem::path& Folder);

} // namespace tessel::batchtest
