// The photo document: one opened portrait with its layers, selections, workflow state,
// change rectangles, undo history and retouch settings. Every editing component reaches
// the photo through TMyFilter; the pixel work itself is done by the layers and
// selections of the imaging engine.
//
// TMyFilter is one class spread over several files: core.cpp holds creation, accessors,
// targets, change rectangles, backups, histograms and the conversions to and from byte
// planes; the other core_*.cpp files hold the workflow, painting, editing and history
// operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/HistoryRecorder.h"
#include "engine/Composite.h"
#include "engine/op_color.h"
#include "engine/op_tone.h"
#include "imageio/ImageBuffer.h"
#include "imaging/common.h"
#include "imaging/dabElement.h"

class QPoint;
class QRect;

namespace tessel {

class THistory;
class TOwnedFolder;
struct TMyFilterParams;

// ---- Layer kinds ----
// The integer codes that name a document layer in document calls, history events and
// the view painters. Codes 10 and 14..254 name nothing.
using TLayerKind = int;
inline constexpr TLayerKind osMarked = 0;       // the main selection
inline constexpr TLayerKind osOutput = 1;       // the working image "OP"
inline constexpr TLayerKind osOrig = 2;         // the unedited image "OR"
inline constexpr TLayerKind osOutputMarked = 3; // the output with the selection overlay (display)
inline constexpr TLayerKind ActiveLayer = 4;    // the target's alpha plane as grey (display)
inline constexpr TLayerKind osPreview = 5;      // the preview region
inline constexpr TLayerKind osBackground = 6;   // the background overlay
inline constexpr TLayerKind osJacket = 7;       // the jacket overlay
inline constexpr TLayerKind osHP = 8;           // high-pass detail "HP"
inline constexpr TLayerKind osLM = 9;           // smoothed base "LM"
inline constexpr TLayerKind osTmpOutput = 11;   // the tmp output
inline constexpr TLayerKind BlurLayer = 12;     // the adjustments' blur work layer (display)
inline constexpr TLayerKind osTmpOrig = 13;     // the second copy of the image
inline constexpr TLayerKind osWholeState = 255; // the whole document (history only)

// ---- Retouch settings ----
// 80 bytes, copied whole in and out of the document and written whole into the project
// file; the layout (offsets in the comments) is part of that file.
struct TRetouchParams {
    int32_t prCutOut = 0;        //  0: cut-out setting (stored only)
    int32_t Reserved1 = 0;       //  4
    double prPreCutOutR = 0;     //  8: cut-out pre-blur radius (stored only)
    double prPostCutOutR = 0;    // 16: base blur sigma = prRwidth × prPostCutOutR / 600
    double prLR = 0;             // 24: high-pass radius ("skin size"), document pixels
    int32_t prOutSelection = 0;  // 32: stored only
    int32_t prUseCutOut = 0;     // 36: 0/1, stored only
    int32_t prBWidth = 0;        // 40: feather radius of the main selection
    bool prUseHContrast = false; // 44: high contrast on
    uint8_t Reserved2[3] = {};   // 45
    int32_t prHCOpacity = 0;     // 48: high-contrast amount 0..255
    int32_t prBR = 0;            // 52: smoothing radius, reduced-layer pixels
    uint8_t prBThreshold = 0;    // 56: smoothing colour threshold
    uint8_t Reserved3[3] = {};   // 57
    int32_t prFwidth = 0;        // 60: face width the settings were chosen for; ≤ 0 unknown
    int32_t prHPType = 0;        // 64: 0 Natural, 1 Smooth, 2 Texture
    bool pruseHLClip = false;    // 68: detail through the highlight curve
    uint8_t Reserved4[3] = {};   // 69
    int32_t prRwidth = 0;        // 72: reduced base width for a face of prFwidth pixels
    int32_t prlighttype = 0;     // 76: light type 0..3 (stored only)
};
static_assert(sizeof(TRetouchParams) == 80);
static_assert(offsetof(TRetouchParams, prPreCutOutR) == 8 && offsetof(TRetouchParams, prBWidth) == 40 &&
              offsetof(TRetouchParams, prUseHContrast) == 44 &&
              offsetof(TRetouchParams, prBThreshold) == 56 && offsetof(TRetouchParams, pruseHLClip) == 68 &&
              offsetof(TRetouchParams, prlighttype) == 76);

// ---- Batch parameters ----
// The batch's per-file adjustment and retouch settings; it keeps one per file and a default.
// The adjustments are the parameter structs of the Adjust page: master levels (input black
// LevelLow, input white LevelHigh and the gamma exponent; the other points stay neutral)
// and the colour balance (zone shifts, the skin shift FaceOffset and skin tone
// TargetLevel, preserve luminosity; brightness and contrast stay 0).
struct TGeneralParam {
    std::string FileName; // full path
    TLevelsParams Levels;
    bool AutoLevel = false;
    bool AutoColor = false;
    bool LimitAutoColor = true;
    TColorBalanceParams ColorBalance;
    uint8_t SaveMode = 255; // 0 replace, 1 prefix + name + suffix, 2 into folder, 3 no save, 255 none
    std::string SaveFolder;
    std::string SavePrefix;
    std::string SaveSuffix;
    bool Retouch = true;
    bool MediumSkin = true;
    uint8_t LightMode = 1; // 0 soft, 1 normal, 2 hard, 3 medium-soft
    uint8_t SkinStyle = 0; // 0 natural, 1 smooth, 2 texture
    double Multiplier = 1.0;
    int32_t Smoothness = 15;
    bool UseHighContrast = false;
    int32_t HighContrastOpacity = 77;
    double Angle = 0; // degrees: −90, 0, 90 or 180, counter-clockwise positive
};

// The automatic colour's settings (TMyFilter::AutoColor): clip by quantity, limit a
// strong cast, and the clips in percent.
struct TAutoColorSettings {
    bool QuantityClip = false;
    bool Limited = true;
    double BlackClip = 1.0;
    double WhiteClip = 1.0;
};

// ---- Compositing set of step 4 ----
// References (not owned) to the background, the portrait (always the output) and the
// jacket, each with its presence flag.
struct TCompositeSet {
    TDABLayer* Background = nullptr;
    TDABLayer* Portrait = nullptr;
    TDABLayer* Jacket = nullptr;
    bool FHasBackground = false;
    bool FHasPortrait = false;
    bool FHasJacket = false;
};

// Raised by the document when a caller asks for something it refuses (sizes it cannot
// hold, planes of another size than the photo's).
class TDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of Key in section "Form1" of the current language file (LoadLanguageFile);
// empty when no file can be read or the file lacks the key.
std::string ReadLangText(std::string_view Key);

// Three row-major byte planes (red, green, blue) of a bitmap, index x + Width × y.
void SplitBitmapPlanes(const ImageBuffer& Bitmap, std::vector<uint8_t>& R, std::vector<uint8_t>& G,
                       std::vector<uint8_t>& B);

// Rect clipped to the layer, as packed B, G, R bytes row by row from the top; returns the
// clipped rectangle (Buffer is empty when it is empty). The face detector's input.
TRect LayerRectToBGR(const TDABLayer& Layer, std::vector<uint8_t>& Buffer, const TRect& Rect);

// Whether a rectangle (right and bottom exclusive) holds no pixel.
inline bool RectIsEmpty(const TRect& R) {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

// The handles of one brow's curves in document coordinates: start S, end E, the middle
// handle C of its (upper) picture and LowerC of its lower picture in a four-part set;
// Opacity is that brow's.
struct TBrowHandles {
    TPoint S, C, E, LowerC;
    uint8_t Opacity = 255;
};

// How eyebrow pictures are coloured: with ChangeColour each pixel takes Colour's chroma
// (packed RGB, red in the low byte) at its own luma through the gamma curve.
struct TEyebrowColour {
    bool ChangeColour = false;
    uint32_t Colour = 0;
    double Gamma = 1.0;
};

class TMyFilter : private THistoryOwner {
public:
    // ---- construction ----
    // The document of a photo given as three planes of W × H bytes (index x + W × y).
    // IOParams, when given, is copied. Throws TDocumentError for a missing plane or a size
    // the program cannot hold.
    static std::unique_ptr<TMyFilter> CreateFromPlanes(const uint8_t* R, const uint8_t* G, const uint8_t* B,
                                                       int W, int H, const ImageMetadata* IOParams);
    // The same from a picture's interleaved pixels.
    static std::unique_ptr<TMyFilter> CreateFromPicture(const ImageBuffer& Picture,
                                                        const ImageMetadata* IOParams);
    // A light document for batch processing and the image viewer: no history, no retouch
    // mask, no second copy, no stroke mask, no I/O parameters; step 0.
    static std::unique_ptr<TMyFilter> CreateWithoutHistory(const uint8_t* R, const uint8_t* G,
                                                           const uint8_t* B, int W, int H);
    // The same from a picture's interleaved pixels.
    static std::unique_ptr<TMyFilter> CreateWithoutHistory(const ImageBuffer& Picture);
    ~TMyFilter();
    TMyFilter(const TMyFilter&) = delete;
    TMyFilter& operator=(const TMyFilter&) = delete;

    // ---- accessors ----
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    int GetStep() const { return FStep; }
    TDABSelect* GetSelection() const { return FSelection.get(); }
    // The history's snapshot layer; null without a history or once a step let it go.
    TDABLayer* GetHistorySnapshot() const;
    bool CanGoBackToStep1() const { return FBackToStep1; }
    void GetRetouchParams(TRetouchParams& Params) const { Params = FRetouchParams; }
    void SetRetouchParams(const TRetouchParams& Params) { FRetouchParams = Params; }
    // The brush radius of the target layer (true) or of the main selection (false).
    int GetBrushRadius(bool OfTarget) const;
    // (Left + Width div 2, Top + Height div 2) of the target.
    void GetTargetCenter(TPoint& P) const;
    // The free-transform corners of the target's first plane (top-left, bottom-left,
    // top-right, bottom-right), in document coordinates.
    void GetTargetCorners(TPoint& P0, TPoint& P1, TPoint& P2, TPoint& P3) const;
    // Bounds of the main selection's hard mask (right and bottom exclusive); an inactive
    // or empty selection gives (FWidth, FHeight, 0, 0).
    void GetSelectionBounds(TRect& R) const;

    // ---- target ----
    // Chooses FTarget and FTargetKind for the workflow step; kinds the step does not
    // offer, or whose layer does not exist, choose the output.
    void SetTarget(int Kind);

    // ---- change rectangles ----
    // Adds (L, T, R, B) to the pending rectangle (clipped to the image), copies it to the
    // display rectangle and adds the unclipped rectangle to the history rectangle.
    void MarkChanged(int L, int T, int R, int B);
    void MarkChanged(const TRect& Rect) { MarkChanged(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    // MarkChanged(R), the retouch output recomputed inside the pending rectangle, then the
    // pending rectangle cleared.
    void RefreshRect(const TRect& R);
    void SetDisplayRect(const TRect& R) { FDisplayRect = R; }
    static void ClearRect(TRect& R) { R = TRect{}; }
    // Marks the active selection's bounds (else the whole image), then clears the pending
    // rectangle.
    void InvalidateSelection();
    // Marks the target's rectangle, then clears the pending rectangle.
    void InvalidateTarget();

    // ---- backup of one layer (previews and dialogs) ----
    // Kinds 1, 2, 5, 8, 9; any other kind keeps no backup and sets FBackupKind to −1.
    void BeginBackup(int Kind);
    // Copies the backup's overlap back into the layer it came from; the backup stays.
    void RestoreBackup();
    void FreeBackup();

    // ---- histograms ----
    // Of the layer of Kind (1 the target, 2 original, 6 background, 7 jacket, 9 LM) inside
    // the main selection; other kinds, or a missing layer, leave the arrays untouched.
    void GetHistograms(THistogram& HistR, THistogram& HistG, THistogram& HistB, int Kind) const;

    // ---- return of the photo ----
    // Writes the target's red, green and blue planes into three W × H buffers (index
    // x + W × y), 0 outside the target. Throws TDocumentError, writing nothing, when W × H
    // is not the document's size.
    void ExportPlanes(uint8_t* R, uint8_t* G, uint8_t* B, int W, int H) const;

    // ---- checkerboard ----
    // The transparency checkerboard's parity per column and row for a zoom in percent;
    // a zoom of 0 or less turns every entry false.
    void SetCheckerZoom(int Zoom);

    // ---- workflow steps (core_workflow.cpp) ----
    // 1 select, 2 retouch, 3 step-1 mask kept; other values change nothing. Entering a
    // step clears the history.
    void SetStep(int Step);
    // A copy of the main selection (mask, hard mask, active flag) kept aside and put back.
    void SaveSelection();
    void RestoreSelection();
    void FreeSavedSelection();
    // Brush of Kind: 0 main selection, 1 target layer, 3 retouch mask (step 2 only),
    // 4 retouch mask (any step); Colour packs red in the low byte.
    void SetBrush(int Radius, int Hardness, int Opacity, int Colour, uint8_t Kind);
    // Stores the high-contrast settings; the output is recomputed by the next rebuild.
    void SetHighContrast(bool Use, int Opacity);
    // Stores the highlight clip and recomputes the whole output.
    void SetHighlightClip(bool Use);
    void BeginRetouchMaskTool() {}
    void ClearRetouchMask();

    // ---- skin retouch (core_retouch.cpp) ----
    // HP and LM from the original over the main selection's bounding box, then the output.
    void BuildRetouchLayers();
    // Feathers the selection and rebuilds HP, LM and the output.
    void RebuildRetouch();
    // The output blend of HP over LM over the original inside the selection, over the
    // pending rectangle or the whole output. Nothing unless the retouch is valid and HP
    // and LM cover the selected pixels of the area.
    void RecomputeOutput(bool OnlyPending);
    // Batch: the output becomes the original, then the retouch is rebuilt.
    void CommitAndRetouch();
    // The detail inside the retouch mask recomputed with a new high-pass radius.
    void ReprocessRetouchMask(double Radius);
    void RebuildDetailInRetouchMask(double Radius);
    // The retouch at a reduced working Scale, for previews on a temporary document.
    void BuildRetouchPreview(int Percent, double Scale);
    // The same; stops when the high-pass fails, and keeps only the output.
    void BuildRetouchPreviewChecked(int Percent, double Scale);
    // The heal brush: a dab copied from (X − DX, Y − DY) marked in the retouch mask, or
    // with Finish the marked area inpainted.
    void HealAt(int X, int Y, int DX, int DY, int Hardness, double Strength, bool Finish);
    void HealPoints(const TPoint* Points, int Count, int Hardness, double Strength, bool Finish);

    // ---- texture pattern (core_texture.cpp) ----
    // Tiles the shipped skin texture, scaled for the face width, over the layer. A missing
    // file is reported and leaves the layer; an unreadable one throws TDocumentError.
    void LoadTexturePattern(TDABLayer& Layer);
    // Scales a bitmap by Factor (> 0) into a 32-bit bitmap.
    static void ScaleTextureBitmap(QImage& Bitmap, double Factor);

    // ---- eyebrow pictures (core_eyebrows.cpp) ----
    // Loads a four-part set (upper left, upper right, lower left, lower right) into the
    // four slots, or a two-part set (left, right) into the first two. Every picture is
    // read and checked before a slot changes: a file that cannot be read throws
    // ImageFileError, a picture without its marker pixels, or with its red marker on the
    // wrong side of the green one, throws TDocumentError; the slots then keep what they held.
    void LoadEyebrowPictures4(const std::filesystem::path& UpperLeft, const std::filesystem::path& UpperRight,
                              const std::filesystem::path& LowerLeft,
                              const std::filesystem::path& LowerRight);
    void LoadEyebrowPictures2(const std::filesystem::path& Left, const std::filesystem::path& Right);
    void FreeEyebrowLayers();
    // Preview of both brows in the target (nearest-neighbour reads); the areas are shown
    // (display rectangle) but leave no pending or history rectangle. RectLeft and
    // RectRight receive the painted areas and are kept for a brow whose S = E. A slot
    // the call needs that holds no picture throws TDocumentError before anything is painted.
    void PreviewEyebrows2(const TBrowHandles& Left, const TBrowHandles& Right, const TEyebrowColour& Colour,
                          TRect& RectLeft, TRect& RectRight);
    void PreviewEyebrows4(const TBrowHandles& Left, const TBrowHandles& Right, const TEyebrowColour& Colour,
                          TRect& RectLeft, TRect& RectRight);
    // The final rendering into the target, every painted area marked changed. It consumes
    // the pictures (markers painted over, resized, moved): free the set afterwards.
    void PaintEyebrows2(const TBrowHandles& Left, const TBrowHandles& Right, const TEyebrowColour& Colour,
                        double Sharpen);
    void PaintEyebrows4(const TBrowHandles& Left, const TBrowHandles& Right, const TEyebrowColour& Colour,
                        double Sharpen);

    // ---- view painting and preview regions (core_paint.cpp, core_region.cpp) ----
    // Paints layer Kind (−1: FDisplayKind) into a 32-bit B, G, R, A view bitmap at Zoom
    // percent, document pixel (0, 0) at Offset, over ClientRect (clipped to the bitmap) or,
    // with OnlyDirty, the display rectangle's view area. MaskOut, when given, receives the
    // main selection's mask per painted pixel (Image width × height bytes).
    void PaintView(QImage& Image, uint8_t* MaskOut, int Zoom, TPoint Offset, const TRect& ClientRect,
                   bool OnlyDirty, bool Smooth, int Kind, bool ColourManaged);
    // The view while a free-transform frame is dragged: the target moved by (DX, DY),
    // turned by AngleDelta radians and scaled, sampled on a grid of 2^Shift pixels.
    void PaintTransformPreview(QImage& Image, int DX, int DY, double AngleDelta, double ScaleX, double ScaleY,
                               int Zoom, TPoint Offset, const TRect& ClientRect, int Shift, int Kind);
    // One pixel of jacket over portrait over background (or the checkerboard), stored
    // blue, green, red.
    void CompositePixel(int X, int Y, uint8_t* Pixel) const;
    // Set the compositing overlays and enter step 4.
    void LoadBackground(const QImage& Bitmap);
    void LoadJacket(const QImage& Bitmap);
    // The preview region: the visible part of the view at screen resolution, with its
    // selection. CreateRotatedJacketRegion refills an existing region with the target
    // turned by AngleDegrees about its centre.
    void CreateRegion(int Zoom, TPoint Offset, const TRect& ViewRect);
    void CreateRotatedJacketRegion(int Zoom, TPoint Offset, const TRect& ViewRect, double AngleDegrees);
    void FreeRegion();
    // 3 × 3 mean colour (red in the low byte) of the target, or of the composite in step 4.
    uint32_t GetColorAt(int X, int Y) const;
    // The same on the region's backup when it holds one, else on the region.
    uint32_t GetRegionColorAt(int X, int Y) const;
    // 1 the target, 2 the original, 5 the region (when there is one), else the output.
    TDABLayer* GetDisplayedLayer() const;
    void ResetOutputFromOriginal();
    void CommitOutputToOriginal();
    void ResetRegionFromOriginal();
    void RefreshTmpOriginal();
    // The photo as it was opened (kind osTmpOrig): the second copy once the original has
    // changed, the original itself until then; null on a document without a second copy.
    const TDABLayer* UneditedPhoto() const;
    // Makes the second copy before the original changes (nothing once it exists).
    void KeepUneditedCopy();

    // ---- editing operations (core_edit.cpp) ----
    // New canvas of NewW × NewH; the layers keep their content, placed by Anchor (0 centre,
    // 1 top-left, then clockwise 2..8; above 8 top-left).
    void ResizeCanvas(int NewW, int NewH, int Anchor);
    // Quarter turn of the photo, its selections and retouch state; clears the history.
    void Rotate90(bool CounterClockwise);
    // Rotates the target about its centre.
    void RotateTarget(double Degrees);
    // Free transform of the target: turned to AngleRadians, scaled, moved to (Left, Top).
    void TransformTarget(int Left, int Top, double AngleRadians, double ScaleX, double ScaleY);
    // Kind 1: the output, 2: the original becomes a copy of Layer; other kinds do nothing.
    void ReplaceLayer(const TDABLayer& Layer, int Kind);
    // A copy of the target's part inside the image, scaled to ScalePercent, with a fully
    // selected selection of that size attached; SourceRect receives the copied area.
    void CopyTargetForWarp(std::unique_ptr<TDABLayer>& Layer, std::unique_ptr<TDABSelect>& Selection,
                           int ScalePercent, TRect& SourceRect);
    void SelectAll();
    void FillSelectionAt(int X, int Y);
    // Dust removal on the target (1), the original (2) or the preview region (5).
    void RemoveDust(int Radius, int Threshold, int Kind);
    void CommitOutputAndDeselect();
    // Clears the target's stroke mask inside the history rectangle.
    void ClearStrokeMask();

    // ---- brush tools (core_brush.cpp); document coordinates ----
    void PaintBrushDab(int X, int Y);
    void HistoryBrushDab(int X, int Y);
    void MultiplyBrushDab(int X, int Y);
    void ColorBrushDab(int X, int Y);
    void AutoColorBrushDab(int X, int Y);
    void BurnBrushDab(int X, int Y, int Zone);
    void DodgeBrushDab(int X, int Y, int Zone);
    void SaturateSpongeDab(int X, int Y);
    void DesaturateSpongeDab(int X, int Y);
    void CloneStampDab(int X, int Y, int DX, int DY);
    void MagicWandAt(int X, int Y, int Tolerance);
    void PaintBrushLine(int X1, int Y1, int X2, int Y2);
    void AddSelectionDab(int X, int Y, bool Small);
    void EraseSelectionDab(int X, int Y);
    void RetouchMaskDab(int X, int Y);
    TRect GetSelectionBrushRect(int X, int Y, int Percent) const;
    int SelectRedEyeAt(int X, int Y, double MinValue, double MinSaturation);
    void ClearIsSelected() { FIsSelected = false; }
    // The document's warp field is made at the image size on first use.
    void WarpBrushDab(int PrevX, int PrevY, int X, int Y);
    void SelectSnapshot(int /*Index*/) {}

    // ---- working-state folder (core_state.cpp) ----
    // Writes "param.par" and the layer and selection files into an existing folder.
    void SaveState(const std::filesystem::path& Folder);
    // Replaces the document's state by the folder's. Throws TDocumentError (or
    // TDABFileError) on a missing or malformed file, the document then unchanged.
    void LoadState(const std::filesystem::path& Folder);

    // ---- project file ".qvf" (core_project.cpp) ----
    // Writes the project (header records, then the layers as a layered PSD) to a new file
    // beside FileName and renames it over FileName; returns true. Throws
    // std::runtime_error when the file cannot be written, the old file then untouched.
    bool SaveToFile(const std::filesystem::path& FileName) const;
    // The project's bytes as SaveToFile writes them.
    std::vector<uint8_t> SaveToBytes() const;
    // The document of a project file. A file that cannot be read is reported through
    // reporter() and gives no document; nothing else changes.
    static std::unique_ptr<TMyFilter> CreateFromFile(const std::filesystem::path& FileName);
    // The document of a project's bytes; the profile record, when it holds a profile,
    // replaces GlobalCMS's ProfileBytes once everything else was read. Throws
    // TDocumentError for bytes that are not a whole project, changing nothing.
    static std::unique_ptr<TMyFilter> CreateFromBytes(std::span<const uint8_t> Bytes);
    // Appends the header records and the end tag.
    void WriteProjectHeader(std::vector<uint8_t>& Stream) const;
    // Appends the kept step-1 mask's record payload; nothing without a kept mask.
    void WriteStepMask(std::vector<uint8_t>& Stream) const;
    // Reads header records from Bytes at Position into Params; true when the end tag was
    // reached (Position then just past it), false when the bytes ended first. Throws
    // TDocumentError for a record that contradicts its own length.
    static bool ReadProjectHeader(std::span<const uint8_t> Bytes, size_t& Position, TMyFilterParams& Params);
    // Sets the kept step-1 mask, its rectangle and feather from a record payload. Throws
    // TDocumentError for a malformed payload, the document then unchanged.
    void ReadStepMask(std::span<const uint8_t> Payload);
    // The image I/O parameters of the photo as it was opened, or null.
    const ImageMetadata* GetIOParams() const { return FIOParams.get(); }
    // Copies Params into the document's own parameters; null changes nothing.
    void SetIOParams(const ImageMetadata* Params);

    // ---- history operations (core_historyops.cpp) ----
    // Begins a step for the layer of Kind (0, 1, 2, 6, 7, 8, 9 or 255). A stroke whose
    // every write goes through the brush dabs below may leave the snapshot of a layer to
    // be taken as the stroke touches it (OnTouch): the dabs and MarkChanged take each area
    // before it is written, and GetHistorySnapshot completes it for any other reader.
    using TSnapshotMode = THistoryRecorder::TSnapshotMode;
    void PrepareHistoryEvent(int Kind, TSnapshotMode Mode = TSnapshotMode::Whole);
    // Records the prepared step; Kind must be the prepared one.
    void AddHistoryEvent(int Kind, const std::string& Caption, int PixelClass);
    void CancelHistoryEvent(int Kind);
    bool IsHistoryPrepared() const;
    // Whether the prepared step's layer or selection differs from what it was when the
    // step was prepared, in the area marked changed since (a whole-state step always
    // counts as a change). False when no step is prepared.
    bool PreparedStepChanges();
    void Undo(int N);
    void Redo(int N);
    // Makes Index + 1 steps applied.
    void GoToHistory(int Index);
    // The base caption and the steps' captions; Selected the line of the current state.
    struct THistoryList {
        std::vector<std::string> Lines;
        int Selected = 0;
    };
    void FillHistoryList(THistoryList& List) const;
    void setHistoryLimit(int N);
    void ClearHistory();
    int64_t FreeHistoryMemory(int64_t KB);
    // Room for a workspace that works on Pixels pixels of BytesPerPixel bytes each with a
    // history of its own: while (Pixels × BytesPerPixel + the heap in use) / 1024 KB passes
    // the document's budget (a negative budget always), the oldest steps are freed by the
    // difference. Returns the budget the workspace's history gets: the document's.
    int64_t MakeRoomForWorkspace(int64_t Pixels, int BytesPerPixel);

    // ---- adjustments (core_adjust.cpp; levels and colour balance are in op_color.h) ----
    // Kind 5 works on the preview region, any other Kind on the target (unless noted).
    // Hue in degrees, Saturation and Lightness in 1/240 steps; in step 1 any Kind but 5
    // changes the output layer.
    void AdjustHueSaturation(int Hue, int Saturation, int Lightness, int Kind);
    // Kind 1 the target, 5 the region; other kinds throw TDocumentError.
    void Desaturate(int Kind);
    void Sepia(int Hue, int Saturation, int Lightness, int Kind);
    // Levels, then Amount (0..5) of the high-key colour overlaid in five passes.
    void HighKey(int ColourR, int ColourG, int ColourB, double Amount, const TDABLayer::TLevelPoints& Master,
                 const TDABLayer::TLevelPoints& PointsR, const TDABLayer::TLevelPoints& PointsG,
                 const TDABLayer::TLevelPoints& PointsB, double Gamma, int Kind);
    // Per-channel black and white points of the target from a 500-pixel sample; clips
    // in percent.
    void AutoColor(bool AutoClip, bool LimitCast, double BlackClip, double WhiteClip);
    void AutoLevel();
    // Master levels and a saturation boost from a 4 × 4 block sample of the target;
    // Kind 1 changes the target, Kind 5 the region (read from the backup).
    void AutoBalance(int Kind, double LowTrim, double HighTrim);
    void CorrectRedEye(int Value1, int Value2, int Value3, double Real1, double Real2, int Kind);
    // Grows the main selection Count times inside Rect; the last grow step's result.
    int GrowRedEyeSelection(const TRect& Rect, int Count);
    void Deselect();
    void ToggleSelectionActive();
    void FeatherSelection(double Radius);

    // ---- work objects of the filter previews (core_filters.cpp) ----
    // The filters themselves are the operation units op_blur.h, op_sharpen.h, op_tone.h.
    void CreateSoftBlurProxy();
    void SaveSoftBlurProxy();
    void RestoreSoftBlurProxy();
    void FreeSoftBlurProxyCopy();
    void FreeSoftBlurProxy();
    bool CreateBlurWorkLayer();
    void FreeBlurWorkLayer();
    bool CreateShadowHighlightLayers();
    void FreeShadowHighlightLayers();

    // ---- for the operation units (op_*.cpp) ----
    // The preview region for Kind 5, else the target; null without a region.
    TDABLayer* KindLayer(int Kind) const;
    // The region selection's bounds when active, else the whole region.
    TRect RegionRect() const;
    // Marks the target's selected bounds (else its rectangle) and returns that rectangle.
    TRect MarkTargetBox();
    // Marks the main selection's bounds when active, else the whole image.
    void MarkSelectionBox();

    // ---- face auto-selection (core_faces.cpp) ----
    // The skin of every detected face that is mostly skin becomes the main selection;
    // sets FFWidth (0 when no face), FFacePos and prFwidth.
    void AutoSelectFaces();
    // Adds the skin of every face and the matching skin of the photo, eyes and mouths
    // cut out, to the main selection; keeps the feature ellipses. More faces than
    // AutoFaceThreshold write the "cAutoFace" flag.
    void AutoSelectFacesInSelection(int AutoFaceThreshold);
    // The photo's pixels matching the skin sampled inside Rect; face width from
    // FUserFaceWidth.
    void SelectSkinByRect(const TRect& Rect);
    // "cAutoFace" = 1 under the edition's root key when that key exists.
    void WriteAutoFaceFlag();

    // ---- geometry and layers ----
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TDABLayer> FOriginal;
    std::unique_ptr<TDABLayer> FOutput;
    // The second copy of the photo as opened; made only when the original is about to
    // change (FUneditedIsOriginal says the original still is that photo). Read it through
    // UneditedPhoto().
    std::unique_ptr<TDABLayer> FTmpOriginal;
    bool FUneditedIsOriginal = false;
    std::unique_ptr<TDABLayer> FTmpOutput;
    std::unique_ptr<TDABLayer> FHP;
    std::unique_ptr<TDABLayer> FLM;
    std::unique_ptr<TDABLayer> FRegion;
    std::unique_ptr<TDABLayer> FBackground;
    std::unique_ptr<TDABLayer> FJacket;
    std::unique_ptr<TDABLayer> FBackup;
    int FBackupKind = -1;
    TDABLayer* FTarget = nullptr; // never null once created; not owned
    int FTargetKind = osOutput;
    int FDisplayKind = osOutput;
    bool FRetouchMaskShown = false;
    TCompositeSet FComposite;
    std::unique_ptr<TChannel> FStrokeMask;
    TCheckerboard FChecker;

    // ---- selections ----
    std::unique_ptr<TDABSelect> FSelection;
    std::unique_ptr<TDABSelect> FRetouchMask;
    std::unique_ptr<TDABSelect> FRegionSelection;
    std::unique_ptr<TDABSelect> FSavedSelection;

    // ---- workflow and retouch state ----
    int FStep = 0;
    int FPrevStep = 0;
    bool FBackToStep1 = false;
    bool FIsSelected = false;
    int FRWidth = 0;
    TBoolArray FStep1Mask;
    TRect FStep1MaskRect;
    double FStep1Feather = 0;
    TRetouchParams FRetouchParams;

    // ---- change rectangles, history and the rest ----
    TRect FPendingRect;
    TRect FDisplayRect;
    TRect FHistoryRect;
    std::unique_ptr<THistory> FHistory;
    int64_t FHistoryBudget = 0; // KB
    bool FModified = false;
    bool FSelectionRestored = false;
    bool FParamsReloaded = false;
    bool FStateReloaded = false;
    int FFWidth = 0;
    TPoint FFacePos;
    int FDpi = 0;
    std::unique_ptr<ImageMetadata> FIOParams;
    // ---- history and brush state (core_historyops.cpp, core_brush.cpp) ----
    bool FBackToStep1AtPrepare = false;
    THistoryRecorder FRecorder{*this, FHistory, FHistoryRect, FHistoryBudget};
    std::unique_ptr<TDABWVector> FWarpField;

    // ---- filter work objects (core_filters.cpp) ----
    std::unique_ptr<TDABLayer> FSoftBlurProxy;
    std::unique_ptr<TDABSelect> FSoftBlurProxySelection;
    std::unique_ptr<TDABLayer> FSoftBlurProxyCopy;
    double FSoftBlurScale = 1;
    std::unique_ptr<TDABLayer> FBlurWorkLayer;
    std::unique_ptr<TDABSelect> FBlurWorkSelection;
    // The radius and zoom of the blurred copy the blur work layer keeps, when it keeps one.
    struct TBlurWorkKey {
        bool Kept = false;
        double Radius = 0, Scale = 1;
    } FBlurWorkKey;
    std::unique_ptr<TDABLayer> FShadowResult;
    std::unique_ptr<TDABLayer> FShadowPass;
    std::unique_ptr<TDABLayer> FHighlightPass;
    std::unique_ptr<TDABLayer> FShadowCache;
    std::unique_ptr<TDABLayer> FHighlightCache;
    std::unique_ptr<TDABSelect> FShadowHighlightSelection;
    std::unique_ptr<TChannel> FShadowLuma;
    std::unique_ptr<TChannel> FHighlightLuma;
    TShadowHighlightCache FShadowHighlightCache;
    // ---- face auto-selection (core_faces.cpp) ----
    struct TFeatureEllipse {
        int32_t CX = 0, CY = 0, RX = 0, RY = 0; // centre and half-axes, reduced pixels
    };
    int FUserFaceWidth = 0; // set by the face-width tool while it selects
    std::vector<TFeatureEllipse> FEyeEllipses1;
    std::vector<TFeatureEllipse> FEyeEllipses2;
    std::vector<TFeatureEllipse> FMouthEllipses;
    // ---- eyebrow pictures (core_eyebrows.cpp); two-part sets use the first two ----
    std::unique_ptr<TDABLayer> FEyebrowLeft;
    std::unique_ptr<TDABLayer> FEyebrowRight;
    std::unique_ptr<TDABLayer> FEyebrowLowerLeft;
    std::unique_ptr<TDABLayer> FEyebrowLowerRight;

private:
    TMyFilter();
    // ---- history internals (core_historyops.cpp) ----
    // The document as the history's owner: kind 0 the main selection, 1, 2, 6, 7, 8, 9
    // the layers, 255 the whole state.
    THistoryKindClass HistoryKindClass(int Kind) const override;
    TDABLayer* HistoryLayer(int Kind) const override;
    TDABSelect* HistorySelection(int Kind) const override;
    void HistoryPrepared(int Kind) override;
    void StampHistorySide(TEventBufferSpace& Side, bool After) const override;
    void HistoryMoveBegins() override;
    void HistoryMoveEnds() override;
    void HistorySideRestored(const TEvent& Event, const TEventBufferSpace& Side) override;
    void MarkHistoryChanged(const TRect* Area) override;
    void SaveHistoryState(const std::filesystem::path& Folder) override { SaveState(Folder); }
    void LoadHistoryState(const std::filesystem::path& Folder) override;
    // Attaches the main selection and the stroke mask again to every layer that uses
    // them, after either was replaced.
    void ReattachSharedPlanes();
    // The marking, painting and recompute of a painting brush dab.
    template <class Paint> void TargetDab(int X, int Y, bool Recompute, Paint&& Apply);
    // Size check and the layers both constructors make: original loaded from the planes,
    // main selection, 1 × 1 HP and LM, output copy, selection attached, target output.
    void InitFromPlanes(const uint8_t* R, const uint8_t* G, const uint8_t* B, int W, int H);
    // The same with the original's pixels put in by Fill.
    void InitLayers(int W, int H, const std::function<void(TDABLayer&)>& Fill);
    // What a document made for editing has besides those layers: retouch mask, second
    // copy, stroke mask, history, step 1 and the I/O parameters (copied when given).
    void FinishCreate(const ImageMetadata* IOParams);
    // The layer of a backup kind (1, 2, 5, 8, 9), or null.
    TDABLayer* BackupLayer(int Kind) const;
    // ---- retouch internals (core_workflow.cpp, core_retouch.cpp, core_paint.cpp) ----
    // HP and LM as 1 × 1 placeholders with the main selection attached.
    void ResetRetouchLayers();
    // Feathers the main selection by prBWidth and builds the retouch over it; an empty
    // selection makes the output the original again. Returns the feathered bounds.
    TRect StartRetouch(bool ClearMask);
    // Puts the hard mask kept by step 3 back into the main selection and feathers it.
    void RestoreStep1Mask();
    // The retouch at a reduced working scale; Checked stops when the high-pass fails and
    // keeps only the output.
    void BuildReducedRetouch(int Percent, double Scale, bool Checked);
    // Whether HP and LM hold every pixel of Area that the main selection's mask selects.
    bool RetouchLayersCover(const TRect& Area) const;
    // CompositePixel with the layer Moved (when not null) read at (MX, MY) instead of
    // (X, Y), and a plain Grey (0..255; −1 the checkerboard) where no layer covers.
    void CompositeRead(int X, int Y, const TDABLayer* Moved, int MX, int MY, int Grey, uint8_t* Pixel) const;
    // The output as the portrait of the composite, step 4, then the output recomputed.
    void EnterCompositing(int OverlayKind);
    // Checker grey (255 or 180) of document pixel (X, Y); 255 outside the document.
    int CheckerGrey(int X, int Y) const { return FChecker.Grey(X, Y); }
};

// A new layer of Source's size, position and corner points holding a copy of its pixels
// (alpha included); nothing attached.
std::unique_ptr<TDABLayer> CopyLayer(const TDABLayer& Source);

// What the warp view shows: the layer's planes, and the mask and selection read at the
// same source pixel (null when they do not apply).
struct TWarpViewSource {
    const TDABLayer& Layer;
    const TChannel* Mask;
    const TChannel* Selection;
};

// Paints Area of a face-warp view (inside the bitmap, inside the layer's view area) row by
// row from the planes at Zoom percent, layer pixel (0, 0) at Origin; Smooth averages the
// source pixels each view pixel covers. The display colour transform applies.
void PaintWarpRows(QImage& Bitmap, const TWarpViewSource& Source, int Zoom, bool Smooth, const QRect& Area,
                   QPoint Origin);

// What the warp view shows where the work layer, a reduced copy of the photo, would be
// enlarged: the full-size photo moved by the field the work layer was warped with.
struct TWarpPhotoSource {
    const TDABLayer& Photo;   // the full-size photo, at document coordinates
    const TDABWVector* Field; // on the work layer's pixels; null shows the photo unmoved
    double Scale;             // work-layer pixels per photo pixel (below 1)
    int OriginX, OriginY;     // the photo point the work layer's pixel (0, 0) was copied from
    const TChannel* Mask;     // the tint and the selection as TWarpViewSource gives them, on
    const TChannel* Selection; // the work layer's pixels
};

// Paints Area of a face-warp view at Zoom percent of the work layer, its pixel (0, 0) at
// Origin, from the full-size photo: each view pixel reads the field bilinearly where it
// lies on the work layer and the photo bilinearly where the field moves it, as the
// full-size render does; a view pixel that covers several photo pixels averages up to
// 4 × 4 points of its own. The display colour transform applies.
void PaintWarpPhotoRows(QImage& Bitmap, const TWarpPhotoSource& Source, int Zoom, const QRect& Area,
                        QPoint Origin);

} // namespace tessel
