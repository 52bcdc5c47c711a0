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

class TMarkerWriter {
public:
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
    // Block header, then Count data bytes for the caller to fill.
    uint8_t* Block(int32_t W, int32_t H, uint8_t Type, size_t Count) {
        Marker(kBlock);
        I32(W);
        I32(H);
        Byte(Type);
        const size_t at = bytes_.size();
        bytes_.resize(at + Count);
        return bytes_.data() + at;
    }
    void WriteTo(std::ostream& Stream) const {
        Stream.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
        Stream.flush();
        if (!Stream) throw TDABFileError(kCannotWrite);
    }

private:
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
    std::vector<uint8_t> Bytes(uint64_t Count) {
        if (Count > left_) throw TDABFileError(kUnexpectedEnd);
        std::vector<uint8_t> data(Count);
        Read(data.data(), Count);
        return data;
    }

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

} // namespace

// ---- layer ----

void TDABLayer::SaveToStream(std::ostream& Stream) const {
    TMarkerWriter out;
    out.Marker(kStart);
    out.Position(Left, Top);
    const size_t channels = Alpha ? 4 : 3;
    uint8_t* data = out.Block(W, H, Alpha ? kLayerRGBA : kLayerRGB, size_t(W) * size_t(H) * channels);
    detail::planesToInterleaved({&B, &G, &R, Alpha.get()}, data, {W, H, channels, size_t(W) * channels});
    out.Marker(kBlockEnd);
    out.Marker(kEnd);
    out.WriteTo(Stream);
}

void TDABLayer::LoadFromStream(std::istream& Stream) {
    struct TBlock {
        TBlockHeader Header;
        std::vector<uint8_t> Data;
    };
    std::optional<TBlock> block;
    TMarkerReader in(Stream);
    const TMarkerRecords records = scanMarkerFile(in, false, [&](const TBlockHeader& header) {
        if (header.Type != kLayerRGB && header.Type != kLayerRGBA) return;
        const uint64_t bytes = uint64_t(header.W) * uint64_t(header.H) * (header.Type == kLayerRGBA ? 4 : 3);
        checkBlockSize(header, bytes, in);
        block = TBlock{header, in.Bytes(bytes)};
    });
    if (!block) {
        SetPosition(records.Left, records.Top);
        return;
    }

    const int w = block->Header.W, h = block->Header.H;
    const size_t channels = block->Header.Type == kLayerRGBA ? 4 : 3;
    TChannel r(w, h), g(w, h), b(w, h);
    std::unique_ptr<TChannel> alpha = channels == 4 ? std::make_unique<TChannel>(w, h) : nullptr;
    detail::interleavedToPlanes(block->Data.data(), {w, h, channels, size_t(w) * channels},
                                {&b, &g, &r, alpha.get()});

    W = w;
    H = h;
    R = std::move(r);
    G = std::move(g);
    B = std::move(b);
    Alpha = std::move(alpha);
    SetPosition(records.Left, records.Top);
}

// ---- selection ----

void TDABSelect::SaveToStream(std::ostream& Stream) const {
    TMarkerWriter out;
    out.Marker(kStart);
    out.Position(Left, Top);
    out.Marker(kFeather);
    out.U16(4);
    // Hundredths of a pixel, unsigned as the reader takes them.
    const double feather = std::nearbyint(FeatherWidth * 100);
    out.U32(feather > 0 ? uint32_t(std::min(feather, double(UINT32_MAX))) : 0);
    Mask.CopyToBuffer(out.Block(W, H, kSelectionMask, size_t(W) * size_t(H)), W, H);
    out.Marker(kBlockEnd);
    if (HasHardMask()) {
        std::vector<uint8_t> rows(size_t(W) * size_t(H));
        detail::cellsAsPlane(HardMask, Left, Top).CopyToBuffer(rows.data(), W, H);
        uint8_t* bits = out.Block(W, H, kSelectionHardMask, hardMaskBytes(W, H));
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]) bits[i / 8] |= uint8_t(0x80 >> (i % 8));
        out.Marker(kBlockEnd);
    }
    out.Marker(kEnd);
    out.WriteTo(Stream);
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
            const std::vector<uint8_t> rows = in.Bytes(uint64_t(header.W) * uint64_t(header.H));
            mask.emplace(header.W, header.H);
            mask->CopyFromBuffer(rows.data(), header.W, header.H);
        } else if (header.Type == kSelectionHardMask) {
            checkBlockSize(header, hardMaskBytes(header.W, header.H), in);
            if (header.W != maskW() || header.H != maskH()) throw TDABFileError(kNotSupported);
            const std::vector<uint8_t> bits = in.Bytes(hardMaskBytes(header.W, header.H));
            std::vector<uint8_t> rows(size_t(header.W) * size_t(header.H));
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] = (bits[i / 8] << (i % 8)) & 0x80 ? 255 : 0;
            TChannel cells(header.W, header.H);
            cells.CopyFromBuffer(rows.data(), header.W, header.H);
            hard.emplace();
            detail::bytesToCells(cells.Pixels(), *hard);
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
