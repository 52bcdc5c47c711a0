// The per-user settings store: key paths and value names as the program has
// always used them, with typed values, kept in one human-readable text file that
// the editor and the plug-in share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// Keys are backslash-separated paths ("Software\\Orvane\\Lustrix Plug-In\\Vuzazov\\Properties")
// compared case-insensitively, as are value names. A value has one type: integer,
// string or binary; a float is a binary of exactly 8 bytes (the IEEE double, least
// significant byte first).
// Reading a value through the wrong type gives nothing.
//
// Every write re-reads the file under an exclusive lock ("<file>.lock"), changes it and
// replaces it atomically, so two processes writing different values lose neither; a write
// that changes nothing leaves the file alone. Reads see the file's latest contents. Lines
// that cannot be read are skipped; a missing or unreadable file reads as an empty store,
// and a write refuses (std::runtime_error) to replace a file it cannot read.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The user's store: ${XDG_CONFIG_HOME:-~/.config}/tessel/registry.
    static SettingsStore& user();

    const std::filesystem::path& file() const;

    std::optional<int32_t> readInteger(std::string_view key, std::string_view name) const;
    std::optional<std::string> readString(std::string_view key, std::string_view name) const;
    std::optional<std::vector<uint8_t>> readBinary(std::string_view key, std::string_view name) const;
    std::optional<double> readFloat(std::string_view key, std::string_view name) const;

    // Writes throw std::runtime_error when the file cannot be replaced.
    void writeInteger(std::string_view key, std::string_view name, int32_t value);
    void writeString(std::string_view key, std::string_view name, std::string_view value);
    void writeBinary(std::string_view key, std::string_view name, const std::vector<uint8_t>& value);
    void writeFloat(std::string_view key, std::string_view name, double value);

    bool keyExists(std::string_view key) const;
    bool valueExists(std::string_view key, std::string_view name) const;
    void deleteValue(std::string_view key, std::string_view name);
    // Removes the key with all its sub-keys.
    void deleteKey(std::string_view key);

private:
    struct State;
    std::filesystem::path file_;
    std::unique_ptr<State> state_;
};

// The settings roots of the two editions.
inline constexpr std::string_view kVuzazovRoot = "Software\\Orvane\\Lustrix Plug-In\\Vuzazov";
inline constexpr std::string_view kRetouchingRoot = "Software\\Orvane\\Lustrix Plug-In\\Retouching";

// The running edition's settings root; kVuzazovRoot until set.
std::string editionRoot();
void setEditionRoot(std::string_view root);

} // namespace tessel
