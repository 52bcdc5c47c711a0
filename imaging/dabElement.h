// The engine's pixel elements: the brush state they share (TDABBase), the RGB layer
// (TDABLayer) and the selection (TDABSelect), with their marker files (".qvl" layers,
// ".qvs" selections).
#pragma once

#include <array>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>

#include "imageio/ImageBuffer.h"
#include "imaging/Channel.h"
#include "imaging/common.h"

class QImage;

namespace tessel {

// Raised by the marker-file readers and writers; what() is one of the fixed messages
// "File format not supported", "Unexpected end of image.", "Image too large" or
// "Cannot write the file".
class TDABFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Size, position and brush state of a layer, selection or warp field. The brush
// tables are (2r + 1) × (2r + 1), indexed [i][j] from the top-left corner of the
// brush square, and always match the current radius.
class TDABBase {
public:
    virtual ~TDABBase() = default;

    virtual void SetRadius(int Radius);     // negative radii count as 0
    virtual void SetHardness(int Hardness); // 0 (soft) .. 255 (hard), stored as given
    virtual void SetOpacity(int Opacity);   // clamped to 0..255
    virtual int GetRadius() const { return Radius; }
    virtual uint32_t GetColor() const { return Color; }
    void SetColor(uint32_t Value) { Color = Value; }
    // Document position of the first column and row; subclasses move their planes too.
    virtual void SetPosition(int NewLeft, int NewTop);

    // DistanceTable[i][j] = (r − i)² + (r − j)².
    void BuildDistanceTable();
    // Weights 0..1 from a blurred radial profile, with a ±5 % jitter unless SmoothWeights.
    void BuildWeightTable();

    int32_t W = 0;
    int32_t H = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    uint32_t Color = 0; // red in bits 0-7, green 8-15, blue 16-23
    int32_t Radius = 0;
    int32_t Hardness = 0;
    int32_t Opacity = 0;
    doubleArray2 WeightTable;
    dIntArray2 DistanceTable;
    int32_t Diameter = 0;

protected:
    TDABBase(int Width, int Height, int NewLeft, int NewTop);

    // Weights that run on smoothly with the distance: no jitter, and the profile read
    // between its whole pixels without rounding. A warp field's weights are distances a
    // dab moves the picture by, where a jitter would be noise in the geometry.
    bool SmoothWeights = false;
};

class TDABSelect;
class TDABWVector;

// A layer (".qvl") or selection (".qvs") marker file read in two passes. Opening checks
// the whole stream as the loaders do (every record, every block against the bytes left)
// and notes where the pixels the loader would keep lie, reading none of them; the Read
// calls then read them. A caller loading several files checks them all before it
// changes anything, and may read the pixels into planes it already holds.
class TMarkerFile {
public:
    enum class TContent { Layer, Selection };
    // Throws TDABFileError where LoadFromStream would. A selection's hard mask must have
    // the size of its mask block or, in a file without one, SelectionW × SelectionH.
    // The stream must outlive the object.
    TMarkerFile(std::istream& Stream, TContent Content, int SelectionW = 0, int SelectionH = 0);
    ~TMarkerFile();
    TMarkerFile(const TMarkerFile&) = delete;
    TMarkerFile& operator=(const TMarkerFile&) = delete;

    int32_t Left() const { return Left_; }
    int32_t Top() const { return Top_; }
    double FeatherWidth() const { return Feather_ / 100.0; }
    // The pixel block kept (a layer's colour block, a selection's mask block, the last of
    // each), 0 × 0 when there is none.
    int Width() const { return Pixels_.W; }
    int Height() const { return Pixels_.H; }
    bool HasAlpha() const { return Pixels_.Alpha; }
    bool HasHardMask() const { return Hard_.W > 0; }
    int HardMaskWidth() const { return Hard_.W; }
    int HardMaskHeight() const { return Hard_.H; }

    // The colour block into planes of its size (Alpha only when HasAlpha).
    void ReadColour(TPixelArray& R, TPixelArray& G, TPixelArray& B, TPixelArray* Alpha);
    void ReadMask(TPixelArray& Mask);
    void ReadHardMask(TBoolArray& HardMask);

private:
    struct TReader;
    struct TBlockAt {
        int W = 0;
        int H = 0;
        bool Alpha = false;
        uint64_t At = 0; // where its data start
    };
    std::unique_ptr<TReader> Reader_;
    int32_t Left_ = 0;
    int32_t Top_ = 0;
    uint32_t Feather_ = 0;
    TBlockAt Pixels_;
    TBlockAt Hard_;
};

// Three colour planes with an optional alpha plane, all at the layer's position. The
// stroke mask and the selection are attached, not owned; a missing one counts as none.
class TDABLayer : public TDABBase {
public:
    TDABLayer(int Width, int Height);
    TDABLayer(int Width, int Height, int NewLeft, int NewTop);

