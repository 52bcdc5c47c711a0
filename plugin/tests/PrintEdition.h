// Names an edition's plug-in in test lists and failure messages: by its library, and in
// test names by its editor.
#pragma once

#include "editions/Edition.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tessel {

inline void PrintTo(const TEditionTraits& Edition, std::ostream* Out) {
    *Out << Edition.PlugInLibrary;
}

inline std::string EditionTestName(const ::testing::TestParamInfo<TEditionTraits>& Info) {
    return std::string(Info.param.EditorProgram);
}

} // namespace tessel
