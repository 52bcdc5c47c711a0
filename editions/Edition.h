// Everything that tells the two editions apart, fixed at build time. Each program's entry
// (the two editors and the two plug-in libraries) picks one of these; the code they share
// reads the differences from it and never compares or builds a settings root itself. A
// plain header: the plug-in links no Qt.
#pragma once

#include "platform/Settings.h"

#include <array>
#include <string_view>

namespace tessel {

// What the main window's left column shows.
enum class TLeftColumn {
    FaceWarp, // the face-warp panel with the zoom controls, the tool bar in its face-warp layout
    Retouch,  // the retouch panel, the tool bar, and Panel10 with the zoom controls and history
};

// Which groups the preferences dialog shows.
enum class TPreferencesLayout {
    AutoUpdateOnly,       // the automatic update group alone
    RetouchHistoryUpdate, // the large-face retouch preset and history length above it
};

struct TEditionTraits {
    // Programs and settings.
    std::string_view EditorProgram; // the editor program of the edition
    std::string_view PlugInLibrary; // the plug-in that starts it
    std::string_view FilterName;    // how the host lists the plug-in's filter
    std::string_view SettingsRoot;  // the root of every setting, "Path", "APCV" and "LTV" included

    // Window texts.
    std::string_view ApplicationTitle; // set before the forms are created
    // The main window's caption and the application title wherever the window sets them;
    // empty: the language text "Main_Caption_text" with the version (and the open file).
    std::string_view FixedCaption;

    // Constants handed to the engine.
    int AutoFaceThreshold; // more faces than this in an automatic selection set "cAutoFace"
    bool ChecksHueRange;   // hue-range desaturation refuses a band of a whole turn or more

    // The main window.
    TLeftColumn LeftColumn;
    int StartPage;             // the page of PageControl1 after the photo is loaded
    int DocumentPage;          // the page of PageControl1 a newly opened photo shows
    int ToolbarHeight;         // the height of the tool bar beside the view
    int ZoomKeyDelay;          // milliseconds from a zoom key to the zoom
    int BrushSizeOnlyHeight;   // height of the brush options window showing the size alone
    bool PresetMenuMnemonics;  // the preset pop-up menus get their accelerator letters
    bool LocksReminderWhileDownloading; // the update dialog's reminder choice waits for the download
    bool ShowsDownloadVersion;          // the update dialog names the version it downloads
    TPreferencesLayout Preferences;

    // Face warping: its panel, its entry on the Effect page and its start with the photo.
    constexpr bool OffersFaceWarp() const { return LeftColumn == TLeftColumn::FaceWarp; }
    // The Retouch page with its panel, and the zoom and history panel under the pages.
    constexpr bool ShowsRetouchPanel() const { return LeftColumn == TLeftColumn::Retouch; }
};

inline constexpr TEditionTraits kVuzazovEdition{
    .EditorProgram = "tesselwarp",
    .PlugInLibrary = "libtesselplug.so",
    .FilterName = "Voziziza Zarevad",
    .SettingsRoot = kVuzazovRoot,
    .ApplicationTitle = "Qv Mirelle",
    .FixedCaption = "",
    .AutoFaceThreshold = 4,
    .ChecksHueRange = true,
    .LeftColumn = TLeftColumn::FaceWarp,
    .StartPage = 2,
    .DocumentPage = 2,
    .ToolbarHeight = 380,
    .ZoomKeyDelay = 1,
    .BrushSizeOnlyHeight = 94,
    .PresetMenuMnemonics = true,
    .LocksReminderWhileDownloading = true,
    .ShowsDownloadVersion = true,
    .Preferences = TPreferencesLayout::AutoUpdateOnly,
};

inline constexpr TEditionTraits kRetouchingEdition{
    .EditorProgram = "tesseltouch",
    .PlugInLibrary = "libtesselplug-touch.so",
    .FilterName = "Lustrix Retouching",
    .SettingsRoot = kRetouchingRoot,
    .ApplicationTitle = "Orvane Lustrix PlugIn",
    .FixedCaption = "Orvane Lustrix PlugIn",
    .AutoFaceThreshold = 1,
    .ChecksHueRange = false,
    .LeftColumn = TLeftColumn::Retouch,
    .StartPage = 0,
    .DocumentPage = 0,
    .ToolbarHeight = 170,
    .ZoomKeyDelay = 500,
    .BrushSizeOnlyHeight = 98,
    .PresetMenuMnemonics = false,
    .LocksReminderWhileDownloading = false,
    .ShowsDownloadVersion = false,
    .Preferences = TPreferencesLayout::RetouchHistoryUpdate,
};

inline constexpr std::array<TEditionTraits, 2> kEditions{kVuzazovEdition, kRetouchingEdition};

} // namespace tessel
