/*
 * Gathers what the imaging code shares: a ring queue of points, program-wide sinks and settings,
 * colour conversions and the language texts. The colour functions work on doubles, and their byte
 * forms scale the input where needed and truncate the results. SelectLanguageFile turns
 * LanguageIndex into LanguageFile, which LoadLanguageFile then reads, so the choice has to come
 * before the load. Sinks that have not been set are replaced by null sinks, so reporting code
 * needs no checks of its own.
 */
#include "imaging/common.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace tessel {

// ---- TPointQueue ----

namespace {
constexpr int kInitialQueueSlots = 1024;
}

TPointQueue::TPointQueue(int capacity) : Capacity(capacity > 0 ? capacity : 0) {}

// Called when every slot is in use. The items are unrolled from Head so that the oldest lands in
// slot 0: with 1024 slots and Head at 1000, item 24 comes from slot 0. On the first call Count is
// 0, so the loop does not run and nothing is divided by the zero slot count. Doubling in 64 bits
// cannot overflow before Capacity limits it.
void TPointQueue::Grow() {
    const int slots = int(Items.size());
    const int grown =
        int(std::min<int64_t>(Capacity, std::max<int64_t>(kInitialQueueSlots, int64_t(slots) * 2)));
    std::vector<TPoint> ring(size_t(grown), TPoint{});
    for (int i = 0; i < Count; ++i)
        ring[size_t(i)] = Items[size_t((Head + i) % slots)];
    Items.swap(ring);
    Head = 0;
    Tail = Count % grown;
}

void TPointQueue::Push(int X, int Y) {
    if (IsFull()) throw TPointQueueError("TPointQueue overflow");
    // Must precede the write: it gives the first Push its slots and later stops Tail from
    // overwriting the oldest item.
    if (Count == int(Items.size())) Grow();
    Items[size_t(Tail)] = TPoint{X, Y};
    if (++Tail == int(Items.size())) Tail = 0;
    ++Count;
}

void TPointQueue::Pop(TPoint& Point) {
    if (IsEmpty()) throw TPointQueueError("TPointQueue underflow");
    Point = Items[size_t(Head)];
    if (++Head == int(Items.size())) Head = 0;
    --Count;
}

// ---- Program-wide state ----

namespace {
TProgressSink* progressBar = nullptr;
TLogSink* logMemo = nullptr;
TProgressSink* batchProgressBar = nullptr;
} // namespace

TProgressSink& ProgressBar() {
    return progressBar ? *progressBar : nullProgressSink();
}
TLogSink& LogMemo() {
    return logMemo ? *logMemo : nullLogSink();
}
TProgressSink& BatchProgressBar() {
    return batchProgressBar ? *batchProgressBar : nullProgressSink();
}

// Keeps the bare pointers without owning them, so a sink must outlive its registration. Passing
// null returns that output to the null sink.
void SetProgressControls(TProgressSink* Progress, TLogSink* Log) {
    progressBar = Progress;
    logMemo = Log;
}

void SetBatchProgressBar(TProgressSink* Progress) {
    batchProgressBar = Progress;
}

THistoryLimit HistoryLimit;
std::string ProgramFolderPath;
int LanguageIndex = 1;
std::string LanguageFile;
int LanguageCharset = 1;
std::string CurrentFileName;
std::string VersionText;

std::string ProgramFolder() {
    // Worked out on first use and then kept; a path already placed in ProgramFolderPath is
    // returned as it stands. The added slash lets callers append a file name directly.
    if (ProgramFolderPath.empty()) {
        std::string folder = programFolder().string();
        if (folder.empty() || folder.back() != '/') folder += '/';
        ProgramFolderPath = folder;
    }
    return ProgramFolderPath;
}

bool HistogramsNonEmpty(const THistogram& A, const THistogram& B, const THistogram& C) {
    const auto nonEmpty = [](const THistogram& h) {
        int64_t sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += h[size_t(i)];
        return sum != 0;
    };
    return nonEmpty(A) && nonEmpty(B) && nonEmpty(C);
}

// Cubic B-spline, zero beyond a distance of 2. Both pieces give 1/6 at distance 1, and samples at
// whole distances weigh 1/6, 2/3 and 1/6, which add up to 1.
double BSplineKernel(double x) {
    const double a = std::fabs(x);
    if (a < 1) return a * a * a / 2 - a * a + 2.0 / 3.0;
    if (a <= 2) return (2 - a) * (2 - a) * (2 - a) / 6;
    return 0;
}

