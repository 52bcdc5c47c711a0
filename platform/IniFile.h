// UTF-8 INI files (config.ini, the language files): sections and keys compared
// case-insensitively, CR LF or LF line ends, ';' and '#' comment lines, a leading
// UTF-8 byte order mark ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessel {

class IniFile {
public:
    static IniFile parse(std::string_view text);
    // A missing file is an empty INI file, and so is a path that names no regular file (a
    // FIFO, a device), with one notice; an unreadable file throws std::runtime_error.
    static IniFile load(const std::filesystem::path& file);

    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // The value as a decimal integer; the fallback when absent or not a whole number in range.
    int readInteger(std::string_view section, std::string_view key, int fallback) const;
    // Replaces the value in place, or appends the key (and its section) at the end.
    void write(std::string_view section, std::string_view key, std::string_view value);

    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // "[section]" and "key=value" lines in their first-seen order, LF line ends.
    std::string serialize() const;
    // Atomic replacement; throws std::runtime_error.
    void save(const std::filesystem::path& file) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> byKey; // folded key → position in entries
        const Entry* find(std::string_view key) const;
    };
    const Section* findSection(std::string_view section) const;
    Section& sectionToWrite(std::string_view section);

    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> bySection_; // folded name → position in sections_
};

} // namespace tessel
