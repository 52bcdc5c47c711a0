/*
 * Drives a scanner through the SANE library and turns what it sends into one B, G, R picture. A
 * session starts the library, a device is opened by name, its options are set, and Scan then reads
 * frames in chunks that TAssembly cuts into lines and converts. Options are looked up by name at
 * each use, because setting one can change which others are active. A failing status normally
 * leaves as a TScanError through Check and Fail. Cancel may come from another thread and meets
 * Scan in the atomic FCancelled.
 */
#include "services/SaneScanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tessel {

namespace {

// Left, top, right, bottom: Glass and SetArea index by this order, taking 0 and 1 as the top-left
// corner and 2 and 3 as the bottom-right.
constexpr const char* kAreaNames[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                       SANE_NAME_SCAN_BR_Y};
constexpr size_t kReadChunk = 64 * 1024;
// Bounds the line length a device may claim beyond its samples, and with it the size of the line
// buffer.
constexpr int64_t kMaxLinePadding = 64 * 1024;
// Backends that read the device on a thread of their own stop that thread, once a frame is
// complete or a fault is reported, by cancelling it at whatever point it has reached; one
// cancelled inside the memory allocator (while it starts or ends) hangs the process. The
// thread is given this long to finish its work first.
constexpr std::chrono::milliseconds kSettle{250};

// Being noreturn, it lets callers use a descriptor right after the test that calls this for a null
// one.
[[noreturn]] void Fail(SANE_Status Status) {
    throw TScanError(int(Status), sane_strstatus(Status));
}

void Check(SANE_Status Status) {
    if (Status != SANE_STATUS_GOOD) Fail(Status);
}

SANE_Handle Handle(void* H) {
    return static_cast<SANE_Handle>(H);
}

// The sizes are compared first because std::equal is given no end for B. The casts matter:
// std::tolower is undefined for a negative char.
bool EqualNoCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}

// A fixed-point word counts 1/65536ths, so 98304 is 1.5; other types hold the number itself.
double FromWord(const SANE_Option_Descriptor& D, SANE_Word W) {
    return D.type == SANE_TYPE_FIXED ? SANE_UNFIX(W) : double(W);
}

SANE_Word ToWord(const SANE_Option_Descriptor& D, double V) {
    if (D.type == SANE_TYPE_FIXED) {
        // The largest whole number a fixed-point word can hold, 32767. Clamping to it keeps the
        // multiplication by 65536 inside 32 bits: 40000 becomes 32767, stored as 2147418112.
        const double most = double(std::numeric_limits<SANE_Word>::max() >> SANE_FIXED_SCALE_SHIFT);
        return SANE_FIX(std::clamp(V, -most, most));
    }
    if (D.type == SANE_TYPE_BOOL) return V != 0 ? SANE_TRUE : SANE_FALSE;
    // Rounds before converting, so 299.6 becomes 300 where a plain cast would give 299; the clamp
    // keeps the cast within the word's range.
    return SANE_Word(std::clamp(std::nearbyint(V), double(std::numeric_limits<SANE_Word>::min()),
                                double(std::numeric_limits<SANE_Word>::max())));
}

// A single number's option (an integer, a fixed-point value or a Boolean).
bool IsWord(const SANE_Option_Descriptor& D) {
    // The size test keeps out arrays, which share these types; Word and SetWord hand the library
    // the address of a single word, and an array would run past it.
    return (D.type == SANE_TYPE_INT || D.type == SANE_TYPE_FIXED || D.type == SANE_TYPE_BOOL) &&
           D.size == SANE_Int(sizeof(SANE_Word));
}

// The values a number option takes.
TResolutionChoices ChoicesOf(const SANE_Option_Descriptor& D) {
    // A range gives Min and Max with an empty List, a word list gives all three, and an
    // unconstrained option gives 0 up to the largest double. A range's step is not carried over,
    // so callers read back what the device took.
    TResolutionChoices C;
    if (D.constraint_type == SANE_CONSTRAINT_RANGE && D.constraint.range) {
        C.Min = FromWord(D, D.constraint.range->min);
        C.Max = FromWord(D, D.constraint.range->max);
    } else if (D.constraint_type == SANE_CONSTRAINT_WORD_LIST && D.constraint.word_list) {
        const SANE_Word* L = D.constraint.word_list;
        // Element 0 is the count, not a value: {3, 300, 75, 150} gives the List 75, 150, 300 with
        // Min 75 and Max 300.
        for (SANE_Word i = 1; i <= L[0]; ++i)
            C.List.push_back(FromWord(D, L[i]));
        std::sort(C.List.begin(), C.List.end());
        if (!C.List.empty()) C.Min = C.List.front(), C.Max = C.List.back();
    } else {
        C.Min = 0;
        C.Max = std::numeric_limits<double>::max();
    }
    return C;
}

