/*
 * Runs a filter plug-in over a private copy of an image and swaps that copy into the caller's
 * image only when the run ends without an error. Run checks its input, builds a TRun and takes the
 * plug-in through parameters, prepare, start, continue and finish. The plug-in calls back through
 * the record's procedures, which find their TRun through hostData. Each request first writes the
 * previous out-tile back, then cuts new padded tiles. The parameter handle belongs to the host
 * object, so it survives from one run to the next.
 */
#include "plugin/FilterHost.h"

#include <dlfcn.h>
#include <stdexcept>

namespace tessel {

// The host's side of a handle: its bytes and how often it is locked.
struct THostHandleTag {
    // Not resized after NewHandle, so the pointer LockHandle returns stays valid until
    // DisposeHandle.
    std::vector<char> Bytes;
    int Locks = 0;
};

namespace {

// Row padding of the tiles the host hands out, so a plug-in that assumes packed rows
// shows it.
constexpr int kTilePadding = 7;
constexpr int kMaskPadding = 5;
// Bounds the continue loop in Run, so a plug-in that never empties its request rectangles cannot
// hold the host there forever.
constexpr int kMaxContinueCalls = 1000;

// A negative size would become a huge size_t, so it yields null instead.
THostHandle NewHandle(int32_t Size) {
    if (Size < 0) return nullptr;
    auto* Handle = new THostHandleTag;
    Handle->Bytes.assign(size_t(Size), 0);
    return Handle;
}

// Frees the block whatever its lock count. Null is allowed, which the destructor relies on when no
// run has filled the slot.
void DisposeHandle(THostHandle Handle) {
    delete Handle;
}

char* LockHandle(THostHandle Handle, uint8_t) {
    if (!Handle) return nullptr;
    ++Handle->Locks;
    return Handle->Bytes.data();
}

// A surplus unlock leaves the count at zero.
void UnlockHandle(THostHandle Handle) {
    if (Handle && Handle->Locks > 0) --Handle->Locks;
}

const THandleProcs kHandleProcs{NewHandle, DisposeHandle, LockHandle, UnlockHandle};

// Inverted edges count as empty too, so past this test width and height are positive and the tile
// sizes cannot go negative.
bool IsEmpty(const TFilterRect& Rect) {
    return Rect.right <= Rect.left || Rect.bottom <= Rect.top;
}

// One run: the record, the image being filtered and the tiles out on loan.
class TRun {
public:
    // Image is copied into FWork, while Mask and Options are held by reference and must outlive
    // the run. hostData keeps this object's address, so a TRun has to stay where it was built.
    TRun(ImageBuffer& Image, const THostRect& Rect, const std::vector<uint8_t>& Mask,
         const TFilterHostOptions& Options)
        : FWork(Image), FMask(Mask), FOptions(Options) {
        FRecord.recordSize = sizeof(TFilterRecord);
        FRecord.hostData = this;
        FRecord.imageMode = Options.ImageMode;
        FRecord.depth = Options.Depth;
        FRecord.planes = 3;
        FRecord.maxSpace = 1 << 30;
        // The narrowing loses nothing because CheckRun comes first: X + Width and Y + Height are
        // at most the image side, which is at most 32767.
        FRecord.filterRect = {int16_t(Rect.Y), int16_t(Rect.X), int16_t(Rect.Y + Rect.Height),
                              int16_t(Rect.X + Rect.Width)};
        FRecord.haveMask = Mask.empty() ? 0 : 1;
        const auto Tile = int16_t(Options.TileSize);
        FRecord.inTileWidth = FRecord.inTileHeight = FRecord.outTileWidth = FRecord.outTileHeight = Tile;
        FRecord.advanceState = Options.AdvanceState ? &TRun::AdvanceState : nullptr;
        FRecord.progressProc = &TRun::Progress;
        FRecord.abortProc = &TRun::Abort;
        FRecord.handleProcs = &kHandleProcs;
        FRecord.errorString = FErrorString;
    }

    TFilterRecord& Record() { return FRecord; }
    ImageBuffer& Work() { return FWork; }
    // The length byte is at most 255, so the text cannot reach past the 256-byte buffer.
    std::string ErrorText() const {
        return std::string(reinterpret_cast<const char*>(FErrorString + 1), FErrorString[0]);
    }

    // The out-tile on loan goes back into the image.
    void ReturnOutTile() {
        // The rectangle and planes come from the loan as it was served, because the plug-in may
        // already have written its next request into the record. Emptying FLoaned at the end makes
        // a repeated call do nothing.
        if (IsEmpty(FLoaned)) return;
        const int Samples = FLoanedHi - FLoanedLo + 1;
        for (int y = FLoaned.top; y < FLoaned.bottom; ++y) {
            const uint8_t* Source = FOutTile.data() + size_t(y - FLoaned.top) * FRecord.outRowBytes;
            uint8_t* Target = FWork.row(y);
            for (int x = FLoaned.left; x < FLoaned.right; ++x, Source += Samples)
                for (int p = FLoanedLo; p <= FLoanedHi; ++p)
                    Target[3 * x + 2 - p] = Source[p - FLoanedLo]; // plane 0 is red, stored last
        }
        FLoaned = {};
    }

private:
    static TRun& Of(TFilterRecord* Record) { return *static_cast<TRun*>(Record->hostData); }

