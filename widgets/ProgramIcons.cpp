/*
 * Makes an icon from the named SVG in the program folder's "icons".
 */
#include "widgets/ProgramIcons.h"

#include "imaging/common.h"

#include <QString>

namespace tessel {

QIcon ProgramIcon(const char* Name) {
    return QIcon(QString::fromStdString(ProgramFolder() + "icons/") + QString::fromUtf8(Name) + ".svg");
}

} // namespace tessel