// The picture as it arrives: rows of B, G, R filled frame by frame.
class TAssembly {
public:
    // Starts a frame; false when its parameters cannot be taken.
    bool Begin(const SANE_Parameters& P) {
        const bool known = P.format == SANE_FRAME_GRAY || P.format == SANE_FRAME_RGB ||
                           P.format == SANE_FRAME_RED || P.format == SANE_FRAME_GREEN ||
                           P.format == SANE_FRAME_BLUE;
        // A height of -1 means the device does not know it yet. The depths let through are the
        // ones SampleBytes can convert.
        if (!known || (P.depth != 1 && P.depth != 8 && P.depth != 16) || P.pixels_per_line <= 0 ||
            P.pixels_per_line > kMaxImageSide || P.lines < -1 || P.lines > kMaxImageSide)
            return false;
        // A line holds its samples and at most a little padding.
        const int samples = P.format == SANE_FRAME_RGB ? 3 : 1;
        // Bits rounded up to whole bytes: 10 grey pixels at 1 bit need 2 bytes, 100 RGB pixels at
        // 16 bits need 600. As the width is positive this is at least 1, so Line is never empty
        // and the loop in Take always advances.
        const int64_t needed = (int64_t(P.pixels_per_line) * samples * P.depth + 7) / 8;
        if (P.bytes_per_line < needed || P.bytes_per_line > needed + kMaxLinePadding) return false;
        // The first frame fixes the width; a later one must match it, since all frames fill the
        // same rows.
        if (Width == 0) Width = P.pixels_per_line;
        if (P.pixels_per_line != Width) return false;
        Params = P;
        // Back to the top row, so that a second or third colour pass lands on the rows already
        // held.
        Row = 0;
        Line.assign(size_t(P.bytes_per_line), 0);
        // Drops a part line left over from the frame before.
        Filled = 0;
        if (P.lines > 0) Reserve(P.lines);
        return true;
    }

    // Takes the bytes of the current frame as they come.
    void Take(const uint8_t* Bytes, size_t Count) {
        // With 600-byte lines and chunks of 1000, the first chunk gives one line directly and
        // leaves 400 bytes in Line; the next adds 200 to complete it, gives another line directly
        // and leaves 200.
        while (Count > 0) {
            // Whole lines are taken straight from the bytes, a part line through Line.
            if (Filled == 0 && Count >= Line.size()) {
                PutLine(Bytes);
                Bytes += Line.size();
                Count -= Line.size();
                continue;
            }
            const size_t n = std::min(Count, Line.size() - Filled);
            std::memcpy(Line.data() + Filled, Bytes, n);
            Filled += n;
            Bytes += n;
            Count -= n;
            if (Filled == Line.size()) {
                PutLine(Line.data());
                Filled = 0;
            }
        }
    }

    // Sized by the rows that arrived, not the height announced, and empty when there were none.
    // The copy relies on ImageBuffer holding its rows as Pixels does, Width * 3 bytes each without
    // gaps.
    ImageBuffer Finish() {
        if (Rows == 0) return {};
        ImageBuffer Picture(Width, Rows);
        std::memcpy(Picture.data(), Pixels.data(), Picture.byteCount());
        return Picture;
    }

private:
    // Only sets capacity aside; Rows still grows line by line, so a frame that ends early adds no
    // blank rows.
    void Reserve(int Lines) {
        if (!imageSizeAllowed(Width, Lines)) throw TScanError(SANE_STATUS_NO_MEM, sane_strstatus(SANE_STATUS_NO_MEM));
        Pixels.reserve(size_t(Width) * 3 * size_t(Lines));
    }