    // Fill and the mask copy index the image without checks of their own, so each requested
    // rectangle and plane range has to pass here first.
    bool Fits(const TFilterRect& Rect, int Lo, int Hi) const {
        return Rect.left >= 0 && Rect.top >= 0 && Rect.right <= FWork.width() &&
               Rect.bottom <= FWork.height() && Lo >= 0 && Hi <= 2 && Lo <= Hi;
    }

    // Interleaved samples of planes Lo..Hi of Rect, rows padded.
    int32_t Fill(std::vector<uint8_t>& Tile, const TFilterRect& Rect, int Lo, int Hi) const {
        const int Samples = Hi - Lo + 1;
        // A tile 256 pixels wide takes 256 * 3 + 7 = 775 bytes a row for planes 0..2, and 263 for
        // a single plane.
        const int32_t RowBytes = (Rect.right - Rect.left) * Samples + kTilePadding;
        Tile.assign(size_t(RowBytes) * size_t(Rect.bottom - Rect.top), 0);
        for (int y = Rect.top; y < Rect.bottom; ++y) {
            uint8_t* Target = Tile.data() + size_t(y - Rect.top) * RowBytes;
            const uint8_t* Source = FWork.row(y);
            // The image stores a pixel's planes in reverse: for x = 10, planes 0, 1 and 2 come
            // from bytes 32, 31 and 30 of the row.
            for (int x = Rect.left; x < Rect.right; ++x, Target += Samples)
                for (int p = Lo; p <= Hi; ++p)
                    Target[p - Lo] = Source[3 * x + 2 - p];
        }
        return RowBytes;
    }

    // Writing the out-tile back has to come first: the new tiles must show the edited pixels, and
    // Fill is about to overwrite FOutTile. A data pointer stays null when its rectangle is empty.
    int16_t Serve() {
        ReturnOutTile();
        TFilterRecord& R = FRecord;
        R.inData = nullptr;
        R.outData = nullptr;
        R.maskData = nullptr;
        if (!IsEmpty(R.inRect)) {
            if (!Fits(R.inRect, R.inLoPlane, R.inHiPlane)) return kResultGenericError;
            R.inRowBytes = Fill(FInTile, R.inRect, R.inLoPlane, R.inHiPlane);
            R.inData = FInTile.data();
        }
        if (!IsEmpty(R.outRect)) {
            if (!Fits(R.outRect, R.outLoPlane, R.outHiPlane)) return kResultGenericError;
            R.outRowBytes = Fill(FOutTile, R.outRect, R.outLoPlane, R.outHiPlane);
            R.outData = FOutTile.data();
            // Noted only after the checks, so a refused out-rectangle leaves nothing on loan.
            FLoaned = R.outRect;
            FLoanedLo = R.outLoPlane;
            FLoanedHi = R.outHiPlane;
        }
        if (R.haveMask && !IsEmpty(R.maskRect)) {
            if (!Fits(R.maskRect, 0, 0)) return kResultGenericError;
            const TFilterRect& M = R.maskRect;
            // The source mask is packed, row y starting at y * width, but the copy has its own
            // stride: 256 + 5 = 261 bytes for a tile 256 wide.
            R.maskRowBytes = (M.right - M.left) + kMaskPadding;
            FMaskTile.assign(size_t(R.maskRowBytes) * size_t(M.bottom - M.top), 0);
            for (int y = M.top; y < M.bottom; ++y)
                std::copy_n(FMask.data() + size_t(y) * FWork.width() + M.left, M.right - M.left,
                            FMaskTile.data() + size_t(y - M.top) * R.maskRowBytes);
            R.maskData = FMaskTile.data();
        }
        return kResultNoError;
    }

    // AfterDelivery runs after a refused request too, and sees the record before the plug-in does.
    // The result is already fixed by then.
    static int16_t AdvanceState(TFilterRecord* Record) {
        const int16_t Result = Of(Record).Serve();
        if (Of(Record).FOptions.AfterDelivery) Of(Record).FOptions.AfterDelivery(*Record);
        return Result;
    }
    static void Progress(TFilterRecord* Record, int32_t Done, int32_t Total) {
        if (Of(Record).FOptions.Progress) Of(Record).FOptions.Progress(Done, Total);
    }
    static uint8_t Abort(TFilterRecord* Record) {
        return Of(Record).FOptions.Abort && Of(Record).FOptions.Abort() ? 1 : 0;
    }

