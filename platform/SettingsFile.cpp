/*
 * Turns settings text into a tree of keys and values and back. parse takes section headers and
 * value lines apart with unescaped and parseData; serialize writes them with appendEscaped and
 * appendData in a form that parse reads back. Keys and values sit in vectors, which keep file
 * order, while maps from case-folded names to vector positions serve the lookups. Those positions
 * must match the vectors, so insertions add to both and removals rebuild the map.
 */
#include "platform/SettingsFile.h"

#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace tessel {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = asciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence of two or more bytes at the start of text, else 0.
size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    // Reads the first byte at once, so text must not be empty.
    const uint8_t lead = byte(0);
    size_t length;
    uint32_t code;
    // C0 and C1 could only start overlong forms, and leads above F4 only codes beyond 10FFFF.
    // ASCII also falls through to 0, which leaves it to the single-byte path of appendEscaped.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with code 3 and becomes 3 << 6 | 0x29
        // = 0xE9.
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // E0 80 80 would give code 0 in three bytes, and ED A0 80 the surrogate D800. Both count as
    // malformed, so appendEscaped escapes their bytes one by one.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

// Writes text with "%XX" for control bytes, bytes outside UTF-8, "%", the specials, and
// blanks at either end.
void appendEscaped(std::string& out, std::string_view text, std::string_view specials) {
    for (size_t i = 0; i < text.size();) {
        const size_t sequence = utf8SequenceLength(text.substr(i));
        if (sequence > 0) {
            out.append(text.substr(i, sequence));
            i += sequence;
            continue;
        }
        const uint8_t c = uint8_t(text[i]);
        // Parsing trims blanks around names and data, so an outer blank survives only as %20: "
        // a%" becomes "%20a%25".
        const bool edgeBlank = c == ' ' && (i == 0 || i + 1 == text.size());
        if (c < 0x20 || c >= 0x7F || c == '%' || edgeBlank ||
            specials.find(char(c)) != std::string_view::npos) {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        } else {
            out += char(c);
        }
        ++i;
    }
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%41" gives "A", while "%4" makes the whole text unreadable.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high << 4 | low);
        i += 2;
    }
    return out;
}

std::optional<std::vector<uint8_t>> hexBytes(std::string_view text) {
    // An odd digit cannot make a byte; no digits at all give an empty value.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(text[2 * i]), low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return bytes;
}

std::optional<SettingsData> parseData(std::string_view text) {
    // Splits at the first colon only, so a string may hold more of them: "string:a:b" has the
    // payload "a:b".
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view type = text.substr(0, colon), payload = text.substr(colon + 1);
    if (equalsIgnoreCase(type, "integer")) {
        int32_t value = 0;
        const auto [end, error] = std::from_chars(payload.data(), payload.data() + payload.size(), value);
        // The whole payload must be one number in range: "20x" stops early and "2147483648"
        // overflows, and both are rejected.
        if (error != std::errc() || end != payload.data() + payload.size()) return std::nullopt;
        return SettingsData(value);
    }
    if (equalsIgnoreCase(type, "string")) {
        auto value = unescaped(payload);
        if (!value) return std::nullopt;
        return SettingsData(std::move(*value));
    }
    if (equalsIgnoreCase(type, "binary")) {
        auto value = hexBytes(payload);
        if (!value) return std::nullopt;
        return SettingsData(std::move(*value));
    }
    return std::nullopt;
}

void appendData(std::string& out, const SettingsData& data) {
    if (const auto* integer = std::get_if<int32_t>(&data)) {
        out += "integer:" + std::to_string(*integer);
    } else if (const auto* text = std::get_if<std::string>(&data)) {
        out += "string:";
        appendEscaped(out, *text, {});
    } else {
        out += "binary:";
        for (uint8_t byte : std::get<std::vector<uint8_t>>(data)) {
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        }
    }
}

} // namespace

