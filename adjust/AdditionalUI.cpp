/*
 * Turns preset files into lists of presets and back, and keeps one shared list per preset file.
 * Loading runs the bytes through DecodeText and SplitLines, then ReadText takes a name line and
 * lets VisitFields pull the fields through a TFieldReader. Saving runs the same VisitFields with a
 * TFieldWriter, so both directions share one field order. A failed load leaves its path in
 * FUnreadFile, and SaveToFile refuses that path until a later load clears it.
 */
#include "adjust/AdditionalUI.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Sinks.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace tessel {

namespace {

// Preset files are a few kilobytes; anything far larger is not one of them.
constexpr uint64_t kMaxPresetFileBytes = 4u << 20;

// A gamma outside this range is no levels gamma: such a field takes its default.
constexpr double kMinGamma = 1e-3, kMaxGamma = 1e3;

// The text of a preset file as UTF-8: leading byte order marks dropped; bytes that are
// not UTF-8 are a legacy 8-bit file, taken as Latin-1.
std::string DecodeText(std::string_view Bytes) {
    if (isValidUtf8(Bytes)) {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        while (Bytes.starts_with(kByteOrderMark))
            Bytes.remove_prefix(kByteOrderMark.size());
        return std::string(Bytes);
    }
    std::string Text;
    Text.reserve(Bytes.size() * 2);
    for (const char c : Bytes) {
        const auto Byte = static_cast<unsigned char>(c);
        if (Byte < 0x80) {
            Text += c;
        } else {
            // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes
            // 0xC3 0xA9.
            Text += char(0xC0 | (Byte >> 6));
            Text += char(0x80 | (Byte & 0x3F));
        }
    }
    return Text;
}

// The lines of Text without their LF or CR LF ends; a last line needs no end.
std::vector<std::string_view> SplitLines(std::string_view Text) {
    // The views point into the caller's text, which has to outlive them.
    std::vector<std::string_view> Lines;
    size_t Start = 0;
    // A final line end adds no empty line, which ReadText would take for another preset's name.
    // Empty lines in between are kept, as they hold a place in the field order.
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        if (End == std::string_view::npos) End = Text.size();
        std::string_view Line = Text.substr(Start, End - Start);
        if (Line.ends_with('\r')) Line.remove_suffix(1);
        Lines.push_back(Line);
        Start = End + 1;
    }
    return Lines;
}

// The first word of a number line: blanks before it skipped, the rest of the line ignored.
std::string_view NumberWord(std::string_view Line) {
    const size_t First = Line.find_first_not_of(" \t");
    if (First == std::string_view::npos) return {};
    Line.remove_prefix(First);
    return Line.substr(0, Line.find_first_of(" \t"));
}

// Succeeds only when the number fills the whole word and fits T. from_chars takes no leading plus,
// so one is dropped here; +-5 is refused, as it would otherwise pass for -5.
template <class T> bool ParseWhole(std::string_view Word, T& Value) {
    if (Word.starts_with('+')) {
        Word.remove_prefix(1);
        if (Word.starts_with('-')) return false;
    }
    const auto [End, Error] = std::from_chars(Word.data(), Word.data() + Word.size(), Value);
    return Error == std::errc() && End == Word.data() + Word.size();
}

// Reads the fields of one preset from the lines after its name. A field past the end of
// the file keeps its default; a field that holds no number keeps it too and is counted.
class TFieldReader {
public:
    // Next and BadFields are the caller's own variables: ReadText makes a new reader for each
    // preset, yet position and count run on through the file.
    TFieldReader(const std::vector<std::string_view>& Lines, size_t& Next, int& BadFields)
        : FLines(Lines), FNext(Next), FBadFields(BadFields) {}

    void Integer(int32_t& Field) {
        std::string_view Word;
        if (!NextWord(Word)) return;
        if (!ParseWhole(Word, Field)) ++FBadFields;
    }
    void Byte(uint8_t& Field) {
        // The current value goes in first so that a missing line leaves the default. Only the low
        // eight bits are kept: 300 becomes 44 and -1 becomes 255.
        int32_t Value = Field;
        Integer(Value);
        Field = uint8_t(Value & 0xFF);
    }
    void Real(double& Field) {
        std::string_view Word;
        if (!NextWord(Word)) return;
        double Value = 0;
        // from_chars also accepts inf and nan, so those are refused here along with zero, negative
        // and extreme values.
        if (ParseWhole(Word, Value) && std::isfinite(Value) && Value >= kMinGamma && Value <= kMaxGamma)
            Field = Value;
        else
            ++FBadFields;
    }

private:
    // False means the lines have run out. A blank line is still used up and gives an empty word,
    // which then counts as a bad field.
    bool NextWord(std::string_view& Word) {
        if (FNext >= FLines.size()) return false;
        Word = NumberWord(FLines[FNext++]);
        return true;
    }

