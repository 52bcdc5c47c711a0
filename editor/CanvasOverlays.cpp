/*
 * Draws thin overlay shapes as child widgets that start hidden, so their owner must place and show
 * them. The ellipse takes its size from the widget at each paint. The line depends on SetEnds,
 * which stores the slope and margin that paintEvent needs to find the two ends again.
 */
#include "editor/CanvasOverlays.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace tessel {

TOutlineShape::TOutlineShape(QWidget* Parent, bool Dotted) : QWidget(Parent), FDotted(Dotted) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void TOutlineShape::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    // Drawn twice, dark under light, so the outline shows on any photo.
    QPen Pen(Qt::black, 1, FDotted ? Qt::DotLine : Qt::SolidLine);
    Painter.setPen(Pen);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a widget 10
    // wide needs a rectangle 9 wide to keep its right edge visible.
    Painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
    if (width() > 4) {
        Pen.setColor(Qt::white);
        Painter.setPen(Pen);
        Painter.drawEllipse(rect().adjusted(1, 1, -2, -2));
    }
}

TGuideLine::TGuideLine(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void TGuideLine::SetEnds(QPoint A, QPoint B, int Margin) {
    // Falling when A lies above-left or below-right of B.
    FFalling = (A.x() < B.x()) == (A.y() < B.y());
    FMargin = Margin;
    // The margin keeps a horizontal or vertical line from giving a widget without area. A (10,50),
    // B (40,20) and Margin 5 give position (5,15), size 40 by 40, rising.
    setGeometry(std::min(A.x(), B.x()) - Margin, std::min(A.y(), B.y()) - Margin,
                std::abs(B.x() - A.x()) + 2 * Margin, std::abs(B.y() - A.y()) + 2 * Margin);
    update();
}

void TGuideLine::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.setPen(QPen(Qt::red, 1));
    // Taking the margin off restores the box between A and B. The ends use left plus width because
    // QRect::right() is one pixel less.
    const QRect Box = rect().adjusted(FMargin, FMargin, -FMargin, -FMargin);
    if (FFalling)
        Painter.drawLine(Box.topLeft(), QPoint(Box.left() + Box.width(), Box.top() + Box.height()));
    else
        Painter.drawLine(QPoint(Box.left(), Box.top() + Box.height()),
                         QPoint(Box.left() + Box.width(), Box.top()));
}

} // namespace tessel