    bool HasAlpha() const { return Alpha != nullptr; }
    bool HasStrokeMask() const { return StrokeMask != nullptr; }

    // ---- size and planes ----
    // New size: zeroed colour planes, an opaque alpha plane when there is one.
    void SetSize(int Width, int Height);
    // Adopts column-major arrays as the planes (undo buffers); all must have R's size.
    // Without Alpha the alpha state stays as it was. Throws std::invalid_argument.
    void AssignPlanes(TPixelArray NewR, TPixelArray NewG, TPixelArray NewB,
                      std::optional<TPixelArray> NewAlpha);
    // Copies three row-major W × H buffers into the planes.
    void LoadPlanes(const uint8_t* BufR, const uint8_t* BufG, const uint8_t* BufB, int Width, int Height);
    // The three row-major Width × Height buffers resampled to this layer's size, as Resize
    // makes a layer holding them (TChannel::LoadRowsResized).
    void LoadPlanesResized(const uint8_t* BufR, const uint8_t* BufG, const uint8_t* BufB, int Width, int Height);

    // ---- alpha ----
    void CreateAlpha(); // opaque, with R's corner points
    void FillAlphaOpaque();
    void DropAlpha() { Alpha.reset(); }

    // ---- attachments ----
    void AttachStrokeMask(TChannel* Mask) { StrokeMask = Mask; }
    void ClearStrokeMaskRect(const TRect& Rect);
    void ClearStrokeMask();
    void AttachSelection(TDABSelect* NewSelection) { Selection = NewSelection; }
    // The attached selection's mask when it is active, else none.
    const TChannel* ActiveSelectionMask() const;

    // ---- geometry ----
    void SetPosition(int NewLeft, int NewTop) override;
    TPoint GetCentre() const { return {Left + W / 2, Top + H / 2}; }
    void SetCorners(TPoint TopLeft, TPoint BottomLeft, TPoint TopRight, TPoint BottomRight);
    void Rotate90(bool CounterClockwise);
    void Mirror();
    // Rotates every plane about the layer's centre, which stays put.
    void RotateAngle(double Degrees);

    // ---- resizing ----
    void ResizeToWidth(int NewW);
    void Resize(int NewW, int NewH);
    void ResizeLineFit(int NewW, int NewH);
    // Keeps the size; fills from Rect of Source (alpha only when both have one).
    void ResampleFrom(const TDABLayer& Source, const TRect& Rect);
    // Resamples and mixes with Base under MixSelection's mask; Base without alpha counts
    // as opaque. An attached selection is replaced by MixSelection.
    void ResizeBlend(int NewW, int NewH, const TDABLayer& Base, TDABSelect* MixSelection, double Opacity);

    // ---- copying and compositing ----
    void CopyOverlap(const TDABLayer& Source);
    // A where Mask's mask is 255, B where it is 0, mixed between.
    void MixByMask(const TDABLayer& A, const TDABLayer& B, const TDABSelect& Mask, const TRect& Rect);
    // Front over Back into this layer; a layer without alpha counts as opaque, and this
    // layer's alpha is written only when it has one.
    void CompositeOver(const TDABLayer& Back, const TDABLayer& Front, const TRect& Rect);
    // Overlay of constant values on Source, masked by the active selection.
    void MaskedBlend(uint8_t ValueR, uint8_t ValueG, uint8_t ValueB, const TDABLayer& Source,
                     const TRect& Rect, double Opacity);

    // ---- queries (document coordinates) ----
    // Mode 0: the pixel; mode 1: mean of the pixel and its neighbours inside the layer;
    // other modes 0. Packed red in bits 0-7.
    uint32_t GetColorAt(int X, int Y, int Mode) const;
    // Sparse histograms; entry 256 holds the largest count of 0..255.
    void GetHistograms(THistogram& HistR, THistogram& HistG, THistogram& HistB, bool UseSelection) const;

