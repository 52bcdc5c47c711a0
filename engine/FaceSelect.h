// Face finding for the automatic skin selection: the detector over a packed B, G, R
// buffer, the reduced working size, and the face boxes it returns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessel {

// Left, right, top, bottom of one face in buffer pixels (right and bottom exclusive).
using TFaceBox = std::array<int32_t, 4>;

// Writes at most Capacity faces of a Width × Height B, G, R buffer into Out and returns
// how many it found (more than Capacity when the room was too small).
using TFaceDetector = std::function<int32_t(int32_t Width, int32_t Height, const uint8_t* Pixels,
                                            int32_t* Out, int32_t Capacity)>;

// The detector the document uses; an empty one restores the frontal-face cascade of the
// program folder's "HaarCascade" through libvisagefind.
void SetFaceDetector(TFaceDetector Detector);

// Readies the frontal-face cascade of the program folder for detections on a Width ×
// Height photo: the library loads it and keeps it with what a detection at the photo's
// working size needs (a file that changed meanwhile is loaded again then), so the first
// detection does not wait for them. Safe on any thread, beside a detection.
void PrepareFaceDetection(int Width, int Height);

// The faces of the buffer, asking again with room for all when the first room of 100
// faces was too small; every box is clipped to the buffer.
std::vector<TFaceBox> DetectFaces(int Width, int Height, const uint8_t* Pixels);

// The working size of a W × H photo: its shorter side at most 1000 pixels, the aspect
// ratio kept (the longer side truncated).
void ReducedFaceSize(int W, int H, int& ReducedW, int& ReducedH);

} // namespace tessel
