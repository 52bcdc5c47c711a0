// Marker files of layers (".qvl") and selections (".qvs"): records introduced by FF
// and a marker byte, fixed-width little-endian numbers. Readers check every size and
// length against the bytes left and parse into temporaries before changing the object.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "imaging/Lanes.h"
#include "imaging/Transpose.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_detail.h"
#include "platform/LargeBuffer.h"
#include "platform/Parallel.h"

namespace tessel {

namespace {

constexpr const char* kNotSupported = "File format not supported";
constexpr const char* kUnexpectedEnd = "Unexpected end of image.";
constexpr const char* kTooLarge = "Image too large";
constexpr const char* kCannotWrite = "Cannot write the file";

// Positions beyond this are no document's: rejecting them keeps Left + W in range.
constexpr int32_t kMaxPosition = 1 << 24;

enum : uint8_t {
    kMarker = 0xFF,
    kStart = 0xF0,
    kEnd = 0xF1,
    kBlock = 0xF2,
    kBlockEnd = 0xF3,
    kSkip = 0xA0,
    kPosition = 0xA1,
    kFeather = 0xA2,
};

enum : uint8_t { kLayerRGB = 1, kLayerRGBA = 2, kSelectionMask = 3, kSelectionHardMask = 4 };

uint64_t hardMaskBytes(uint64_t W, uint64_t H) {
    return (W * H + 7) / 8;
}

// Writes straight to the stream: the records' few bytes are gathered and handed over
// before each run of block data, which goes out as it is made.
class TMarkerWriter {
public:
    explicit TMarkerWriter(std::ostream& Stream) : out_(Stream) {}

    void Byte(uint8_t v) { bytes_.push_back(v); }
    void Marker(uint8_t m) {
        Byte(kMarker);
        Byte(m);
    }
    void U16(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            Byte(uint8_t(v >> shift));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void Position(int32_t Left, int32_t Top) {
        Marker(kPosition);
        U16(8);
        I32(Left);
        I32(Top);
    }
    void BlockHeader(int32_t W, int32_t H, uint8_t Type) {
        Marker(kBlock);
        I32(W);
        I32(H);
        Byte(Type);
    }
    void Data(const uint8_t* Bytes, size_t Count) {
        Flush();
        out_.write(reinterpret_cast<const char*>(Bytes), std::streamsize(Count));
    }
    void Finish() {
        Flush();
        out_.flush();
        if (!out_) throw TDABFileError(kCannotWrite);
    }

private:
    void Flush() {
        out_.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
        bytes_.clear();
    }

    std::ostream& out_;
    std::vector<uint8_t> bytes_;
};

// Reads from a stream whose remaining length is known; a stream that cannot seek is
// read whole first.
class TMarkerReader {
public:
    explicit TMarkerReader(std::istream& Stream) : in_(&Stream) {
        const std::streampos at = Stream.tellg();
        if (at != std::streampos(-1) && Stream.seekg(0, std::ios::end)) {
            const std::streampos end = Stream.tellg();
            Stream.seekg(at);
            start_ = at;
            left_ = length_ = uint64_t(std::max<std::streamoff>(0, end - at));
            return;
        }
        Stream.clear();
        buffered_ = std::make_unique<std::istringstream>(
            std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()));
        in_ = buffered_.get();
        start_ = 0;
        left_ = length_ = uint64_t(buffered_->str().size());
    }

    uint64_t Left() const { return left_; }
    bool AtEnd() const { return left_ == 0; }
    // Bytes read since the start, and a return to such a point.
    uint64_t Offset() const { return length_ - left_; }
    void Seek(uint64_t Offset) {
        in_->clear();
        if (Offset > length_ || !in_->seekg(start_ + std::streamoff(Offset)))
            throw TDABFileError(kUnexpectedEnd);
        left_ = length_ - Offset;
    }

