// The tool buttons of a main window by their object names.
#pragma once
#include <QToolButton>

namespace tessel {

inline QToolButton* ToolButton(const QObject& Window, const char* Name) {
    return Window.findChild<QToolButton*>(Name);
}

} // namespace tessel
