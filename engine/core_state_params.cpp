// The parameter file of a working-state folder ("param.par"): lines of a key and its
// values, written with a decimal point whatever the locale, read with a point or a comma.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core_state.h"

namespace tessel {

namespace {

// Far more than any parameter file holds; larger files are refused before reading.
constexpr std::uintmax_t kMaxParamFileBytes = 64 * 1024;

// Changes ASCII letters alone, so the locale has no say in which keys match. ParseStateParams
// folds both the file's key and the table's key with it, so "PRLR" finds "prLR".
std::string lower(std::string_view Text) {
    std::string result(Text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return result;
}

// Returns a view into the same characters, so the caller's text must outlive it. Stripping '\r' at
// the back is what removes the CR of a CR LF ending, since ParseStateParams splits at '\n' alone.
std::string_view trimmed(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r'))
        Text.remove_suffix(1);
    return Text;
}

// Line counts from 1 and includes blank and ignored lines, so it matches what a text editor shows.
[[noreturn]] void malformed(int Line) {
    throw TDocumentError("param.par: malformed number in line " + std::to_string(Line));
}

// An integer or a finite real in plain decimal (an optional '+'; no locale).
template <class T> T parseNumber(std::string_view Text, int Line) {
    Text = trimmed(Text);
    // std::from_chars accepts a leading '-' but not a '+', so the plus has to go first.
    if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // The end check rejects trailing characters: "12.5" read as an int stops at the point and is
    // malformed. A value too large for T arrives as an error code, and the finite test catches
    // "inf" and "nan", which from_chars accepts for a double.
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() ||
        !std::isfinite(double(value)))
        malformed(Line);
    return value;
}

// Shortest text that reads back to the same double, always with '.'.
std::string formatReal(double Value) {
    char buffer[64];
    // The to_chars overload without a precision gives the shortest round-trip form, for example
    // "0.1", and ignores the locale.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The fields are views into Line and are not trimmed. There is at least one, even for an empty
// line, so fields[0] exists for the caller. "size,800,600" gives three fields, and "dpi," gives
// two, the second empty.
std::vector<std::string_view> splitFields(std::string_view Line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = Line.find(',', start);
        // Without a further comma the count is npos - start, which substr cuts off at the end of
        // the line, so the last field needs no case of its own.
        fields.push_back(Line.substr(start, comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// How a parameter's values are written and read.
enum class TValue {
    Pair,     // two integers
    Int,      // one integer
    // The reader drops the sign as well: "-2" is read as 2.
    Unsigned, // one integer, written without sign
    Byte,     // one integer 0..255
    // With this rule "2" reads as true, while "0" and "-1" read as false.
    Flag,     // 1 or 0; read as true from 1 up
    Real,     // one real
};

// One line of "param.par": its key as written, its kind and where its value lives.
struct TParamLine {
    std::string_view Key;
    // Has to agree with the real type behind Field, because readValues and writeValues cast the
    // void pointer by it unchecked: int for Pair, Int and Unsigned, uint8_t for Byte, bool for
    // Flag, double for Real.
    TValue Type;
    // Takes the record as an argument, so one table entry serves both the record being filled and
    // the one being written.
    void* (*Field)(TStateParams&);
    // Set for each Pair line; both switches call it for that kind without a null test.
    int* (*Second)(TStateParams&) = nullptr; // the pair's second integer
};

// The member is a template argument, so each instance is a plain function whose address fits
// TParamLine::Field.
template <auto Member> void* field(TStateParams& P) {
    return &(P.*Member);
}
template <auto Member> void* retouch(TStateParams& P) {
    return &(P.Retouch.*Member);
}

template <auto Member, int I> void* cornerX(TStateParams& P) {
    return &(P.*Member)[I].X;
}
template <auto Member, int I> int* cornerY(TStateParams& P) {
    return &(P.*Member)[I].Y;
}
template <auto Member, int I> constexpr TParamLine cornerLine(std::string_view Key) {
    return {Key, TValue::Pair, cornerX<Member, I>, cornerY<Member, I>};
}

// The writer's lines in their order.
const TParamLine kParamLines[] = {
    {"size", TValue::Pair, field<&TStateParams::Width>, [](TStateParams& P) { return &P.Height; }},
    {"dpi", TValue::Int, field<&TStateParams::Dpi>},
    {"step", TValue::Int, field<&TStateParams::Step>},
    {"prevstep", TValue::Unsigned, field<&TStateParams::PrevStep>},
    {"fwidth", TValue::Int, field<&TStateParams::FaceWidth>},
    {"fpos", TValue::Pair, [](TStateParams& P) -> void* { return &P.FacePos.X; },
     [](TStateParams& P) { return &P.FacePos.Y; }},
    {"rwidth", TValue::Int, field<&TStateParams::RWidth>},
    {"isSelected", TValue::Flag, field<&TStateParams::IsSelected>},
    {"prCutOut", TValue::Int, retouch<&TRetouchParams::prCutOut>},
    {"prPreCutOutR", TValue::Real, retouch<&TRetouchParams::prPreCutOutR>},
    {"prPostCutOutR", TValue::Real, retouch<&TRetouchParams::prPostCutOutR>},
    {"prLR", TValue::Real, retouch<&TRetouchParams::prLR>},
    {"prOutSelection", TValue::Int, retouch<&TRetouchParams::prOutSelection>},
    {"prUseCutOut", TValue::Int, retouch<&TRetouchParams::prUseCutOut>},
    {"prBWidth", TValue::Int, retouch<&TRetouchParams::prBWidth>},
    {"prUseHContrast", TValue::Flag, retouch<&TRetouchParams::prUseHContrast>},
    {"prHCOpacity", TValue::Int, retouch<&TRetouchParams::prHCOpacity>},
    {"prBR", TValue::Int, retouch<&TRetouchParams::prBR>},
    {"prBThreshold", TValue::Byte, retouch<&TRetouchParams::prBThreshold>},
    {"prFwidth", TValue::Int, retouch<&TRetouchParams::prFwidth>},
    {"prHPType", TValue::Int, retouch<&TRetouchParams::prHPType>},
    {"pruseHLClip", TValue::Flag, retouch<&TRetouchParams::pruseHLClip>},
    {"prRwidth", TValue::Int, retouch<&TRetouchParams::prRwidth>},
    {"prlighttype", TValue::Int, retouch<&TRetouchParams::prlighttype>},
    // Readers that do not know these keys skip them.
    cornerLine<&TStateParams::OriginalCorners, 0>("orCorner0"),
    cornerLine<&TStateParams::OriginalCorners, 1>("orCorner1"),
    cornerLine<&TStateParams::OriginalCorners, 2>("orCorner2"),
    cornerLine<&TStateParams::OriginalCorners, 3>("orCorner3"),
    cornerLine<&TStateParams::OutputCorners, 0>("opCorner0"),
    cornerLine<&TStateParams::OutputCorners, 1>("opCorner1"),
    cornerLine<&TStateParams::OutputCorners, 2>("opCorner2"),
    cornerLine<&TStateParams::OutputCorners, 3>("opCorner3"),
};

// Reads the line's values into the field; lines with another number of fields are ignored.
void readValues(const TParamLine& Line, const std::vector<std::string_view>& F, TStateParams& P, int Number) {
    // Fields are assigned as they are parsed, so a malformed second number leaves the first one
    // stored. That does no harm, as the exception discards the record ParseStateParams is
    // building.
    void* target = Line.Field(P);
    switch (Line.Type) {
    case TValue::Pair:
        // The key counts as a field, so a pair has three and a single value two.
        if (F.size() != 3) return;
        *static_cast<int*>(target) = parseNumber<int>(F[1], Number);
        *Line.Second(P) = parseNumber<int>(F[2], Number);
        return;
    case TValue::Real:
        // Two fields, or three when the real was written with a decimal comma.
        if (F.size() == 2) *static_cast<double*>(target) = parseNumber<double>(F[1], Number);
        // "prLR,1,5" splits into "prLR", "1" and "5", which are joined to "1.5" and parsed as
        // usual. Both halves are trimmed first, because a space inside the joined number would
        // make it malformed.
        if (F.size() == 3)
            *static_cast<double*>(target) =
                parseNumber<double>(std::string(trimmed(F[1])) + "." + std::string(trimmed(F[2])), Number);
        return;
    default:
        break;
    }
    // Flag, Byte, Unsigned and Int share this path: one integer, then a conversion by kind.
    if (F.size() != 2) return;
    const int value = parseNumber<int>(F[1], Number);
    switch (Line.Type) {
    case TValue::Flag:
        *static_cast<bool*>(target) = value >= 1;
        break;
    case TValue::Byte:
        // Checked before the cast, which would otherwise wrap 256 to 0 without notice.
        if (value < 0 || value > 255) malformed(Number);
        *static_cast<uint8_t*>(target) = uint8_t(value);
        break;
    // std::abs has no int result for INT_MIN, so that value becomes INT_MAX.
    case TValue::Unsigned:
        *static_cast<int*>(target) = value == INT_MIN ? INT_MAX : std::abs(value);
        break;
    default:
        *static_cast<int*>(target) = value;
        break;
    }
}

std::string writeValues(const TParamLine& Line, const TStateParams& Params) {
    TStateParams p = Params; // the accessors hand out addresses into a writable record
    const void* value = Line.Field(p);
    // A lambda, so the int cast is carried out just in the branches where the field really is an
    // int.
    const auto integer = [&] { return std::to_string(*static_cast<const int*>(value)); };
    switch (Line.Type) {
    case TValue::Pair:
        return integer() + "," + std::to_string(*Line.Second(p));
    case TValue::Unsigned:
        return std::to_string(std::abs(int64_t(*static_cast<const int*>(value))));
    case TValue::Byte:
        return std::to_string(int(*static_cast<const uint8_t*>(value)));
    case TValue::Flag:
        return *static_cast<const bool*>(value) ? "1" : "0";
    case TValue::Real:
        return formatReal(*static_cast<const double*>(value));
    default:
        return integer();
    }
}

} // namespace

TStateParams ParseStateParams(std::string_view Text) {
    TStateParams p;
    // Set before any line is read, so it holds unless the text has a valid "prlighttype" line.
    p.Retouch.prlighttype = 1;
    for (int number = 1; !Text.empty(); ++number) {
        const size_t end = Text.find('\n');
        const std::string_view line = trimmed(Text.substr(0, end));
        // A last line without '\n' takes all the remaining text, and the empty view then ends the
        // loop.
        Text = end == std::string_view::npos ? std::string_view() : Text.substr(end + 1);
        const std::vector<std::string_view> fields = splitFields(line);
        const std::string key = lower(trimmed(fields[0]));
        // The table's keys differ even in lower case, so at most one entry matches. An empty line
        // has the key "" and matches none; a key that appears twice keeps the later value.
        for (const TParamLine& known : kParamLines)
            if (lower(known.Key) == key) readValues(known, fields, p, number);
    }
    return p;
}

TStateParams ReadStateParams(const std::filesystem::path& File) {
    std::error_code error;
    // The error_code overload does not throw: a path whose status cannot be determined also counts
    // as missing here.
    if (!std::filesystem::exists(File, error)) {
        TStateParams none;
        none.Retouch.prlighttype = 0;
        return none;
    }
    const std::uintmax_t size = std::filesystem::file_size(File, error);
    // The size is tested before the text is loaded, so an oversized file costs no memory.
    if (error || size > kMaxParamFileBytes)
        throw TDocumentError("param.par: the file is not a parameter file");
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open sets the fail bit without the end bit and throws here. An empty file passes,
    // since inserting nothing marks the text stream as failed and not this one; it parses to the
    // defaults with prlighttype 1, unlike a missing file.
    if (!in && !in.eof()) throw TDocumentError("Cannot open " + File.string());
    return ParseStateParams(text.str());
}

std::string FormatStateParams(const TStateParams& Params) {
    std::string text;
    // Table order is file order. Width 800 and Height 600 give "size,800,600" and CR LF.
    for (const TParamLine& line : kParamLines)
        text += std::string(line.Key) + "," + writeValues(line, Params) + "\r\n";
    return text;
}

} // namespace tessel