    const std::vector<std::string_view>& FLines;
    size_t& FNext;
    int& FBadFields;
};

// A real as 23 characters: a blank or minus sign, one digit, a point, 14 digits, "E", the
// exponent's sign and four exponent digits.
std::string FormatReal(double Value) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.14E", std::fabs(Value));
    const std::string_view Text(Buffer);
    const size_t E = Text.find('E');
    // Skips the E and its sign, leaving the digits to pad: 1.0 prints as 1.00000000000000E+00, so
    // 00 grows to 0000.
    std::string Exponent(Text.substr(E + 2));
    while (Exponent.size() < 4)
        Exponent.insert(Exponent.begin(), '0');
    std::string Line(1, std::signbit(Value) ? '-' : ' ');
    Line += Text.substr(0, E + 2);
    Line += Exponent;
    return Line;
}

class TFieldWriter {
public:
    explicit TFieldWriter(std::string& Text) : FText(Text) {}

    void Integer(int32_t Field) { Line(std::to_string(Field)); }
    void Byte(uint8_t Field) { Line(std::to_string(Field)); }
    void Real(double Field) { Line(FormatReal(Field)); }
    void Name(std::string_view Name) {
        std::string Text(Name);
        // A line break left in a name would push the fields after it down when the file is read.
        for (char& c : Text)
            if (c == '\r' || c == '\n') c = ' ';
        Line(Text);
    }

private:
    void Line(std::string_view Text) {
        FText += Text;
        FText += "\r\n";
    }
    std::string& FText;
};

// The fields after the name line, in file order: one description for reading and writing.
template <class TVisitor, class TPreset> void VisitFields(TVisitor& V, TPreset& P) {
    using Plain = std::remove_const_t<TPreset>;
    // Only the branch of the given type is compiled. The order and number of calls are the file
    // format: moving, adding or dropping one makes existing files read into the wrong fields.
    if constexpr (std::is_same_v<Plain, TBrushOptionPreset>) {
        V.Integer(P.Multiply);
        V.Byte(P.Red);
        V.Byte(P.Green);
        V.Byte(P.Blue);
        V.Integer(P.Size);
        V.Integer(P.Opacity);
    } else if constexpr (std::is_same_v<Plain, TSepiaPreset>) {
        V.Integer(P.Hue);
        V.Integer(P.Saturation);
        V.Integer(P.Lightness);
    } else {
        // A further preset type fails to compile until it has its own branch. This one takes 37
        // lines after the name: 15 for the pairs, 1 gamma, 3 offsets, 2 for brightness and
        // contrast, 12 shifts and 4 bytes.
        static_assert(std::is_same_v<Plain, TColorandLevelPreset>);
        for (size_t Pair = 0; Pair < P.LevelPairs.size(); ++Pair) {
            if (Pair != 3) V.Integer(P.LevelPairs[Pair].Low); // pair 4's low is not in the file
            V.Integer(P.LevelPairs[Pair].High);
        }
        V.Real(P.Gamma);
        V.Integer(P.FaceOffsetRed);
        V.Integer(P.FaceOffsetGreen);
        V.Integer(P.FaceOffsetBlue);
        V.Integer(P.Brightness);
        V.Integer(P.Contrast);
        for (auto& Shift : P.ZoneShift)
            V.Integer(Shift);
        V.Byte(P.PreserveLuminosity);
        V.Byte(P.FaceTargetRed);
        V.Byte(P.FaceTargetGreen);
        V.Byte(P.FaceTargetBlue);
    }
}

// Compares the normalized spelling of the paths without touching the disk. An empty A matches
// nothing, so a cleared FUnreadFile blocks no save.
bool SamePath(const fs::path& A, const fs::path& B) {
    return !A.empty() && A.lexically_normal() == B.lexically_normal();
}

void ReportFileProblem(std::string_view Problem, const fs::path& FileName) {
    reporter().showMessage(std::string(Problem) + "\n" + FileName.string());
}

} // namespace

// The number follows from the count, so after a Delete a name can come up twice. The returned
// reference may dangle once Items grows again.
template <class TPreset> TPreset& TPresetList<TPreset>::Add() {
    Items.push_back(NewPreset(Count() + 1));
    return Items.back();
}

template <class TPreset> void TPresetList<TPreset>::Delete(int Index) {
    if (Index >= 0 && Index < Count()) Items.erase(Items.begin() + Index);
}

