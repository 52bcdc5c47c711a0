// Marker files of layers (".qvl") and selections (".qvs"): records introduced by FF
// and a marker byte, fixed-width little-endian numbers. Readers check every size and
// length against the bytes left and parse into temporaries before changing the object.
#include <algorithm>
#include <climits>
#include <cmath>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "imaging/Transpose.h"
#include "imaging/dabElement.h"
#include "imaging/dabElement_detail.h"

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
            left_ = uint64_t(std::max<std::streamoff>(0, end - at));
            return;
        }
        Stream.clear();
        buffered_ = std::make_unique<std::istringstream>(
            std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()));
        in_ = buffered_.get();
        left_ = uint64_t(buffered_->str().size());
    }

    uint64_t Left() const { return left_; }
    bool AtEnd() const { return left_ == 0; }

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
// of about 4 MiB, never through a copy of the whole block. A strip's rows are a multiple
// of 16: whole transpose blocks, and whole bytes of a hard mask's bits.
int stripRows(size_t RowBytes, int H) {
    constexpr size_t kStripBytes = size_t(4) << 20;
    const size_t rows = std::max<size_t>(16, kStripBytes / std::max<size_t>(RowBytes, 1) / 16 * 16);
    return int(std::min<size_t>(rows, size_t(std::max(H, 1))));
}

template <class Strip> void forEachStrip(int H, int Rows, Strip&& strip) {
    for (int y0 = 0; y0 < H; y0 += Rows)
        strip(y0, std::min(Rows, H - y0));
}

std::unique_ptr<uint8_t[]> scratch(size_t Bytes) {
    return std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(Bytes, 1));
}

// Rows Y0 .. Y0 + Rows − 1 of a column-major W × H grid of bytes, as row-major rows.
void gridRowsOut(const uint8_t* Grid, int W, int H, int Y0, int Rows, uint8_t* To) {
    TransposeBytes(Grid + Y0, size_t(H), To, size_t(W), W, Rows);
}

// The reverse: row-major rows written into rows Y0 .. Y0 + Rows − 1 of the grid.
void gridRowsIn(const uint8_t* From, int W, int H, int Y0, int Rows, uint8_t* Grid) {
    TransposeBytes(From, size_t(W), Grid + Y0, size_t(H), Rows, W);
}

// The planes (W × H each, in the file's byte order) as the data of one block of
// interleaved rows.
void writePlanes(TMarkerWriter& Out, std::initializer_list<const TChannel*> Planes, int W, int H) {
    const size_t n = Planes.size();
    const int rows = stripRows(size_t(W) * n, H);
    const auto planar = scratch(size_t(W) * size_t(rows) * n), strip = scratch(size_t(W) * size_t(rows) * n);
    forEachStrip(H, rows, [&](int y0, int count) {
        const size_t pixels = size_t(W) * size_t(count);
        uint8_t* rowsOut = n == 1 ? strip.get() : planar.get();
        size_t c = 0;
        for (const TChannel* plane : Planes)
            gridRowsOut(plane->Pixels().data(), W, H, y0, count, rowsOut + c++ * pixels);
        for (c = 0; n > 1 && c < n; ++c) {
            const uint8_t* from = planar.get() + c * pixels;
            for (size_t i = 0; i < pixels; ++i)
                strip[i * n + c] = from[i];
        }
        Out.Data(strip.get(), pixels * n);
    });
}

// The data of a block of interleaved rows read into the planes (W × H each, in the
// file's byte order).
void readPlanes(TMarkerReader& In, std::initializer_list<TChannel*> Planes, int W, int H) {
    const size_t n = Planes.size();
    const int rows = stripRows(size_t(W) * n, H);
    const auto planar = scratch(size_t(W) * size_t(rows) * n), strip = scratch(size_t(W) * size_t(rows) * n);
    forEachStrip(H, rows, [&](int y0, int count) {
        const size_t pixels = size_t(W) * size_t(count);
        In.Read(strip.get(), pixels * n);
        const uint8_t* rowsIn = n == 1 ? strip.get() : planar.get();
        for (size_t c = 0; n > 1 && c < n; ++c) {
            uint8_t* to = planar.get() + c * pixels;
            for (size_t i = 0; i < pixels; ++i)
                to[i] = strip[i * n + c];
        }
        size_t c = 0;
        for (TChannel* plane : Planes)
            gridRowsIn(rowsIn + c++ * pixels, W, H, y0, count, plane->Pixels().data());
    });
}

static_assert(sizeof(bool) == 1, "hard-mask cells are read and written as bytes");

