// The editor program's entry, shared by both editions.
#pragma once
#include "editor/dlgMain.h"

namespace tessel {

// Runs the editor as the plug-in starts it and returns the process exit code. Without
// the single-instance lock, with a command line other than the host's six parameters,
// or with planes that are missing or short, it ends at once with 0, showing nothing.
int RunEditor(int argc, char** argv, const TEditionTraits& Edition);

} // namespace tessel
