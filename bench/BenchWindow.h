// The Qt application of the benchmarks that open editor windows: offscreen, with settings
// and data folders of its own under the temp folder (removed at exit), never the user's.
#pragma once

#include <QApplication>
#include <QByteArray>

#include <string>

#include "platform/Folders.h"

namespace tessel {

inline QApplication& OffscreenApplication() {
    static int Argc = 1;
    static char Name[] = "bench";
    static char* Argv[] = {Name, nullptr};
    static const std::string Folder = privateTempFolder().string();
    for (const char* Variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        qputenv(Variable, QByteArray::fromStdString(Folder));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own registries (input devices among them) are made after the
    // application and would be gone before a static application's destructor ran at exit.
    static QApplication* App = new QApplication(Argc, Argv);
    return *App;
}

} // namespace tessel
