/*
 * Keeps both libraries as plain folders and files and holds no state between calls. Names turn
 * into paths through TypeFolder and EntryPath, which throw on an unusable name before the disk is
 * touched; DeleteTypeFolder answers false instead. A failed rename ends in throwRenameFailure,
 * which sorts it into NameTaken or System. For a background the picture moves first and its
 * thumbnail second, so a failure of the second step is the one that may need undoing.
 */
#include "catalogue/LibraryFolders.h"

#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <cstdio>
#include <sys/statvfs.h>

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to run straight after the failing call; another library call in between
// could overwrite the value.
std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

[[noreturn]] void throwRenameFailure(std::error_code Code, const fs::path& To) {
    // This is the one code the user can cure by choosing another name, hence its own reason; other
    // codes become System and carry the system's message.
    if (Code == std::errc::file_exists)
        throw TLibraryError(TLibraryError::NameTaken, "The name is in use: " + To.filename().string(), Code);
    throw TLibraryError(TLibraryError::System, "Cannot move to " + To.string() + ": " + Code.message(), Code);
}

void checkName(std::string_view Name) {
    if (!IsValidLibraryName(Name))
        throw TLibraryError(TLibraryError::InvalidName, "Not a name a library may use: " + std::string(Name));
}

// A background's ".tmb" follows its ".qvj", which has already moved from From to To; a
// ".tmb" left at To's name belongs to no entry and is replaced. Without a ".tmb" to move,
// one at To's name is removed when StaleGoes.
std::error_code followWithThumbnail(const fs::path& From, const fs::path& To, bool StaleGoes) {
    const fs::path FromThumbnail = ThumbnailPathOf(From);
    const fs::path ToThumbnail = ThumbnailPathOf(To);
    // A missing ".tmb" is no failure, as RefreshBackgroundThumbnails can build one later.
    // std::rename replaces a file at the target, which is how a stale thumbnail disappears.
    if (IsRegularFile(FromThumbnail))
        return std::rename(FromThumbnail.c_str(), ToThumbnail.c_str()) == 0 ? std::error_code() : lastError();
    std::error_code Error;
    if (StaleGoes) fs::remove(ToThumbnail, Error);
    return Error;
}

} // namespace

const char* EntryExtension(TLibraryKind Kind) {
    return Kind == TLibraryKind::Jackets ? kJacketExtension : kBackgroundExtension;
}

fs::path LibraryRoot(TLibraryKind Kind) {
    const fs::path Relative =
        fs::path("StoredImages") / (Kind == TLibraryKind::Jackets ? "Jackets" : "Backgrounds");
    fs::path Root;
    try {
        Root = writableDataPath(Relative);
        fs::create_directories(Root);
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create" + (Root.empty() ? Relative : Root).string());
    }
    return Root;
}

bool IsValidLibraryName(std::string_view Name) {
    if (Name.empty() || Name == "." || Name == ".." || !isValidUtf8(Name)) return false;
    for (const char C : Name) {
        // A plain char may be signed: the UTF-8 bytes of "é" are C3 A9, and C3 would read as -61,
        // fall below 0x20 and be refused. As unsigned it is 195 and passes.
        const auto Byte = static_cast<unsigned char>(C);
        if (C == '/' || C == '\\' || Byte < 0x20 || Byte == 0x7F) return false;
    }
    return true;
}

std::vector<std::string> ListTypes(const fs::path& Root) {
    std::vector<std::string> Types;
    std::error_code Error;
    for (fs::directory_iterator It(Root, fs::directory_options::skip_permission_denied, Error), End;
         !Error && It != End; It.increment(Error)) {
        const std::string Name = It->path().filename().string();
        if (IsRegularFolder(It->path()) && IsValidLibraryName(Name))
            Types.push_back(Name);
    }
    return Types;
}

fs::path TypeFolder(const fs::path& Root, std::string_view Name) {
    checkName(Name);
    return Root / std::string(Name);
}

bool CreateType(const fs::path& Root, std::string_view Name) {
    if (Name.empty()) return false;
    const fs::path Folder = TypeFolder(Root, Name);
    std::error_code Error;
    // symlink_status looks at the name itself, so a link whose target is gone also counts as
    // existing.
    if (fs::exists(fs::symlink_status(Folder, Error))) return false;
    if (!fs::create_directory(Folder, Error) && Error)
        throw TLibraryError(TLibraryError::System, "Cannot create " + std::string(Name), Error);
    return !Error;
}

void RenameType(const fs::path& Root, std::string_view OldName, std::string_view NewName) {
    const fs::path From = TypeFolder(Root, OldName);
    const fs::path To = TypeFolder(Root, NewName);
    if (From == To) return;
    if (const std::error_code Error = renameNoReplace(From, To)) throwRenameFailure(Error, To);
}

bool DeleteTypeFolder(const fs::path& Root, std::string_view Name) {
    // An empty name would make Folder the root itself and ".." its parent, so this check has to
    // come before remove_all gets a path.
    if (!IsValidLibraryName(Name)) return false;
    const fs::path Folder = Root / std::string(Name);
    if (!IsRegularFolder(Folder)) return false;
    std::error_code Error;
    fs::remove_all(Folder, Error);
    return !Error;
}

