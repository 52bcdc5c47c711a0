/*
 * Converts catalogue files between bytes, lines and fields. DecodeTextFile accepts UTF-8 or code
 * page 874 and records which it met, so that EncodeTextFile can be asked for the same again; in
 * memory the lines it yields are UTF-8. A line is then cut by SplitFromRight, SplitAtCommas or
 * ReadCommaText, which differ in how they treat commas and quotes inside a field. TLineFields
 * keeps the fields with their file and line, so a short line or a bad number raises an error that
 * names its place.
 */
#include "catalogue/CatalogueText.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tessel {

namespace fs = std::filesystem;

namespace {

std::string ErrorText(const fs::path& File, int Line, const std::string& Detail) {
    std::string Text = File.string();
    if (Line > 0) Text += ", line " + std::to_string(Line);
    return Text + ": " + Detail;
}

// ---- code page 874 ----

constexpr char32_t kNoCharacter = 0xFFFD;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The character of a byte from 0x80 on; kNoCharacter where the code page defines none.
constexpr char32_t Thai874Character(uint8_t Byte) {
    // Indexed from byte 0x91, so 0x93 gives entry 2, the left double quote 0x201C.
    constexpr std::array<char32_t, 7> Quotes{0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014};
    if (Byte == 0x80) return 0x20AC;
    if (Byte == 0x85) return 0x2026;
    if (Byte >= 0x91 && Byte <= 0x97) return Quotes[Byte - 0x91];
    if (Byte == 0xA0) return 0x00A0;
    // The Thai letters lie in two runs at the same distance from Unicode: 0xA1 gives 0x0E01 and
    // 0xDF gives 0x0E3F. The bytes 0xDB to 0xDE between them are undefined.
    if (Byte >= 0xA1 && Byte <= 0xDA) return char32_t(0x0E01 + (Byte - 0xA1));
    if (Byte >= 0xDF && Byte <= 0xFB) return char32_t(0x0E3F + (Byte - 0xDF));
    return kNoCharacter;
}

// The byte of a character in code page 874, or nullopt when it has none.
std::optional<uint8_t> Thai874Byte(char32_t Character) {
    // Below 0x80 the code page equals ASCII; above it the forward table is searched, so the two
    // directions cannot disagree. Without the kNoCharacter test, 0xFFFD would match the first
    // undefined byte, 0x81.
    if (Character < 0x80) return uint8_t(Character);
    for (int Byte = 0x80; Byte <= 0xFF; ++Byte)
        if (Thai874Character(uint8_t(Byte)) == Character && Character != kNoCharacter) return uint8_t(Byte);
    return std::nullopt;
}

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

std::string Thai874ToUtf8(std::string_view Bytes) {
    std::string Out;
    // The code page's characters all lie below 0x10000 and take at most three bytes in UTF-8, so
    // this is enough without growing.
    Out.reserve(Bytes.size() * 3);
    for (const char Byte : Bytes) {
        const auto B = uint8_t(Byte);
        AppendUtf8(Out, B < 0x80 ? char32_t(B) : Thai874Character(B));
    }
    return Out;
}

// Valid UTF-8 in code page 874, or nullopt when a character has no byte there.
std::optional<std::string> Utf8ToThai874(std::string_view Text) {
    // The loop below reads continuation bytes without checking for the end of Text, which only
    // valid UTF-8 allows.
    if (!isValidUtf8(Text)) return std::nullopt;
    std::string Out;
    Out.reserve(Text.size());
    size_t i = 0;
    while (i < Text.size()) {
        const auto Lead = uint8_t(Text[i]);
        const size_t Length = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte; each further byte adds six. For E0 B8 81 that
        // is 0, then 0x38, then 0x0E01, which is byte 0xA1 in the code page.
        char32_t C = Length == 1 ? Lead : Length == 2 ? Lead & 0x1F : Length == 3 ? Lead & 0x0F : Lead & 0x07;
        for (size_t k = 1; k < Length; ++k)
            C = C << 6 | (uint8_t(Text[i + k]) & 0x3F);
        i += Length;
        const std::optional<uint8_t> Byte = Thai874Byte(C);
        if (!Byte) return std::nullopt;
        Out += char(*Byte);
    }
    return Out;
}

bool IsBlankOrControl(char C) {
    // The cast matters where char is signed: bytes from 0x80 on would be negative there and count
    // as blanks, breaking Thai text apart.
    return uint8_t(C) <= ' ';
}

} // namespace

