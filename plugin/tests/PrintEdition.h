// Names an edition's plug-in in test lists and failure messages: by its library, and in
// test names by its editor.
#pragma once

#include "plugin/Edition.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tessel {

inline void PrintTo(const TPlugInEdition& Edition, std::ostream* Out) {
    *Out << Edition.Library;
}

inline std::string EditionTestName(const ::testing::TestParamInfo<TPlugInEdition>& Info) {
    return std::string(Info.param.EditorProgram);
}

} // namespace tessel