std::string normalizeSettingsKey(std::string_view key) {
    std::string out;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string_view::npos) end = key.size();
        // Two backslashes in a row, or one at either end, leave an empty part, which is dropped
        // here.
        if (end > start) {
            if (!out.empty()) out += '\\';
            out.append(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// Needed after a removal, which shifts the positions of later values.
void SettingsTree::Key::reindex() {
    byName.clear();
    for (size_t i = 0; i < values.size(); ++i)
        byName.emplace(foldCase(values[i].name), i);
}

void SettingsTree::reindex() {
    byPath_.clear();
    for (size_t i = 0; i < keys_.size(); ++i)
        byPath_.emplace(foldCase(keys_[i].path), i);
}

// The pointer leads into keys_, so adding or removing a key can invalidate it.
SettingsTree::Key* SettingsTree::findKey(const std::string& normalizedKey) {
    const auto found = byPath_.find(foldCase(normalizedKey));
    return found == byPath_.end() ? nullptr : &keys_[found->second];
}

const SettingsTree::Key* SettingsTree::findKey(const std::string& normalizedKey) const {
    return const_cast<SettingsTree*>(this)->findKey(normalizedKey);
}

SettingsTree::Key& SettingsTree::addKey(std::string normalizedKey) {
    if (Key* existing = findKey(normalizedKey)) return *existing;
    // Done before the push, while the size is still the new key's position and normalizedKey has
    // not been moved from.
    byPath_.emplace(foldCase(normalizedKey), keys_.size());
    keys_.push_back(Key{std::move(normalizedKey), {}, {}});
    return keys_.back();
}

SettingsTree SettingsTree::parse(std::string_view text) {
    SettingsTree tree;
    Key* current = nullptr; // lines under an unreadable section header are skipped with it
    forEachContentLine(text, [&](std::string_view line) {
        if (line[0] == '[') {
            // Cleared first, so that a header that fails below drops its lines rather than adding
            // them to the previous section.
            current = nullptr;
            if (line.back() != ']') return;
            const auto path = unescaped(trimBlanks(line.substr(1, line.size() - 2)));
            if (!path) return;
            std::string key = normalizeSettingsKey(*path);
            // Only this call can move the keys, and it renews current, so the pointer stays valid
            // until the next header. A repeated section continues the earlier one.
            if (!key.empty()) current = &tree.addKey(std::move(key));
            return;
        }
        // serialize writes an equals sign inside a name as %3D, so the first plain one ends the
        // name.
        const size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos) return;
        auto name = unescaped(trimBlanks(line.substr(0, equals)));
        auto data = parseData(trimBlanks(line.substr(equals + 1)));
        if (!name || !data) return;
        // The size is the position of the value about to be appended. For a repeated name emplace
        // changes nothing, so the first spelling and position stay.
        const auto [position, added] = current->byName.emplace(foldCase(*name), current->values.size());
        if (added)
            current->values.push_back({std::move(*name), std::move(*data)});
        else
            current->values[position->second].data = std::move(*data); // the last line of a name wins
    });
    return tree;
}

std::string SettingsTree::serialize() const {
    std::string out = "; Tessel settings: one [key] per section, \"name = type:value\" lines.\n"
                      "; Types: integer, string, binary (hex). %XX stands for the byte XX.\n";
    for (const Key& key : keys_) {
        out += "\n[";
        appendEscaped(out, key.path, "[]");
        out += "]\n";
        for (const SettingsValue& value : key.values) {
            // A leading "[" would make the line a header and "=" would end the name early: "a=b"
            // is written "a%3Db".
            appendEscaped(out, value.name, "=[;#");
            out += " = ";
            appendData(out, value.data);
            out += '\n';
        }
    }
    return out;
}

const SettingsData* SettingsTree::find(std::string_view key, std::string_view name) const {
    const Key* found = findKey(normalizeSettingsKey(key));
    if (!found) return nullptr;
    const auto value = found->byName.find(foldCase(name));
    // The pointer leads into the tree and is good only until the tree changes.
    return value == found->byName.end() ? nullptr : &found->values[value->second].data;
}

bool SettingsTree::hasKey(std::string_view key) const {
    const std::string path = normalizeSettingsKey(key);
    if (path.empty()) return false;
    if (findKey(path)) return true;
    const std::string prefix = foldCase(path) + '\\';
    return std::any_of(keys_.begin(), keys_.end(),
                       [&](const Key& k) { return foldCase(k.path).starts_with(prefix); });
}

bool SettingsTree::set(std::string_view key, std::string_view name, SettingsData data) {
    std::string path = normalizeSettingsKey(key);
    if (path.empty()) throw std::invalid_argument("A settings key needs a name");
    Key& target = addKey(std::move(path));
    const auto [position, added] = target.byName.emplace(foldCase(name), target.values.size());
    if (added) {
        target.values.push_back({std::string(name), std::move(data)});
        return true;
    }
    SettingsData& existing = target.values[position->second].data;
    // Compares type as well as content, so the integer 1 replaces the string "1". For an equal
    // value the false result lets the store skip the write.
    if (existing == data) return false;
    existing = std::move(data);
    return true;
}

bool SettingsTree::erase(std::string_view key, std::string_view name) {
    Key* target = findKey(normalizeSettingsKey(key));
    if (!target) return false;
    const auto found = target->byName.find(foldCase(name));
    if (found == target->byName.end()) return false;
    // The key stays as an empty section when its last value goes.
    target->values.erase(target->values.begin() + std::ptrdiff_t(found->second));
    target->reindex();
    return true;
}

bool SettingsTree::eraseKey(std::string_view key) {
    const std::string path = foldCase(normalizeSettingsKey(key));
    if (path.empty()) return false;
    const std::string prefix = path + '\\';
    const auto removed = std::erase_if(keys_, [&](const Key& k) {
        const std::string candidate = foldCase(k.path);
        return candidate == path || candidate.starts_with(prefix);
    });
    if (removed == 0) return false;
    // Only key positions moved; each key's own map counts within its own values and stays right.
    reindex();
    return true;
}

bool SettingsTree::sameContent(const SettingsTree& other) const {
    return std::equal(keys_.begin(), keys_.end(), other.keys_.begin(), other.keys_.end(),
                      [](const Key& a, const Key& b) { return a.path == b.path && a.values == b.values; });
}

} // namespace tessel