// A hard mask as the data of one block: row-major bits, the first pixel in the top bit.
void writeHardMask(TMarkerWriter& Out, const TBoolArray& Cells) {
    const int W = Cells.width(), H = Cells.height();
    const int rows = stripRows(size_t(W), H);
    const auto cells = scratch(size_t(W) * size_t(rows)), bits = scratch(size_t(W) * size_t(rows) / 8 + 1);
    forEachStrip(H, rows, [&](int y0, int count) {
        const size_t pixels = size_t(W) * size_t(count), bytes = (pixels + 7) / 8;
        gridRowsOut(reinterpret_cast<const uint8_t*>(Cells.data()), W, H, y0, count, cells.get());
        for (size_t b = 0; b < bytes; ++b) {
            const size_t first = b * 8, count = std::min<size_t>(8, pixels - first);
            uint8_t packed = 0;
            for (size_t k = 0; k < count; ++k)
                packed |= uint8_t((cells[first + k] != 0) << (7 - k));
            bits[b] = packed;
        }
        Out.Data(bits.get(), bytes);
    });
}

void readHardMask(TMarkerReader& In, TBoolArray& Cells) {
    const int W = Cells.width(), H = Cells.height();
    const int rows = stripRows(size_t(W), H);
    const auto cells = scratch(size_t(W) * size_t(rows)), bits = scratch(size_t(W) * size_t(rows) / 8 + 1);
    forEachStrip(H, rows, [&](int y0, int count) {
        const size_t pixels = size_t(W) * size_t(count);
        In.Read(bits.get(), (pixels + 7) / 8);
        for (size_t b = 0; b * 8 < pixels; ++b) {
            const size_t first = b * 8, count = std::min<size_t>(8, pixels - first);
            for (size_t k = 0; k < count; ++k)
                cells[first + k] = (bits[b] >> (7 - k)) & 1;
        }
        gridRowsIn(cells.get(), W, H, y0, count, reinterpret_cast<uint8_t*>(Cells.data()));
    });
}

} // namespace

// ---- layer ----

void TDABLayer::SaveToStream(std::ostream& Stream) const {
    TMarkerWriter out(Stream);
    out.Marker(kStart);
    out.Position(Left, Top);
    out.BlockHeader(W, H, Alpha ? kLayerRGBA : kLayerRGB);
    if (Alpha)
        writePlanes(out, {&B, &G, &R, Alpha.get()}, W, H);
    else
        writePlanes(out, {&B, &G, &R}, W, H);
    out.Marker(kBlockEnd);
    out.Marker(kEnd);
    out.Finish();
}

void TDABLayer::LoadFromStream(std::istream& Stream) {
    struct TPlanes {
        int W, H;
        TChannel R, G, B;
        std::unique_ptr<TChannel> Alpha;
    };
    std::optional<TPlanes> read;
    TMarkerReader in(Stream);
    const TMarkerRecords records = scanMarkerFile(in, false, [&](const TBlockHeader& header) {
        if (header.Type != kLayerRGB && header.Type != kLayerRGBA) return;
        const bool alpha = header.Type == kLayerRGBA;
        const int w = header.W, h = header.H;
        checkBlockSize(header, uint64_t(w) * uint64_t(h) * (alpha ? 4 : 3), in);
        read.emplace(TPlanes{w, h, TChannel(w, h), TChannel(w, h), TChannel(w, h),
                             alpha ? std::make_unique<TChannel>(w, h) : nullptr});
        if (alpha)
            readPlanes(in, {&read->B, &read->G, &read->R, read->Alpha.get()}, w, h);
        else
            readPlanes(in, {&read->B, &read->G, &read->R}, w, h);
    });
    if (read) {
        W = read->W;
        H = read->H;
        R = std::move(read->R);
        G = std::move(read->G);
        B = std::move(read->B);
        Alpha = std::move(read->Alpha);
    }
    SetPosition(records.Left, records.Top);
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
    writePlanes(out, {&Mask}, W, H);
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
    std::optional<TChannel> mask;
    std::optional<TBoolArray> hard;
    // The size every hard-mask block must have: the last mask block's, else the current.
    const auto maskW = [&] { return mask ? mask->Width() : W; };
    const auto maskH = [&] { return mask ? mask->Height() : H; };
    TMarkerReader in(Stream);
    const TMarkerRecords records = scanMarkerFile(in, true, [&](const TBlockHeader& header) {
        if (header.Type == kSelectionMask) {
            checkBlockSize(header, uint64_t(header.W) * uint64_t(header.H), in);
            mask.emplace(header.W, header.H);
            readPlanes(in, {&*mask}, header.W, header.H);
        } else if (header.Type == kSelectionHardMask) {
            checkBlockSize(header, hardMaskBytes(header.W, header.H), in);
            if (header.W != maskW() || header.H != maskH()) throw TDABFileError(kNotSupported);
            hard.emplace(header.W, header.H);
            readHardMask(in, *hard);
        }
    });
    if (hard && (hard->width() != maskW() || hard->height() != maskH())) throw TDABFileError(kNotSupported);

    if (mask) {
        W = mask->Width();
        H = mask->Height();
        Mask = std::move(*mask);
    }
    if (hard)
        HardMask = std::move(*hard);
    else if (HardMask.width() != W || HardMask.height() != H)
        HardMask.reset(0, 0);
    SetPosition(records.Left, records.Top);
    FeatherWidth = records.Feather / 100.0;
}

} // namespace tessel
