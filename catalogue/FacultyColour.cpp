/*
 * Recolours gown parts through a mode and three numbers. ComputeColourParams works the numbers out
 * from a base and a chosen colour, and ApplyFacultyColour passes such numbers to the layer
 * operation of their mode. The same number means different things in different modes, so mode and
 * numbers have to be kept together. ComposeRecolours only judges them and touches no layer.
 */
#include "catalogue/FacultyColour.h"

#include "catalogue/CatalogueText.h"
#include "imaging/common.h"
#include "imaging/dabElement.h"

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The weights add up to 1, so the result runs from 0 for black to 255 for white; pure green gives
// 149.685.
double Luma(uint8_t R, uint8_t G, uint8_t B) {
    return 0.299 * R + 0.587 * G + 0.114 * B;
}

} // namespace

// The numbers go on unchecked, negative ones too: ComposeRecolours is not consulted here, so a
// caller that wants its rule has to ask it first.
void ApplyFacultyColour(TDABLayer& Layer, int32_t Mode, int32_t Param1, int32_t Param2, int32_t Param3) {
    switch (Mode) {
    case kColourPaint:
        Layer.TintKeepLuma(Param1, Param2, Param3);
        break;
    case kHueSatShift:
        Layer.AdjustHSL(Param1, Param2, Param3, true);
        break;
    case kColorize:
        Layer.Colorize(Param1, Param2, Param3);
        break;
    default:
        break;
    }
}

bool ComposeRecolours(int32_t Mode, int32_t Param1, int32_t Param2, int32_t Param3) {
    switch (Mode) {
    case kColourPaint:
    case kColorize:
        // The third number is not tested because a lightness change may be negative: (0, 0, −30)
        // still recolours.
        return Param1 >= 0 && Param2 >= 0;
    case kHueSatShift:
        // Only the exact value −1 rules a shift out: (−1, 0, 20) gives false, while (−2, 0, 0) and
        // (0, 0, −1) give true.
        return !(Param1 == 0 && Param2 == 0 && Param3 == 0) && Param1 != -1 && Param2 != -1;
    default:
        return false;
    }
}

TFacultyColourParams ComputeColourParams(int32_t Mode, uint8_t R, uint8_t G, uint8_t B, int32_t BaseHue,
                                         int32_t BaseSat, int32_t BaseLight) {
    // The base colour's components lie on a 0..240 scale, as the dialog's edits hold them.
    BaseHue = std::clamp(BaseHue, 0, 240);
    BaseSat = std::clamp(BaseSat, 0, 240);
    BaseLight = std::clamp(BaseLight, 0, 240);
    double H, S, L;
    ByteRGBToHSL(R, G, B, H, S, L);
    TFacultyColourParams Params;
    if (Mode == kColourPaint) {
        Params.Hue = RoundToInt32(H * 360);
        Params.Sat = RoundToInt32(S * 100);
        uint8_t BR, BG, BB;
        // Dividing by 240.0 keeps the fractions; whole-number division would give 0 for everything
        // below 240.
        HSLToByteRGB(BaseHue / 240.0, BaseSat / 240.0, BaseLight / 240.0, BR, BG, BB);
        const double Chosen = Luma(R, G, B), Base = Luma(BR, BG, BB);
        // Light is the share of the way to white or to black. From base luma 100, a chosen 178
        // gives 78 of the 155 left, so 50, and a chosen 50 gives −50. Two blacks are handled
        // first, which keeps the last branch from dividing by 0; the middle one needs Base below
        // Chosen, hence below 255.
        if (Chosen == 0 && Base == 0)
            Params.Light = 0;
        else if (Chosen > Base)
            Params.Light = RoundToInt32((Chosen - Base) * 100 / (255 - Base));
        else
            Params.Light = RoundToInt32((Chosen - Base) * 100 / Base);
    } else if (Mode == kHueSatShift) {
        // Takes the short way round the colour circle: from base hue 230 (345 degrees) to red at 0
        // the difference is −345, which becomes 15.
        int32_t Hue = RoundToInt32((H - BaseHue / 240.0) * 360);
        if (Hue > 180) Hue -= 360;
        if (Hue < -180) Hue += 360;
        Params.Hue = Hue;
        Params.Sat = RoundToInt32(S * 240) - BaseSat;
        Params.Light = RoundToInt32(L * 240) - BaseLight;
    } else {
        Params.Hue = RoundToInt32(H * 360);
        Params.Sat = RoundToInt32(S * 100);
        // Other modes also land in this branch. Dividing by 2.4 turns 240ths into percent: L of
        // 0.75 against a base of 120 is 60 / 2.4 = 25.
        Params.Light = RoundToInt32((L * 240 - BaseLight) / 2.4);
    }
    return Params;
}

