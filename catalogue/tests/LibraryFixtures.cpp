/*
 * Makes pictures and files for tests with the program's own encoders and writers, starting from
 * flat colours or a generated pattern. Filled supplies the pixels for the layered files and
 * jackets, and the pattern picture those for JPEG files and backgrounds.
 */
#include "LibraryFixtures.h"

#include "catalogue/BackgroundEntry.h"
#include "catalogue/Thumbnails.h"
#include "engine/Bmp2Tiff.h"
#include "imageio/JpegFile.h"
#include "imageio/PsdFile.h"
#include "imageio/tests/CodecTestImages.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"

#include <algorithm>

namespace tessel::librarytest {

namespace fs = std::filesystem;

// Clears what an earlier run left behind. Two tests that pass the same Name share a folder, and
// the second empties it.
fs::path FreshFolder(const std::string& Name) {
    const fs::path Folder = tempFolder() / "catalogue-tests" / Name;
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    return Folder;
}

ImageBuffer Filled(int W, int H, uint8_t B, uint8_t G, uint8_t R, std::optional<uint8_t> Alpha) {
    ImageBuffer Picture(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            // Pixels are three bytes each in blue, green, red order.
            uint8_t* P = Picture.row(Y) + 3 * X;
            P[0] = B, P[1] = G, P[2] = R;
        }
    if (Alpha) Picture.allocateAlpha(*Alpha);
    return Picture;
}

std::vector<uint8_t> LayeredFile(const std::vector<ImageBuffer>& Layers, const std::vector<std::string>& Names,
                                 std::optional<uint32_t> Ppi) {
    PsdDocument Document;
    Document.width = Layers.empty() ? 8 : Layers.front().width();
    Document.height = Layers.empty() ? 8 : Layers.front().height();
    // The merged picture is plain grey and not a blend of the layers, so the two can be told
    // apart. The canvas follows the first layer, or is 8 × 8 without layers.
    Document.merged = Filled(Document.width, Document.height, 128, 128, 128);
    // The resolution is 16.16 fixed point: 300 is stored as 300 × 65536 = 19660800.
    if (Ppi) Document.resolution = PsdResolution{*Ppi << 16, 1, 1, *Ppi << 16, 1, 1};
    for (size_t I = 0; I < Layers.size(); ++I) {
        ImageBuffer Pixels = Layers[I];
        // A layer without alpha is made fully opaque, on a copy, so the caller's picture is
        // unchanged.
        if (!Pixels.hasAlpha()) Pixels.allocateAlpha(255);
        Document.layers.push_back({I < Names.size() ? Names[I] : "Layer " + std::to_string(I + 1), 0, 0,
                                   std::move(Pixels)});
    }
    return encodePsd(Document);
}

std::vector<uint8_t> JpegWithExif(int W, int H) {
    ImageBuffer Picture = codectest::patternImage(W, H);
    // 0xE1 is the APP1 marker, which carries EXIF in a JPEG file.
    Picture.metadata().markers.push_back({0xE1, codectest::exifBlock(1, false, 200)});
    ImageWriteOptions Options;
    Options.jpegQuality = 95;
    return encodeJpeg(Picture, Options);
}

void WriteBytes(const fs::path& File, const std::vector<uint8_t>& Bytes) {
    writeFileAtomically(File, Bytes);
}

void WriteJacket(const fs::path& File, int Side) {
    SaveTemplateFile(File, Filled(30, 40, 10, 20, 30, 200), Filled(Side, Side, 200, 210, 220));
}

void WriteBackground(const fs::path& File) {
    ImageBuffer Picture = codectest::patternImage(120, 160);
    ImageBuffer Thumbnail = BlankThumbnail();
    // The thumbnail is drawn from the picture before both are written as one entry.
    FitThumbnail(Picture, Thumbnail);
    WriteBackgroundEntry({}, File, Thumbnail, Picture);
}

std::string ReadText(const fs::path& File) {
    const std::vector<uint8_t> Bytes = readFileBytes(File);
    return std::string(Bytes.begin(), Bytes.end());
}

} // namespace tessel::librarytest