fs::path EntryPath(const fs::path& Folder, std::string_view Name, TLibraryKind Kind) {
    checkName(Name);
    // The extension is appended, not swapped in: "sky.v2" becomes "sky.v2.qvj", and EntryName cuts
    // only the last extension to give "sky.v2" back.
    return Folder / (std::string(Name) + EntryExtension(Kind));
}

std::string EntryName(const fs::path& Entry) {
    return Entry.stem().string();
}

fs::path ThumbnailPathOf(const fs::path& Entry) {
    fs::path Thumbnail = Entry;
    return Thumbnail.replace_extension(kThumbnailExtension);
}

bool IsRegularFile(const fs::path& Path) {
    std::error_code Error;
    return fs::symlink_status(Path, Error).type() == fs::file_type::regular;
}

bool IsRegularFolder(const fs::path& Path) {
    std::error_code Error;
    return fs::symlink_status(Path, Error).type() == fs::file_type::directory;
}

fs::path RenameEntry(const fs::path& Entry, std::string_view NewName, TLibraryKind Kind) {
    const fs::path To = EntryPath(Entry.parent_path(), NewName, Kind);
    if (To == Entry) return Entry;
    if (const std::error_code Error = renameNoReplace(Entry, To)) throwRenameFailure(Error, To);
    if (Kind == TLibraryKind::Backgrounds)
        if (const std::error_code Error = followWithThumbnail(Entry, To, false)) {
            renameNoReplace(To, Entry);
            throwRenameFailure(Error, ThumbnailPathOf(To));
        }
    return To;
}

fs::path MoveEntry(const fs::path& Entry, const fs::path& TargetFolder, bool Replace, TLibraryKind Kind) {
    const fs::path To = TargetFolder / Entry.filename();
    if (To == Entry) return Entry;
    if (Replace) {
        if (std::rename(Entry.c_str(), To.c_str()) != 0) throwRenameFailure(lastError(), To);
    } else if (const std::error_code Error = renameNoReplace(Entry, To)) {
        throwRenameFailure(Error, To);
    }
    if (Kind == TLibraryKind::Backgrounds)
        if (const std::error_code Error = followWithThumbnail(Entry, To, Replace)) {
            // Only a move that replaced nothing is taken back; after a replacing one the former
            // picture at To is gone, so the moved one stays there.
            if (!Replace) renameNoReplace(To, Entry);
            throwRenameFailure(Error, ThumbnailPathOf(To));
        }
    return To;
}

void DeleteEntry(const fs::path& Entry, TLibraryKind Kind) {
    std::error_code Error;
    // remove returns false without an error when the file is already gone, so deleting a missing
    // entry succeeds. The thumbnail goes last and is kept if the picture cannot be removed.
    if (!fs::remove(Entry, Error) && Error)
        throw TLibraryError(TLibraryError::System, "Cannot delete " + Entry.string() + ": " + Error.message(),
                            Error);
    if (Kind == TLibraryKind::Backgrounds && !fs::remove(ThumbnailPathOf(Entry), Error) && Error)
        throw TLibraryError(TLibraryError::System,
                            "Cannot delete " + ThumbnailPathOf(Entry).string() + ": " + Error.message(), Error);
}

std::optional<TDiskSpace> QueryLibraryDisk(const fs::path& Folder) {
    struct statvfs Info {};
    if (::statvfs(Folder.c_str(), &Info) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening first
    // keeps the product whole: 2,000,000 blocks of 4096 bytes are 8,192,000,000, more than 32 bits
    // hold.
    return TDiskSpace{uint64_t(Info.f_bavail) * Info.f_frsize, uint64_t(Info.f_blocks) * Info.f_frsize};
}

bool WarnsOfLowDisk(bool WarningOn, uint64_t FreeBytes) {
    return WarningOn && FreeBytes < kLowDiskBytes;
}

uint64_t BytesNeededFor(int Width, int Height, TLibraryKind Kind) {
    const int PerPixel = Kind == TLibraryKind::Jackets ? kJacketBytesPerPixel : kBackgroundBytesPerPixel;
    // A negative side counts as 0, so the answer is then 0 bytes. A 3000 × 2000 jacket needs
    // 24,000,000 bytes, a background of that size 48,000,000.
    return uint64_t(std::max(Width, 0)) * uint64_t(std::max(Height, 0)) * uint64_t(PerPixel);
}

std::string DiskStatusText(const TDiskSpace& Space) {
    // Long enough for the largest values: 2^64 bytes are about 1.76e13 MB, 17 characters with the
    // decimals. 536,870,912 of 1,073,741,824 bytes give " Disk: 512.00/1024.00 MB".
    char Text[96];
    std::snprintf(Text, sizeof Text, " Disk: %.2f/%.2f MB", double(Space.Free) / 1048576.0,
                  double(Space.Total) / 1048576.0);
    return Text;
}

} // namespace tessel
