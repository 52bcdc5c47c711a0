/*
 * Makes the empty private file a scan is put in, picks a save kind from a file name's extension,
 * and passes a picture with its kind and resolution on to WriteDocumentFile.
 */
#include "services/ScanFile.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tessel {

namespace fs = std::filesystem;

fs::path NewPrivateScanFile() {
    // mkstemps replaces the six X's inside Name itself, so Name is the real path afterwards. Its
    // argument 4 is the length of ".tif" and has to change with the suffix.
    std::string Name = (privateTempFolder() / "scan-XXXXXX.tif").string();
    // mkstemps makes the file exclusively, readable and writable by its owner only.
    const int Fd = ::mkstemps(Name.data(), 4);
    if (Fd < 0) throw std::runtime_error("Cannot create a file in " + privateTempFolder().string() + ": " +
                                         std::strerror(errno));
    ::close(Fd);
    return Name;
}

std::optional<TSaveKind> SaveKindOfName(const fs::path& Name) {
    std::string Ext = Name.extension().string();
    // tolower is undefined for negative values, which a plain char beyond ASCII can have.
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    if (Ext == ".jpg" || Ext == ".jpeg") return TSaveKind::Jpeg;
    if (Ext == ".tif" || Ext == ".tiff") return TSaveKind::Tiff;
    if (Ext == ".bmp") return TSaveKind::Bmp;
    return std::nullopt;
}

TSaveResult WriteScanPicture(const ImageBuffer& Picture, const fs::path& File, TSaveKind Kind, double Dpi) {
    TSaveOptions Options;
    Options.Kind = Kind;
    Options.Dpi = Dpi;
    return WriteDocumentFile(Picture, File, Options);
}

} // namespace tessel