    // Brush dabs at document point (X, Y), with this element's brush state. Base and
    // Source are layers of this layer's geometry: normally the stroke's snapshot and the
    // unedited original. With a stroke mask attached, the dabs that take a Base paint from
    // it with a strength from the stroke's coverage, so a stroke never applies more than
    // the opacity; the caller clears the mask when the stroke ends. An active selection
    // confines every dab. Random choices come from randomGenerator().
    void DabRestore(int X, int Y, const TDABLayer& Base, const TDABLayer& Source);
    void DabEraseAlpha(int X, int Y);
    void DabRestoreAlpha(int X, int Y);
    void DabPaintDither(int X, int Y);
    void DabPaint(int X, int Y, const TDABLayer& Base);
    void DabMultiply(const TDABLayer& Base, int X, int Y);
    void DabColorize(const TDABLayer& Base, int X, int Y);
    void DabSkinColor(const TDABLayer& Base, int X, int Y, int SkinSat, int SkinHue, int ToneShift);
    void DabBlur(int X, int Y);
    void DabBurn(const TDABLayer& Base, int X, int Y, int Zone); // Zone 1 highlights, 2 midtones, 3 shadows
    void DabDodge(const TDABLayer& Base, int X, int Y, int Zone);
    void DabDesaturate(const TDABLayer& Base, int X, int Y);
    void DabSaturate(const TDABLayer& Base, int X, int Y);
    // Source's pixel at (x − DX, y − DY) over Source's pixel at (x, y); nothing for a zero offset.
    void DabCloneStamp(int X, int Y, int DX, int DY, const TDABLayer& Source, bool UseSelection);
    // The heal brush's copy: UseStroke mixes by coverage and marks Mark's mask, else a plain copy.
    void DabCopyOffset(int X, int Y, int DX, int DY, const TDABLayer& Source, TDABSelect& Mark,
                       bool UseStroke);
    // Skin colours by rounded luma, from LumaLow and LumaHigh.
    void BuildSkinColorTables(std::array<uint8_t, 256>& TableR, std::array<uint8_t, 256>& TableG,
                              std::array<uint8_t, 256>& TableB, int SkinSat, int SkinHue,
                              int ToneShift) const;

    // ---- bitmaps ----
    // Takes the bitmap's size; keeps alpha only when it has some non-zero alpha byte.
    void LoadFromBitmap(const QImage& Bitmap);
    // ARGB32 with the alpha plane, else RGB32.
    void SaveToBitmap(QImage& Bitmap) const;
    // Takes the bitmap's size; its alpha plane, when present, becomes the layer's.
    void LoadFromIEBitmap(const ImageBuffer& Bitmap);
    void SaveToIEBitmap(ImageBuffer& Bitmap) const;
    // Format from the extension; written beside the target and renamed over it.
    void SaveToImageFile(const std::filesystem::path& FileName) const;

    // Layer filters, tone and colour operations, unsharp mask and shadow/highlight
    // (dabElement_filters.cpp, dabElement_tone.cpp, dabElement_unsharp.cpp). Source is a
    // layer of the same size and position; rectangles are in document coordinates. A
    // Source without alpha reads as opaque; a missing selection means "no selection".

    // ---- layer filters ----
    // Grey (30 R + 59 G + 11 B) div 100, mixed by the active selection's mask.
    void Desaturate(bool SkipUnselected);
    void GaussianBlur(const TDABLayer& Source, double Sigma);
    // Masked blur of Source's planes (alpha too when this layer has an alpha plane).
    void GaussianBlurRect(const TDABLayer& Source, const TRect& Rect, double Sigma);
    // Blurs this layer in place at a reduced size; with UseSelection and an active
    // selection the enlargement is mixed with Source through the selection's mask.
    void FastBlur(const TDABLayer& Source, bool UseSelection, int Radius);
    bool HighPass(const TDABLayer& Source, double Sigma);
    // High-pass detail of Source masked by the selection's plane; false (G, B untouched)
    // when the kernel has a single weight.
    bool HighPassRect(const TDABLayer& Source, const TRect& Rect, double Sigma);
    void HighPassReliefRect(const TDABLayer& Source, const TRect& Rect, double Sigma);
    void SelectiveSmooth(const TDABLayer& Source, int Radius, int Threshold);
    // Edge-preserving mean of the window's pixels within Threshold of the centre.
    void SelectiveSmoothRect(const TDABLayer& Source, int Radius, int Threshold, const TRect& Rect);
    void SoftBlur(const TDABLayer& Source, int Percent, const TRect& Rect, double Sigma);
    // RemoveDustRect over the layer inset by Radius on every side.
    void RemoveDust(const TDABLayer& Source, int Radius, int Threshold);
    // Replaces pixels that stand out from their window's low order statistic.
    void RemoveDustRect(const TDABLayer& Source, int Radius, int Threshold, const TRect& Rect);
    void LinearLight(const TDABLayer& Detail, const TDABLayer& Base, const TDABLayer& Backdrop,
                     double Opacity, double Contrast, bool UseCurve);
    // Detail over Base in linear light; Backdrop where the selection's plane is 0.
    void LinearLightRect(const TDABLayer& Detail, const TDABLayer& Base, const TDABLayer& Backdrop,
                         double Opacity, double Contrast, bool UseCurve, const TRect& Rect);