// The base class is built first, so ErrorText still reads the parameter File before it is moved
// into the member.
TCatalogueError::TCatalogueError(TCatalogueProblem Problem, fs::path File, int Line,
                                 const std::string& Detail)
    : std::runtime_error(ErrorText(File, Line, Detail)), Problem(Problem), File(std::move(File)), Line(Line) {
}

TTextFile DecodeTextFile(std::string_view Bytes) {
    TTextFile File;
    std::string Text;
    // UTF-8 is tried first because any byte sequence could be read as code page 874. Plain ASCII
    // is valid UTF-8 and so never reports Thai874.
    if (isValidUtf8(Bytes)) {
        if (Bytes.starts_with(kByteOrderMark)) Bytes.remove_prefix(kByteOrderMark.size());
        Text.assign(Bytes);
    } else {
        Text = Thai874ToUtf8(Bytes);
        File.Encoding = TTextEncoding::Thai874;
    }
    size_t Start = 0;
    // A line break ends a line and does not start one: "a\r\n" gives one line, while "a\n\nb"
    // keeps the empty line in the middle, so an index plus one is the line number in the file.
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos) End = Text.size();
        std::string_view Line(Text.data() + Start, End - Start);
        if (Line.ends_with('\r')) Line.remove_suffix(1);
        File.Lines.emplace_back(Line);
        Start = End + 1;
    }
    return File;
}

// Every line is ended with CR LF, the last one too. As an example of the choice below, the
// characters 0x0E22 0x0E01 would become the bytes C2 A1, which are also valid UTF-8 for another
// character, so that text is written as UTF-8 even when Thai874 is asked for.
std::string EncodeTextFile(const std::vector<std::string>& Lines, TTextEncoding Encoding) {
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line;
        Text += "\r\n";
    }
    // Code page 874 only when it holds every character and its bytes cannot be taken for
    // UTF-8 (which reading would prefer); otherwise UTF-8, so that reading gives the lines back.
    if (Encoding == TTextEncoding::Thai874)
        if (std::optional<std::string> Thai = Utf8ToThai874(Text);
            Thai && (*Thai == Text || !isValidUtf8(*Thai)))
            return *Thai;
    // Reading drops one leading byte order mark: a text that begins with one keeps it.
    return Text.starts_with(kByteOrderMark) ? std::string(kByteOrderMark) + Text : Text;
}

TRightFields SplitFromRight(std::string_view Line, size_t Count) {
    TRightFields Split;
    Split.Fields.resize(Count);
    // Fields Count - 1 down to 1 are cut off at the last comma and field 0 takes the rest, so
    // commas in the first field survive: "a,b,c,d" with Count 3 gives "a,b", "c" and "d". With
    // "x,y" the fields are empty, "x" and "y", and Complete is false.
    for (size_t Field = Count; Field-- > 1;) {
        const size_t Comma = Line.rfind(',');
        if (Comma == std::string_view::npos) {
            Split.Fields[Field] = Line;
            Split.Complete = false;
            return Split; // the fields to the left stay empty
        }
        Split.Fields[Field] = Line.substr(Comma + 1);
        Line = Line.substr(0, Comma);
    }
    if (Count > 0) Split.Fields[0] = Line;
    return Split;
}

// Quotes have no meaning here, and an empty line gives one empty field. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> SplitAtCommas(std::string_view Line) {
    std::vector<std::string_view> Fields;
    for (;;) {
        const size_t Comma = Line.find(',');
        Fields.push_back(Line.substr(0, Comma));
        if (Comma == std::string_view::npos) return Fields;
        Line.remove_prefix(Comma + 1);
    }
}

