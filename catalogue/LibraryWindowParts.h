// What the library's windows share: their texts, message boxes, pictures shown by Qt,
// the busy cursor, and the messages of failed library operations.
#pragma once

#include "imageio/ImageBuffer.h"

#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace tessel {

class TLibraryError;
class TThumbnailGrid;

// The text of Key in section "Form1" of the current language file; empty when missing.
std::string GetLanguageText(std::string_view Key);
QString LanguageQText(std::string_view Key);

// Message boxes captioned with Parent's window title; warnings and errors have one OK.
void Inform(QWidget* Parent, const QString& Message);
void Warn(QWidget* Parent, const QString& Message);
void ShowError(QWidget* Parent, const QString& Message);
bool AskYesNo(QWidget* Parent, const QString& Message);

// Runs Action; what it throws is shown as an error, as the platform shows what a handler
// throws. False then.
bool ShowFailures(QWidget* Parent, const std::function<void()>& Action);

// The user's message for a library operation that failed: the text of FailedKey with the
// system's reason, or the text for a name that cannot be used or is taken.
QString LibraryFailureText(const TLibraryError& Failure, std::string_view FailedKey);

// A picture as Qt shows it: 32-bit with its alpha, or opaque.
QImage ToQImage(const ImageBuffer& Picture);

// The pages ("RzPageControl") of a layer list, its one page "TabSheetLayer" holding a
// column of thumbnails ("ListViewThumb") with room below it in Column.
struct TLayerPage {
    QTabWidget* Pages;
    QWidget* Page;
    TThumbnailGrid* Thumbnails;
    QVBoxLayout* Column;
};
TLayerPage NewLayerPages(QWidget* Parent);

// The hourglass cursor for as long as it lives.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace tessel