    // ---- tone and colour (new values mixed by the active selection's mask) ----
    struct TLevelPoints {
        uint8_t InLow = 0, InHigh = 255, OutLow = 0, OutHigh = 255;
    };
    using TZoneShifts = std::array<int8_t, 4>; // brightest, highlights, midtones, shadows
    void Levels(const TDABLayer& Source, uint8_t InLow, uint8_t InHigh, uint8_t OutLow, uint8_t OutHigh,
                double Gamma, bool UseSelection);
    void LevelsRGB(const TDABLayer& Source, const TLevelPoints& PointsR, const TLevelPoints& PointsG,
                   const TLevelPoints& PointsB, double Gamma, bool UseSelection);
    // Black and white input points from the histograms (levels 0 and 255 ignored).
    void AutoLevels();
    // With UseSelection mixed by the active selection's mask, otherwise over the whole layer.
    void ApplyColorBalance(TZoneShifts CyanRed, TZoneShifts MagentaGreen, TZoneShifts YellowBlue,
                           int8_t PickR, int8_t PickG, int8_t PickB, uint8_t PickLevel, int8_t Brightness,
                           bool PreserveLuminosity, bool UseSelection);
    // Weight 0..~1 of tonal zone 0..3 at channel value 0..255.
    static double ColorBalanceWeight(int Zone, int Value);
    void AdjustHSL(int Hue, int Saturation, int Lightness, bool UseSelection);
    void ColorizeRect(int Hue, int Saturation, int Lightness, const TRect& Rect);
    void Colorize(int Hue, int Saturation, int Lightness);
    void TintKeepLumaRect(int Hue, int Saturation, int Lightness, const TRect& Rect);
    void TintKeepLuma(int Hue, int Saturation, int Lightness);
    // Hues in 0..1. With CheckRange, a band of a whole turn or more (Width + 2 × Fuzziness
    // ≥ 1) throws std::invalid_argument; without it any band is used as given. A band that
    // is not a finite number always throws.
    void DesaturateHueRange(bool UseSelection, double Centre, double Width, double Fuzziness,
                            double Strength, bool CheckRange);
    // Darkest (above 80) and brightest (below 230) 3 × 3 luminance inside Region's box.
    void MeasureLumaRange(const TDABSelect& Region);
    void SetLumaRange(double Low, double High) {
        LumaLow = Low;
        LumaHigh = High;
    }
    double GetLumaLow() const { return LumaLow; }
    double GetLumaHigh() const { return LumaHigh; }

    // ---- unsharp mask and shadow/highlight ----
    // One tonal pass: Amount 1.0 = 100 %, Radius in image pixels, tonal points ascending.
    struct TToneRangePass {
        double Amount = 1;
        double Gamma = 1;
        double Radius = 0;
        int Low = 0, LowFull = 0, HighFull = 255, High = 255;
    };
    // Blur scale for a working area of Pixels and an effective radius (1 = full size).
    static double ReducedScale(int64_t Pixels, double Radius);
    // Sharpens R, G, B and alpha inside Rect.
    void UnsharpMask(int Threshold, const TRect& Rect, double Radius, double Amount, double Scale);
    // Leaves the blurred copy in Blurred (at Rect's corner), then sharpens R, G, B from it.
    void PrepareUnsharp(int Threshold, const TRect& Rect, TDABLayer& Blurred, double Radius, double Amount,
                        double Scale);
    void ApplyUnsharp(const TDABLayer& Blurred, int Threshold, const TRect& Rect, double Amount);
    // Shadow pass, then highlight pass (a pass with Amount 0 is skipped).
    void ShadowHighlight(int ColourCorrect, const TToneRangePass& Shadow, const TToneRangePass& Highlight,
                         const TRect& Rect, double Scale);
    // Work (at Rect's corner, Rect's size) := one pass from Source, mixed by Amount.
    static void ShadowHighlightPass(const TDABLayer& Source, TDABLayer& Work, const TToneRangePass& Pass,
                                    int ColourCorrect, const TRect& Rect, double Scale);
    // The pass into this work layer without the Amount mix; keeps the blurred luminance in
    // Luma and the overlay values in Cache.
    void ShadowHighlightPreview(const TDABLayer& Source, TChannel& Luma, TDABLayer& Cache, double Scale,
                                const TRect& Rect, const TToneRangePass& Pass, int ColourCorrect);
    // Re-mixes Cache over Source by the kept luminance with Pass's tonal points.
    void ShadowHighlightApply(const TDABLayer& Source, const TDABLayer& Cache, const TRect& Rect,
                              const TToneRangePass& Pass, const TChannel& Luma);

