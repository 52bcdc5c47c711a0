// The program's own pointers, drawn for it and shipped in its data folder's "cursors",
// chosen by number as every window of the program numbers them.
#pragma once
#include <QCursor>
#include <QPoint>

#include <optional>

namespace tessel {

enum TProgramCursor : int {
    pcZoomIn = 1,
    pcZoomOut = 2,
    pcHand = 3,
    pcFill = 4,
    pcEyedrop = 5,
    pcTriangle = 6,
    pcScissors = 7,
    pcLeft = 8,
    pcRight = 9,
    pcMoveLeftRight = 10,
    pcRotateHead = 11,
    pcTurnHead = 12,
    pcTurnHeadUpDown = 13,
};

// The pointer of Number (1..13); the arrow for any other number or a missing picture.
QCursor ProgramCursor(int Number);

// The pointer over a free-transform frame for the frame's hit code under the pointer
// (0 none, 1 the rotation handle, 2..9 the corner and edge handles): size-all over no
// handle, the pointing hand over the rotation handle, and over a handle the size pointer
// its place about the frame's centre gives. Other codes: none (the pointer stays).
std::optional<Qt::CursorShape> FrameHitCursor(int Hit, QPoint Pointer, QPoint Centre);

} // namespace tessel
