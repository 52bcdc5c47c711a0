// The bottom of the imaging engine: array types planes and masks are made of, the
// flood fills' point queue, the byte clamp, colour-space conversions, skin likelihood,
// and the program-wide globals that long pixel loops and language readers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "platform/LargeBuffer.h"
#include "platform/Sinks.h"

namespace tessel {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Left and Top inclusive, Right and Bottom exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// A width × height grid indexed [x][y], stored column by column in one contiguous,
// zero-initialised allocation (unless made ForOverwrite): element (x, y) lives at
// x × height + y. operator[] gives a pointer to column x. Copies are deep.
template <class T> class TColumnArray {
public:
    TColumnArray() = default;
    TColumnArray(int width, int height) { reset(width, height); }
    // A width × height grid whose elements the caller writes, all of them, before reading.
    static TColumnArray ForOverwrite(int width, int height) {
        TColumnArray grid;
        grid.width_ = width > 0 ? width : 0;
        grid.height_ = height > 0 ? height : 0;
        grid.data_ = grid.size() != 0 ? makeLargeArrayForOverwrite<T>(grid.size()) : nullptr;
        return grid;
    }
    TColumnArray(const TColumnArray& other) { *this = other; }
    TColumnArray(TColumnArray&& other) noexcept { swap(other); }
    TColumnArray& operator=(const TColumnArray& other) {
        if (this != &other) {
            *this = ForOverwrite(other.width_, other.height_);
            if (size() != 0) std::memcpy(data_.get(), other.data_.get(), size() * sizeof(T));
        }
        return *this;
    }
    TColumnArray& operator=(TColumnArray&& other) noexcept {
        TColumnArray moved(std::move(other));
        swap(moved);
        return *this;
    }

    // Reallocates to width × height, all zero (negative sizes count as 0).
    void reset(int width, int height) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        data_ = size() != 0 ? makeLargeArray<T>(size()) : nullptr;
    }
    void swap(TColumnArray& other) noexcept {
        std::swap(width_, other.width_);
        std::swap(height_, other.height_);
        std::swap(data_, other.data_);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    size_t size() const { return size_t(width_) * size_t(height_); }
    bool empty() const { return size() == 0; }

    T* operator[](int x) { return data_.get() + size_t(x) * size_t(height_); }
    const T* operator[](int x) const { return data_.get() + size_t(x) * size_t(height_); }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }

    bool operator==(const TColumnArray& other) const {
        return width_ == other.width_ && height_ == other.height_ &&
               (size() == 0 || std::memcmp(data_.get(), other.data_.get(), size() * sizeof(T)) == 0);
    }

private:
    int width_ = 0;
    int height_ = 0;
    LargeArray<T> data_;
};

using TPixelArray = TColumnArray<uint8_t>;             // planes, undo buffers
using TBoolArray = TColumnArray<bool>;                 // hard selection masks
using dIntArray = std::vector<int32_t>;                // Gaussian kernels
using dIntArray2 = std::vector<dIntArray>;             // brush distance table [i][j]
using doubleArray2 = std::vector<std::vector<double>>; // brush weight table [i][j]

// Warp field: per-pixel x and y displacements, each [x][y].
struct TVectorArray {
    TColumnArray<float> X;
    TColumnArray<float> Y;
};

// Raised by TPointQueue on overflow and underflow.
class TPointQueueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ring buffer of points for the flood fills. Capacity is the most points it may hold;
// storage grows on demand (doubling) up to that limit, so a fill that visits few
// pixels of a large image stays small.
class TPointQueue {
public:
    explicit TPointQueue(int Capacity);

    bool IsEmpty() const { return Count == 0; }
    bool IsFull() const { return Count >= Capacity; }
    // Forgets every point; keeps the storage.
    void Clear() { Head = Tail = Count = 0; }
    // Throws TPointQueueError("TPointQueue overflow") when full; the queue is unchanged.
    void Push(int X, int Y);
    // Throws TPointQueueError("TPointQueue underflow") when empty; the queue is unchanged.
    void Pop(TPoint& Point);

    int GetCapacity() const { return Capacity; }
    int GetCount() const { return Count; }

private:
    void Grow();

    std::vector<TPoint> Items; // ring of Items.size() slots (≤ Capacity)
    int Head = 0;              // oldest point, the next one popped
    int Tail = 0;              // slot the next push fills
    int Capacity = 0;
    int Count = 0;
};

// ---- Program-wide state (main thread only) ----