    // ---- warp rendering (dabElement_warp.cpp) ----
    // Renders Source through Field into this layer inside Rect (document coordinates):
    // each pixel takes Source at its displaced position, Mode 0 nearest, 1 bilinear,
    // 2 cubic B-spline. A field of another size than this layer is read at
    // Scale · (x − OriginX, y − OriginY) with its displacements divided by Scale; below
    // Scale 1 (a field built on a reduced copy) the field is read through a cubic
    // B-spline, so its cells leave no steps in the larger image. A slim field's seam
    // then takes its vertical displacement, read bilinearly, from its own side. The
    // active selection's mask scales the displacement; where it is 0 the pixel stays.
    void ApplyWarp(const TDABWVector& Field, const TDABLayer& Source, const TRect& Rect, int OriginX,
                   int OriginY, double Scale, int Mode);
    // Finishes a slim warp applied at full size: a slight crease along the seam, then the
    // blur brush along it. Nothing without edge masks; the brush settings are restored.
    void BlurWarpEdge(const TDABWVector& Field, int OriginX, int OriginY, double Scale);

    // ---- skin, red eyes, eyes and mouth, colour keys (dabElement_skin.cpp,
    // dabElement_eyes.cpp, dabElement_keys.cpp) ----
    // The selecting operations add to the attached selection (mask 255, hard cell true);
    // without one they do nothing and return 0. Rectangles are clipped to the layer.
    // Selects the pixels of Rect whose normalised chroma lies within 15 of a skin centre
    // (Rect's histogram peak with UseHistogram, else the centre passed in) and that look
    // like skin; the centre variables receive the peak when both are 0. Returns the count.
    int SelectSkinInRect(const TRect& Rect, bool UseHistogram, int& CbCentre, int& CrCentre);
    // The same within 20, without the likelihood test on a selection with a hard mask.
    int SelectSkinNear(const TRect& Rect, bool UseHistogram, int& CbCentre, int& CrCentre);
    int SelectRect(const TRect& Rect);
    // Fills reddish pixels (4-connected) from the seed, moved three pixels in from the
    // edges; returns the number added besides the seed (0 on a selected seed).
    int SelectRedEye(int X, int Y, double MinValue, double MinSaturation);
    // Darkens the selected pixels of Rect to grey: fully selected ones by Darkness, soft
    // ones mixed by the mask with a smaller reduction unless they are red.
    void CorrectRedEye(int Darkness, double MinValue, const TRect& Rect);
    // Grows the fully selected pixels of Rect by one toward (+1, 0), (0, −1), (−1, 0),
    // (0, +1) and (+1, −1); the hard mask is left to the caller. Returns 0.
    int GrowSelection(const TRect& Rect);
    // The dark blobs nearest 22 % and 78 % across the box at mid-height; a missing eye is
    // mirrored across the box's middle, none found lies 1000 pixels outside.
    void FindEyes(const TRect& Rect, TPoint& E1, TPoint& E2) const;
    // Where a mouth-colour measure of the selected (skin) pixels peaks down the eyes'
    // perpendicular bisector; (−1000, −1000) without skin in the box.
    void FindMouth(const TRect& Rect, TPoint E1, TPoint E2, TPoint& Mouth) const;
    // Flood selection from the seed of pixels close to its 7 × 7 colour and to a drifting
    // reference; Tolerance 0 selects the seed alone.
    void MagicWand(int X, int Y, int Tolerance);
    // Replaces the selection with the pixels close to the key colour, majority-smoothed.
    void SelectByColor(uint8_t KeyR, uint8_t KeyG, uint8_t KeyB, int Tolerance);
    // Alpha from a Gaussian of the weighted hue, saturation and lightness distance to the
    // key: 0 on the key, 255 (or unchanged with Multiply) from 12.48 Spread² / 255² on.
    void AlphaFromColorKey(uint8_t KeyR, uint8_t KeyG, uint8_t KeyB, int Spread, int HueWeight, int SatWeight,
                           int LumWeight, bool Multiply);