// ---- HSL ----

void RGBToHSL(double R, double G, double B, double& H, double& S, double& L) {
    const double mx = std::max({R, G, B});
    const double mn = std::min({R, G, B});
    L = (mx + mn) / 2;
    // Greys leave here because d would be 0, and for black or white the saturation's divisor as
    // well.
    if (mx == mn) {
        S = 0;
        H = 0;
        return;
    }
    const double d = mx - mn;
    S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (R == mx)
        H = (G - B) / d;
    else if (G == mx)
        H = 2 + (B - R) / d;
    else
        H = 4 + (R - G) / d;
    H = H / 6;
    // H is a fraction of a turn. For (1, 0, 0.5) the red branch gives -0.5, then -1/12, which
    // becomes 11/12.
    if (H < 0) H = H + 1;
}

// One channel as a function of hue: it climbs from p to q over the first sixth of a turn, holds q
// until one half, falls back to p by two thirds and stays there. The wrap corrects a single turn,
// enough for a hue of 0..1 shifted by a third. Note the order of q before p.
double HueToRGB(double t, double q, double p) {
    if (t < 0) t = t + 1;
    if (t > 1) t = t - 1;
    const double x = 6 * t;
    if (x < 1) return p + (q - p) * x;
    if (t < 0.5) return q;
    if (x < 4) return p + (q - p) * (4 - x);
    return p;
}

// Q is the highest channel value and P the lowest, and their mean is L. S = 1 with L = 0.5 gives 1
// and 0.
void HSLSpan(double S, double L, double& Q, double& P) {
    Q = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    P = 2 * L - Q;
}

void HSLToRGB(double H, double S, double L, double& R, double& G, double& B) {
    if (S == 0) {
        R = G = B = L;
        return;
    }
    double q, p;
    HSLSpan(S, L, q, p);
    R = HueToRGB(H + 1.0 / 3.0, q, p);
    G = HueToRGB(H, q, p);
    B = HueToRGB(H - 1.0 / 3.0, q, p);
}

void ByteRGBToHSL(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& L) {
    RGBToHSL(R / 255.0, G / 255.0, B / 255.0, H, S, L);
}

namespace {
// Truncation of a component that may lie anywhere, into a byte.
uint8_t truncByte(double v) {
    if (!(v > 0)) return 0; // also NaN
    if (v >= 255) return 255;
    return uint8_t(v);
}
} // namespace

void HSLToByteRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B) {
    double r, g, b;
    HSLToRGB(H, S, L, r, g, b);
    // The fraction is dropped, not rounded: 127.9 becomes 127.
    R = truncByte(r * 255);
    G = truncByte(g * 255);
    B = truncByte(b * 255);
}

// ---- HSV ----

void RGBToHSV(double R, double G, double B, double& H, double& S, double& V) {
    // Channels come in as 0..255, unlike RGBToHSL's 0..1, and V is divided by 255 only at the end.
    // H is in degrees. Starting both extremes at R makes the else-if enough, since one value
    // cannot lie above the maximum and below the minimum.
    double mx = R, mn = R;
    for (double c : {G, B}) {
        if (c > mx)
            mx = c;
        else if (c < mn)
            mn = c;
    }
    const double d = mx - mn;
    V = mx;
    S = V == 0 ? 0 : d / V;
    if (S == 0)
        H = 0;
    else if (R == mx)
        H = 60 * (G - B) / d;
    else if (G == mx)
        H = 120 + 60 * (B - R) / d;
    else
        H = 240 + 60 * (R - G) / d;
    if (H < 0) H = H + 360;
    V = V / 255;
}

void HSVToRGB(double H, double S, double V, double& R, double& G, double& B) {
    if (S == 0) {
        R = G = B = V * 255;
        return;
    }
    // Hues outside [0, 360] wrap onto the circle; NaN reads as 0.
    double h = std::isfinite(H) ? std::fmod(H, 360.0) : 0.0;
    if (h < 0) h += 360;
    h = h / 60;
    // A tiny negative hue plus 360 can round to exactly 360, making h equal to 6; the remainder
    // then puts it in sector 0, with f = 0.
    const int i = int(h) % 6;
    const double f = h - int(h);
    // Within a sector p is the lowest channel, q the falling one and t the rising one. Hue 90 with
    // S = V = 1 gives sector 1, f = 0.5 and q = 0.5, so the result is (127.5, 255, 0).
    const double p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
    switch (i) {
    case 0:
        R = V, G = t, B = p;
        break;
    case 1:
        R = q, G = V, B = p;
        break;
    case 2:
        R = p, G = V, B = t;
        break;
    case 3:
        R = p, G = q, B = V;
        break;
    case 4:
        R = t, G = p, B = V;
        break;
    default:
        R = V, G = p, B = q;
        break;
    }
    R *= 255;
    G *= 255;
    B *= 255;
}

