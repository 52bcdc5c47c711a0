// What tells the two editions' plug-ins apart: each library is built from the same
// source with one of these fixed in, and starts its own edition's editor with its own
// edition's settings.
#pragma once

#include "platform/Settings.h"

#include <array>
#include <string_view>

namespace tessel {

struct TPlugInEdition {
    std::string_view Library;       // the library's file name
    std::string_view EditorProgram; // the editor it starts, found through "Path"
    std::string_view SettingsRoot;  // where "Path", "APCV" and "LTV" are kept
    std::string_view FilterName;    // how the host lists the filter
};

inline constexpr TPlugInEdition kVuzazovPlugIn{"libtesselplug.so", "tesselwarp", kVuzazovRoot,
                                               "Voziziza Zarevad"};
inline constexpr TPlugInEdition kRetouchingPlugIn{"libtesselplug-touch.so", "tesseltouch", kRetouchingRoot,
                                                  "Lustrix Retouching"};
inline constexpr std::array<TPlugInEdition, 2> kPlugInEditions{kVuzazovPlugIn, kRetouchingPlugIn};

} // namespace tessel
