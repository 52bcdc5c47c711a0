// Small catalogue trees made by the tests themselves in a fresh folder: text files with
// exact bytes and flat-coloured pictures.
#pragma once

#include "catalogue/CatalogueFolder.h"
#include "imageio/ImageFile.h"
#include "imaging/dabElement.h"
#include "platform/Folders.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace tessel::test {

// A folder with "Config" and "StoredImages/Uniform" beneath it, removed afterwards.
class TCatalogueTree {
public:
    TCatalogueTree() {
        static int Count = 0;
        Root = privateTempFolder() / ("catalogue" + std::to_string(++Count));
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root / "Config" / "AcadGrown");
        std::filesystem::create_directories(Root / "StoredImages" / "Uniform" / "AcadGrown");
    }
    ~TCatalogueTree() {
        std::error_code Ignored;
        std::filesystem::remove_all(Root, Ignored);
    }

    TCatalogueFolders Folders() const { return TCatalogueFolders::Under(Root); }
    std::filesystem::path Config(const std::string& Name) const { return Root / "Config" / Name; }
    std::filesystem::path Picture(const std::string& Name) const {
        return Root / "StoredImages" / "Uniform" / Name;
    }

    // Writes Bytes as they stand (no line ends added).
    static void Write(const std::filesystem::path& Path, const std::string& Bytes) {
        std::filesystem::create_directories(Path.parent_path());
        std::ofstream(Path, std::ios::binary) << Bytes;
    }
    void WriteConfig(const std::string& Name, const std::string& Bytes) const { Write(Config(Name), Bytes); }

    // A Width × Height PNG of one colour; Alpha 255 writes a picture without alpha.
    void WritePicture(const std::string& Name, int Width, int Height, uint8_t R, uint8_t G, uint8_t B,
                      uint8_t Alpha = 255) const {
        ImageBuffer Image(Width, Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                Image.row(y)[3 * x] = B;
                Image.row(y)[3 * x + 1] = G;
                Image.row(y)[3 * x + 2] = R;
            }
        if (Alpha != 255) Image.allocateAlpha(Alpha);
        std::filesystem::create_directories(Picture(Name).parent_path());
        writeImageFile(Image, Picture(Name));
    }

    std::filesystem::path Root;
};

inline std::string ReadBytes(const std::filesystem::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    std::stringstream Bytes;
    Bytes << File.rdbuf();
    return Bytes.str();
}

inline ino_t InodeOf(const std::filesystem::path& Path) {
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 ? Info.st_ino : 0;
}

// The packed colour (red in the low byte) and alpha of a layer at document point (X, Y).
inline uint32_t ColourAt(const TDABLayer& Layer, int X, int Y) {
    return Layer.GetColorAt(X, Y, 0);
}
inline uint32_t Rgb(uint8_t R, uint8_t G, uint8_t B) {
    return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16;
}

} // namespace tessel::test