void ByteRGBToHSV(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& V) {
    RGBToHSV(R, G, B, H, S, V);
}

void HSVToByteRGB(double H, double S, double V, uint8_t& R, uint8_t& G, uint8_t& B) {
    double r, g, b;
    HSVToRGB(H, S, V, r, g, b);
    R = truncByte(r);
    G = truncByte(g);
    B = truncByte(b);
}

// ---- YCbCr and skin ----

void RGBToYCbCr(double R, double G, double B, double& Y, double& Cb, double& Cr) {
    Y = 0.299 * R + 0.587 * G + 0.114 * B;
    Cb = -0.1687 * R - 0.3313 * G + 0.5 * B + 128;
    Cr = 0.5 * R - 0.4187 * G - 0.0813 * B + 128;
}

void ByteRGBToYCbCr(uint8_t R, uint8_t G, uint8_t B, double& Y, double& Cb, double& Cr) {
    RGBToYCbCr(R, G, B, Y, Cb, Cr);
}

// Recentres and stretches the chroma of dark and bright pixels in place, so that one table can
// serve every brightness; Y from 125 to 188 leaves it untouched. At Y = 16 the Cb centre is 118
// and the width 23, so deviations grow by 46.97 / 23, about 2.04.
void NormalizeSkinCbCr(double Y, double& Cb, double& Cr) {
    if (Y < 125) {
        const double k = (125 - Y) * 10 / 109;
        const double cbCentre = 108 + k, crCentre = 154 - k;
        const double cbWidth = 23 + (Y - 16) * 23.97 / 109;
        const double crWidth = 20 + (Y - 16) * 18.76 / 109;
        Cb = (Cb - cbCentre) * 46.97 / cbWidth + 102.22;
        Cr = (Cr - crCentre) * 38.76 / crWidth + 159.78;
    } else if (Y > 188) {
        // At Y = 188 the width is 46.97 and the centre 108, so this branch joins the untouched
        // range without a step. The widths shrink as Y rises but stay positive up to 255, where
        // the Cr width is about 1.7.
        const double cbCentre = 108 + (Y - 188) * 10 / 52;
        const double crCentre = 144 - (Y - 188) * 12 / 52;
        const double cbWidth = 14 + (240 - Y) * 32.97 / 52;
        const double crWidth = 10 + (240 - Y) * 28.76 / 52;
        Cb = (Cb - cbCentre) * 46.97 / cbWidth + 108;
        Cr = (Cr - crCentre) * 38.76 / crWidth + 144;
    }
}

double SkinLikelihood(uint8_t R, uint8_t G, uint8_t B) {
    double Y, Cb, Cr;
    ByteRGBToYCbCr(R, G, B, Y, Cb, Cr);
    NormalizeSkinCbCr(Y, Cb, Cr);
    // Far outside the table (and NaN from a degenerate width) answer 0 before rounding.
    if (!(Cb > kSkinCbFirst - 1) || !(Cb < kSkinCbFirst + kSkinColumns) || !(Cr > kSkinCrFirst - 1) ||
        !(Cr < kSkinCrFirst + kSkinRows))
        return 0;
    const int cb = int(std::nearbyint(Cb)), cr = int(std::nearbyint(Cr));
    // The range is tested again because rounding can leave it: a Cb 0.8 below the first column
    // passes the test above, then rounds to column -1. Rows of the table follow Cr and columns Cb,
    // in units of 1/256.
    if (cb < kSkinCbFirst || cb >= kSkinCbFirst + kSkinColumns || cr < kSkinCrFirst ||
        cr >= kSkinCrFirst + kSkinRows)
        return 0;
    return SkinTable[cr - kSkinCrFirst][cb - kSkinCbFirst] / 256.0;
}

