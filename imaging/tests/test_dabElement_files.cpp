/*
 * Pins down the marker file format of layers and selections, both the bytes written and the input
 * that must be refused. Small builders put expected files together from markers, little-endian
 * numbers and rows, and the tests compare them with what SaveToStream writes and LoadFromStream
 * reads back, seen through stateOf. Larger files repeat this across strips and worker counts and
 * through TMarkerFile, which checks a file first and hands over pixels later. Refused files must
 * give the exact message and leave the element as it was.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "imaging/dabElement.h"
#include "imaging/tests/ElementState.h"
#include "platform/Parallel.h"

namespace tessel {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::stateOf;

std::string text(const Bytes& bytes) {
    // Built from the range, so zero bytes inside the file do not end the string.
    return std::string(bytes.begin(), bytes.end());
}

Bytes bytesOf(const TDABLayer& layer) {
    std::ostringstream out;
    layer.SaveToStream(out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

Bytes bytesOf(const TDABSelect& selection) {
    std::ostringstream out;
    selection.SaveToStream(out);
    const std::string s = out.str();
    return Bytes(s.begin(), s.end());
}

template <class Element> void load(Element& element, const Bytes& bytes) {
    std::istringstream in(text(bytes));
    element.LoadFromStream(in);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Little-endian. The shift is done unsigned, so −2 gives FE FF FF FF.
Bytes i32(int32_t v) {
    return {uint8_t(v), uint8_t(uint32_t(v) >> 8), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 24)};
}

// An 11-byte block header: marker, width, height and the type that sets the bytes per pixel. Type
// 1 is B, G, R, type 2 adds alpha, 3 is the mask and 4 the hard mask at one bit a pixel. The rows
// and kBlockEnd are appended by the caller.
Bytes block(int32_t w, int32_t h, uint8_t type) {
    return concat({{0xFF, 0xF2}, i32(w), i32(h), {type}});
}

const Bytes kStart{0xFF, 0xF0}, kBlockEnd{0xFF, 0xF3}, kEnd{0xFF, 0xF1};

Bytes position(int32_t left, int32_t top) {
    return concat({{0xFF, 0xA1, 8, 0}, i32(left), i32(top)});
}

// 3 × 2 layer at (1, −2): pixel (x, y) has B = x, G = y, R = 16x + y, alpha 200 + x.
TDABLayer smallLayer(bool alpha) {
    TDABLayer layer(3, 2, 1, -2);
    if (alpha) layer.CreateAlpha();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) {
            // SetPixel takes coordinates that include the layer's position, hence the 1 + x and y
            // − 2.
            layer.B.SetPixel(1 + x, y - 2, x);
            layer.G.SetPixel(1 + x, y - 2, y);
            layer.R.SetPixel(1 + x, y - 2, 16 * x + y);
            if (alpha) layer.Alpha->SetPixel(1 + x, y - 2, 200 + x);
        }
    return layer;
}

// The file stores rows from the top down with the planes interleaved as B, G, R and alpha, whereas
// the channels are held by column. Pixel (2, 1) gives 2, 1, 33 and, with alpha, 202.
Bytes smallLayerRows(bool alpha) {
    Bytes rows;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            rows.insert(rows.end(), {uint8_t(x), uint8_t(y), uint8_t(16 * x + y)});
            if (alpha) rows.push_back(uint8_t(200 + x));
        }
    return rows;
}

TEST(DABFiles, LayerFilesAreByteExact) {
    for (bool alpha : {false, true}) {
        const Bytes expected = concat(
            {kStart, position(1, -2), block(3, 2, alpha ? 2 : 1), smallLayerRows(alpha), kBlockEnd, kEnd});
        const Bytes written = bytesOf(smallLayer(alpha));
        // 2 bytes for the start, 12 for the position, 11 for the block header and 2 + 2 for the
        // end markers make 29; 6 pixels of 3 or 4 bytes bring that to 47 or 53.
        EXPECT_EQ(written.size(), alpha ? 53u : 47u);
        EXPECT_EQ(written, expected);

        TDABLayer back(9, 9);
        if (!alpha) back.CreateAlpha(); // a file without alpha drops it
        load(back, written);
        EXPECT_EQ(stateOf(back), stateOf(smallLayer(alpha)));
    }
}

TEST(DABFiles, ReadLayerHasEveryPlaneAtThePositionRead) {
    TDABLayer source = smallLayer(true);
    // The move comes after the pixels are set, so they travel with the layer: (12, 21) below is
    // pixel (2, 1), with R = 16 × 2 + 1 = 33.
    source.SetPosition(10, 20);
    TDABLayer layer(1, 1);
    load(layer, bytesOf(source));
    EXPECT_EQ(layer.Left, 10);
    EXPECT_EQ(layer.Top, 20);
    for (const TChannel* plane :
         std::initializer_list<const TChannel*>{&layer.R, &layer.G, &layer.B, layer.Alpha.get()}) {
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->Left(), 10);
        EXPECT_EQ(plane->Top(), 20);
    }
    EXPECT_EQ(layer.R.GetPixel(12, 21), 33);
}

TDABSelect smallSelection() {
    TDABSelect selection(3, 3, 4, 5, true);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            selection.Mask.SetPixel(4 + x, 5 + y, 30 * x + y);
    // HardMask is indexed [x][y]. In the file the bits run on from row to row without padding, so
    // these three are bits 0, 1 × 3 + 2 = 5 and 2 × 3 + 2 = 8; the last needs a second byte.
    selection.HardMask[0][0] = true;
    selection.HardMask[2][1] = true;
    selection.HardMask[2][2] = true; // the ninth pixel
    selection.FeatherWidth = 7.25;
    return selection;
}

TEST(DABFiles, SelectionFilesAreByteExact) {
    Bytes maskRows;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            maskRows.push_back(uint8_t(30 * x + y));
    // The feather width is stored in hundredths, 7.25 as 725. With the highest bit first, bits 0
    // and 5 make 0b10000100 and bit 8 starts the next byte.
    const Bytes expected = concat({kStart,
                                   position(4, 5),
                                   {0xFF, 0xA2, 4, 0},
                                   i32(725),
                                   block(3, 3, 3),
                                   maskRows,
                                   kBlockEnd,
                                   block(3, 3, 4),
                                   {0b10000100, 0b10000000},
                                   kBlockEnd,
                                   kEnd});
    EXPECT_EQ(bytesOf(smallSelection()), expected);

    TDABSelect back(1, 1, false);
    load(back, expected);
    EXPECT_EQ(back.FeatherWidth, 7.25);
    EXPECT_EQ(back.Mask.Left(), 4);
    EXPECT_EQ(back.Mask.Top(), 5);
    EXPECT_EQ(stateOf(back), stateOf(smallSelection()));
}

TEST(DABFiles, SkipRecordsUnknownMarkersAndAMissingEndReadTheSame) {
    const Bytes rows = smallLayerRows(false);
    // Stray bytes that are no marker are passed over. The A0 record is skipped by its length of 3;
    // its content holds the end marker, which would stop the reading early if it were scanned. The
    // unknown C4 marker has no length, so the empty A0 record right after it must still be
    // recognised.
    const Bytes padded = concat({kStart,
                                 {0x00, 0x17},
                                 {0xFF, 0xA0, 3, 0, 0xFF, 0xF1, 0xFF},
                                 position(1, -2),
                                 {0xFF, 0xC4, 0xFF, 0xA0, 0, 0},
                                 block(3, 2, 1),
                                 rows,
                                 kBlockEnd});
    TDABLayer layer(1, 1);
    load(layer, padded);
    EXPECT_EQ(stateOf(layer), stateOf(smallLayer(false)));

    const Bytes selection = bytesOf(smallSelection());
    TDABSelect back(2, 2, true);
    load(back, Bytes(selection.begin(), selection.end() - 2));
    EXPECT_EQ(stateOf(back), stateOf(smallSelection()));
}

TEST(DABFiles, SelectionFileWithoutHardMaskDropsAHardMaskOfAnotherSize) {
    TDABSelect plain(5, 4, false);
    // A 2 × 2 hard mask cannot describe the 5 × 4 mask that is loaded, so keeping it would leave
    // the two at odds.
    TDABSelect target(2, 2, true);
    load(target, bytesOf(plain));
    EXPECT_EQ(target.W, 5);
    EXPECT_FALSE(target.HasHardMask());
}

// A layer (with or without alpha) and a selection with a hard mask, both W × H, whose
// bytes Value(x, y, c) gives (planes B, G, R, alpha as c = 0 .. 3, the mask as 4, the hard
// mask as 5 where its value is a multiple of 3), with the files plain loops make of them.
struct TFilledFiles {
    TDABLayer Layer;
    TDABSelect Selection;
    Bytes LayerFile, SelectionFile;
};

TFilledFiles filledFiles(int w, int h, bool alpha, int left, int top, uint8_t (*value)(int, int, int)) {
    TFilledFiles f{TDABLayer(w, h, left, top), TDABSelect(w, h, 0, 0, true), {}, {}};
    if (alpha) f.Layer.CreateAlpha();
    // Taken after CreateAlpha, so that the last entry points to the new alpha plane. The order is
    // that of the bytes in a pixel; without alpha, n = 3 keeps the last entry unused.
    TChannel* planes[4] = {&f.Layer.B, &f.Layer.G, &f.Layer.R, f.Layer.Alpha.get()};
    const int n = alpha ? 4 : 3;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            for (int c = 0; c < n; ++c)
                planes[c]->Column(x)[y] = value(x, y, c);
            f.Selection.Mask.Column(x)[y] = value(x, y, 4);
            f.Selection.HardMask[x][y] = value(x, y, 5) % 3 == 0;
        }
    // One bit a pixel, rounded up to whole bytes: 17 × 5 = 85 pixels need 11.
    Bytes rows, maskRows, bits((size_t(w) * h + 7) / 8);
    rows.reserve(size_t(w) * h * n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < n; ++c)
                rows.push_back(value(x, y, c));
            maskRows.push_back(value(x, y, 4));
            // The bit number counts pixels over the whole block, not per row, so a row can begin
            // inside a byte when the width is no multiple of 8.
            const size_t i = size_t(y) * w + x;
            if (value(x, y, 5) % 3 == 0) bits[i / 8] |= uint8_t(0x80 >> (i % 8));
        }
    f.LayerFile = concat({kStart, position(left, top), block(w, h, alpha ? 2 : 1), rows, kBlockEnd, kEnd});
    f.SelectionFile = concat({kStart,
                              position(0, 0),
                              {0xFF, 0xA2, 4, 0},
                              i32(0),
                              block(w, h, 3),
                              maskRows,
                              kBlockEnd,
                              block(w, h, 4),
                              bits,
                              kBlockEnd,
                              kEnd});
    return f;
}

// Blocks of several megabytes go to and from the file in strips of rows; odd sizes make
// the last strip short and the rows cross transpose blocks and bit bytes.
TEST(DABFiles, LargeBlocksAreWrittenAndReadWholeAcrossStrips) {
    // At 1237 × 3500 × 4 the rows take over 17 million bytes. As 1237 = 154 × 8 + 5, each row of
    // the hard mask starts 5 bits further on than the one before.
    const TFilledFiles f = filledFiles(1237, 3500, true, -3, 8, [](int x, int y, int c) {
        return uint8_t(x * 7 + y * 3 + c * 61 + (x ^ y));
    });
    EXPECT_TRUE(bytesOf(f.Layer) == f.LayerFile);
    TDABLayer back(1, 1);
    load(back, f.LayerFile);
    EXPECT_TRUE(stateOf(back) == stateOf(f.Layer));

    EXPECT_TRUE(bytesOf(f.Selection) == f.SelectionFile);
    TDABSelect backSelection(2, 2, false);
    load(backSelection, f.SelectionFile);
    EXPECT_TRUE(stateOf(backSelection) == stateOf(f.Selection));

    // Cut inside the second strip: refused, and what was read so far is not kept.
    TDABLayer kept = smallLayer(true);
    const auto before = stateOf(kept);
    EXPECT_THROW(load(kept, Bytes(f.LayerFile.begin(), f.LayerFile.begin() + f.LayerFile.size() / 2)),
                 TDABFileError);
    EXPECT_TRUE(stateOf(kept) == before);
}

// The file's rows as plain loops give them, whatever the size (one pixel, rows crossing
// transpose blocks and vector runs, several strips and column runs) and however many
// workers convert the strips; the two-pass reader reads back every plane.
TEST(DABFiles, ColourAndMaskBlocksAreByteExactOnAnyNumberOfWorkers) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {17, 5}, {33, 47}, {2011, 700}};
    for (const Size& size : sizes)
        for (const bool alpha : {false, true}) {
            const int w = size.w, h = size.h;
            const TFilledFiles f = filledFiles(w, h, alpha, 4, -1, [](int x, int y, int c) {
                return uint8_t(x * 5 + y * 11 + c * 37 + (x & y));
            });
            for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(::testing::Message()
                             << w << " x " << h << (alpha ? " with alpha, " : ", ") << workers << " workers");
                setParallelWorkers(workers);
                EXPECT_TRUE(bytesOf(f.Layer) == f.LayerFile);
                EXPECT_TRUE(bytesOf(f.Selection) == f.SelectionFile);
                TDABLayer back(1, 1);
                load(back, f.LayerFile);
                EXPECT_TRUE(stateOf(back) == stateOf(f.Layer));
                TDABSelect backSelection(1, 1, false);
                load(backSelection, f.SelectionFile);
                EXPECT_TRUE(stateOf(backSelection) == stateOf(f.Selection));

                // Two passes: checked whole first, then the pixels into planes held already.
                std::istringstream in(text(f.LayerFile));
                // The constructor checks the file and gives its size; ReadColour is handed no
                // stream, so this one has to outlive the reader.
                TMarkerFile file(in, TMarkerFile::TContent::Layer);
                // Asserted, since the planes below are made in this size and ReadColour refuses
                // planes of another.
                ASSERT_EQ(file.Width(), w);
                ASSERT_EQ(file.HasAlpha(), alpha);
                TPixelArray r(w, h), g(w, h), b(w, h), a(w, h);
                file.ReadColour(r, g, b, alpha ? &a : nullptr);
                TDABLayer adopted(2, 2);
                // The planes are moved in, so r, g, b and a must not be used afterwards. A missing
                // alpha is nullopt here but a null pointer in ReadColour.
                adopted.AdoptFile(file, std::move(r), std::move(g), std::move(b),
                                  alpha ? std::optional<TPixelArray>(std::move(a)) : std::nullopt);
                EXPECT_TRUE(stateOf(adopted) == stateOf(f.Layer));
            }
            // The setting outlives the loop; without this, later tests would run with the 8
            // workers set last.
            setParallelWorkers(0);
        }
}

// The two-pass reader refuses what the loader refuses before any pixel is read, and
// reads the last block of each kind, as the loader keeps it.
TEST(DABFiles, TwoPassReaderChecksTheWholeFileFirst) {
    const Bytes rows = smallLayerRows(false);
    const Bytes cut = concat({kStart, position(1, -2), block(3, 2, 1), Bytes(rows.begin(), rows.end() - 1)});
    std::istringstream cutIn(text(cut));
    EXPECT_THROW(TMarkerFile(cutIn, TMarkerFile::TContent::Layer), TDABFileError);

    // The first block has the right size but nines for pixels, so reading it instead of the last
    // one would show.
    Bytes other(rows.size(), 9);
    const Bytes twoBlocks = concat(
        {kStart, block(3, 2, 1), other, kBlockEnd, position(1, -2), block(3, 2, 1), rows, kBlockEnd, kEnd});
    std::istringstream in(text(twoBlocks));
    TMarkerFile file(in, TMarkerFile::TContent::Layer);
    TPixelArray r(3, 2), g(3, 2), b(3, 2);
    file.ReadColour(r, g, b, nullptr);
    TDABLayer adopted(1, 1);
    adopted.AdoptFile(file, std::move(r), std::move(g), std::move(b), std::nullopt);
    EXPECT_TRUE(stateOf(adopted) == stateOf(smallLayer(false)));
    // Planes of another size than the block's are refused, not overrun.
    TPixelArray small(2, 2), r2(3, 2), g2(3, 2);
    // Just the R plane is too small, so checking one of the others is not enough.
    EXPECT_THROW(file.ReadColour(small, r2, g2, nullptr), std::invalid_argument);

    // A hard mask of another size than the file's mask, or without a mask block than the
    // selection's own size, is refused.
    const Bytes hardOnly = concat({kStart, block(2, 2, 4), {0xF0}, kBlockEnd, kEnd});
    std::istringstream fits(text(hardOnly)), misfits(text(hardOnly));
    EXPECT_NO_THROW(TMarkerFile(fits, TMarkerFile::TContent::Selection, 2, 2));
    EXPECT_THROW(TMarkerFile(misfits, TMarkerFile::TContent::Selection, 3, 2), TDABFileError);
}

struct Hostile {
    const char* name;
    Bytes bytes;
    const char* message;
};

// The file is refused with its message and the element keeps every byte and flag.
template <class Element> void expectRejected(Element& element, const Hostile& file) {
    SCOPED_TRACE(file.name);
    const auto before = stateOf(element);
    try {
        load(element, file.bytes);
        ADD_FAILURE() << "accepted";
    } catch (const TDABFileError& e) {
        EXPECT_STREQ(e.what(), file.message);
    }
    EXPECT_EQ(stateOf(element), before);
}

std::vector<Hostile> hostileLayerFiles() {
    // The headers take 2 + 12 + 11 = 25 bytes, so the cut at 30 leaves 5 of the 18 row bytes.
    const Bytes good = bytesOf(smallLayer(false));
    const Bytes rows = smallLayerRows(false);
    // The too wide file carries its full 70000 × 3 = 210000 bytes, so size is the reason to refuse
    // it, not a lack of data. In the 60000 × 60000 one each side is smaller than that, but the
    // product, 3.6 × 10⁹, exceeds a signed 32-bit int. Where a bad block follows a good one, the
    // good one must not be kept either.
    return {
        {"empty", {}, "File format not supported"},
        {"one byte", {0xFF}, "File format not supported"},
        {"wrong start", {0xFF, 0xD8, 0xFF, 0xF1}, "File format not supported"},
        {"cut in the rows", Bytes(good.begin(), good.begin() + 30), "Unexpected end of image."},
        {"no block end", concat({kStart, block(3, 2, 1), rows, kEnd}), "Unexpected end of image."},
        {"cut in the header", concat({kStart, {0xFF, 0xF2, 3, 0}}), "Unexpected end of image."},
        {"marker byte missing", concat({kStart, {0xFF}}), "Unexpected end of image."},
        {"zero width", concat({kStart, block(0, 2, 1), kBlockEnd}), "File format not supported"},
        {"negative height", concat({kStart, block(3, -2, 1), rows, kBlockEnd}), "File format not supported"},
        {"too wide", concat({kStart, block(70000, 1, 1), Bytes(210000), kBlockEnd}), "Image too large"},
        {"too many pixels", concat({kStart, block(60000, 60000, 2), kBlockEnd}), "Image too large"},
        {"more pixels than bytes", concat({kStart, block(1000, 1000, 1), rows, kBlockEnd}),
         "Unexpected end of image."},
        {"skip past the end", concat({kStart, {0xFF, 0xA0, 0xFF, 0x7F}, rows}), "Unexpected end of image."},
        {"short position record", concat({kStart, {0xFF, 0xA1, 4, 0}, i32(1), i32(1)}),
         "File format not supported"},
        {"cut position record", concat({kStart, {0xFF, 0xA1, 8, 0, 1, 0}}), "Unexpected end of image."},
        {"far position", concat({kStart, position(INT32_MIN, 0), kEnd}), "File format not supported"},
        {"good block then a bad one",
         concat({kStart, block(3, 2, 1), rows, kBlockEnd, block(3, 2, 2), rows, kBlockEnd}),
         "Unexpected end of image."},
        {"selection file", bytesOf(smallSelection()), "Unexpected end of image."},
    };
}

TEST(DABFiles, HostileLayerFilesAreRejectedAndChangeNothing) {
    for (const Hostile& file : hostileLayerFiles()) {
        TDABLayer layer = smallLayer(true);
        layer.SetPosition(10, 20);
        expectRejected(layer, file);
    }
}

TEST(DABFiles, HostileSelectionFilesAreRejectedAndChangeNothing) {
    // Nine bytes for the 3 × 3 mask; a hard mask of that size has nine bits and needs two bytes,
    // which is why a single one counts as cut.
    const Bytes mask3x3(9, 1);
    // In the resized case the hard mask fits the 3 × 3 mask before it and is put at odds by the
    // later 1 × 1 one, so the sizes have to agree at the end too. A hard mask alone is measured
    // against the selection being loaded, 3 × 3 here.
    const std::vector<Hostile> files{
        {"wrong start", {0xF0, 0xFF}, "File format not supported"},
        {"hard mask of another size",
         concat({kStart, block(3, 3, 3), mask3x3, kBlockEnd, block(2, 3, 4), {0, 0}, kBlockEnd}),
         "File format not supported"},
        {"hard mask alone of another size", concat({kStart, block(8, 1, 4), {0xFF}, kBlockEnd}),
         "File format not supported"},
        {"mask resized after its hard mask",
         concat({kStart,
                 block(3, 3, 3),
                 mask3x3,
                 kBlockEnd,
                 block(3, 3, 4),
                 {0, 0},
                 kBlockEnd,
                 block(1, 1, 3),
                 {5},
                 kBlockEnd}),
         "File format not supported"},
        {"hard mask cut", concat({kStart, block(3, 3, 3), mask3x3, kBlockEnd, block(3, 3, 4), {0}}),
         "Unexpected end of image."},
        {"mask larger than the file", concat({kStart, block(4000, 4000, 3), mask3x3, kBlockEnd}),
         "Unexpected end of image."},
        {"feather length", concat({kStart, {0xFF, 0xA2, 8, 0}, i32(1), i32(1)}), "File format not supported"},
        {"layer file", bytesOf(smallLayer(false)), "Unexpected end of image."},
    };
    for (const Hostile& file : files) {
        TDABSelect selection = smallSelection();
        // Set so that a refused load that cleared the flag would be noticed.
        selection.SetHasSelection(true);
        expectRejected(selection, file);
    }
}

} // namespace
} // namespace tessel
