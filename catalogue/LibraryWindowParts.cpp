/*
 * Gathers what the library windows have in common, so that texts, questions and failures look
 * alike in each. Texts go from key to QString through GetLanguageText and LanguageQText; message
 * boxes take their caption from the window around Parent. LibraryFailureText picks the words for a
 * TLibraryError, ready to be passed to ShowError.
 */
#include "catalogue/LibraryWindowParts.h"

#include "catalogue/LibraryFolders.h"
#include "engine/core.h"
#include "imaging/common.h"
#include "widgets/ThumbnailGrid.h"

#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace tessel {

namespace {

QString captionOf(QWidget* Parent) {
    return Parent ? Parent->window()->windowTitle() : QString();
}

} // namespace

std::string GetLanguageText(std::string_view Key) {
    // Selected again for each lookup, so callers need not do it first.
    SelectLanguageFile();
    return ReadLangText(Key);
}

QString LanguageQText(std::string_view Key) {
    return QString::fromStdString(GetLanguageText(Key));
}

void Inform(QWidget* Parent, const QString& Message) {
    QMessageBox::information(Parent, captionOf(Parent), Message);
}

void Warn(QWidget* Parent, const QString& Message) {
    QMessageBox::warning(Parent, captionOf(Parent), Message);
}

void ShowError(QWidget* Parent, const QString& Message) {
    QMessageBox::critical(Parent, captionOf(Parent), Message);
}

bool AskYesNo(QWidget* Parent, const QString& Message) {
    // No is the default button, so Enter pressed in haste does not confirm.
    return QMessageBox::question(Parent, captionOf(Parent), Message, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool ShowFailures(QWidget* Parent, const std::function<void()>& Action) {
    try {
        // What Action did before throwing stays done; only std::exception and its descendants are
        // caught.
        Action();
        return true;
    } catch (const std::exception& Failure) {
        ShowError(Parent, QString::fromUtf8(Failure.what()));
        return false;
    }
}

QString LibraryFailureText(const TLibraryError& Failure, std::string_view FailedKey) {
    switch (Failure.Reason) {
    case TLibraryError::InvalidName:
        return LanguageQText("Msg_InvalidName_text");
    case TLibraryError::NameTaken:
        return LanguageQText("Msg_NameExists_text");
    default:
        // FailedKey matters only here, where the system's reason needs the operation that failed
        // in front of it.
        return LanguageQText(FailedKey) + " " + QString::fromStdString(Failure.Code.message());
    }
}

QImage ToQImage(const ImageBuffer& Picture) {
    const bool Alpha = Picture.hasAlpha();
    QImage Image(Picture.width(), Picture.height(), Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int Y = 0; Y < Picture.height(); ++Y) {
        const uint8_t* Source = Picture.row(Y);
        const uint8_t* SourceAlpha = Alpha ? Picture.alphaRow(Y) : nullptr;
        uint8_t* Target = Image.scanLine(Y); // B, G, R, A in memory
        // Source has three bytes a pixel and Target four, so at X = 10 they stand 30 and 40 bytes
        // into their rows. Fetching both rows anew for each Y lets either side pad its lines.
        for (int X = 0; X < Picture.width(); ++X, Source += 3, Target += 4) {
            Target[0] = Source[0];
            Target[1] = Source[1];
            Target[2] = Source[2];
            Target[3] = SourceAlpha ? SourceAlpha[X] : 255;
        }
    }
    return Image;
}

TLayerPage NewLayerPages(QWidget* Parent) {
    TLayerPage Layers;
    Layers.Pages = new QTabWidget(Parent);
    Layers.Pages->setObjectName("RzPageControl");
    // Has no parent yet; addTab below hands it to the tab widget, which then deletes it. The
    // struct's pointers own nothing.
    Layers.Page = new QWidget;
    Layers.Page->setObjectName("TabSheetLayer");
    Layers.Thumbnails = new TThumbnailGrid(Layers.Page);
    Layers.Thumbnails->setObjectName("ListViewThumb");
    Layers.Thumbnails->SetSingleColumn(true);
    Layers.Column = new QVBoxLayout(Layers.Page);
    Layers.Column->addWidget(Layers.Thumbnails, 1);
    Layers.Pages->addTab(Layers.Page, QString());
    return Layers;
}

TBusyCursor::TBusyCursor() {
    // Qt stacks override cursors, so nested TBusyCursor objects work as long as each push meets
    // one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace tessel
