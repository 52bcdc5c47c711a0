// The text form of the settings store, parsed and written without touching any file.
//
//   [Software\Orvane\Lustrix Plug-In\Vuzazov]
//   Path = string:/opt/tessel/
//   HistoryLimit = integer:20
//   Skin = binary:0000000000003440
//
// One section per key, one "name = type:value" line per value. In key paths, names and
// strings, "%" and two hex digits stand for one byte: control bytes, bytes that are not
// UTF-8, "%" itself, characters that would end the name or section, and blanks at either
// end are written so, which lets any text round-trip. Lines that cannot be read are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tessel {

using SettingsData = std::variant<int32_t, std::string, std::vector<uint8_t>>;

struct SettingsValue {
    std::string name;
    SettingsData data;
    bool operator==(const SettingsValue&) const = default;
};

// A key path with empty parts dropped ("A\\\\B\\" → "A\\B"); empty when nothing is left.
std::string normalizeSettingsKey(std::string_view key);

// The keys and values of one settings file, in file order. Key paths and value names are
// matched case-insensitively and keep the spelling they were first written with.
class SettingsTree {
public:
    static SettingsTree parse(std::string_view text);
    std::string serialize() const;

    // Key paths given here are normalised first; an empty path holds nothing.
    const SettingsData* find(std::string_view key, std::string_view name) const;
    // A key exists when it holds a section of its own or any sub-key does.
    bool hasKey(std::string_view key) const;
    // Each returns whether the tree changed. set throws std::invalid_argument for an empty key.
    bool set(std::string_view key, std::string_view name, SettingsData data);
    bool erase(std::string_view key, std::string_view name);
    bool eraseKey(std::string_view key); // with its sub-keys

    // Same keys and values, in the same order and spelling.
    bool sameContent(const SettingsTree& other) const;

private:
    struct Key {
        std::string path;
        std::vector<SettingsValue> values;
        std::unordered_map<std::string, size_t> byName; // folded name → position in values
        void reindex();
    };
    Key* findKey(const std::string& normalizedKey);
    const Key* findKey(const std::string& normalizedKey) const;
    Key& addKey(std::string normalizedKey);
    void reindex();

    std::vector<Key> keys_;
    std::unordered_map<std::string, size_t> byPath_; // folded path → position in keys_
};

} // namespace tessel
