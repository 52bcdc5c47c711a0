// The project file ".qvf": tagged little-endian header records, an end tag, then the
// document's layers as a layered PSD. TMyFilterParams holds the header as read, before
// it is applied to a document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core.h"

namespace tessel {

// Header record tags; 2 and 5 are never written and, like any unknown tag, skipped.
enum TProjectTag : int16_t {
    ptVersion = 0,
    ptSize = 1,
    ptStep = 3,
    ptFace = 4,
    ptCutOut = 6,
    ptOutSelection = 7,
    ptBWidth = 8,
    ptHighContrast = 9,
    ptSmoothing = 10,
    ptHighPass = 11,
    ptRwidth = 12,
    ptHighlightClip = 13,
    ptLightType = 14,
    ptDpi = 15,
    ptIOParams = 16,
    ptProfile = 17,
    ptStepMask = 18,
    ptEnd = -1,
};

struct TMyFilterParams {
    std::string Version; // of the program that wrote the file; not used
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Step = 0;
    int32_t PrevStep = 0; // negative (or 0) when the way back to step 1 was closed
    int32_t FaceWidth = 0;
    int32_t FacePosX = 0;
    int32_t FacePosY = 0;
    int32_t Dpi = 0;
    TRetouchParams Retouch; // prFwidth is the face width
    std::vector<uint8_t> StepMask;
    std::vector<uint8_t> IOParams;
    std::vector<uint8_t> Profile;
};

// The versioned serialisation of image I/O parameters kept in the project's record 16.
std::vector<uint8_t> SerializeIOParams(const ImageMetadata& Params);
// The parameters of a record, or false (Params unchanged) for a record this program does
// not read: another version, or damaged.
bool DeserializeIOParams(std::span<const uint8_t> Bytes, ImageMetadata& Params);

// The selection layer's name: "SEL,true," or "SEL,false," and the feather width in
// general form with up to 15 significant digits, always with a '.'.
std::string SelectionLayerName(bool HardMask, double Feather);
// Reads the feather from the fields after "SEL" and the hard-mask flag: the third field,
// with a fourth field of digits taken as its fraction (names written with a decimal
// comma); 0 without a third field. Throws TDocumentError for a field that is no finite number.
double SelectionLayerFeather(const std::vector<std::string>& Fields);

} // namespace tessel
