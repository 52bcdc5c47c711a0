/*
 * Writes small picture files for tests: an upright portrait, a turned one, a picture without a
 * face and a broken file. MakePortraitFolder derives them from Portrait and a computed gradient
 * and saves the real pictures through WritePicture, which chooses the encoder by extension.
 */
#include "BatchFixtures.h"

#include "imageio/ImageFile.h"
#include "imageio/Orientation.h"
#include "imageio/PsdFile.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"

#include <fstream>

namespace tessel::batchtest {

namespace fs = std::filesystem;

ImageBuffer Portrait() {
    return readImageFile(programFolder() / "samples" / "portrait.png");
}

void WritePicture(const ImageBuffer& Picture, const fs::path& Path) {
    // PSD has its own encoder, so the picture is wrapped as the merged image of a document of the
    // same size. The comparison is exact: ".PSD" would go to the general writer.
    if (Path.extension() == ".psd") {
        PsdDocument Document;
        Document.width = Picture.width();
        Document.height = Picture.height();
        Document.merged = Picture;
        writeFileAtomically(Path, encodePsd(Document));
        return;
    }
    writeImageFile(Picture, Path, {.jpegQuality = 95});
}

std::vector<fs::path> MakePortraitFolder(const fs::path& Folder) {
    fs::create_directories(Folder);
    const ImageBuffer Upright = Portrait();
    ImageBuffer Turned = Upright;
    orientImage(Turned, 6); // a quarter turn clockwise
    ImageBuffer Gradient(300, 200);
    for (int y = 0; y < Gradient.height(); ++y)
        for (int x = 0; x < Gradient.width(); ++x) {
            uint8_t* P = Gradient.row(y) + 3 * x;
            // Dividing by the last index lets the ramps reach full range: x = 299 gives 255 and x
            // = 0 gives 0.
            P[0] = uint8_t(x * 255 / 299), P[1] = uint8_t(y * 255 / 199), P[2] = uint8_t(128);
        }
    const std::vector<fs::path> Files{Folder / "a_portrait.jpg", Folder / "b_turned.tif",
                                      Folder / "c_faceless.bmp", Folder / "d_corrupt.jpg"};
    WritePicture(Upright, Files[0]);
    WritePicture(Turned, Files[1]);
    WritePicture(Gradient, Files[2]);
    // Opens as a JPEG does and goes on as text, so neither the name nor the first bytes give it
    // away; decoding has to fail.
    std::ofstream(Files[3], std::ios::binary) << "\xFF\xD8\xFF\xE0 this is no picture";
    return Files;
}

} // namespace tessel::batchtest
