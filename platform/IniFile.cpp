/*
 * Holds an INI file in memory as vectors of sections and entries in first-seen order, with hash
 * maps from case-folded names to positions in them. Parsing and writing fill both together,
 * reading goes through the maps, and serialize walks the vectors, so order and spelling survive a
 * round trip while comments do not. Positions are stored instead of pointers because they stay
 * valid when a vector grows.
 */
#include "platform/IniFile.h"

#include "platform/FileIO.h"
#include "platform/Text.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace tessel {

namespace {

// An INI file larger than this is not read: language files are a few hundred kilobytes.
constexpr uint64_t kMaxIniFileBytes = 64ull << 20;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Refuses names and values that would not read back as written.
void checkWritable(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasLineBreak = [](std::string_view text) { return text.find_first_of("\r\n") != text.npos; };
    // A "]" would end the name early: "a]b" would read back as "a". Outer blanks would be trimmed
    // away by parse.
    const bool badSection =
        hasLineBreak(section) || section.find(']') != section.npos || trimBlanks(section) != section;
    // An "=" would end the key early, a leading "[" would make the line a section header, and ";"
    // or "#" a comment. Values may hold "=", since parse splits at the first one.
    const bool badKey = key.empty() || hasLineBreak(key) || key.find('=') != key.npos ||
                        trimBlanks(key) != key || key[0] == '[' || key[0] == ';' || key[0] == '#';
    if (badSection || badKey || hasLineBreak(value))
        throw std::invalid_argument("Cannot write INI value [" + std::string(section) + "] " +
                                    std::string(key));
}

} // namespace

const IniFile::Entry* IniFile::Section::find(std::string_view key) const {
    const auto found = byKey.find(foldCase(key));
    // The pointer lasts only until an entry is added to this section, which may move the vector's
    // storage.
    return found == byKey.end() ? nullptr : &entries[found->second];
}

IniFile IniFile::parse(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    IniFile ini;
    Section* current = nullptr; // keys outside a readable section are skipped
    forEachContentLine(text, [&](std::string_view line) {
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A header without "]" clears the current section, so the keys below it are not
            // credited to the section before. A repeated header leads back to the existing section
            // and its keys are merged there.
            current = close == std::string_view::npos
                          ? nullptr
                          : &ini.sectionToWrite(trimBlanks(line.substr(1, close - 1)));
            return;
        }
        // Splitting at the first "=" turns "a = b=c" into key "a" and value "b=c".
        const size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos) return;
        const std::string_view key = trimBlanks(line.substr(0, equals));
        if (key.empty()) return;
        // The first line of a key counts, as later duplicates are never read.
        if (current->byKey.emplace(foldCase(key), current->entries.size()).second)
            current->entries.push_back({std::string(key), std::string(trimBlanks(line.substr(equals + 1)))});
    });
    return ini;
}

IniFile IniFile::load(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {};
    const std::optional<std::vector<uint8_t>> bytes = readOwnFileBytes(file, kMaxIniFileBytes);
    if (!bytes) return {};
    // The view is valid only while the bytes live; parse copies names and values into strings of
    // its own.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

const IniFile::Section* IniFile::findSection(std::string_view section) const {
    const auto found = bySection_.find(foldCase(section));
    return found == bySection_.end() ? nullptr : &sections_[found->second];
}

IniFile::Section& IniFile::sectionToWrite(std::string_view section) {
    // The size before the push is the position the new section will get. For a known name emplace
    // changes nothing, so the first spelling stays. The returned reference holds until another
    // section is added.
    const auto [found, added] = bySection_.emplace(foldCase(section), sections_.size());
    if (added) sections_.push_back(Section{std::string(section), {}, {}});
    return sections_[found->second];
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
    const Section* found = findSection(section);
    const Entry* entry = found ? found->find(key) : nullptr;
    if (!entry) return std::nullopt;
    return entry->value;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    // A key with an empty value counts as present and gives an empty string, not the fallback.
    return read(section, key).value_or(std::string(fallback));
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto text = read(section, key);
    if (!text) return fallback;
    // Decimal, or hexadecimal after "0x" or "$", with an optional minus sign.
    std::string_view digits = *text;
    // The sign comes before the prefix: "-$10" loses "-", then "$", and "10" in base 16 gives -16.
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    int base = 10;
    for (std::string_view prefix : {"0x", "0X", "$"}) {
        if (digits.starts_with(prefix)) {
            base = 16;
            digits.remove_prefix(prefix.size());
            break;
        }
    }
    // A bare prefix such as "0x" leaves nothing to read. A second minus must be refused here,
    // because from_chars would accept it and "--5" would become 5.
    if (digits.empty() || digits[0] == '-' || digits[0] == '+') return fallback;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole text must be used up, so "12px" gives the fallback instead of 12.
    if (error != std::errc() || end != digits.data() + digits.size()) return fallback;
    // The value is not negative before this, so negating it cannot overflow. The range is tested
    // afterwards, which lets the smallest int through.
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return fallback;
    return int(value);
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
    // Checked before the section is looked up, so a refused write leaves no empty section behind.
    checkWritable(section, key, value);
    Section& target = sectionToWrite(section);
    // Trimmed as parse would do, so the value reads the same before and after saving.
    const std::string trimmed(trimBlanks(value));
    const auto [found, added] = target.byKey.emplace(foldCase(key), target.entries.size());
    if (added)
        target.entries.push_back({std::string(key), trimmed});
    else
        target.entries[found->second].value = trimmed;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> names;
    for (const Section& section : sections_)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    // An unknown section and one without keys both give an empty list.
    if (const Section* found = findSection(section))
        for (const Entry& entry : found->entries)
            names.push_back(entry.key);
    return names;
}

std::string IniFile::serialize() const {
    std::string out;
    for (const Section& section : sections_) {
        if (!out.empty()) out += '\n';
        out += "[" + section.name + "]\n";
        for (const Entry& entry : section.entries)
            out += entry.key + "=" + entry.value + "\n";
    }
    return out;
}

void IniFile::save(const std::filesystem::path& file) const {
    writeFileAtomically(file, serialize());
}

} // namespace tessel