template <class TPreset> std::vector<std::string> TPresetList<TPreset>::Names() const {
    std::vector<std::string> Names;
    Names.reserve(Items.size());
    for (const TPreset& Item : Items)
        Names.push_back(Item.Name);
    return Names;
}

// Nothing separates the presets: each round takes one name line and a fixed number of field lines,
// so a line too many or too few shifts everything after it.
template <class TPreset>
typename TPresetList<TPreset>::TReadResult TPresetList<TPreset>::ReadText(std::string_view Bytes) {
    const std::string Text = DecodeText(Bytes);
    const std::vector<std::string_view> Lines = SplitLines(Text);
    TReadResult Result;
    size_t Next = 0;
    while (Next < Lines.size()) {
        TPreset& Item = Result.Items.emplace_back();
        Item.Name = std::string(Lines[Next++]);
        TFieldReader Reader(Lines, Next, Result.BadFields);
        VisitFields(Reader, Item);
    }
    return Result;
}

template <class TPreset> std::string TPresetList<TPreset>::WriteText(const std::vector<TPreset>& Items) {
    std::string Text;
    TFieldWriter Writer(Text);
    for (const TPreset& Item : Items) {
        Writer.Name(Item.Name);
        VisitFields(Writer, Item);
    }
    return Text;
}

template <class TPreset> bool TPresetList<TPreset>::LoadFromFile(const fs::path& FileName) {
    std::error_code Error;
    if (!fs::exists(FileName, Error)) {
        FUnreadFile.clear();
        return true;
    }
    std::vector<uint8_t> Bytes;
    try {
        Bytes = readFileBytes(FileName, kMaxPresetFileBytes);
    } catch (const std::exception& Failure) {
        FUnreadFile = FileName;
        ReportFileProblem(Failure.what(), FileName);
        return false;
    }
    TReadResult Read = ReadText(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
    // Bad fields do not fail the load: the list is replaced, the file counts as read and saving
    // over it is allowed.
    Items = std::move(Read.Items);
    FUnreadFile.clear();
    if (Read.BadFields > 0) ReportFileProblem("Invalid numeric input", FileName);
    return true;
}

template <class TPreset> bool TPresetList<TPreset>::SaveToFile(const fs::path& FileName) {
    // After a failed load Items does not hold what the file has, and saving would replace that
    // content. Other paths can still be written.
    if (SamePath(FUnreadFile, FileName)) {
        ReportFileProblem("The presets were not read from this file, so it is kept as it is", FileName);
        return false;
    }
    try {
        writeFileAtomically(FileName, WriteText(Items));
    } catch (const std::exception& Failure) {
        ReportFileProblem(Failure.what(), FileName);
        return false;
    }
    return true;
}

template class TPresetList<TBrushOptionPreset>;
template class TPresetList<TSepiaPreset>;
template class TPresetList<TColorandLevelPreset>;

TBrushOptionPreset TBrushOptionPresetList::NewPreset(int Number) const {
    TBrushOptionPreset Preset;
    Preset.Name = "color" + std::to_string(Number);
    return Preset;
}

TSepiaPreset TSepiaPresetList::NewPreset(int Number) const {
    TSepiaPreset Preset;
    Preset.Name = "sepia" + std::to_string(Number);
    return Preset;
}

std::string TColorandLevelPresetList::GetLanguageText(std::string_view Key) {
    return ReadLangText(Key);
}

TColorandLevelPreset TColorandLevelPresetList::NewPreset(int) const {
    TColorandLevelPreset Preset;
    Preset.Name = GetLanguageText("NewPreset_text");
    return Preset;
}

fs::path PresetFileToRead(const char* FileName) {
    return dataPath(FileName);
}

fs::path PresetFileToWrite(const char* FileName) {
    return userDataFolder() / FileName;
}

namespace {

template <class TList> TList& SharedList() {
    // Runs once per list type, on the first call. The result of the load is not checked: a failure
    // has already been reported, and the list then starts empty with its FUnreadFile set.
    static TList List = [] {
        TList Loaded;
        Loaded.LoadFromFile(PresetFileToRead(TList::FileName));
        return Loaded;
    }();
    return List;
}

} // namespace

TBrushOptionPresetList& BrushOptionPresets() {
    return SharedList<TBrushOptionPresetList>();
}

TSepiaPresetList& SepiaPresets() {
    return SharedList<TSepiaPresetList>();
}

TColorandLevelPresetList& ColorandLevelPresets() {
    return SharedList<TColorandLevelPresetList>();
}

} // namespace tessel
