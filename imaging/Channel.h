// TChannel: one 8-bit image plane stored column by column, placed in document
// coordinates, with its rotations, resamplers and the filters that compute a plane
// from others.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/common.h"

namespace tessel {

// Corner order of TChannel::Corners.
enum TCorner { kTopLeft = 0, kBottomLeft = 1, kTopRight = 2, kBottomRight = 3 };

// An 8-bit plane of Width × Height bytes; pixel (x, y) of plane coordinates is
// Pixels()[x][y]. Document coordinates are plane coordinates plus (Left, Top).
// Reads outside the plane give 0, writes outside are ignored.
//
// Planes passed as Source, A, B, Base, Key, Reference, Label or Cache are read (Cache
// written) at the same document position as the destination pixel, with 0 where they
// do not reach; they may be the destination itself where an operation reads a pixel
// before it writes it. A Mask value of 0 means not selected; a null Mask is "no mask".
class TChannel {
public:
    // Zero plane at (0, 0); corners reset.
    TChannel(int Width, int Height);
    // Zero plane at document position (Left, Top) (CreateAt).
    TChannel(int Width, int Height, int Left, int Top);
    // The array's pixels as a plane at (0, 0); corners reset.
    explicit TChannel(TPixelArray Pixels);

    // ---- storage and coordinates ----
    int Width() const { return Pixels_.width(); }
    int Height() const { return Pixels_.height(); }
    int Left() const { return Left_; }
    int Top() const { return Top_; }
    const std::array<TPoint, 4>& Corners() const { return Corners_; }
    // Free-transform corner points (document points), kept as given.
    void SetCorners(const std::array<TPoint, 4>& Corners) { Corners_ = Corners; }
    TPixelArray& Pixels() { return Pixels_; }
    const TPixelArray& Pixels() const { return Pixels_; }
    uint8_t* Column(int x) { return Pixels_[x]; }
    const uint8_t* Column(int x) const { return Pixels_[x]; }

    // Every byte 0.
    void Clear();
    // Adopts the array as the plane's pixels; Width and Height follow it; Left, Top and
    // corners unchanged.
    void AssignPixels(TPixelArray Pixels);
    // Pixels[x][y] = Buffer[y × W + x] over the part of W × H the plane holds.
    void CopyFromBuffer(const uint8_t* Buffer, int W, int H);
    // Buffer[y × W + x] = Pixels[x][y] over the part of W × H the plane holds.
    void CopyToBuffer(uint8_t* Buffer, int W, int H) const;
    // Document position (Left, Top); pixels unchanged.
    void SetPosition(int Left, int Top);

    // ---- pixel access (document coordinates) ----
    // 0 outside the plane.
    uint8_t GetPixel(int X, int Y) const {
        const unsigned x = unsigned(X - Left_), y = unsigned(Y - Top_);
        return x < unsigned(Width()) && y < unsigned(Height()) ? Pixels_[int(x)][y] : 0;
    }
    // Stores the low byte of Value; nothing outside the plane.
    void SetPixel(int X, int Y, int Value) {
        const unsigned x = unsigned(X - Left_), y = unsigned(Y - Top_);
        if (x < unsigned(Width()) && y < unsigned(Height())) Pixels_[int(x)][y] = uint8_t(Value);
    }
    // Bilinear sample, fading toward 0 across the border.
    int Sample(double X, double Y) const;

    // ---- rotations ----
    void Rotate90CW();
    void Rotate90CCW();
    // Left-right flip; each corner's x becomes Width − 1 − x.
    void Mirror();
    // Rotates about the centre into a plane grown to hold the result, then sharpens;
    // Left and Top become the bounding box's offset from the old origin.
    void RotateAngle(double Angle);

    // ---- resamplers ----
    // Resamples to W' × H' (centred boxes when shrinking by 2 or more horizontally, else
    // edge-extrapolating bilinear); nothing happens for an empty plane or a size below 1.
    void Resize(int W, int H);
    // Becomes the row-major W × H buffer Rows resampled to NewW × NewH, as Resize would make
    // the plane of that buffer (box averages straight from the rows when it is reduced by
    // half or more both ways, with no full-size copy).
    void LoadRowsResized(const uint8_t* Rows, int W, int H, int NewW, int NewH);
    // A copy resampled as Resize would resample this plane (this plane when nothing would
    // happen).
    TChannel Resized(int W, int H) const;
    // Resamples this plane as Resized would to Out's size, into Out's own pixels (every one
    // written); Out takes this plane's position and its corners scaled. Nothing happens when
    // either plane is empty. Out must be another plane.
    void ResizeInto(TChannel& Out) const;
    // Resamples to width W' keeping the aspect ratio.
    void ResizeToWidth(int W);
    // New W' × H' canvas with the old content placed by Anchor 0..8 (0 centre, 1 top-left,
    // then clockwise).
    void ResizeCanvas(int W, int H, int Anchor);
    // Fills this plane, keeping its size, from Rect (document coordinates) of Source.
    void ResampleFrom(const TChannel& Source, const TRect& Rect);
    // Two-pass resize, width first, fitting a least-squares line over each shrinking window.
    void ResizeLineFit(int W, int H);
    // Resamples to W' × H' and mixes the result with Reference at Opacity (0..1) under Mask.
    void ResizeBlend(int W, int H, const TChannel& Reference, const TChannel* Mask, double Opacity);

