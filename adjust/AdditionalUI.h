// Named parameter sets (presets) of the colour brush, the sepia tools and the colour
// balance tools, each list kept in one plain-text file: the shipped defaults beside the
// program, the user's copy in the per-user data folder. One value per line, CR LF line
// ends, no header and no count. Headless: the windows fill their combos from Names().
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

struct TBrushOptionPreset {
    std::string Name;
    int32_t Multiply = 0; // 1 when the colour is painted in multiply mode
    uint8_t Red = 0, Green = 0, Blue = 0;
    int32_t Size = 150;
    int32_t Opacity = 255;
    int32_t Hardness = 0; // not kept in the file
};

struct TSepiaPreset {
    std::string Name;
    int32_t Hue = 0, Saturation = 0, Lightness = 0;
};

struct TLevelPair {
    int32_t Low = 0, High = 255;
};

// Colour balance settings, with levels ranges and a gamma that are only carried along.
struct TColorandLevelPreset {
    std::string Name;
    std::array<TLevelPair, 8> LevelPairs{};
    double Gamma = 1.0;
    int32_t FaceOffsetRed = 0, FaceOffsetGreen = 0, FaceOffsetBlue = 0;
    int32_t Brightness = 0, Contrast = 0; // -100..100
    // Red for super highlight, highlight, midtone and shadow, then green, then blue.
    std::array<int32_t, 12> ZoneShift{};
    uint8_t PreserveLuminosity = 0;
    uint8_t FaceTargetRed = 255, FaceTargetGreen = 255, FaceTargetBlue = 255;
};

// A growable list of presets read from and written to one file. Reading takes any bytes:
// UTF-8 text (a leading byte order mark skipped; a file that is not UTF-8 is taken as
// legacy 8-bit Latin-1 text), LF or CR LF line ends; a field that holds no number takes
// its default, a file cut short leaves the missing fields of its last preset at their
// defaults. Problems are shown once per load through the program's reporter; nothing
// throws out of the list.
template <class TPreset> class TPresetList {
public:
    using Preset = TPreset;
    virtual ~TPresetList() = default;

    std::vector<TPreset> Items;
    int32_t Count() const { return int32_t(Items.size()); }

    void Clear() { Items.clear(); }
    // Appends a preset with the defaults and its numbered name, and returns it.
    TPreset& Add();
    // Removes the preset at Index (0 <= Index < Count), moving the later ones down.
    void Delete(int Index);
    std::vector<std::string> Names() const;

    // A missing file leaves the list unchanged and returns true. A file that cannot be
    // read leaves the list unchanged, is reported, returns false, and is not written over
    // by SaveToFile until a later load succeeds.
    bool LoadFromFile(const std::filesystem::path& FileName);
    // Writes the whole list to a new file and renames it over FileName, so a failure
    // (reported, false) leaves the old file as it was.
    bool SaveToFile(const std::filesystem::path& FileName);

    // The file's content as read, without reporting: how many fields held no number.
    struct TReadResult {
        std::vector<TPreset> Items;
        int BadFields = 0;
    };
    static TReadResult ReadText(std::string_view Bytes);
    // The file's bytes for Items (a line break inside a name is written as a blank).
    static std::string WriteText(const std::vector<TPreset>& Items);

protected:
    // The preset Add appends when the list holds Number - 1 presets.
    virtual TPreset NewPreset(int Number) const = 0;

private:
    std::filesystem::path FUnreadFile; // a file whose load failed: never saved over
};

class TBrushOptionPresetList final : public TPresetList<TBrushOptionPreset> {
public:
    static constexpr const char* FileName = "color.bps";

protected:
    // "color" followed by its number, black, size 150, opacity 255.
    TBrushOptionPreset NewPreset(int Number) const override;
};

class TSepiaPresetList final : public TPresetList<TSepiaPreset> {
public:
    static constexpr const char* FileName = "sepiapreset.sps";

protected:
    // "sepia" followed by its number, hue, saturation and lightness 0.
    TSepiaPreset NewPreset(int Number) const override;
};

class TColorandLevelPresetList final : public TPresetList<TColorandLevelPreset> {
public:
    static constexpr const char* FileName = "colorbalance.cps";
    // The text of Key in the current language file, empty when missing.
    static std::string GetLanguageText(std::string_view Key);

protected:
    // The record's defaults, named by the language text "NewPreset_text".
    TColorandLevelPreset NewPreset(int Number) const override;
};

// The program's one list per file, shared by every panel and dialog that uses it; loaded
// at first use from the user's copy, or from the shipped file when the user has none.
TBrushOptionPresetList& BrushOptionPresets();
TSepiaPresetList& SepiaPresets();
TColorandLevelPresetList& ColorandLevelPresets();

// Where a shared list is read from, and where it is saved (the user's data folder).
std::filesystem::path PresetFileToRead(const char* FileName);
std::filesystem::path PresetFileToWrite(const char* FileName);

// Saves one of the shared lists to the user's copy of its file; false when that failed.
template <class TList> bool SavePresets(TList& List) {
    return List.SaveToFile(PresetFileToWrite(TList::FileName));
}

extern template class TPresetList<TBrushOptionPreset>;
extern template class TPresetList<TSepiaPreset>;
extern template class TPresetList<TColorandLevelPreset>;

} // namespace tessel