    // ---- colour-painting regions, eyebrow pictures, cut-out matte (dabElement_regions.cpp,
    // dabElement_eyebrow.cpp, dabElement_cutout.cpp) ----
    // Region maps label 255 skin, 200 eyes, 150 lips, 100 hair, 50 shirt, 0 background and
    // must have this layer's size and position, as must Base; otherwise nothing happens.
    // Every recolour keeps each pixel's luma. Colours are packed, red in the low byte.
    struct TRegionColours {
        uint32_t LipColour = 0;
        int LipOpacity = 0;
        uint32_t EyeColour = 0;
        int EyeStrength = 0; // accepted, not used
        uint32_t HairColour = 0;
        int HairOpacity = 0; // accepted, not used
        uint32_t ShirtColour = 0;
        int ShirtOpacity = 0;
        uint32_t BgColour = 0;
        int BgOpacity = 0; // accepted, not used
    };
    void PaintClothRegion(const TDABLayer& Base, const TDABSelect& Regions, int Label, uint32_t Colour,
                          int Opacity);
    void PaintEyeHairRegion(const TDABLayer& Base, const TDABSelect& Regions, int Label, uint32_t Colour,
                            int Strength, int SkinSat, int SkinHue, int ToneShift);
    void PaintLipRegion(const TDABSelect& Regions, int ToneShift, int Opacity, uint32_t Colour, int SkinSat,
                        int SkinHue);
    // Measures the skin's luminance range and adds tint dabs (with a stroke mask attached).
    void PaintAllRegions(const TDABLayer& Base, const TDABSelect& Regions, int SkinHue, int SkinSat,
                         const TRegionColours& Colours);
    // The same with the current luminance range and without tint dabs.
    void PaintAllRegionsPreview(const TDABLayer& Base, const TDABSelect& Regions, int SkinHue, int SkinSat,
                                const TRegionColours& Colours);

    // The marker pixels of an eyebrow picture (picture coordinates).
    struct TEyebrowMarkers {
        TPoint Green; // goes to the curve's start
        TPoint Red;   // goes to its end
        TPoint Blue;  // the middle of the picture's curve
    };
    // The last pure green, red and blue pixel (alpha 255) of each colour in column order;
    // none when one is missing or green and red share a column. Loaders refuse such pictures.
    static std::optional<TEyebrowMarkers> FindEyebrowMarkers(const TDABLayer& Brow);
    // Paints Brow along the quadratic curve through S, C and E (document points), scaled
    // and turned so its green and red markers land on S and E. Rect receives the painted
    // area (right and bottom exclusive); nothing is painted and Rect is kept when S = E,
    // the picture's markers are bad or the placed picture would be larger than
    // kMaxEyebrowSide on a side. The final rendering consumes Brow (markers painted over,
    // resized and moved); the stroke preview leaves its pixels and size and moves it to (0, 0).
    static constexpr int kMaxEyebrowSide = 8192;
    void PaintEyebrow(TDABLayer& Brow, int Sx, int Sy, int Cx, int Cy, int Ex, int Ey, uint8_t Opacity,
                      TRect& Rect, bool IsLeft, bool ChangeColour, uint32_t Colour, double Gamma,
                      double Sharpen);
    void PaintEyebrowStroke(TDABLayer& Brow, int Sx, int Sy, int Cx, int Cy, int Ex, int Ey, uint8_t Opacity,
                            TRect& Rect, bool IsLeft, bool ChangeColour, uint32_t Colour, double Gamma);

    // Cut-out matte from a label map (0 outside, 255 and 196 inside, 128 edge band,
    // 64 and other values hair band). Nothing without an alpha plane.
    void ExtractAlpha(const TDABSelect& Labels, int Fuzziness, int HairFuzziness);
    // Recolours the semi-transparent hair band toward Background from Reference's colours.
    void BlendHairEdge(const TDABLayer& Background, const TDABLayer& Reference, const TDABSelect& Labels,
                       double Radius, bool Darken);
    // Mean colour of randomly sampled pixels under Label (packed RGB).
    uint32_t AverageLabelColor(const TDABSelect& Labels, uint8_t Label) const;

    // ---- marker file (".qvl") ----
    void SaveToStream(std::ostream& Stream) const;
    // Replaces size, planes, alpha state and position; on any error throws
    // TDABFileError and leaves the layer unchanged.
    void LoadFromStream(std::istream& Stream);
    // Takes what a checked file gives, as LoadFromStream does: its position and, when it
    // has a colour block, its size, alpha state and the block's pixels, read into the
    // planes passed (R, G, B and, for HasAlpha, Alpha; all ignored without a block).
    void AdoptFile(const TMarkerFile& File, TPixelArray NewR, TPixelArray NewG, TPixelArray NewB,
                   std::optional<TPixelArray> NewAlpha);

