// With TESSEL_SCREENSHOTS set to a folder, a test saves what a window shows there (run it
// under Xvfb with the xcb platform for the real look).
#pragma once

#include <QString>
#include <QWidget>

#include <cstdlib>

namespace tessel::testing {

inline void SaveScreenshot(QWidget& Window, const char* Name) {
    const char* Folder = std::getenv("TESSEL_SCREENSHOTS");
    if (!Folder || !*Folder) return;
    Window.raise();
    Window.grab().save(QString(Folder) + "/" + Name);
}

} // namespace tessel::testing
