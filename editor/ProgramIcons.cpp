/*
 * Builds an icon from the SVG file of that name in the program's icon folder.
 */
#include "editor/ProgramIcons.h"

#include "imaging/common.h"

#include <QString>

namespace tessel {

QIcon ProgramIcon(const char* Name) {
    return QIcon(QString::fromStdString(ProgramFolderPath + "icons/") + QString::fromUtf8(Name) + ".svg");
}

} // namespace tessel