    TChannel R;
    TChannel G;
    TChannel B;
    std::unique_ptr<TChannel> Alpha; // 0 transparent, 255 opaque; null when none
    TChannel* StrokeMask = nullptr;  // not owned
    TDABSelect* Selection = nullptr; // not owned
    double LumaLow = 0;
    double LumaHigh = 0;

private:
    // Every plane, alpha last when present.
    template <class F> void ForEachPlane(F&& Apply);
    void TakeSizeFromPlanes();
};

// A soft 8-bit mask at the selection's position, an optional hard mask of the same
// size, the active flag and the last feather radius.
class TDABSelect : public TDABBase {
public:
    TDABSelect(int Width, int Height, bool WithHardMask);
    TDABSelect(int Width, int Height, int NewLeft, int NewTop, bool WithHardMask);

    bool HasHardMask() const { return !HardMask.empty(); }

    // ---- whole selection ----
    void Deselect();
    void SelectAll();
    void SetHasSelection(bool Value) { HasSelection = Value; }
    // Copies a row-major W × H buffer into the mask; size and flags unchanged.
    void LoadFromBuffer(const uint8_t* Buffer, int Width, int Height);
    void CopyOverlap(const TDABSelect& Source);
    void SetPosition(int NewLeft, int NewTop) override;

    // ---- brush (document coordinates) ----
    void Dab(int X, int Y);
    // Hard dab confined to Limit's selected pixels (a null or inactive Limit limits nothing).
    void DabWithin(int X, int Y, const TDABSelect* Limit);

    // ---- fills, bounds, morphology (document coordinates) ----
    // 4-connected fill of unselected pixels from the seed; Rect receives the filled area.
    void FillRegion(int X, int Y, TRect& Rect);
    // 8-connected fill with Value of pixels whose mask lies outside [Low, High].
    void FillBounded(int X, int Y, int Low, int High, int Value, TRect& Rect);
    // Bounds of non-zero mask pixels; empty gives (Left + W, Top + H, Left, Top).
    void GetBounds(TRect& Rect);
    void GetValueBounds(int Value, TRect& Rect);
    // Majority filter over (2r + 1)² windows clipped to the selection (ties select).
    void SmoothMajority(int Radius);
    // Three-level map around the hard mask's boundary inside Rect: 128 band, 0 interior,
    // 255 outside. Nothing without a hard mask.
    void MarkEdgeBand(int Width, const TRect& Rect);
    // Hard mask := Plane > Level.
    void ThresholdFrom(const TChannel& Plane, int Level);

    // ---- feathering ----
    void FeatherFrom(const TDABSelect& Source, int Radius);
    void Feather(double Radius);
    void FeatherValueRange(const TDABSelect& Source, double Radius, int Low, int High);

    // ---- geometry (the hard mask follows the mask) ----
    void Resize(int NewW, int NewH);
    void ResizeToWidth(int NewW);
    void ResizeCanvas(int NewW, int NewH, int Anchor);
    void Rotate90(bool CounterClockwise);

    // ---- bitmaps ----
    // Red = mask, green = 255 on hard cells, blue = 0.
    void SaveToIEBitmap(ImageBuffer& Bitmap) const;
    void LoadFromIEBitmap(const ImageBuffer& Bitmap, bool WithHardMask);

    // ---- marker file (".qvs") ----
    void SaveToStream(std::ostream& Stream) const;
    // Replaces mask, hard mask (when the file has one), size, position and feather
    // width; HasSelection is left to the caller. On any error throws TDABFileError and
    // leaves the selection unchanged.
    void LoadFromStream(std::istream& Stream);
    // Takes what a checked file gives, as LoadFromStream does: position, feather width,
    // the mask block read into NewMask (ignored without one) and the hard mask read into
    // NewHardMask (none when the file has none).
    void AdoptFile(const TMarkerFile& File, TPixelArray NewMask, std::optional<TBoolArray> NewHardMask);

    bool HasSelection = false;
    TChannel Mask;
    TBoolArray HardMask; // [x][y], W × H, empty when none
    double FeatherWidth = 0;

private:
    // Bounds of cells (plane coordinates) where Selected(x, y), in document coordinates.
    template <class F> TRect BoundsWhere(F&& Selected) const;
    template <size_t N, class F>
    void FloodFill(int X, int Y, const int (&Steps)[N][2], F&& Take, TRect& Rect);
    void BlurMaskEdges(const TRect& Bounds, double Radius, bool QuarterBothSides, bool Report);
};

// The displacement field of face warping: for every pixel (x, y) a vector (DX, DY) in
// pixels, so a render shows at (x, y) what lies at (x + DX, y + DY). Field coordinates
// are the pixel coordinates of the layer it was made for (document position (0, 0));
// the base's W and H stay 0. Where the attached selection is active and its mask is 0
// the field has no effect. Every stored vector is finite.
class TDABWVector : public TDABBase {
public:
    TDABWVector(int FieldWidth, int FieldHeight);

