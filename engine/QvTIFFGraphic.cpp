/*
 * Reads templates: TIFF data behind a two-byte "Qv" mark, with the picture on the first page and a
 * thumbnail on the second. A page is parsed into properties and sorted directory entries, which
 * stay in the object; the strip and pixel decoding then work from that state, so they must be
 * given the same stream that was parsed last. Loading a thumbnail from disk uses the same path
 * over a sparse copy of the file, into which the needed ranges are read first. Reads outside the
 * stream surface as ImageFileError.
 */
#include "engine/QvTIFFGraphic.h"

#include "engine/Bmp2Tiff.h"
#include "imageio/ByteOrder.h"
#include "imageio/ImageFile.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

constexpr const char* kFormatError = "Cannot load image. Invalid or unexpected TIF/TIFF image format.";
constexpr const char* kCompressionError =
    "Cannot load image. The compression scheme is not supported for TIF/TIFF files.";
constexpr const char* kTruncated = "Cannot load image. The TIF/TIFF file ends before its data.";
// Pages past this index are not looked for: templates have two.
constexpr int kMaxPageIndex = 63;

enum : uint16_t {
    TagWidth = 256,
    TagHeight = 257,
    TagBitsPerSample = 258,
    TagCompression = 259,
    TagPhotometric = 262,
    TagStripOffsets = 273,
    TagSamplesPerPixel = 277,
    TagRowsPerStrip = 278,
    TagStripByteCounts = 279,
    TagXResolution = 282,
    TagYResolution = 283,
    TagPlanarConfig = 284,
    TagResolutionUnit = 296,
    TagSoftware = 305,
    TagTileWidth = 322,
    TagTileLength = 323,
    TagExtraSamples = 338,
};

// Bytes per value of a TIFF field type; 0 for an unknown type, which the integer reader refuses.
uint32_t typeSize(uint16_t type) {
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4: // LONG
    case 9: // SLONG
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
        return 8;
    default:
        return 0;
    }
}

// Reads the values of the entries of one directory; every read is bounds-checked.
class EntryReader {
public:
    // Keeps references only, so the file reader and the entries must outlive it.
    EntryReader(const ByteReader& file, const std::vector<TTiffEntry>& entries)
        : file_(file), entries_(entries) {}

    // The binary search needs entries sorted by tag; among duplicates it finds the first.
    const TTiffEntry* find(uint16_t tag) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), tag,
                                   [](const TTiffEntry& e, uint16_t t) { return e.Tag < t; });
        return it != entries_.end() && it->Tag == tag ? &*it : nullptr;
    }

    // Where the entry's values lie: inside the entry when they fit in four bytes.
    uint64_t dataPosition(const TTiffEntry& e) const {
        // Two SHORTs take 4 bytes and sit in the entry itself; three take 6, so the entry holds
        // their offset. The product is 64-bit, as a large Count would overflow 32 bits.
        return uint64_t(e.Count) * typeSize(e.Type) <= 4 ? e.ValuePosition : e.Value;
    }

    // Value `index` of a BYTE, SHORT or LONG entry.
    uint32_t integer(const TTiffEntry& e, uint32_t index) const {
        // Text, eight-byte and unknown types are refused; types 6 to 9 pass by their size and are
        // read as unsigned.
        const uint32_t size = typeSize(e.Type);
        if (index >= e.Count || (size != 1 && size != 2 && size != 4) || e.Type == 2)
            throw ImageFileError(kFormatError);
        const uint64_t at = dataPosition(e) + uint64_t(index) * size;
        return size == 1 ? file_.u8(at) : size == 2 ? file_.u16(at) : file_.u32(at);
    }

    // The fallback covers a missing or empty entry only; one of an unsuitable type still throws.
    uint32_t integer(uint16_t tag, uint32_t fallback) const {
        const TTiffEntry* e = find(tag);
        return e && e->Count > 0 ? integer(*e, 0) : fallback;
    }

    // A rational takes eight bytes and never fits in the entry, so Value is always an offset:
    // numerator first, denominator four bytes on. Returns 0 when absent, of another type or
    // divided by zero.
    double rational(uint16_t tag) const {
        const TTiffEntry* e = find(tag);
        if (!e || e->Type != 5 || e->Count == 0) return 0;
        const uint32_t den = file_.u32(e->Value + 4);
        return den == 0 ? 0 : double(file_.u32(e->Value)) / den;
    }

    std::string text(uint16_t tag) const {
        const TTiffEntry* e = find(tag);
        if (!e || e->Type != 2) return {};
        const uint8_t* p = file_.at(dataPosition(*e), e->Count);
        // All Count bytes are kept, so a closing NUL that is counted stays in the string.
        return std::string(reinterpret_cast<const char*>(p), e->Count);
    }