void SetPixelLuminance(uint8_t& R, uint8_t& G, uint8_t& B, double Y) {
    const float y0 = 0.299f * R + 0.587f * G + 0.114f * B;
    // The luma weights add up to 1, so adding d to each channel moves the luma by d and leaves the
    // chroma as it was.
    const float d = float(Y) - y0;
    float c[3] = {R + d, G + d, B + d};
    const float I = 0.596f * c[0] - 0.274f * c[1] - 0.322f * c[2];
    const float Q = 0.211f * c[0] - 0.523f * c[1] + 0.312f * c[2];
    const float chroma[3] = {0.956f * I + 0.621f * Q, -0.273f * I - 0.647f * Q, -1.104f * I + 1.701f * Q};
    // Pulls the chroma toward grey so that every channel beyond `limit` lands on it. A
    // channel without chroma (a grey past white or black) gives no finite factor, and
    // the chroma is never inverted: such pixels are left to the final clamp.
    const auto pullToward = [&](float limit, bool above) {
        float s = 255;
        for (int i = 0; i < 3; ++i) {
            const bool out = above ? c[i] > limit : c[i] < limit;
            // Solves for the factor that puts the channel on the limit; the smallest one, the
            // strongest pull, serves all three channels and so keeps the hue. A channel at 300
            // with chroma 100 gives (255 - 300) / 100 + 1 = 0.55, and 300 + 100 × (0.55 - 1) =
            // 255.
            const float factor = out ? (limit - c[i]) / chroma[i] + 1 : 255.0f;
            if (std::isfinite(factor)) s = std::min(s, factor);
        }
        s = std::max(s, 0.0f);
        for (int i = 0; i < 3; ++i)
            c[i] = c[i] + chroma[i] * (s - 1);
    };
    // One side is pulled per pixel, the bright one first; a channel still below 0 after that is
    // clamped by toByte.
    if (c[0] > 255 || c[1] > 255 || c[2] > 255)
        pullToward(255, true);
    else if (c[0] < 0 || c[1] < 0 || c[2] < 0)
        pullToward(0, false);
    const auto toByte = [](float v) {
        if (!(v > 0)) return uint8_t(0);
        return uint8_t(ClampByte(int(std::min(std::nearbyint(v), 1024.0f))));
    };
    R = toByte(c[0]);
    G = toByte(c[1]);
    B = toByte(c[2]);
}

// ---- Files, folders, strings, settings ----

bool DirectoryExistsQuiet(const std::string& Path) {
    // The error_code form does not throw for a path that is missing or cannot be examined; the
    // answer is then false.
    std::error_code error;
    return std::filesystem::is_directory(Path, error);
}

void SplitString(std::vector<std::string>& List, std::string_view Text, std::string_view Separator) {
    List.clear();
    // An empty separator would be found at every start without moving it on, and the loop would
    // not end. Otherwise empty pieces are kept: "a,,b" split at "," gives three entries, and an
    // empty text gives one empty entry.
    if (Separator.empty()) {
        List.emplace_back(Text);
        return;
    }
    size_t start = 0;
    while (true) {
        const size_t p = Text.find(Separator, start);
        if (p == std::string_view::npos) {
            List.emplace_back(Text.substr(start));
            return;
        }
        List.emplace_back(Text.substr(start, p - start));
        start = p + Separator.size();
    }
}

void LoadHistoryLimit() {
    HistoryLimit = THistoryLimit{};
    const auto steps = SettingsStore::user().readInteger(editionRoot() + "\\Properties", "HistoryLimit");
    // A missing value or a stored 0 keeps the default set just above.
    if (steps && *steps != 0) HistoryLimit.Steps = *steps;
}

void SelectLanguageFile() {
    struct Language {
        const char* file;
        int charset;
    };
    // LanguageIndex is a position in this table, so the order of the entries is part of its
    // meaning; the initial 1 is English.
    static constexpr Language kLanguages[] = {
        {"Thai.lng", 222},
        {"English.lng", 1},
        {"Chinese_PRC.lng", 134},
        {"Korean.lng", 129},
        {"Chinese_tradition.lng", 136},
        {"Spanish.lng", 222},
        {"Japanese.lng", 128},
        {"Italian.lng", 1},
        {"Indo.lng", 222},
    };
    // An index outside the table leaves the current file and charset in force.
    if (LanguageIndex < 0 || LanguageIndex >= int(std::size(kLanguages))) return;
    LanguageFile = kLanguages[LanguageIndex].file;
    LanguageCharset = kLanguages[LanguageIndex].charset;
}