// The progress bar stepped by long pixel loops, the log memo, and the batch window's
// second bar. Each starts as (and falls back to) the do-nothing sink.
TProgressSink& ProgressBar();
TLogSink& LogMemo();
TProgressSink& BatchProgressBar();
// Registers the window's bar and memo; nullptr restores the do-nothing sink.
void SetProgressControls(TProgressSink* Progress, TLogSink* Log);
void SetBatchProgressBar(TProgressSink* Progress);

struct THistoryLimit {
    int32_t Steps = 20;            // undo steps; negative means unlimited
    int32_t UnlimitedSteps = 1000; // slots used when Steps is negative
};
extern THistoryLimit HistoryLimit;

extern std::string ProgramFolderPath; // the program folder with a trailing "/"; empty until ProgramFolder
extern int LanguageIndex;             // user-interface language 0..8
extern std::string LanguageFile;      // file name of the language file (no folder)
extern int LanguageCharset;           // font character set of the language
extern std::string CurrentFileName;   // path of the document open in the main window
extern std::string VersionText;       // the program's version text

// ---- Free routines ----

inline int ClampByte(int Value) {
    return Value < 0 ? 0 : (Value > 255 ? 255 : Value);
}

// The folder of the running executable with a trailing "/", computed once.
std::string ProgramFolder();

using THistogram = std::array<int32_t, 257>;
// True when each histogram's entries 0..255 sum to non-zero (entry 256 ignored).
bool HistogramsNonEmpty(const THistogram& A, const THistogram& B, const THistogram& C);

// Cubic B-spline weight.
double BSplineKernel(double x);

// HSL with every component in 0..1.
void RGBToHSL(double R, double G, double B, double& H, double& S, double& L);
void HSLToRGB(double H, double S, double L, double& R, double& G, double& B);
double HueToRGB(double t, double q, double p);
// The largest (Q) and smallest (P) component HSLToRGB gives a saturation and lightness
// other than grey; HueToRGB blends between them.
void HSLSpan(double S, double L, double& Q, double& P);
void ByteRGBToHSL(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& L);
// Components × 255 truncated.
void HSLToByteRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B);

// HSV from R, G, B in 0..255: H in degrees [0, 360), S and V in 0..1.
void RGBToHSV(double R, double G, double B, double& H, double& S, double& V);
// Back to 0..255 doubles; H must lie in [0, 360] (other hues are wrapped into it).
void HSVToRGB(double H, double S, double V, double& R, double& G, double& B);
void ByteRGBToHSV(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& V);
// Components truncated.
void HSVToByteRGB(double H, double S, double V, uint8_t& R, uint8_t& G, uint8_t& B);

// JPEG full-range matrix, no rounding.
void RGBToYCbCr(double R, double G, double B, double& Y, double& Cb, double& Cr);
void ByteRGBToYCbCr(uint8_t R, uint8_t G, uint8_t B, double& Y, double& Cb, double& Cr);

// Removes the luma dependence of skin chroma below Y = 125 and above Y = 188.
void NormalizeSkinCbCr(double Y, double& Cb, double& Cr);
// Gives the pixel luma Y keeping its chroma, pulled toward grey as needed to stay in gamut.
void SetPixelLuminance(uint8_t& R, uint8_t& G, uint8_t& B, double Y);

// Skin chroma density, rows cr 132..193, columns cb 69..136.
inline constexpr int kSkinCrFirst = 132;
inline constexpr int kSkinCbFirst = 69;
inline constexpr int kSkinRows = 62;
inline constexpr int kSkinColumns = 68;
extern const uint8_t SkinTable[kSkinRows][kSkinColumns];
// Likelihood in [0, 1) that the colour is skin.
double SkinLikelihood(uint8_t R, uint8_t G, uint8_t B);

// Whether the folder exists; never throws or reports.
bool DirectoryExistsQuiet(const std::string& Path);

// Splits Text at every Separator (non-empty): "a,,b" gives "a", "", "b"; "" gives one "".
void SplitString(std::vector<std::string>& List, std::string_view Text, std::string_view Separator);

// Reads "HistoryLimit" under the running edition's "<root>\Properties" into
// HistoryLimit.Steps (default 20; a missing value, a value of another type or 0 keeps
// it). The program entry calls it at start, once the edition is known.
void LoadHistoryLimit();

// Maps LanguageIndex 0..8 to LanguageFile and LanguageCharset; other indexes change nothing.
void SelectLanguageFile();

// The texts of the current language file (LanguageFile, the user's copy first); empty
// while no language is selected. A file that cannot serve as a language file (missing,
// not a regular file, unreadable, not UTF-8, no "Form1" texts) counts as missing:
// "English.lng" is read in its place, and the fault is noted once. The file is read again
// only when it changed on disk since the last call.
std::shared_ptr<const IniFile> LoadLanguageFile();

} // namespace tessel