// Row and column, both from 0, lie at row * 12 + column: the fourth colour of row 3 is entry 27.
// Names repeat, so a name does not identify a swatch. An entry left out would shift those after it
// and leave a black, unnamed one at the end.
const std::array<TFacultySwatch, kSwatchRows * kSwatchColumns> kFacultySwatches{{
    // row 1
    {255, 127, 127, "แดงอ่อน"},
    {126, 33, 33, "เลือดหมู"},
    {244, 186, 121, "ส้มไข่ไก่"},
    {234, 234, 21, "เหลือง"},
    {107, 241, 107, "เขียวสด"},
    {153, 200, 67, "เขียวตองอ่อน"},
    {104, 195, 228, "ฟ้าอ่อน"},
    {13, 242, 242, "ฟ้าสด"},
    {96, 160, 255, ""},
    {167, 52, 193, "ม่วง"},
    {128, 0, 128, "ม่วงแก่"},
    {255, 126, 174, "ชมพูกลีบบัว"},
    // row 2
    {255, 64, 64, "แดงอ่อน"},
    {128, 0, 0, "เลือดหมู"},
    {245, 127, 49, "แสด"},
    {255, 222, 89, "เหลืองทราย"},
    {13, 242, 13, "เขียวสด"},
    {124, 144, 18, "เขียวมะกอก"},
    {19, 154, 253, "ฟ้า"},
    {20, 165, 220, "ฟ้า"},
    {64, 64, 255, ""},
    {149, 36, 209, "ม่วงสุธาสิโนบล"},
    {128, 0, 255, "ม่วง"},
    {232, 130, 162, "ชมพู"},
    // row 3
    {230, 26, 26, "แดงสด"},
    {121, 80, 39, "น้ำตาล"},
    {239, 105, 16, "ส้ม"},
    {255, 198, 27, "เหลืองข้าวโพด"},
    {14, 91, 0, "เขียวใบไม้"},
    {13, 126, 82, "เขียวก้านมะลิ"},
    {18, 142, 224, "ฟ้าน้ำทะเล"},
    {52, 52, 193, "น้ำเงิน"},
    {13, 13, 242, "น้ำเงิน"},
    {110, 56, 164, "ม่วง"},
    {255, 0, 128, "บานเย็น"},
    {210, 32, 103, "บานเย็น"},
    // row 4
    {188, 36, 36, "แดง"},
    {117, 65, 13, "น้ำตาลแก่"},
    {198, 103, 34, "น้ำตาล"},
    {233, 219, 23, "เหลืองทอง"},
    {39, 79, 0, "เขียวเข้ม"},
    {0, 128, 0, "เขียว"},
    {5, 75, 140, "กรมท่า"},
    {0, 64, 128, "กรมท่า"},
    {0, 0, 192, "น้ำเงินเข้ม"},
    {68, 22, 124, "ม่วงเข้ม"},
    {242, 13, 242, "ม่วงแดง"},
    {228, 40, 74, "โอโรส"},
    // row 5
    {64, 0, 0, "น้ำตาลเข้ม"},
    {135, 122, 98, "เทาดิน"},
    {128, 64, 0, "น้ำตาลแก่"},
    {237, 215, 54, "เหลือง"},
    {0, 64, 0, "เขียวแก่"},
    {0, 128, 128, "เขียวนกเป็ดน้ำ"},
    {0, 0, 128, "น้ำเงินเข้ม"},
    {242, 242, 245, "ขาว"},
    {174, 174, 181, "เทา"},
    {134, 134, 138, "เทา"},
    {70, 70, 71, "ดำ"},
    {41, 41, 42, "ดำ"},
}};

} // namespace tessel