namespace {

constexpr char kEnglishLanguageFile[] = "English.lng";
constexpr std::string_view kLanguageTextSection = "Form1";
// Language files hold a few hundred kilobytes.
constexpr uint64_t kMaxLanguageFileBytes = 16ull << 20;

// The file's texts, or nothing (with the reason) when it cannot serve as a language file.
std::optional<IniFile> ReadLanguageTexts(const std::filesystem::path& File, std::string& Reason) {
    std::vector<uint8_t> Bytes;
    try {
        Bytes = readFileBytes(File, kMaxLanguageFileBytes);
    } catch (const std::exception& Error) {
        Reason = Error.what();
        return std::nullopt;
    }
    const std::string_view Text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    if (!isValidUtf8(Text)) {
        Reason = "it is not UTF-8 text";
        return std::nullopt;
    }
    IniFile Texts = IniFile::parse(Text);
    // A file that parses but holds no keys in this section would leave the windows without texts,
    // so it is refused and the caller can fall back.
    if (Texts.keys(kLanguageTextSection).empty()) {
        Reason = "it has no [Form1] texts";
        return std::nullopt;
    }
    return Texts;
}

} // namespace

namespace {

// What tells a file apart from the one read before: its place and its state on disk.
struct TFileStamp {
    std::string Path;
    bool Found = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    mode_t Mode = 0;
    off_t Size = 0;
    timespec Modified{}, Changed{};

    explicit TFileStamp(const std::filesystem::path& File) : Path(File.string()) {
        struct stat Status {};
        Found = ::stat(File.c_str(), &Status) == 0;
        // A missing file keeps the zero fields, so two stamps of it compare equal and the read is
        // not repeated until the file appears.
        if (!Found) return;
        Device = Status.st_dev;
        Inode = Status.st_ino;
        Mode = Status.st_mode;
        Size = Status.st_size;
        Modified = Status.st_mtim;
        // The status change time also moves when a file's contents are replaced and its
        // modification time is set back.
        Changed = Status.st_ctim;
    }
    bool operator==(const TFileStamp& Other) const {
        const auto same = [](const timespec& A, const timespec& B) {
            return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
        };
        return Path == Other.Path && Found == Other.Found && Device == Other.Device && Inode == Other.Inode &&
               Mode == Other.Mode && Size == Other.Size && same(Modified, Other.Modified) &&
               same(Changed, Other.Changed);
    }
};

IniFile ReadLanguageFile(const std::filesystem::path& File) {
    std::string Reason;
    if (std::optional<IniFile> Texts = ReadLanguageTexts(File, Reason)) return *Texts;
    // English is itself the fallback, so when it was the file that failed, a second attempt is
    // pointless and the texts stay empty.
    if (LanguageFile == kEnglishLanguageFile) return {};
    logNoticeOnce("Language file " + LanguageFile + " cannot be used (" + Reason + "); " +
                  kEnglishLanguageFile + " is used in its place");
    return ReadLanguageTexts(dataPath(kEnglishLanguageFile), Reason).value_or(IniFile{});
}

} // namespace

std::shared_ptr<const IniFile> LoadLanguageFile() {
    static const auto kNone = std::make_shared<const IniFile>();
    if (LanguageFile.empty()) return kNone;
    // The texts are read again only when the file changed since the last read: a window
    // looks up hundreds of them at a time.
    static std::mutex Guard;
    static std::optional<TFileStamp> ReadStamp;
    static std::shared_ptr<const IniFile> Texts;
    const std::filesystem::path File = dataPath(LanguageFile);
    // Taken before the read: if the file changes while it is being read, the kept stamp is the
    // older one and the next call reads again.
    TFileStamp Stamp(File);
    const std::lock_guard<std::mutex> Lock(Guard);
    if (!ReadStamp || !(*ReadStamp == Stamp)) {
        // A new object replaces the old one instead of altering it, so callers still holding the
        // earlier pointer keep their texts intact. The stamp is stored last: if reading throws,
        // the old stamp remains and the next call tries again.
        Texts = std::make_shared<const IniFile>(ReadLanguageFile(File));
        ReadStamp = std::move(Stamp);
    }
    return Texts;
}

} // namespace tessel