    void Read(uint8_t* Data, uint64_t Count) {
        if (Count > left_) throw TDABFileError(kUnexpectedEnd);
        in_->read(reinterpret_cast<char*>(Data), std::streamsize(Count));
        if (uint64_t(in_->gcount()) != Count) throw TDABFileError(kUnexpectedEnd);
        left_ -= Count;
    }
    void Skip(uint64_t Count) {
        if (Count > left_) throw TDABFileError(kUnexpectedEnd);
        in_->seekg(std::streamoff(Count), std::ios::cur);
        if (!*in_) throw TDABFileError(kUnexpectedEnd);
        left_ -= Count;
    }
    uint8_t Byte() {
        uint8_t v = 0;
        Read(&v, 1);
        return v;
    }
    uint16_t U16() {
        uint8_t b[2];
        Read(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint32_t U32() {
        uint8_t b[4];
        Read(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t I32() { return int32_t(U32()); }

private:
    std::unique_ptr<std::istringstream> buffered_;
    std::istream* in_;
    std::streampos start_ = 0;
    uint64_t length_ = 0;
    uint64_t left_ = 0;
};

struct TBlockHeader {
    int32_t W = 0;
    int32_t H = 0;
    uint8_t Type = 0;
};

struct TMarkerRecords {
    int32_t Left = 0;
    int32_t Top = 0;
    uint32_t Feather = 0;
};

// Checks a block's size before its DataBytes are read: sides of at least 1, within the
// image limits, and data no longer than what is left of the file.
void checkBlockSize(const TBlockHeader& Header, uint64_t DataBytes, const TMarkerReader& In) {
    if (Header.W <= 0 || Header.H <= 0) throw TDABFileError(kNotSupported);
    if (!imageSizeAllowed(Header.W, Header.H)) throw TDABFileError(kTooLarge);
    if (DataBytes > In.Left()) throw TDABFileError(kUnexpectedEnd);
}

// Walks the records of a marker file up to FF F1 or the end of the stream. ReadBlock
// reads the data of each block it knows and nothing for others; FF F3 must follow.
// The feather record is read only WithFeather; other markers and stray bytes are passed.
template <class ReadBlock>
TMarkerRecords scanMarkerFile(TMarkerReader& In, bool WithFeather, ReadBlock&& readBlock) {
    if (In.Left() < 2 || In.Byte() != kMarker || In.Byte() != kStart) throw TDABFileError(kNotSupported);
    TMarkerRecords records;
    while (!In.AtEnd()) {
        if (In.Byte() != kMarker) continue;
        const uint8_t marker = In.Byte();
        if (marker == kEnd) break;
        switch (marker) {
        case kSkip:
            In.Skip(In.U16());
            break;
        case kPosition: {
            const uint16_t length = In.U16();
            if (length < 8) throw TDABFileError(kNotSupported);
            records.Left = In.I32();
            records.Top = In.I32();
            In.Skip(length - 8u);
            break;
        }
        case kFeather:
            if (!WithFeather) break;
            if (In.U16() != 4) throw TDABFileError(kNotSupported);
            records.Feather = In.U32();
            break;
        case kBlock: {
            TBlockHeader header;
            header.W = In.I32();
            header.H = In.I32();
            header.Type = In.Byte();
            readBlock(header);
            if (In.Left() < 2 || In.Byte() != kMarker || In.Byte() != kBlockEnd)
                throw TDABFileError(kUnexpectedEnd);
            break;
        }
        default:
            break;
        }
    }
    const auto far = [](int32_t v) { return v < -kMaxPosition || v > kMaxPosition; };
    if (far(records.Left) || far(records.Top)) throw TDABFileError(kNotSupported);
    return records;
}

// Blocks go between the planes and the file a strip of rows at a time through buffers
// of about 4 MiB, never through a copy of the whole block; a strip is converted on all
// cores, each job a run of its columns. A strip's rows are a multiple of 16: whole
// transpose blocks, and whole bytes of a hard mask's bits.
int stripRows(size_t RowBytes, int H) {
    constexpr size_t kStripBytes = size_t(4) << 20;
    const size_t rows = std::max<size_t>(16, kStripBytes / std::max<size_t>(RowBytes, 1) / 16 * 16);
    return int(std::min<size_t>(rows, size_t(std::max(H, 1))));
}

template <class Strip> void forEachStrip(int H, int Rows, Strip&& strip) {
    for (int y0 = 0; y0 < H; y0 += Rows)
        strip(y0, std::min(Rows, H - y0));
}

// Job(X0, X1) over runs of the columns 0 .. W − 1, on all cores.
template <class Job> void forEachColumnRun(int W, Job&& job) {
    parallelStrips(size_t(W), 256, [&](size_t x0, size_t x1) { job(int(x0), int(x1)); });
}

// A strip buffer of a few megabytes: its own mapping, given back whole when freed, so the
// heap never grows past its trim threshold to be handed back and faulted in again on the
// next strip.
LargeArray<uint8_t> stripBuffer(size_t Bytes) {
    return makeLargeArray<uint8_t>(std::max<size_t>(Bytes, 1));
}

// The calling thread's scratch of at least Bytes, kept for the thread's life (the worker
// pool's threads live as long as the program): a conversion job's planar rows, which would
// otherwise be allocated, freed and faulted in again by every job of every strip. Jobs
// that use it make no parallel calls, so no other job on the thread holds it meanwhile.
uint8_t* jobScratch(size_t Bytes) {
    thread_local std::unique_ptr<uint8_t[]> buffer;
    thread_local size_t capacity = 0;
    if (Bytes > capacity) {
        buffer = std::make_unique_for_overwrite<uint8_t[]>(Bytes);
        capacity = Bytes;
    }
    return buffer.get();
}

// Columns X0 .. X1 − 1 of rows Y0 .. Y0 + Rows − 1 of a column-major W × H grid of bytes,
// into the same place of Rows row-major rows of W bytes.
void gridRowsOut(const uint8_t* Grid, int H, int X0, int X1, int Y0, int Rows, int W, uint8_t* To) {
    TransposeBytes(Grid + size_t(X0) * size_t(H) + size_t(Y0), size_t(H), To + X0, size_t(W), X1 - X0, Rows);
}

// The reverse: that part of the row-major rows written into the grid.
void gridRowsIn(const uint8_t* From, int W, int X0, int X1, int Y0, int Rows, int H, uint8_t* Grid) {
    TransposeBytes(From + X0, size_t(W), Grid + size_t(X0) * size_t(H) + size_t(Y0), size_t(H), Rows,
                   X1 - X0);
}

typedef uint8_t TBytes16 __attribute__((vector_size(16)));

// Out[3i + c] = Plane c [i]: three planar runs as one run of interleaved pixels. Each
// 16 bytes out gather their bytes from the three planes by byte shuffles (index 16 picks
// a zero) joined by OR.
TESSEL_LANE_CLONES void interleave3(const uint8_t* A, const uint8_t* B, const uint8_t* C, uint8_t* Out,
                                    size_t Count) {
    const TBytes16 zero = {};
    size_t i = 0;
    for (; i + 16 <= Count; i += 16) {
        TBytes16 a, b, c;
        detail::loadLanes(a, A + i);
        detail::loadLanes(b, B + i);
        detail::loadLanes(c, C + i);
        const TBytes16 o0 =
            __builtin_shufflevector(a, zero, 0, 16, 16, 1, 16, 16, 2, 16, 16, 3, 16, 16, 4, 16, 16, 5) |
            __builtin_shufflevector(b, zero, 16, 0, 16, 16, 1, 16, 16, 2, 16, 16, 3, 16, 16, 4, 16, 16) |
            __builtin_shufflevector(c, zero, 16, 16, 0, 16, 16, 1, 16, 16, 2, 16, 16, 3, 16, 16, 4, 16);
        const TBytes16 o1 =
            __builtin_shufflevector(a, zero, 16, 16, 6, 16, 16, 7, 16, 16, 8, 16, 16, 9, 16, 16, 10, 16) |
            __builtin_shufflevector(b, zero, 5, 16, 16, 6, 16, 16, 7, 16, 16, 8, 16, 16, 9, 16, 16, 10) |
            __builtin_shufflevector(c, zero, 16, 5, 16, 16, 6, 16, 16, 7, 16, 16, 8, 16, 16, 9, 16, 16);
        const TBytes16 o2 =
            __builtin_shufflevector(a, zero, 16, 11, 16, 16, 12, 16, 16, 13, 16, 16, 14, 16, 16, 15, 16, 16) |
            __builtin_shufflevector(b, zero, 16, 16, 11, 16, 16, 12, 16, 16, 13, 16, 16, 14, 16, 16, 15, 16) |
            __builtin_shufflevector(c, zero, 10, 16, 16, 11, 16, 16, 12, 16, 16, 13, 16, 16, 14, 16, 16, 15);
        detail::storeLanes(Out + 3 * i, o0);
        detail::storeLanes(Out + 3 * i + 16, o1);
        detail::storeLanes(Out + 3 * i + 32, o2);
    }
    for (; i < Count; ++i) {
        Out[3 * i] = A[i];
        Out[3 * i + 1] = B[i];
        Out[3 * i + 2] = C[i];
    }
}

// The reverse: Plane c [i] = In[3i + c].
TESSEL_LANE_CLONES void deinterleave3(const uint8_t* In, uint8_t* A, uint8_t* B, uint8_t* C, size_t Count) {
    const TBytes16 zero = {};
    size_t i = 0;
    for (; i + 16 <= Count; i += 16) {
        TBytes16 v0, v1, v2;
        detail::loadLanes(v0, In + 3 * i);
        detail::loadLanes(v1, In + 3 * i + 16);
        detail::loadLanes(v2, In + 3 * i + 32);
        const TBytes16 a =
            __builtin_shufflevector(v0, zero, 0, 3, 6, 9, 12, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16) |
            __builtin_shufflevector(v1, zero, 16, 16, 16, 16, 16, 16, 2, 5, 8, 11, 14, 16, 16, 16, 16, 16) |
            __builtin_shufflevector(v2, zero, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 1, 4, 7, 10, 13);
        const TBytes16 b =
            __builtin_shufflevector(v0, zero, 1, 4, 7, 10, 13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16) |
            __builtin_shufflevector(v1, zero, 16, 16, 16, 16, 16, 0, 3, 6, 9, 12, 15, 16, 16, 16, 16, 16) |
            __builtin_shufflevector(v2, zero, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 2, 5, 8, 11, 14);
        const TBytes16 c =
            __builtin_shufflevector(v0, zero, 2, 5, 8, 11, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16) |
            __builtin_shufflevector(v1, zero, 16, 16, 16, 16, 16, 1, 4, 7, 10, 13, 16, 16, 16, 16, 16, 16) |
            __builtin_shufflevector(v2, zero, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 0, 3, 6, 9, 12, 15);
        detail::storeLanes(A + i, a);
        detail::storeLanes(B + i, b);
        detail::storeLanes(C + i, c);
    }
    for (; i < Count; ++i) {
        A[i] = In[3 * i];
        B[i] = In[3 * i + 1];
        C[i] = In[3 * i + 2];
    }
}

// One row of a run: N planar rows (plane c at Planar + c × PlaneBytes) of Count pixels as
// interleaved pixels, and back.
void interleave(const uint8_t* Planar, size_t PlaneBytes, size_t N, size_t Count, uint8_t* Out) {
    if (N == 3) {
        interleave3(Planar, Planar + PlaneBytes, Planar + 2 * PlaneBytes, Out, Count);
        return;
    }
    for (size_t c = 0; c < N; ++c)
        for (size_t i = 0; i < Count; ++i)
            Out[i * N + c] = Planar[c * PlaneBytes + i];
}

void deinterleave(const uint8_t* In, size_t PlaneBytes, size_t N, size_t Count, uint8_t* Planar) {
    if (N == 3) {
        deinterleave3(In, Planar, Planar + PlaneBytes, Planar + 2 * PlaneBytes, Count);
        return;
    }
    for (size_t c = 0; c < N; ++c)
        for (size_t i = 0; i < Count; ++i)
            Planar[c * PlaneBytes + i] = In[i * N + c];
}

// Strips of a block in batches, one strip per worker: a batch is converted in one
// parallel loop whose jobs are runs of columns of its strips, each run small enough for
// its planar rows to stay in the core's cache.
class TStripBatches {
public:
    TStripBatches(int W, int H, size_t N)
        : W_(W), H_(H), N_(N), Rows_(stripRows(size_t(W) * N, H)), Strips_((H + Rows_ - 1) / Rows_),
          Batch_(std::min<int>(Strips_, int(std::max(1u, parallelWorkers())))),
          Runs_(
              int(std::clamp<size_t>(size_t(W) * size_t(Rows_) * N / kRunBytes, 1, size_t(std::max(W, 1))))) {
        for (int i = 0; i < Batch_; ++i)
            Buffers_.push_back(stripBuffer(size_t(W) * size_t(Rows_) * N));
    }

    // For each batch: Before(strip, y0, rows, buffer) for its strips in order, then
    // Convert(y0, rows, x0, x1, buffer, planar) over all runs of its strips on all cores,
    // then After(...) for its strips in order.
    template <class Before, class Convert, class After>
    void Run(Before&& before, Convert&& convert, After&& after) {
        for (int s0 = 0; s0 < Strips_; s0 += Batch_) {
            const int s1 = std::min(s0 + Batch_, Strips_);
            for (int s = s0; s < s1; ++s)
                before(y0(s), rows(s), Buffers_[size_t(s - s0)].get());
            parallelFor(size_t(s1 - s0) * size_t(Runs_), [&](size_t job) {
                const int s = s0 + int(job / size_t(Runs_)), run = int(job % size_t(Runs_));
                const int x0 = int(int64_t(W_) * run / Runs_), x1 = int(int64_t(W_) * (run + 1) / Runs_);
                uint8_t* const planar = jobScratch(size_t(x1 - x0) * size_t(Rows_) * N_);
                convert(y0(s), rows(s), x0, x1, Buffers_[size_t(s - s0)].get(), planar);
            });
            for (int s = s0; s < s1; ++s)
                after(y0(s), rows(s), Buffers_[size_t(s - s0)].get());
        }
    }

private:
    static constexpr size_t kRunBytes = size_t(256) << 10;
    int y0(int Strip) const { return Strip * Rows_; }
    int rows(int Strip) const { return std::min(Rows_, H_ - y0(Strip)); }

    int W_, H_;
    size_t N_;
    int Rows_, Strips_, Batch_, Runs_;
    std::vector<LargeArray<uint8_t>> Buffers_;
};

// The planes (column-major W × H grids, in the file's byte order) as the data of one
// block of interleaved rows.
void writePlanes(TMarkerWriter& Out, std::initializer_list<const uint8_t*> Planes, int W, int H) {
    const size_t n = Planes.size();
    TStripBatches(W, H, n).Run(
        [](int, int, uint8_t*) {},
        [&](int y0, int count, int x0, int x1, uint8_t* strip, uint8_t* planar) {
            const int run = x1 - x0;
            const size_t pixels = size_t(run) * size_t(count);
            if (n == 1) { // straight into the strip
                TransposeBytes(*Planes.begin() + size_t(x0) * size_t(H) + size_t(y0), size_t(H), strip + x0,
                               size_t(W), run, count);
                return;
            }
            size_t c = 0;
            for (const uint8_t* plane : Planes)
                TransposeBytes(plane + size_t(x0) * size_t(H) + size_t(y0), size_t(H), planar + c++ * pixels,
                               size_t(run), run, count);
            for (int r = 0; r < count; ++r)
                interleave(planar + size_t(r) * size_t(run), pixels, n, size_t(run),
                           strip + (size_t(r) * size_t(W) + size_t(x0)) * n);
        },
        [&](int, int count, uint8_t* strip) { Out.Data(strip, size_t(W) * size_t(count) * n); });
}

// The data of a block of interleaved rows read into the planes (column-major W × H grids,
// in the file's byte order).
void readPlanes(TMarkerReader& In, std::initializer_list<uint8_t*> Planes, int W, int H) {
    const size_t n = Planes.size();
    TStripBatches(W, H, n).Run(
        [&](int, int count, uint8_t* strip) { In.Read(strip, size_t(W) * size_t(count) * n); },
        [&](int y0, int count, int x0, int x1, uint8_t* strip, uint8_t* planar) {
            const int run = x1 - x0;
            const size_t pixels = size_t(run) * size_t(count);
            if (n == 1) { // straight from the strip
                TransposeBytes(strip + x0, size_t(W), *Planes.begin() + size_t(x0) * size_t(H) + size_t(y0),
                               size_t(H), count, run);
                return;
            }
            for (int r = 0; r < count; ++r)
                deinterleave(strip + (size_t(r) * size_t(W) + size_t(x0)) * n, pixels, n, size_t(run),
                             planar + size_t(r) * size_t(run));
            size_t c = 0;
            for (uint8_t* plane : Planes)
                TransposeBytes(planar + c++ * pixels, size_t(run),
                               plane + size_t(x0) * size_t(H) + size_t(y0), size_t(H), count, run);
        },
        [](int, int, uint8_t*) {});
}

static_assert(sizeof(bool) == 1, "hard-mask cells are read and written as bytes");

// Eight cells (bytes, any non-zero value selected) as one byte of bits, the first cell in
// the top bit: each cell becomes 0 or 1, and the multiply gathers cell k into bit 63 − k
// with no carries between the products.
uint8_t packCells(const uint8_t* Cells) {
    uint64_t x;
    std::memcpy(&x, Cells, 8);
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kTop = 0x8080808080808080ull;
    x = ((((x & kLow7) + kLow7) | x) & kTop) >> 7;
    return uint8_t((x * 0x8040201008040201ull) >> 56);
}

// The reverse, for every byte: eight cells of 0 or 1.
const std::array<uint64_t, 256>& cellsOfByte() {
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> cells{};
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                cells[size_t(b)] |= uint64_t((b >> (7 - k)) & 1) << (8 * k);
        return cells;
    }();
    return table;
}

// A hard mask as the data of one block: row-major bits, the first pixel in the top bit.
void writeHardMask(TMarkerWriter& Out, const TBoolArray& Cells) {
    const int W = Cells.width(), H = Cells.height();
    const int rows = stripRows(size_t(W), H);
    const auto cells = stripBuffer(size_t(W) * size_t(rows) + 8),
               bits = stripBuffer(size_t(W) * size_t(rows) / 8 + 1);
    forEachStrip(H, rows, [&](int y0, int count) {
        const size_t pixels = size_t(W) * size_t(count), bytes = (pixels + 7) / 8;
        forEachColumnRun(W, [&](int x0, int x1) {
            gridRowsOut(reinterpret_cast<const uint8_t*>(Cells.data()), H, x0, x1, y0, count, W, cells.get());
        });
        std::memset(cells.get() + pixels, 0, 8); // the last byte's missing cells
        parallelStrips(bytes, 4096, [&](size_t b0, size_t b1) {
            for (size_t b = b0; b < b1; ++b)
                bits[b] = packCells(cells.get() + 8 * b);
        });
        Out.Data(bits.get(), bytes);
    });
}

void readHardMask(TMarkerReader& In, TBoolArray& Cells) {
    const int W = Cells.width(), H = Cells.height();
    const int rows = stripRows(size_t(W), H);
    const auto cells = stripBuffer(size_t(W) * size_t(rows) + 8),
               bits = stripBuffer(size_t(W) * size_t(rows) / 8 + 1);
    const std::array<uint64_t, 256>& unpacked = cellsOfByte();
    forEachStrip(H, rows, [&](int y0, int count) {
        const size_t pixels = size_t(W) * size_t(count), bytes = (pixels + 7) / 8;
        In.Read(bits.get(), bytes);
        parallelStrips(bytes, 4096, [&](size_t b0, size_t b1) {
            for (size_t b = b0; b < b1; ++b)
                std::memcpy(cells.get() + 8 * b, &unpacked[bits[b]], 8);
        });
        forEachColumnRun(W, [&](int x0, int x1) {
            gridRowsIn(cells.get(), W, x0, x1, y0, count, H, reinterpret_cast<uint8_t*>(Cells.data()));
        });
    });
}

} // namespace

// ---- two-pass reading ----

struct TMarkerFile::TReader {
    explicit TReader(std::istream& Stream) : In(Stream) {}
    TMarkerReader In;
};

TMarkerFile::TMarkerFile(std::istream& Stream, TContent Content, int SelectionW, int SelectionH)
    : Reader_(std::make_unique<TReader>(Stream)) {
    TMarkerReader& in = Reader_->In;
    const bool selection = Content == TContent::Selection;
    // The size every hard-mask block must have: the last mask block's, else the one given.
    const auto maskW = [&] { return Pixels_.W > 0 ? Pixels_.W : SelectionW; };
    const auto maskH = [&] { return Pixels_.W > 0 ? Pixels_.H : SelectionH; };
    const TMarkerRecords records = scanMarkerFile(in, selection, [&](const TBlockHeader& header) {
        const auto note = [&](TBlockAt& Block, uint64_t DataBytes, bool Alpha) {
            Block = {header.W, header.H, Alpha, in.Offset()};
            in.Skip(DataBytes);
        };
        const uint64_t area = uint64_t(header.W) * uint64_t(header.H);
        if (!selection && (header.Type == kLayerRGB || header.Type == kLayerRGBA)) {
            const bool alpha = header.Type == kLayerRGBA;
            checkBlockSize(header, area * (alpha ? 4 : 3), in);
            note(Pixels_, area * (alpha ? 4 : 3), alpha);
        } else if (selection && header.Type == kSelectionMask) {
            checkBlockSize(header, area, in);
            note(Pixels_, area, false);
        } else if (selection && header.Type == kSelectionHardMask) {
            checkBlockSize(header, hardMaskBytes(header.W, header.H), in);
            if (header.W != maskW() || header.H != maskH()) throw TDABFileError(kNotSupported);
            note(Hard_, hardMaskBytes(header.W, header.H), false);
        }
    });
    if (HasHardMask() && (Hard_.W != maskW() || Hard_.H != maskH())) throw TDABFileError(kNotSupported);
    Left_ = records.Left;
    Top_ = records.Top;
    Feather_ = records.Feather;
}

TMarkerFile::~TMarkerFile() = default;

namespace {
template <class Grid> void requireSize(const Grid& Plane, int W, int H) {
    if (Plane.width() != W || Plane.height() != H)
        throw std::invalid_argument("TMarkerFile: planes of another size than the block's");
}
} // namespace

void TMarkerFile::ReadColour(TPixelArray& R, TPixelArray& G, TPixelArray& B, TPixelArray* Alpha) {
    const int w = Pixels_.W, h = Pixels_.H;
    for (const TPixelArray* plane : {&R, &G, &B})
        requireSize(*plane, w, h);
    if (Pixels_.Alpha) {
        if (!Alpha) throw std::invalid_argument("TMarkerFile: the block's alpha plane has nowhere to go");
        requireSize(*Alpha, w, h);
    }
    Reader_->In.Seek(Pixels_.At);
    if (Pixels_.Alpha)
        readPlanes(Reader_->In, {B.data(), G.data(), R.data(), Alpha->data()}, w, h);
    else
        readPlanes(Reader_->In, {B.data(), G.data(), R.data()}, w, h);
}

void TMarkerFile::ReadMask(TPixelArray& Mask) {
    requireSize(Mask, Pixels_.W, Pixels_.H);
    Reader_->In.Seek(Pixels_.At);
    readPlanes(Reader_->In, {Mask.data()}, Pixels_.W, Pixels_.H);
}

void TMarkerFile::ReadHardMask(TBoolArray& HardMask) {
    requireSize(HardMask, Hard_.W, Hard_.H);
    Reader_->In.Seek(Hard_.At);
    readHardMask(Reader_->In, HardMask);
}

// ---- layer ----

void TDABLayer::SaveToStream(std::ostream& Stream) const {
    TMarkerWriter out(Stream);
    out.Marker(kStart);
    out.Position(Left, Top);
    out.BlockHeader(W, H, Alpha ? kLayerRGBA : kLayerRGB);
    if (Alpha)
        writePlanes(out, {B.Pixels().data(), G.Pixels().data(), R.Pixels().data(), Alpha->Pixels().data()}, W,
                    H);
    else
        writePlanes(out, {B.Pixels().data(), G.Pixels().data(), R.Pixels().data()}, W, H);
    out.Marker(kBlockEnd);
    out.Marker(kEnd);
    out.Finish();
}

void TDABLayer::LoadFromStream(std::istream& Stream) {
    TMarkerFile file(Stream, TMarkerFile::TContent::Layer);
    const int w = file.Width(), h = file.Height();
    TPixelArray r(w, h), g(w, h), b(w, h);
    std::optional<TPixelArray> alpha;
    if (file.HasAlpha()) alpha.emplace(w, h);
    if (w > 0) file.ReadColour(r, g, b, alpha ? &*alpha : nullptr);
    AdoptFile(file, std::move(r), std::move(g), std::move(b), std::move(alpha));
}

void TDABLayer::AdoptFile(const TMarkerFile& File, TPixelArray NewR, TPixelArray NewG, TPixelArray NewB,
                          std::optional<TPixelArray> NewAlpha) {
    if (File.Width() > 0) {
        const int w = File.Width(), h = File.Height();
        for (const TPixelArray* plane : {&NewR, &NewG, &NewB})
            requireSize(*plane, w, h);
        if (File.HasAlpha() && !NewAlpha)
            throw std::invalid_argument("TDABLayer::AdoptFile: the file's alpha plane is missing");
        if (NewAlpha) requireSize(*NewAlpha, w, h);
        W = w;
        H = h;
        R = TChannel(std::move(NewR));
        G = TChannel(std::move(NewG));
        B = TChannel(std::move(NewB));
        Alpha = File.HasAlpha() ? std::make_unique<TChannel>(std::move(*NewAlpha)) : nullptr;
    }
    SetPosition(File.Left(), File.Top());
}

// ---- selection ----

void TDABSelect::SaveToStream(std::ostream& Stream) const {
    TMarkerWriter out(Stream);
    out.Marker(kStart);
    out.Position(Left, Top);
    out.Marker(kFeather);
    out.U16(4);
    // Hundredths of a pixel, unsigned as the reader takes them.
    const double feather = std::nearbyint(FeatherWidth * 100);
    out.U32(feather > 0 ? uint32_t(std::min(feather, double(UINT32_MAX))) : 0);
    out.BlockHeader(W, H, kSelectionMask);
    writePlanes(out, {Mask.Pixels().data()}, W, H);
    out.Marker(kBlockEnd);
    if (HasHardMask()) {
        out.BlockHeader(W, H, kSelectionHardMask);
        if (HardMask.width() == W && HardMask.height() == H) {
            writeHardMask(out, HardMask);
        } else { // written at the selection's size, as the reader expects
            TBoolArray fitted(W, H);
            detail::copyOverlap(fitted, 0, 0, HardMask, 0, 0);
            writeHardMask(out, fitted);
        }
        out.Marker(kBlockEnd);
    }
    out.Marker(kEnd);
    out.Finish();
}

void TDABSelect::LoadFromStream(std::istream& Stream) {
    TMarkerFile file(Stream, TMarkerFile::TContent::Selection, W, H);
    TPixelArray mask(file.Width(), file.Height());
    if (file.Width() > 0) file.ReadMask(mask);
    std::optional<TBoolArray> hard;
    if (file.HasHardMask()) {
        hard.emplace(file.HardMaskWidth(), file.HardMaskHeight());
        file.ReadHardMask(*hard);
    }
    AdoptFile(file, std::move(mask), std::move(hard));
}

void TDABSelect::AdoptFile(const TMarkerFile& File, TPixelArray NewMask,
                           std::optional<TBoolArray> NewHardMask) {
    if (File.Width() > 0) {
        requireSize(NewMask, File.Width(), File.Height());
        W = File.Width();
        H = File.Height();
        Mask = TChannel(std::move(NewMask));
    }
    if (NewHardMask)
        HardMask = std::move(*NewHardMask);
    else if (HardMask.width() != W || HardMask.height() != H)
        HardMask.reset(0, 0);
    SetPosition(File.Left(), File.Top());
    FeatherWidth = File.FeatherWidth();
}

} // namespace tessel
