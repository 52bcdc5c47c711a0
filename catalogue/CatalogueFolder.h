// Where the uniform and gown catalogues find their files. A catalogue field names a file
// with "\" between folders ("Pin\star.png"); letter case does not matter ("Pin\" finds
// "pin\"), and a name that would leave the catalogue's folder (an absolute name, "..")
// names no file.
#pragma once

#include "catalogue/CatalogueText.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessel {

class TCatalogueFolder {
public:
    // The program's data folder Relative ("Config", "StoredImages/Uniform"): the user's
    // copy of each file first, then the one shipped beside the program; written files go
    // to the user's copy.
    static TCatalogueFolder Data(const std::filesystem::path& Relative);
    // A plain folder (tests, the sample generator): read and written in place.
    static TCatalogueFolder Plain(const std::filesystem::path& Folder);
    // The sub-folder Name ("AcadGrown") of this folder.
    TCatalogueFolder Sub(std::string_view Name) const;

    // The regular file Field names, or nullopt when it names none inside the folder.
    std::optional<std::filesystem::path> Find(std::string_view Field) const;
    // The text of the file Field names; nullopt when there is none. Throws TCatalogueError
    // (Unreadable) for a file that cannot be read or is larger than 16 MB.
    std::optional<TTextFile> ReadText(std::string_view Field, std::filesystem::path* Found = nullptr) const;
    // Replaces the file Field names (a new file renamed over it; the user's copy in the
    // data folder) with Bytes. Throws TCatalogueError: OutsideFolder for a name that would
    // leave the folder, CannotWrite when writing fails (the old file is then untouched).
    void Replace(std::string_view Field, std::string_view Bytes) const;
    // Where a message names the file Field stands for.
    std::filesystem::path Shown(std::string_view Field) const;

private:
    TCatalogueFolder() = default;
    // The folders searched, in order.
    std::vector<std::filesystem::path> Bases() const;
    // The file Field names inside Base with the letter case found there, relative to Base.
    std::optional<std::filesystem::path> Match(const std::filesystem::path& Base,
                                               std::string_view Field) const;

    std::optional<std::filesystem::path> Relative_; // data folder mode
    std::filesystem::path Folder_;                  // plain mode
};

// The two folders the garment catalogues read: "Config" (catalogue files, size lists) and
// "StoredImages/Uniform" (pictures).
struct TCatalogueFolders {
    TCatalogueFolder Config;
    TCatalogueFolder Pictures;
    // The program's data folders.
    static TCatalogueFolders Program();
    // "Config" and "StoredImages/Uniform" under Root.
    static TCatalogueFolders Under(const std::filesystem::path& Root);
};

} // namespace tessel