    bool HasEdgeMasks() const { return EdgeMask != nullptr; }

    // Every vector (0, 0); drops the edge masks.
    void Reset();
    // Interpolated components at real field coordinates; positions below 1 and from the
    // last cell on take their cell without interpolation; 0 where the limit selection is 0.
    double SampleDX(double X, double Y) const;
    double SampleDY(double X, double Y) const;
    // Both components at once, as SampleDX and SampleDY give them.
    void SampleDXY(double X, double Y, double& DX, double& DY) const;
    // Many samples down one column X: MixColumn mixes the two columns around X once for the
    // rows First .. Last, noting where the limit selection stops the field; SampleColumn then
    // gives both components at a row position (RowTap, in that range) from them, exactly as
    // SampleDXY gives them.
    struct TColumnMix {
        int First = 0;
        std::vector<double> X, Y;
        std::vector<uint8_t> Moves; // 0 where the limit selection holds the row still
    };
    struct TRowTap {
        int Cell;
        double Fraction;
    };
    void MixColumn(double X, int First, int Last, TColumnMix& Mix) const;
    TRowTap RowTap(double Y) const;
    // The entries of a mix (not empty) that SampleColumn reads for a row tap, the same one
    // twice where it reads one, and the fraction toward the second. Every column's mix of
    // the same rows has the same entries.
    struct TMixTap {
        size_t I0, I1;
        double Fraction;
    };
    static TMixTap MixTap(const TColumnMix& Mix, TRowTap Tap) {
        const int last = Mix.First + int(Mix.X.size()) - 1;
        const size_t i0 = size_t(std::clamp(Tap.Cell, Mix.First, last) - Mix.First);
        if (Tap.Fraction == 0) return {i0, i0, 0.0};
        return {i0, size_t(std::min(Tap.Cell + 1, last) - Mix.First), Tap.Fraction};
    }
    static void SampleColumn(const TColumnMix& Mix, TRowTap Tap, double& DX, double& DY) {
        const TMixTap T = Mix.X.empty() ? TMixTap{} : MixTap(Mix, Tap);
        if (Mix.X.empty() || !Mix.Moves[T.I0]) {
            DX = DY = 0;
            return;
        }
        DX = Mix.X[T.I0];
        DY = Mix.Y[T.I0];
        if (T.Fraction == 0) return;
        DX += (Mix.X[T.I1] - DX) * T.Fraction;
        DY += (Mix.Y[T.I1] - DY) * T.Fraction;
    }
    // Bilinear value of the edge mask; 0 without edge masks or where the 2 × 2
    // neighbourhood leaves the mask.
    double EdgeMaskAt(double X, double Y) const;
    // One liquify dab at (X, Y): Mode 0 push from (PrevX, PrevY), 1 shrink, 2 grow,
    // 3 swirl clockwise, 4 swirl counter-clockwise, 5 restore; other modes do nothing.
    void WarpDab(int PrevX, int PrevY, int X, int Y, int Mode);
    // One vector-brush dab pulling the vectors under the brush toward (DX, DY).
    void PaintVector(int X, int Y, double DX, double DY);
    void AttachSelection(TDABSelect* Selection) { LimitSelection = Selection; }
    // Turns the field a quarter turn as TChannel turns its planes: each vector moves to its
    // pixel's new place and turns with it, so a layer warped and then turned equals the
    // turned layer warped through the turned field. The edge masks turn along.
    void Rotate90(bool CounterClockwise);
    // Closes the band of Band's non-zero pixels vertically onto a seam line, with cosine
    // tapers around it; the edge mask then holds a soft band along the seam.
    void BuildSlimField(const TDABSelect& Band);
    // The brush radius with both brush tables and the dab scratch rebuilt for it.
    void SetBrushRadius(int R);
    // The limit selection's mask when it is active, else none.
    const TChannel* LimitMask() const;

    TVectorArray Vectors;                 // Width × Height displacements
    TVectorArray Scratch;                 // (2r + 1)² new vectors of one dab
    std::unique_ptr<TDABSelect> EdgeMask; // seam band of a slim field; null when none
    std::unique_ptr<TDABSelect> EdgeMaskWork;
    int32_t Width = 0;
    int32_t Height = 0;
    TDABSelect* LimitSelection = nullptr; // not owned

private:
    double Sample(const TColumnArray<float>& Component, double X, double Y) const;
    // Scratch sized to the brush tables.
    void FitScratch();
};

} // namespace tessel