    TFilterRecord FRecord{};
    ImageBuffer FWork;
    const std::vector<uint8_t>& FMask;
    const TFilterHostOptions& FOptions;
    uint8_t FErrorString[256] = {};
    std::vector<uint8_t> FInTile, FOutTile, FMaskTile;
    TFilterRect FLoaned{};
    int FLoanedLo = 0, FLoanedHi = 0;
};

void CheckRun(const ImageBuffer& Image, const THostRect& Rect, const std::vector<uint8_t>& Mask) {
    if (Image.width() > kMaxHostImageSide || Image.height() > kMaxHostImageSide)
        throw std::invalid_argument("The host takes images up to " + std::to_string(kMaxHostImageSide) +
                                    " pixels a side");
    // The sums are taken in 64 bits, so a large X plus Width cannot overflow and slip past the
    // test.
    if (Rect.Width <= 0 || Rect.Height <= 0 || Rect.X < 0 || Rect.Y < 0 ||
        int64_t(Rect.X) + Rect.Width > Image.width() || int64_t(Rect.Y) + Rect.Height > Image.height())
        throw std::invalid_argument("The filter rectangle is empty or leaves the image");
    if (!Mask.empty() && Mask.size() != size_t(Image.width()) * size_t(Image.height()))
        throw std::invalid_argument("The mask is not the image's size");
}

} // namespace

TFilterHost::TFilterHost(const std::filesystem::path& Plugin) {
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the plug-in's symbols out of the lookups of libraries loaded later.
    FLibrary = ::dlopen(Plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FLibrary) throw std::runtime_error("Cannot load the plug-in: " + std::string(::dlerror()));
    FEntry = reinterpret_cast<TPluginEntry>(::dlsym(FLibrary, kPluginEntryName));
    // The destructor does not run when the constructor throws, so the library is closed here.
    if (!FEntry) {
        ::dlclose(FLibrary);
        throw std::runtime_error("The plug-in " + Plugin.string() + " has no entry point " +
                                 kPluginEntryName);
    }
}

TFilterHost::~TFilterHost() {
    DisposeHandle(reinterpret_cast<THostHandle>(FSlot));
    ::dlclose(FLibrary);
}

TFilterRun TFilterHost::Run(ImageBuffer& Image, const THostRect& Rect, const std::vector<uint8_t>& Mask,
                            const TFilterHostOptions& Options) {
    CheckRun(Image, Rect, Mask);
    TRun State(Image, Rect, Mask, Options);
    TFilterRecord& Record = State.Record();
    int16_t Result = kResultNoError;
    // The out-tile goes back after each selector, whatever its result, since no further
    // advanceState may come to do it. After an error the write only reaches the working copy.
    auto Call = [&](int16_t Selector) {
        FEntry(Selector, &Record, &FSlot, &Result);
        State.ReturnOutTile();
        return Result == kResultNoError;
    };
    // The chain stops at the first selector that fails, and Result keeps its code for the caller.
    if (Call(kSelectorParameters) && Call(kSelectorPrepare) && Call(kSelectorStart)) {
        for (int i = 0; i < kMaxContinueCalls; ++i) {
            if (IsEmpty(Record.inRect) && IsEmpty(Record.outRect) && IsEmpty(Record.maskRect)) break;
            if (!Call(kSelectorContinue)) break;
        }
        if (Result == kResultNoError) Call(kSelectorFinish);
    }
    TFilterRun Run{Result, Result == kResultErrorString ? State.ErrorText() : std::string()};
    if (Result == kResultNoError) std::swap(Image, State.Work());
    return Run;
}

// showMessage is a plain function pointer, so the lambda captures nothing and reaches Shown
// through hostData. The texts are copied because the plug-in's pointers need not outlive the call;
// a null one becomes empty.
TFilterHost::TAboutShown TFilterHost::About() {
    TAboutShown Shown;
    TAboutRecord Record{
        &Shown, [](TAboutRecord* R, const char* Caption, const char* Text) {
            *static_cast<TAboutShown*>(R->hostData) = {Caption ? Caption : "", Text ? Text : ""};
        }};
    int16_t Result = kResultNoError;
    FEntry(kSelectorAbout, &Record, &FSlot, &Result);
    return Shown;
}

// Mask must hold Width * Height bytes. Rows are visited downwards, so Bottom is simply the last
// row with a hit, and Right stays -1 when there is none. Hits at x = 2 and x = 5 of row 3 give {2,
// 3, 4, 1}.
THostRect MaskBounds(const std::vector<uint8_t>& Mask, int Width, int Height) {
    int Left = Width, Top = Height, Right = -1, Bottom = -1;
    for (int y = 0; y < Height; ++y) {
        const uint8_t* Row = Mask.data() + size_t(y) * Width;
        for (int x = 0; x < Width; ++x) {
            if (!Row[x]) continue;
            Left = std::min(Left, x);
            Right = std::max(Right, x);
            Top = std::min(Top, y);
            Bottom = y;
        }
    }
    if (Right < 0) return {};
    return {Left, Top, Right - Left + 1, Bottom - Top + 1};
}

} // namespace tessel
