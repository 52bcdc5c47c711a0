/*
 * Resolves the file names written in catalogues to real paths, and reads or replaces the files
 * there. A name is first cut into parts and refused if it climbs out, then matched part by part
 * against each base folder in turn. Whether Relative_ is set decides the mode everywhere: with it
 * the bases are the user's and the program's data folders, without it the single folder Folder_.
 * Reading goes through Find, while Replace matches for itself because its file need not exist yet.
 */
#include "catalogue/CatalogueFolder.h"

#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <algorithm>

namespace tessel {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMaxCatalogueFileBytes = 16u << 20;

// The folder names of a field, "\" and "/" alike; nullopt when it would leave its folder.
std::optional<std::vector<std::string>> FieldParts(std::string_view Field) {
    // Empty parts and "." are dropped, so "Pin\\.\star.png" gives "Pin" and "star.png". Any ".."
    // is refused, even in "a\..\b", which would end up inside again. An empty field gives an empty
    // list, not nullopt, so callers test for both.
    std::vector<std::string> Parts;
    // Tested on the whole field because the loop drops empty parts: "\star.png" would otherwise
    // pass as the relative name "star.png".
    if (Field.starts_with('\\') || Field.starts_with('/')) return std::nullopt;
    std::string Part;
    const auto EndPart = [&] {
        if (Part == "..") return false;
        if (!Part.empty() && Part != ".") Parts.push_back(Part);
        Part.clear();
        return true;
    };
    for (const char C : Field) {
        if (C != '\\' && C != '/') {
            Part += C;
            continue;
        }
        if (!EndPart()) return std::nullopt;
    }
    // The last part has no separator after it, so it is closed here; this is also where "Pin\.."
    // is refused.
    if (!EndPart()) return std::nullopt;
    return Parts;
}

fs::path Joined(const std::vector<std::string>& Parts) {
    fs::path Path;
    for (const std::string& Part : Parts)
        Path /= Part;
    return Path;
}

bool IsRegularFile(const fs::path& Path) {
    std::error_code Error;
    // With the error code a path that cannot be examined counts as no file instead of throwing.
    return fs::is_regular_file(Path, Error);
}

} // namespace

TCatalogueFolder TCatalogueFolder::Data(const fs::path& Relative) {
    TCatalogueFolder Folder;
    Folder.Relative_ = Relative;
    return Folder;
}

TCatalogueFolder TCatalogueFolder::Plain(const fs::path& Path) {
    TCatalogueFolder Folder;
    Folder.Folder_ = Path;
    return Folder;
}

TCatalogueFolder TCatalogueFolder::Sub(std::string_view Name) const {
    TCatalogueFolder Folder = *this;
    if (Relative_)
        Folder.Relative_ = *Relative_ / Name;
    else
        Folder.Folder_ = Folder_ / Name;
    return Folder;
}

// Never empty, which Shown relies on when it takes the last base: that is the program's folder in
// data mode and Folder_ in plain mode.
std::vector<fs::path> TCatalogueFolder::Bases() const {
    if (!Relative_) return {Folder_};
    std::vector<fs::path> Found;
    try {
        Found.push_back(userDataFolder() / *Relative_);
    } catch (const std::exception&) {
        // Without a per-user folder only the shipped files are read.
    }
    Found.push_back(programFolder() / *Relative_);
    return Found;
}

// Each part is looked up inside the folder matched so far, so every level may differ in letter
// case. The result may be a folder as well as a file; Find does the check for a regular file.
std::optional<fs::path> TCatalogueFolder::Match(const fs::path& Base, std::string_view Field) const {
    const std::optional<std::vector<std::string>> Parts = FieldParts(Field);
    if (!Parts || Parts->empty()) return std::nullopt;
    fs::path Relative;
    for (const std::string& Part : *Parts) {
        std::error_code Error;
        // The spelling as given wins over other letter cases, and the folder is listed only when
        // that spelling is absent.
        if (fs::exists(Base / Relative / Part, Error)) {
            Relative /= Part;
            continue;
        }
        // Another letter case: the first such name in byte order, so the choice is stable.
        const std::string Folded = foldCase(Part);
        std::optional<std::string> Chosen;
        // A missing or unreadable folder sets Error and ends the loop, so the part goes unmatched
        // and nothing is thrown.
        for (fs::directory_iterator Entry(Base / Relative, Error), End; !Error && Entry != End;
             Entry.increment(Error)) {
            const std::string Name = Entry->path().filename().string();
            if (foldCase(Name) == Folded && (!Chosen || Name < *Chosen)) Chosen = Name;
        }
        if (!Chosen) return std::nullopt;
        Relative /= *Chosen;
    }
    return Relative;
}

