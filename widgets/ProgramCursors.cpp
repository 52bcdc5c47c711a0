/*
 * ProgramCursor draws the numbered picture from its SVG file onto a transparent pixmap and gives
 * it the hot spot from the table. FrameHitCursor works apart from it, turning a hit code and the
 * pointer's place about the centre into one of Qt's own shapes.
 */
#include "widgets/ProgramCursors.h"

#include "imaging/common.h"

#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>

#include <array>
#include <cstdlib>

namespace tessel {

namespace {

struct TCursorPicture {
    const char* File;
    int HotX, HotY; // on the 32 × 32 picture
};

// The order is the numbering: number 5 takes row 4, "eyedropper", with its hot spot at (6, 26). A
// row put in between would shift the numbers after it.
constexpr std::array<TCursorPicture, 13> kCursors{{
    {"zoom-in", 12, 12},
    {"zoom-out", 12, 12},
    {"hand", 16, 16},
    {"fill", 26, 26},
    {"eyedropper", 6, 26},
    {"triangle", 4, 4},
    {"scissors", 16, 12},
    {"left", 4, 16},
    {"right", 28, 16},
    {"move-left-right", 16, 16},
    {"rotate-head", 16, 16},
    {"turn-head", 16, 16},
    {"turn-head-up-down", 16, 16},
}};

} // namespace

QCursor ProgramCursor(int Number) {
    if (Number < 1 || Number > int(kCursors.size())) return QCursor(Qt::ArrowCursor);
    const TCursorPicture& Picture = kCursors[size_t(Number - 1)];
    QSvgRenderer Renderer(QString::fromStdString(ProgramFolderPath + "cursors/") + Picture.File + ".svg");
    if (!Renderer.isValid()) return QCursor(Qt::ArrowCursor);
    QPixmap Pixmap(32, 32);
    // A new pixmap's contents are undefined until filled.
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Renderer.render(&Painter);
    Painter.end();
    return QCursor(Pixmap, Picture.HotX, Picture.HotY);
}

// The 10-pixel bands are tested before the diagonals. About a centre of (100, 100), the pointer at
// (105, 40) gives the vertical shape; at (150, 60) it is right and above, as y grows downwards,
// and gives the "/" diagonal.
std::optional<Qt::CursorShape> FrameHitCursor(int Hit, QPoint Pointer, QPoint Centre) {
    if (Hit == 0) return Qt::SizeAllCursor;
    if (Hit == 1) return Qt::PointingHandCursor;
    if (Hit < 2 || Hit > 9) return std::nullopt;
    if (std::abs(Pointer.x() - Centre.x()) < 10) return Qt::SizeVerCursor;
    if (std::abs(Pointer.y() - Centre.y()) < 10) return Qt::SizeHorCursor;
    const bool RightAbove = Pointer.x() > Centre.x() && Pointer.y() < Centre.y();
    const bool LeftBelow = Pointer.x() < Centre.x() && Pointer.y() > Centre.y();
    return RightAbove || LeftBelow ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor;
}

} // namespace tessel