// Blanks separate fields just as commas do, so "a b,c" gives three; a field with a blank or comma
// in it needs quotes. Two quotes inside a quoted field stand for one, and a quote left open runs
// to the end of the line.
std::vector<std::string> ReadCommaText(std::string_view Line) {
    std::vector<std::string> Fields;
    size_t i = 0;
    const auto SkipBlanks = [&] {
        while (i < Line.size() && IsBlankOrControl(Line[i]))
            ++i;
    };
    SkipBlanks();
    while (i < Line.size()) {
        std::string Field;
        if (Line[i] == '"') {
            ++i;
            while (i < Line.size()) {
                if (Line[i] == '"') {
                    if (i + 1 < Line.size() && Line[i + 1] == '"') {
                        Field += '"';
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote
                    break;
                }
                Field += Line[i++];
            }
        } else {
            const size_t Begin = i;
            // This can stop at once only on a comma, giving the empty field of "a,,b"; the comma
            // is consumed further down, so the loop always moves on.
            while (i < Line.size() && !IsBlankOrControl(Line[i]) && Line[i] != ',')
                ++i;
            Field.assign(Line.substr(Begin, i - Begin));
        }
        Fields.push_back(std::move(Field));
        SkipBlanks();
        if (i < Line.size() && Line[i] == ',') {
            if (i + 1 == Line.size()) Fields.emplace_back(); // a comma at the very end
            ++i;
            SkipBlanks();
        }
    }
    return Fields;
}

std::string WriteCommaText(const std::vector<std::string>& Fields) {
    // An empty line would read back as no fields at all; the pair of quotes reads back as one
    // empty field.
    if (Fields.size() == 1 && Fields[0].empty()) return "\"\"";
    std::string Line;
    for (size_t k = 0; k < Fields.size(); ++k) {
        if (k > 0) Line += ',';
        const std::string& Field = Fields[k];
        bool Quote = false;
        // Quotes exactly what ReadCommaText would otherwise split or misread; a"b is written as
        // "a""b".
        for (const char C : Field)
            Quote = Quote || IsBlankOrControl(C) || C == ',' || C == '"';
        if (!Quote) {
            Line += Field;
            continue;
        }
        Line += '"';
        for (const char C : Field) {
            if (C == '"') Line += '"';
            Line += C;
        }
        Line += '"';
    }
    return Line;
}

std::optional<int32_t> ParseDecimal(std::string_view Field) {
    // Leading spaces are allowed but trailing ones are not, since the number must reach the end of
    // the field.
    while (!Field.empty() && Field.front() == ' ')
        Field.remove_prefix(1);
    if (Field.starts_with('+')) {
        Field.remove_prefix(1);
        // from_chars takes a minus but no plus, so the plus is removed by hand; without this test
        // "+-5" would pass as -5.
        if (Field.starts_with('-')) return std::nullopt;
    }
    // Read in 64 bits so that a value such as 2147483648 is seen as out of range; still longer
    // numbers make from_chars itself fail.
    int64_t Value = 0;
    const char* End = Field.data() + Field.size();
    const auto [Stop, Error] = std::from_chars(Field.data(), End, Value);
    if (Field.empty() || Error != std::errc() || Stop != End || Value < std::numeric_limits<int32_t>::min() ||
        Value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(Value);
}

int32_t RoundToInt32(double Value) {
    // NaN would pass through the clamp, and converting it to an integer is undefined. In the
    // default rounding mode halves go to the even number, so 2.5 gives 2 and 3.5 gives 4.
    if (std::isnan(Value)) return 0;
    return int32_t(std::clamp(std::nearbyint(Value), -2147483648.0, 2147483647.0));
}

TLineFields::TLineFields(const fs::path& File, int Line, std::vector<std::string> Fields)
    : File_(File), Line_(Line), Fields_(std::move(Fields)) {}

int32_t TLineFields::Integer(size_t Index) const {
    // Index counts from 0, so at least Index + 1 fields are needed; this must come before Fields_
    // is indexed. The message below counts fields from 1.
    Require(Index + 1);
    if (const std::optional<int32_t> Value = ParseDecimal(Fields_[Index])) return *Value;
    throw TCatalogueError(TCatalogueProblem::NotANumber, File_, Line_,
                          "field " + std::to_string(Index + 1) + " is not a whole number");
}

void TLineFields::Require(size_t Count) const {
    if (Fields_.size() < Count)
        throw TCatalogueError(TCatalogueProblem::TooFewFields, File_, Line_,
                              "the line has " + std::to_string(Fields_.size()) + " fields, " +
                                  std::to_string(Count) + " are needed");
}

} // namespace tessel