std::optional<fs::path> TCatalogueFolder::Find(std::string_view Field) const {
    for (const fs::path& Base : Bases()) {
        const std::optional<fs::path> Relative = Match(Base, Field);
        if (!Relative || !IsRegularFile(Base / *Relative)) continue;
        // The data folder's own rule picks the user's copy before the shipped one.
        return Relative_ ? dataPath(*Relative_ / *Relative) : Base / *Relative;
    }
    return std::nullopt;
}

std::optional<TTextFile> TCatalogueFolder::ReadText(std::string_view Field, fs::path* Found) const {
    const std::optional<fs::path> Path = Find(Field);
    if (!Path) return std::nullopt;
    // Set before reading, so the caller knows the path even when the read below throws or yields
    // nothing.
    if (Found) *Found = *Path;
    std::optional<std::vector<uint8_t>> Bytes;
    try {
        Bytes = readOwnFileBytes(*Path, kMaxCatalogueFileBytes);
    } catch (const std::exception& Failure) {
        throw TCatalogueError(TCatalogueProblem::Unreadable, *Path, 0, Failure.what());
    }
    if (!Bytes) return std::nullopt;
    return DecodeTextFile(std::string_view(reinterpret_cast<const char*>(Bytes->data()), Bytes->size()));
}

void TCatalogueFolder::Replace(std::string_view Field, std::string_view Bytes) const {
    const std::optional<std::vector<std::string>> Parts = FieldParts(Field);
    if (!Parts || Parts->empty())
        throw TCatalogueError(TCatalogueProblem::OutsideFolder, Shown(Field), 0,
                              "the name does not stay inside its catalogue folder");
    const std::vector<fs::path> Folders = Bases();
    fs::path Relative = Joined(*Parts);
    // An existing file's letter case is taken over, from the first base that has it. Writing
    // "Pin\a.txt" as given beside an existing "pin\a.txt" would leave two files where the file
    // system tells case apart.
    for (const fs::path& Base : Folders)
        if (const std::optional<fs::path> Cased = Match(Base, Field)) {
            Relative = *Cased;
            break;
        }
    fs::path Target;
    try {
        if (Relative_) {
            Target = writableDataPath(*Relative_ / Relative);
        } else {
            Target = Folder_ / Relative;
            fs::create_directories(Target.parent_path());
        }
        writeFileAtomically(Target, Bytes);
    } catch (const std::exception& Failure) {
        // Target is still empty when finding the writable path was what failed; the message then
        // falls back to Shown.
        throw TCatalogueError(TCatalogueProblem::CannotWrite, Target.empty() ? Shown(Field) : Target, 0,
                              Failure.what());
    }
}

fs::path TCatalogueFolder::Shown(std::string_view Field) const {
    if (const std::optional<fs::path> Path = Find(Field)) return *Path;
    const fs::path Base = Bases().back();
    const std::optional<std::vector<std::string>> Parts = FieldParts(Field);
    // A refused name is appended as it stands, so the result can lie outside the folder and serves
    // for messages only.
    return Parts ? Base / Joined(*Parts) : Base / std::string(Field);
}

TCatalogueFolders TCatalogueFolders::Program() {
    return {TCatalogueFolder::Data("Config"), TCatalogueFolder::Data(fs::path("StoredImages") / "Uniform")};
}

TCatalogueFolders TCatalogueFolders::Under(const fs::path& Root) {
    return {TCatalogueFolder::Plain(Root / "Config"),
            TCatalogueFolder::Plain(Root / "StoredImages" / "Uniform")};
}

} // namespace tessel