    // ---- filters ----
    // Integer Gaussian of Size = 2 × round(3σ) + 1 weights, outermost 1; returns Size.
    // When Size is 1 the kernel is left as given.
    static int GaussianKernel(double Sigma, dIntArray& Kernel);
    // Copies Source over the plane's extent where Mask is absent or non-zero.
    void MaskedCopy(const TChannel& Source, const TChannel* Mask);
    // Separable Gaussian of Source over Rect; masked-out neighbours count as the centre,
    // masked-out pixels receive Source. Pixels outside Rect are set from Source.
    void MaskedBlur(const TChannel& Source, const TChannel* Mask, double Sigma, const TRect& Rect);
    // The masked blur with neighbours weighted toward bright values (Percent 100: plain).
    void SoftBlurRect(const TChannel& Source, const TChannel* Mask, double Sigma, int Percent,
                      const TRect& Rect);
    // High-pass detail ((Source − blur) >> 1) + 128; false when the kernel has one weight.
    bool HighPassRect(const TChannel& Source, const TChannel& Mask, double Sigma, const TRect& Rect);
    // High-pass detail mixed with an emboss relief.
    void HighPassReliefRect(const TChannel& Source, const TChannel& Mask, double Sigma, const TRect& Rect);
    // The masked blur with neighbours weighted by a tone window where the centre lies in
    // Low..High.
    void ToneWeightedBlurRect(const TChannel& Source, const TChannel* Mask, double Sigma, uint8_t Low,
                              uint8_t High, const TRect& Rect);
    // In-place blur of the runs of pixels near transitions (pairs not both 0 or both 255).
    void BlurEdges(const TRect& Rect, double Sigma);
    // Levels through a table from Source over Rect.
    void LevelsRect(const TChannel& Source, uint8_t InLow, uint8_t InHigh, uint8_t OutLow, uint8_t OutHigh,
                    double Gamma, const TChannel* Mask, const TRect& Rect);
    // Every pixel v becomes Table[v], on all cores.
    void LookUp(const std::array<uint8_t, 256>& Table);
    // LevelsRect over the plane's own extent.
    void Levels(const TChannel& Source, uint8_t InLow, uint8_t InHigh, uint8_t OutLow, uint8_t OutHigh,
                double Gamma, const TChannel* Mask);
    // Linear-light recombination of a high-pass Detail with Base, mixed into Reference by Mask.
    void LinearLightRect(const TChannel& Detail, const TChannel& Base, const TChannel& Reference,
                         const TChannel& Mask, double Opacity, double Contrast, const TRect& Rect,
                         bool UseCurve);
    // Mask 0 gives B, 255 gives A, between a weighted mix.
    void MixByMask(const TChannel& A, const TChannel& B, const TChannel& Mask, const TRect& Rect);
    // Overlay of B on A mixed into Base by the tone-range weight of Key.
    void OverlayToneRangeRect(const TChannel& B, const TChannel& A, const TChannel& Base, const TChannel& Key,
                              const TChannel* Mask, int T1, int T2, int T3, int T4, const TRect& Rect);
    // The same, also writing the overlay values into Cache wherever this plane is written.
    void OverlayToneRangeRectCached(const TChannel& B, const TChannel& A, const TChannel& Base,
                                    const TChannel& Key, TChannel& Cache, const TChannel* Mask, int T1,
                                    int T2, int T3, int T4, const TRect& Rect);
    // B and A mixed by the tone-range weight of Key.
    void MixToneRangeRect(const TChannel& B, const TChannel& A, const TChannel& Key, const TChannel* Mask,
                          int T1, int T2, int T3, int T4, const TRect& Rect);
    // Overlay of the constant C on Source at Opacity (0..1).
    void OverlayValueRect(uint8_t C, const TChannel& Source, const TChannel* Mask, const TRect& Rect,
                          double Opacity);
    // Grey-scale erosion over a disc of radius R; zeros stay zero.
    void Erode(int R);
    // Grey-scale dilation over a disc of radius R; 255 stays 255; with a Label plane,
    // pixels whose label equals K keep their value.
    void Dilate(int R, const TChannel* Label, int K);
    // Fills an ellipse centred on document (CX, CY) with Value; RY must be positive.
    void FillEllipse(int CX, int CY, int RX, int RY, int Value);

    // The tone-range weights 1..256 of T1..T4 (made ascending first).
    static std::array<int, 256> ToneRangeWeights(int T1, int T2, int T3, int T4);

private:
    void ResetCorners();
    // Adopts a new pixel array and resets the corners.
    void Reshape(TPixelArray Pixels);

    TPixelArray Pixels_;
    int Left_ = 0;
    int Top_ = 0;
    std::array<TPoint, 4> Corners_{};
};

// Sample of a plane that may be missing: 255 when Plane is null.
int Sample(const TChannel* Plane, double X, double Y);

// Erosion of Plane over a disc of radius R, except pixels whose Label value equals K.
void ErodeChannel(TChannel& Plane, int R, const TChannel& Label, int K);

} // namespace tessel
