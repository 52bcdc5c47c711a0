// The jacket and background libraries on disk. A library is a root folder in the user's
// data folder whose sub-folders are its types; an entry is a template ".qvt" (jackets) or
// a picture ".qvj" with its thumbnail ".tmb" (backgrounds) in a type folder, named by its
// file name without extension. There is no index: the folders are the database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tessel {

enum class TLibraryKind { Jackets, Backgrounds };

inline constexpr const char* kJacketExtension = ".qvt";
inline constexpr const char* kBackgroundExtension = ".qvj";
inline constexpr const char* kThumbnailExtension = ".tmb";

// ".qvt" for jackets, ".qvj" for backgrounds.
const char* EntryExtension(TLibraryKind Kind);

// The user's library root ("StoredImages/Jackets" or "StoredImages/Backgrounds" in the
// user's data folder). When the user has none yet, the starter library shipped beside the
// program is copied there first; when there is none either, an empty root is made. Throws
// std::runtime_error "Cannot create" + path when it cannot be made.
std::filesystem::path LibraryRoot(TLibraryKind Kind);

// What a library operation could not do, and why.
class TLibraryError : public std::runtime_error {
public:
    enum TReason {
        InvalidName, // not a single plain name
        NameTaken,   // the target name is in use
        System,      // the file system refused; Code says why
    };
    TLibraryError(TReason Why, const std::string& What, std::error_code Code = {})
        : std::runtime_error(What), Reason(Why), Code(Code) {}
    TReason Reason;
    std::error_code Code;
};

// A name a type or entry may take: one path component, not "." or "..", without "/",
// "\", NUL or control characters, and not empty.
bool IsValidLibraryName(std::string_view Name);

// The types of a library: its sub-folders (links left out) in the order the file system
// lists them. An unreadable root lists none.
std::vector<std::string> ListTypes(const std::filesystem::path& Root);

// Root + Name, for a valid Name; else TLibraryError(InvalidName).
std::filesystem::path TypeFolder(const std::filesystem::path& Root, std::string_view Name);

// Makes the type folder Name. False, with nothing made, for an empty name or a folder
// that exists; TLibraryError for an invalid name or a folder that cannot be made.
bool CreateType(const std::filesystem::path& Root, std::string_view Name);

// Moves the type folder OldName to NewName without replacing anything there.
// TLibraryError: InvalidName, NameTaken, or System (OldName gone, no permission...).
void RenameType(const std::filesystem::path& Root, std::string_view OldName, std::string_view NewName);

// Deletes the type folder Name with everything in it; links inside are removed, never
// followed. False when Name is no folder of Root or cannot be removed.
bool DeleteTypeFolder(const std::filesystem::path& Root, std::string_view Name);

// Folder + Name + the library's extension, for a valid Name; else TLibraryError.
std::filesystem::path EntryPath(const std::filesystem::path& Folder, std::string_view Name, TLibraryKind Kind);
// The entry's name: its file name without extension.
std::string EntryName(const std::filesystem::path& Entry);
// The ".tmb" beside a background's ".qvj".
std::filesystem::path ThumbnailPathOf(const std::filesystem::path& Entry);

// True when Path is a regular file (links are not).
bool IsRegularFile(const std::filesystem::path& Path);
// True when Path is a folder (links are not).
bool IsRegularFolder(const std::filesystem::path& Path);

// Gives Entry the name NewName in its folder without replacing anything; a background's
// ".tmb" follows its ".qvj" (replacing a stale ".tmb" of the new name). When the ".tmb"
// cannot follow, the ".qvj" goes back. Returns the new path; TLibraryError on failure,
// with the entry where it was.
std::filesystem::path RenameEntry(const std::filesystem::path& Entry, std::string_view NewName, TLibraryKind Kind);

// Moves Entry into TargetFolder under its own name. Without Replace an entry of that name
// there stays and TLibraryError(NameTaken) is thrown; with Replace it is replaced, and
// its ".tmb" with the moved one's (or removed, when the moved entry has none). Returns
// the new path.
std::filesystem::path MoveEntry(const std::filesystem::path& Entry, const std::filesystem::path& TargetFolder,
                                bool Replace, TLibraryKind Kind);

// Removes the entry's file and, for a background, its ".tmb". TLibraryError(System) when
// the entry's file cannot be removed.
void DeleteEntry(const std::filesystem::path& Entry, TLibraryKind Kind);

// ---- disk space ----

struct TDiskSpace {
    uint64_t Free = 0;  // bytes available to the user
    uint64_t Total = 0; // bytes of the file system
};

// The file system holding Folder; nothing when it cannot be asked.
std::optional<TDiskSpace> QueryLibraryDisk(const std::filesystem::path& Folder);

// Below this many free bytes a save warns (until the user declines further warnings).
inline constexpr uint64_t kLowDiskBytes = 536'870'912;
// Below this many free bytes a folder import stops before its next file.
inline constexpr uint64_t kFolderRunMinFreeBytes = 50'000'000;
// Bytes per pixel a save must find free: a template holds four, a background's JPEG is
// given room for eight.
inline constexpr int kJacketBytesPerPixel = 4;
inline constexpr int kBackgroundBytesPerPixel = 8;

// Whether a save warns of low disk space, the warning not yet declined.
bool WarnsOfLowDisk(bool WarningOn, uint64_t FreeBytes);
// The bytes a save of a Width × Height layer needs free.
uint64_t BytesNeededFor(int Width, int Height, TLibraryKind Kind);
// " Disk: free/total MB", both in MB of 1,048,576 bytes with two decimals.
std::string DiskStatusText(const TDiskSpace& Space);

} // namespace tessel
