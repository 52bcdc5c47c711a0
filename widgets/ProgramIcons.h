// The icons the program shows, drawn for it and shipped in its data folder.
#pragma once
#include <QIcon>

namespace tessel {

// The icon Name from the "icons" folder beside the program (Name without its extension).
QIcon ProgramIcon(const char* Name);

} // namespace tessel
