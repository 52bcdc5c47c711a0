// The text of the catalogue files: lines in UTF-8 or in the Thai Windows code page 874,
// fields split from the right, from the left or as comma-text, and the error that names
// the file and line a catalogue cannot use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// Why a catalogue file or picture cannot be used.
enum class TCatalogueProblem {
    Unreadable,    // the file cannot be read (too large, no permission, an I/O error)
    TooFewFields,  // a line lacks fields its layout needs
    NotANumber,    // a field that must hold a whole number does not
    OutsideFolder, // a file name would leave its catalogue folder
    CannotWrite,   // a file the catalogue rewrites cannot be written
    BadPicture,    // a picture the catalogue names cannot be decoded
};

// What loading or saving a catalogue throws. Line is the 1-based line of File, 0 when the
// problem concerns the file as a whole. what() is a fixed English text for logs; windows
// show the language text of Problem with the file and line.
class TCatalogueError : public std::runtime_error {
public:
    TCatalogueError(TCatalogueProblem Problem, std::filesystem::path File, int Line,
                    const std::string& Detail);
    TCatalogueProblem Problem;
    std::filesystem::path File;
    int Line;
};

enum class TTextEncoding { Utf8, Thai874 };

// A text file as lines (UTF-8, without their line ends) and the encoding it was stored in.
struct TTextFile {
    std::vector<std::string> Lines;
    TTextEncoding Encoding = TTextEncoding::Utf8;
};

// Lines end in LF or CR LF; a final line end adds no empty line. Well-formed UTF-8 (a
// leading byte order mark dropped) is taken as it is; any other bytes are code page 874.
TTextFile DecodeTextFile(std::string_view Bytes);
// The lines, each ended by CR LF, in Encoding. Text that code page 874 cannot hold, or
// whose code-page bytes would read as UTF-8, is written in UTF-8 instead: DecodeTextFile
// always gives the lines back.
std::string EncodeTextFile(const std::vector<std::string>& Lines, TTextEncoding Encoding);

// Count fields taken from the right: the last after the last comma, the one before it
// after the comma before, and so on; what is left before the first of them is the first
// field (a name may hold commas). When commas run out, the text left fills the field
// being taken and the fields to its left are empty; Complete tells that none ran out.
struct TRightFields {
    std::vector<std::string_view> Fields;
    bool Complete = true;
};
TRightFields SplitFromRight(std::string_view Line, size_t Count);

// Every comma splits: "a,,b" gives "a", "", "b"; "" gives one empty field.
std::vector<std::string_view> SplitAtCommas(std::string_view Line);

// Comma-text: fields separated by commas; unquoted blanks and control characters also
// separate and blanks after a separator are skipped; a field in double quotes keeps
// blanks and commas, two double quotes inside standing for one; a comma at the end adds
// an empty field. An empty or blank line holds no field.
std::vector<std::string> ReadCommaText(std::string_view Line);
// Fields holding a blank, a control character, a comma or a double quote are quoted; a
// line of one empty field is written as two double quotes. ReadCommaText gives them back.
std::string WriteCommaText(const std::vector<std::string>& Fields);

// A decimal integer of 32 bits, blanks allowed before it and nothing after it.
std::optional<int32_t> ParseDecimal(std::string_view Field);

// The fields of one line of a catalogue file, which reads them with errors naming the
// file and the line.
class TLineFields {
public:
    TLineFields(const std::filesystem::path& File, int Line, std::vector<std::string> Fields);
    size_t Count() const { return Fields_.size(); }
    const std::string& Text(size_t Index) const { return Fields_[Index]; }
    // Throws TCatalogueError (NotANumber) unless field Index holds a decimal integer.
    int32_t Integer(size_t Index) const;
    // Throws TCatalogueError (TooFewFields) when the line has fewer than Count fields.
    void Require(size_t Count) const;

private:
    const std::filesystem::path& File_;
    int Line_;
    std::vector<std::string> Fields_;
};

// Value to the nearest integer (halves to even), held within 32 bits; NaN gives 0. For
// numbers worked out from catalogue fields, which may be anything.
int32_t RoundToInt32(double Value);

// An index into a list of Count rows: lowered to Count − 1 when above it, then raised to
// 0 when below (0 for an empty list).
constexpr int32_t ClampIndex(int32_t Value, size_t Count) {
    if (int64_t(Value) > int64_t(Count) - 1) Value = Count > 0 ? int32_t(Count - 1) : 0;
    return Value < 0 ? 0 : Value;
}

// The row at Index, or null when Index lies outside Rows.
template <class T> const T* RowAt(const std::vector<T>& Rows, int32_t Index) {
    return Index >= 0 && size_t(Index) < Rows.size() ? &Rows[size_t(Index)] : nullptr;
}

} // namespace tessel