private:
    const ByteReader& file_;
    const std::vector<TTiffEntry>& entries_;
};

// Needs at least three bytes; callers check the size or the whole header first.
bool bigEndianOf(std::span<const uint8_t> s) {
    return s[2] == 'M';
}

// A template's offsets are 32-bit: nothing past this many bytes can belong to it.
constexpr uint64_t kMaxTemplateBytes = uint64_t(UINT32_MAX) + 1;

// A file's bytes at their own offsets, of which only the ranges fetched are read from
// disk; the rest reads as zeros and takes no memory.
class SparseFile {
public:
    explicit SparseFile(const std::filesystem::path& name) {
        // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0) throw ImageFileError(systemError("Cannot open " + inQuotes(name.string())).what());
        struct stat info {};
        // The destructor does not run when a constructor throws, so the failure paths from here on
        // close the descriptor themselves.
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd_);
            throw ImageFileError("Not a file: " + inQuotes(name.string()));
        }
        size_ = std::min<uint64_t>(uint64_t(info.st_size), kMaxTemplateBytes);
        // A mapping of length zero would fail; an empty file keeps a null pointer and an empty
        // span.
        if (size_ == 0) return;
        // An anonymous mapping as long as the file keeps file offsets and memory offsets equal.
        // Pages get memory only when touched, and NORESERVE sets no swap aside for the rest.
        void* map = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED) {
            ::close(fd_);
            throw ImageFileError("Not enough memory to read " + inQuotes(name.string()));
        }
        bytes_ = static_cast<uint8_t*>(map);
    }
    SparseFile(const SparseFile&) = delete;
    SparseFile& operator=(const SparseFile&) = delete;
    ~SparseFile() {
        if (bytes_) ::munmap(bytes_, size_);
        ::close(fd_);
    }

    // Reads the bytes [at, at + count) that lie inside the file; a file that has shrunk
    // leaves zeros.
    void fetch(uint64_t at, uint64_t count) {
        if (at >= size_) return;
        // Cannot wrap, since at is below size_ here.
        count = std::min(count, size_ - at);
        while (count > 0) {
            // May return fewer bytes than asked, so the loop advances by what arrived; an
            // interrupted call is repeated, and other errors end the fetch quietly.
            const ssize_t n = ::pread(fd_, bytes_ + at, count, off_t(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            at += uint64_t(n);
            count -= uint64_t(n);
        }
    }

    // Covers the whole file, fetched or not, and shows later fetches too; it must not outlive this
    // object.
    std::span<const uint8_t> bytes() const { return {bytes_, size_t(size_)}; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    uint8_t* bytes_ = nullptr;
};

} // namespace

// The header is "Qv", the byte order "II" or "MM", the number 42 and the first directory's offset
// at byte 6. Offsets count from the "Q", not from the byte order mark.
bool TQvTIFFGraphic::CanLoadStream(std::span<const uint8_t> Stream) {
    if (Stream.size() <= 10 || Stream[0] != 'Q' || Stream[1] != 'v') return false;
    if (!((Stream[2] == 'I' && Stream[3] == 'I') || (Stream[2] == 'M' && Stream[3] == 'M'))) return false;
    const bool big = bigEndianOf(Stream);
    return loadU16(&Stream[4], big) == 42 && loadU32(&Stream[6], big) < Stream.size();
}

// Returns false for a stream that is no template, a missing page or a zero size, and throws for
// truncated data or unsuitable values. The members change only on success, so a failed call leaves
// the previous page's state.
bool TQvTIFFGraphic::ReadProperties(std::span<const uint8_t> Stream, int PageIndex) {
    if (!CanLoadStream(Stream) || PageIndex < 0 || PageIndex > kMaxPageIndex) return false;
    const ByteReader file(Stream.data(), Stream.size(), bigEndianOf(Stream));
    try {
        uint64_t ifd = file.u32(6);
        for (int page = 0; page < PageIndex; ++page) {
            // A directory is a 2-byte count, 12 bytes per entry and the 4-byte offset of the next:
            // one at 10 with 3 entries has its link at 10 + 2 + 36 = 48. A zero link ends the
            // chain; the page limit bounds the walk even if links form a circle.
            ifd = file.u32(ifd + 2 + uint64_t(file.u16(ifd)) * 12);
            if (ifd == 0) return false;
        }
        const uint16_t count = file.u16(ifd);
        // Checks the entries and the link in one go, before memory is taken for the entries.
        file.at(ifd + 2, uint64_t(count) * 12 + 4);
        std::vector<TTiffEntry> entries(count);
        for (uint16_t i = 0; i < count; ++i) {
            const uint64_t at = ifd + 2 + uint64_t(i) * 12;
            // The value field's position is kept as well as its number, because short values fill
            // it from the front: a big-endian SHORT 8 is stored as 00 08 00 00, which reads as
            // 524288 when taken as a LONG.
            entries[i] = {file.u16(at), file.u16(at + 2), file.u32(at + 4), file.u32(at + 8), at + 8};
        }
        // The lookup depends on this order, and the stable sort lets the first of duplicate tags
        // in the file win.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TTiffEntry& a, const TTiffEntry& b) { return a.Tag < b.Tag; });

        const EntryReader values(file, entries);
        TQvTIFFProperties p;
        p.IfdOffset = ifd;
        p.Width = values.integer(TagWidth, 0);
        p.Height = values.integer(TagHeight, 0);
        if (p.Width == 0 || p.Height == 0) return false;
        // A missing or maximal value means the whole page is one strip, so the height takes its
        // place.
        p.RowsPerStrip = values.integer(TagRowsPerStrip, UINT32_MAX);
        if (p.RowsPerStrip == UINT32_MAX) p.RowsPerStrip = p.Height;
        p.SamplesPerPixel = uint16_t(values.integer(TagSamplesPerPixel, 1));
        p.BitsPerSample = uint16_t(values.integer(TagBitsPerSample, 1));
        p.Tiled = values.integer(TagTileWidth, 0) != 0 && values.integer(TagTileLength, 0) != 0;
        p.Photometric = uint16_t(values.integer(TagPhotometric, 0));
        if (const TTiffEntry* extra = values.find(TagExtraSamples)) {
            // An empty entry means no alpha, and a single extra sample with a value above 2 rules
            // it out for the page.
            p.HasAlpha = extra->Count > 0;
            for (uint32_t i = 0; i < extra->Count && p.HasAlpha; ++i)
                p.HasAlpha = values.integer(*extra, i) <= 2;
        }
        p.Compression = uint16_t(values.integer(TagCompression, 1));
        p.PlanarConfig = uint16_t(values.integer(TagPlanarConfig, 1));
        // Unit 3 is the centimetre: 100 dots per centimetre become 254 per inch.
        const double perUnit = values.integer(TagResolutionUnit, 2) == 3 ? 2.54 : 1.0;
        p.XResolution = values.rational(TagXResolution) * perUnit;
        p.YResolution = values.rational(TagYResolution) * perUnit;
        p.Software = values.text(TagSoftware);

        properties_ = std::move(p);
        entries_ = std::move(entries);
        bigEndian_ = file.bigEndian();
        return true;
    } catch (const std::out_of_range&) {
        throw ImageFileError(kTruncated);
    }
}

// Gives each strip's offset and the bytes its rows need, from the page parsed last. It checks the
// layout but not that the strips lie inside the stream; this lets a file loader learn the ranges
// before the pixels are read.
std::vector<std::pair<uint64_t, uint64_t>> TQvTIFFGraphic::stripRanges(std::span<const uint8_t> stream) const {
    const TQvTIFFProperties& p = properties_;
    if (p.Compression != 1) throw ImageFileError(kCompressionError);
    const bool rgb = p.Photometric == 2 && p.SamplesPerPixel >= 3;
    const bool grey = p.Photometric <= 1 && p.SamplesPerPixel >= 1;
    if (p.Tiled || p.BitsPerSample != 8 || (p.PlanarConfig != 1 && p.SamplesPerPixel > 1) || !(rgb || grey))
        throw ImageFileError(kFormatError);
    // A zero RowsPerStrip must be refused before the division below.
    if (!imageSizeAllowed(p.Width, p.Height) || p.RowsPerStrip == 0) throw ImageFileError(kFormatError);

    const ByteReader file(stream.data(), stream.size(), bigEndian_);
    const EntryReader values(file, entries_);
    const TTiffEntry* offsets = values.find(TagStripOffsets);
    const TTiffEntry* counts = values.find(TagStripByteCounts);
    // Rounds up without a sum that could overflow: height 100 with 16 rows per strip gives 99 / 16
    // + 1 = 7, the last strip holding 4 rows.
    const uint32_t strips = (p.Height - 1) / p.RowsPerStrip + 1;
    if (!offsets || !counts || offsets->Count < strips || counts->Count < strips)
        throw ImageFileError(kFormatError);
    const uint64_t rowBytes = uint64_t(p.Width) * p.SamplesPerPixel;
    std::vector<std::pair<uint64_t, uint64_t>> ranges(strips);
    try {
        for (uint32_t s = 0; s < strips; ++s) {
            const uint32_t rows = std::min(p.RowsPerStrip, p.Height - s * p.RowsPerStrip);
            const uint64_t needed = uint64_t(rows) * rowBytes;
            // A longer strip is accepted, but only the needed bytes are used.
            if (values.integer(*counts, s) < needed) throw ImageFileError(kTruncated);
            ranges[s] = {values.integer(*offsets, s), needed};
        }
    } catch (const std::out_of_range&) {
        throw ImageFileError(kTruncated);
    }
    return ranges;
}

ImageBuffer TQvTIFFGraphic::decodePage(std::span<const uint8_t> stream) const {
    const TQvTIFFProperties& p = properties_;
    const std::vector<std::pair<uint64_t, uint64_t>> ranges = stripRanges(stream);
    const bool rgb = p.Photometric == 2 && p.SamplesPerPixel >= 3;
    const size_t spp = p.SamplesPerPixel;
    const size_t rowBytes = size_t(p.Width) * spp;
    // Alpha is taken only from the fourth sample of a colour page; extra samples of a grey page
    // are skipped.
    const bool alpha = rgb && p.HasAlpha && spp >= 4;
    // Every strip is checked against the bytes before anything is allocated.
    const ByteReader file(stream.data(), stream.size(), bigEndian_);
    std::vector<const uint8_t*> stripRows(ranges.size());
    try {
        for (size_t s = 0; s < ranges.size(); ++s)
            stripRows[s] = file.at(ranges[s].first, ranges[s].second);
    } catch (const std::out_of_range&) {
        throw ImageFileError(kTruncated);
    }

    ImageBuffer image(int(p.Width), int(p.Height));
    if (alpha) image.allocateAlpha();
    for (uint32_t y = 0; y < p.Height; ++y) {
        // With 16 rows per strip, row 20 is row 4 of strip 1.
        const uint8_t* row = stripRows[y / p.RowsPerStrip] + size_t(y % p.RowsPerStrip) * rowBytes;
        const uint8_t* src = row;
        uint8_t* dst = image.row(int(y));
        if (rgb) {
            for (size_t x = 0; x < p.Width; ++x, src += spp, dst += 3) {
                // The file stores R, G, B and the picture B, G, R; stepping by spp passes over
                // extra samples.
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
            if (alpha) {
                uint8_t* out = image.alphaRow(int(y));
                for (size_t x = 0; x < p.Width; ++x)
                    out[x] = row[x * spp + 3];
            }
        } else {
            const uint8_t invert = p.Photometric == 0 ? 255 : 0; // 0: white is zero
            // XOR with 255 equals 255 − value, so 10 becomes 245; XOR with 0 changes nothing.
            for (size_t x = 0; x < p.Width; ++x, src += spp, dst += 3)
                dst[0] = dst[1] = dst[2] = uint8_t(src[0] ^ invert);
        }
    }
    image.metadata().dpiX = p.XResolution;
    image.metadata().dpiY = p.YResolution;
    return image;
}

void TQvTIFFGraphic::LoadFromStream(std::span<const uint8_t> Stream) {
    if (!ReadProperties(Stream, 0)) throw ImageFileError(kFormatError);
    picture_ = decodePage(Stream);
}

// Page index 1 is the second directory. On success the members describe the thumbnail, which strip
// lookup and decoding rely on.
bool TQvTIFFGraphic::readThumbnailProperties(std::span<const uint8_t> Stream) {
    return ReadProperties(Stream, 1) && properties_.Software == std::string_view(TemplateSoftwareText) &&
           !properties_.Tiled;
}

bool TQvTIFFGraphic::LoadTemplate(std::span<const uint8_t> Stream, ImageBuffer& Bitmap) {
    if (!readThumbnailProperties(Stream)) return false;
    // Assigned only after decoding succeeds, so Bitmap keeps its content on false or an exception.
    Bitmap = decodePage(Stream);
    return true;
}

// Each range must be fetched before it is read, because unfetched bytes inside the file read as
// zeros and raise no error.
bool TQvTIFFGraphic::LoadTemplateFile(const std::filesystem::path& FileName, ImageBuffer& Bitmap) {
    SparseFile file(FileName);
    // Ten bytes hold the whole header; the offset test in it still compares with the full file
    // size.
    file.fetch(0, 10);
    const std::span<const uint8_t> stream = file.bytes();
    if (!CanLoadStream(stream)) return false;
    const ByteReader reader(stream.data(), stream.size(), bigEndianOf(stream));
    try {
        // The first directory leads to the second, the thumbnail's, whose values are read.
        uint64_t ifd = reader.u32(6);
        for (int page = 0;; ++page) {
            // The count comes first, as it tells how many bytes of entries and link to fetch next.
            file.fetch(ifd, 2);
            const uint64_t count = reader.u16(ifd);
            file.fetch(ifd + 2, count * 12 + 4);
            if (page == 1) {
                for (uint64_t i = 0; i < count; ++i) {
                    const uint64_t at = ifd + 2 + i * 12;
                    const uint64_t size = uint64_t(reader.u32(at + 4)) * typeSize(reader.u16(at + 2));
                    // Values of up to four bytes came with the directory; longer ones, such as the
                    // strip offsets of many strips, lie elsewhere and are fetched here.
                    if (size > 4) file.fetch(reader.u32(at + 8), size);
                }
                break;
            }
            ifd = reader.u32(ifd + 2 + count * 12);
            if (ifd == 0) return false;
        }
    } catch (const std::out_of_range&) {
        throw ImageFileError(kTruncated);
    }
    // Parses the fetched directories again through the usual path, which fills the members that
    // the strip lookup below needs.
    if (!readThumbnailProperties(stream)) return false;
    // Only the thumbnail's rows are read from disk; the main picture's pixels are not needed.
    for (const auto& [offset, length] : stripRanges(stream))
        file.fetch(offset, length);
    Bitmap = decodePage(stream);
    return true;
}

} // namespace tessel