    // The line's samples as bytes: 8 bits as they are, the high byte of 16 (in the machine's
    // order), a bit as black or white.
    const uint8_t* SampleBytes(const uint8_t* Src) {
        if (Params.depth == 8) return Src;
        const size_t n = size_t(Width) * (Params.format == SANE_FRAME_RGB ? 3 : 1);
        Samples.resize(n);
        if (Params.depth == 16) {
            for (size_t i = 0; i < n; ++i) {
                uint16_t v;
                // Copied through memcpy because Src need not be aligned for a 16-bit read. A
                // sample of 0xABCD becomes 0xAB.
                std::memcpy(&v, Src + 2 * i, 2);
                Samples[i] = uint8_t(v >> 8);
            }
        } else {
            // A grey line-art bit of 1 is black; a colour bit is its colour at full strength.
            const uint8_t On = Params.format == SANE_FRAME_GRAY ? 0 : 255;
            // Bits run from the highest down: sample 10 is in byte 1, shifted right by 5.
            for (size_t i = 0; i < n; ++i)
                Samples[i] = (Src[i >> 3] >> (7 - (i & 7))) & 1 ? On : uint8_t(255 - On);
        }
        return Samples.data();
    }

    void PutLine(const uint8_t* Src) {
        // Row is never beyond Rows, so one more row is always enough. Later colour passes write
        // into existing rows and grow the picture only if they are longer than the first.
        if (Row >= Rows) {
            if (Rows >= kMaxImageSide || !imageSizeAllowed(Width, Rows + 1))
                throw TScanError(SANE_STATUS_NO_MEM, sane_strstatus(SANE_STATUS_NO_MEM));
            ++Rows;
            // New rows start at 255, the value a channel keeps if no frame fills it.
            Pixels.resize(size_t(Width) * 3 * size_t(Rows), 255);
        }
        // Taken after the resize, which may move the storage.
        uint8_t* out = Pixels.data() + size_t(Width) * 3 * size_t(Row);
        const uint8_t* in = SampleBytes(Src);
        switch (Params.format) {
        case SANE_FRAME_RGB:
            for (int x = 0; x < Width; ++x, out += 3, in += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            break;
        case SANE_FRAME_GRAY:
            for (int x = 0; x < Width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
            break;
        default: {
            // The channel's place within a B, G, R pixel; the other two bytes are left for the
            // other passes.
            const int k = Params.format == SANE_FRAME_RED ? 2 : Params.format == SANE_FRAME_GREEN ? 1 : 0;
            for (int x = 0; x < Width; ++x)
                out[3 * x + k] = in[x];
        }
        }
        ++Row;
    }

    SANE_Parameters Params{};
    int Width = 0;
    int Rows = 0; // rows held
    int Row = 0;  // the current frame's next row
    std::vector<uint8_t> Line;
    size_t Filled = 0;
    std::vector<uint8_t> Samples; // one line's samples as bytes, for depths other than 8
    std::vector<uint8_t> Pixels;
};

} // namespace

// Statuses not listed give nullptr, a cancelled scan among them; TScanError::Cancelled tells that
// one apart.
const char* ScanErrorKey(int Status) {
    switch (Status) {
    case SANE_STATUS_JAMMED:
        return "frm_acquire_Jammed_text";
    case SANE_STATUS_NO_DOCS:
        return "frm_acquire_NoDocs_text";
    case SANE_STATUS_COVER_OPEN:
        return "frm_acquire_CoverOpen_text";
    case SANE_STATUS_DEVICE_BUSY:
        return "frm_acquire_Busy_text";
    case SANE_STATUS_IO_ERROR:
        return "frm_acquire_IOError_text";
    case SANE_STATUS_NO_MEM:
        return "frm_acquire_NoMem_text";
    case SANE_STATUS_ACCESS_DENIED:
        return "frm_acquire_AccessDenied_text";
    default:
        return nullptr;
    }
}

bool TScanError::Cancelled() const {
    return FStatus == SANE_STATUS_CANCELLED;
}

// ---- the library ----

TSaneSession::TSaneSession() {
    SANE_Int Version = 0;
    // No authorisation callback: a backend that asks for a password is refused.
    Check(sane_init(&Version, nullptr));
}

TSaneSession::~TSaneSession() {
    sane_exit();
}

std::vector<TScannerInfo> TSaneSession::Devices() {
    const SANE_Device** List = nullptr;
    // SANE_FALSE asks for network devices as well as local ones. The list is the library's and
    // lasts only until the next such call or sane_exit, so its strings are copied; a null one
    // becomes empty.
    Check(sane_get_devices(&List, SANE_FALSE));
    std::vector<TScannerInfo> Found;
    for (; List && *List; ++List) {
        const SANE_Device& D = **List;
        const auto text = [](const char* S) { return std::string(S ? S : ""); };
        Found.push_back({text(D.name), text(D.vendor), text(D.model)});
    }
    return Found;
}

// ---- one device ----

TSaneDevice::TSaneDevice(TSaneSession&, const std::string& Name) {
    SANE_Handle H = nullptr;
    // A failure throws before FHandle is set, and no destructor runs for a half-built object, so
    // sane_close only sees handles that were opened.
    Check(sane_open(Name.c_str(), &H));
    FHandle = H;
}

TSaneDevice::~TSaneDevice() {
    sane_close(Handle(FHandle));
}

// Option 0 holds the number of options, itself included, so the search runs from 1 to Count - 1.
// Inactive options count as absent, and a failed count gives -1 too. An index found here has a
// descriptor, which is why several callers use it without a null test.
int TSaneDevice::FindOption(std::string_view Name) const {
    SANE_Int Count = 0;
    if (sane_control_option(Handle(FHandle), 0, SANE_ACTION_GET_VALUE, &Count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (SANE_Int i = 1; i < Count; ++i) {
        const SANE_Option_Descriptor* D = sane_get_option_descriptor(Handle(FHandle), i);
        if (D && D->name && Name == D->name && SANE_OPTION_IS_ACTIVE(D->cap)) return int(i);
    }
    return -1;
}

// Index must be an option that passed IsWord, as the library writes the option's full size into W.
int32_t TSaneDevice::Word(int Index) const {
    SANE_Word W = 0;
    Check(sane_control_option(Handle(FHandle), Index, SANE_ACTION_GET_VALUE, &W, nullptr));
    return W;
}

void TSaneDevice::SetWord(int Index, int32_t W) {
    // A local copy, because the library may write back the value it settled on. That is dropped
    // here; callers that need it ask Word.
    SANE_Word Value = W;
    Check(sane_control_option(Handle(FHandle), Index, SANE_ACTION_SET_VALUE, &Value, nullptr));
}

void TSaneDevice::SetOption(std::string_view Name, std::string_view Value) {
    const int i = FindOption(Name);
    const SANE_Option_Descriptor* D = i < 0 ? nullptr : sane_get_option_descriptor(Handle(FHandle), i);
    if (!D || D->type != SANE_TYPE_STRING || D->size <= 0) Fail(SANE_STATUS_UNSUPPORTED);
    // The library expects a buffer of the option's full size. It starts as zeros and at most size
    // - 1 characters are copied, so it is always terminated: a size of 6 holds "Color" and its
    // zero.
    std::vector<char> Text(size_t(D->size), '\0');
    std::memcpy(Text.data(), Value.data(), std::min(Value.size(), Text.size() - 1));
    Check(sane_control_option(Handle(FHandle), i, SANE_ACTION_SET_VALUE, Text.data(), nullptr));
}

void TSaneDevice::SetOption(std::string_view Name, double Value) {
    const int i = FindOption(Name);
    const SANE_Option_Descriptor* D = i < 0 ? nullptr : sane_get_option_descriptor(Handle(FHandle), i);
    if (!D || !IsWord(*D)) Fail(SANE_STATUS_UNSUPPORTED);
    SetWord(i, ToWord(*D, Value));
}

// Mode goes before depth, since the depth option can depend on the mode. The mode is set in the
// device's own spelling from its list, and a device without a matching entry keeps its mode.
void TSaneDevice::SetColourMode() {
    if (const int i = FindOption(SANE_NAME_SCAN_MODE); i >= 0) {
        const SANE_Option_Descriptor* D = sane_get_option_descriptor(Handle(FHandle), i);
        if (D->type == SANE_TYPE_STRING && D->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* S = D->constraint.string_list; S && *S; ++S)
                if (EqualNoCase(*S, SANE_VALUE_SCAN_MODE_COLOR)) {
                    SetOption(SANE_NAME_SCAN_MODE, *S);
                    break;
                }
    }
    if (const int i = FindOption(SANE_NAME_BIT_DEPTH); i >= 0) {
        const SANE_Option_Descriptor* D = sane_get_option_descriptor(Handle(FHandle), i);
        if (!IsWord(*D)) return;
        const TResolutionChoices Depths = ChoicesOf(*D);
        // Set only when 8 is itself a choice. Otherwise the depth stays, and TAssembly converts 1
        // and 16 bits to bytes.
        if (Depths.Nearest(8) == 8) SetWord(i, ToWord(*D, 8));
    }
}

void TSaneDevice::SetPreview(bool On) {
    if (const int i = FindOption(SANE_NAME_PREVIEW); i >= 0) {
        const SANE_Option_Descriptor* D = sane_get_option_descriptor(Handle(FHandle), i);
        if (D->type == SANE_TYPE_BOOL && SANE_OPTION_IS_SETTABLE(D->cap)) SetWord(i, On ? SANE_TRUE : SANE_FALSE);
    }
}

TResolutionChoices TSaneDevice::Resolutions() const {
    const int i = FindOption(SANE_NAME_SCAN_RESOLUTION);
    if (i < 0) return {};
    const SANE_Option_Descriptor* D = sane_get_option_descriptor(Handle(FHandle), i);
    if (!IsWord(*D)) return {};
    TResolutionChoices C = ChoicesOf(*D);
    // An option with no constraint would otherwise read as 0 to the largest double. At a current
    // value of 300, List, Min and Max all become 300.
    if (D->constraint_type != SANE_CONSTRAINT_RANGE && D->constraint_type != SANE_CONSTRAINT_WORD_LIST)
        C.List = {FromWord(*D, Word(i))}; // a device that names no choices keeps its own value
    if (!C.List.empty()) C.Min = C.List.front(), C.Max = C.List.back();
    return C;
}

double TSaneDevice::SetResolution(double Dpi) {
    const int i = FindOption(SANE_NAME_SCAN_RESOLUTION);
    if (i < 0) return 0;
    const SANE_Option_Descriptor* D = sane_get_option_descriptor(Handle(FHandle), i);
    if (!IsWord(*D)) return 0;
    // With choices of 75, 150 and 300, a Dpi of 200 sets 150. A resolution that cannot be set is
    // left alone, and its current value is still returned.
    if (SANE_OPTION_IS_SETTABLE(D->cap)) SetWord(i, ToWord(*D, Resolutions().Nearest(Dpi)));
    return FromWord(*D, Word(i));
}

// All four edges must qualify, or there is no area at all. The unit test matters because SetArea
// passes its millimetres on unconverted.
bool TSaneDevice::HasArea() const {
    for (const char* Name : kAreaNames) {
        const int i = FindOption(Name);
        if (i < 0) return false;
        const SANE_Option_Descriptor* D = sane_get_option_descriptor(Handle(FHandle), i);
        if (!IsWord(*D) || D->unit != SANE_UNIT_MM || D->constraint_type != SANE_CONSTRAINT_RANGE ||
            !SANE_OPTION_IS_SETTABLE(D->cap))
            return false;
    }
    return true;
}

TScanAreaMM TSaneDevice::Glass() const {
    if (!HasArea()) return {};
    std::array<TResolutionChoices, 4> R;
    for (size_t k = 0; k < 4; ++k)
        R[k] = ChoicesOf(*sane_get_option_descriptor(Handle(FHandle), FindOption(kAreaNames[k])));
    // The smallest top-left and the largest bottom-right; ranges of 0..215 across and 0..297 down
    // give {0, 0, 215, 297}.
    return {R[0].Min, R[1].Min, R[2].Max, R[3].Max};
}

TScanAreaMM TSaneDevice::SetArea(const TScanAreaMM& Area) {
    if (!HasArea()) return {};
    const TScanAreaMM G = Glass();
    // Each edge is drawn into the glass: a Left of -5 on a glass from 0 becomes 0. The order below
    // matters when moving from 0..50 to 100..150, where setting the left edge first would put 100
    // past the old right edge of 50.
    const std::array<double, 4> Wanted = {std::clamp(Area.Left, G.Left, G.Right), std::clamp(Area.Top, G.Top, G.Bottom),
                                          std::clamp(Area.Right, G.Left, G.Right),
                                          std::clamp(Area.Bottom, G.Top, G.Bottom)};
    const auto set = [&](size_t k, double V) {
        const int i = FindOption(kAreaNames[k]);
        SetWord(i, ToWord(*sane_get_option_descriptor(Handle(FHandle), i), V));
    };
    // The top-left corner first goes to the glass's, so no step asks for a corner past the other.
    set(0, G.Left);
    set(1, G.Top);
    set(2, Wanted[2]);
    set(3, Wanted[3]);
    set(0, Wanted[0]);
    set(1, Wanted[1]);
    // Read back after all four are set, because the device may round an edge to its own step.
    std::array<double, 4> Took;
    for (size_t k = 0; k < 4; ++k) {
        const int i = FindOption(kAreaNames[k]);
        Took[k] = FromWord(*sane_get_option_descriptor(Handle(FHandle), i), Word(i));
    }
    return {Took[0], Took[1], Took[2], Took[3]};
}

void TSaneDevice::Cancel() {
    // Raised before the library call, so a read that returns because of the cancel finds the flag
    // already set.
    FCancelled = true;
    sane_cancel(Handle(FHandle));
}

ImageBuffer TSaneDevice::Scan(TScanProgress& Progress) {
    const SANE_Handle H = Handle(FHandle);
    // However the scan ends, the device is made ready for the next one.
    struct TEnd {
        // Declared before the first cancel check, so the destructor runs for a scan refused there
        // too and clears the flag; left set, it would end the next scan as well. SANE also wants
        // sane_cancel after a complete image.
        SANE_Handle H;
        std::atomic<bool>& Cancelled;
        ~TEnd() {
            sane_cancel(H);
            Cancelled = false;
        }
    } End{H, FCancelled};
    const auto checkCancel = [&] {
        if (FCancelled) Fail(SANE_STATUS_CANCELLED);
    };
    checkCancel();
    Progress.Done = 0;
    Progress.Expected = 0;
    TAssembly Picture;
    std::vector<uint8_t> Chunk(kReadChunk);
    // A colour image comes in one frame or in three (red, green, blue).
    for (int frame = 0; frame < 3; ++frame) {
        const bool first = frame == 0;
        // Each frame needs its own start, and the parameters are only binding after it.
        Check(sane_start(H));
        SANE_Parameters P{};
        Check(sane_get_parameters(H, &P));
        if (!Picture.Begin(P)) Fail(SANE_STATUS_INVAL);
        if (first) {
            const bool separate = P.format != SANE_FRAME_RGB && P.format != SANE_FRAME_GRAY;
            // Separate colour passes are taken as three of equal size: 900 bytes by 100 lines
            // expects 270000. The product is made in 64 bits.
            Progress.Expected = P.lines > 0 ? int64_t(P.bytes_per_line) * P.lines * (separate ? 3 : 1) : 0;
        }
        // The read that completes a frame of known size waits a moment first (see kSettle).
        const int64_t FrameBytes = P.lines > 0 ? int64_t(P.bytes_per_line) * P.lines : 0;
        int64_t FrameDone = 0;
        for (;;) {
            SANE_Int Ask = SANE_Int(Chunk.size());
            // For a frame of 100000 bytes and full reads, the requests are 65536, then 34463,
            // leaving 1; only then comes the wait, and the next read takes the last byte. A frame
            // of unknown height has FrameBytes 0 and is read without waiting.
            if (const int64_t Left = FrameBytes - FrameDone; FrameBytes > 0 && Left > 0) {
                if (Left == 1)
                    std::this_thread::sleep_for(kSettle);
                else
                    Ask = SANE_Int(std::min<int64_t>(Ask, Left - 1));
            }
            SANE_Int Got = 0;
            const SANE_Status Status = sane_read(H, Chunk.data(), Ask, &Got);
            if (Status == SANE_STATUS_EOF) break;
            // Any other fault waits before it is thrown, because the unwinding cancels the device;
            // a cancelled read throws at once.
            if (Status != SANE_STATUS_GOOD && Status != SANE_STATUS_CANCELLED)
                std::this_thread::sleep_for(kSettle);
            Check(Status);
            // Keeps Take inside Chunk, whatever count the device reports.
            Got = std::clamp<SANE_Int>(Got, 0, Ask);
            Picture.Take(Chunk.data(), size_t(Got));
            FrameDone += Got;
            Progress.Done += Got;
        }
        // A cancel can look like a normal end of frame; without this test a part picture would be
        // returned as complete.
        checkCancel();
        if (P.last_frame) break;
    }
    ImageBuffer Result = Picture.Finish();
    if (Result.empty()) Fail(SANE_STATUS_EOF);
    return Result;
}

} // namespace tessel
