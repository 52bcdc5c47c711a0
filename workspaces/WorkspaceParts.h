// Small pieces the workspace windows share.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QString>

#include "imaging/common.h"

namespace tessel {

// Shows the hourglass until it goes out of scope, however an operation ends.
struct TBusy {
    TBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusy() { QApplication::restoreOverrideCursor(); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
};

// A button icon of the program's data folder.
inline QIcon WorkspaceIcon(const char* Name) {
    return QIcon(QString::fromStdString(ProgramFolderPath + "icons/") + Name + ".svg");
}

} // namespace tessel
