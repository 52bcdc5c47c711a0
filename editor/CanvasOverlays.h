// Shapes drawn over the working view: the brush outline, the source circle of the clone
// and heal brushes, and the guide line of two-click tools. None of them takes the mouse.
#pragma once
#include <QWidget>

namespace tessel {

// A circle filling the widget: solid for the brush outline, dotted for a source.
class TOutlineShape : public QWidget {
    Q_OBJECT
public:
    TOutlineShape(QWidget* Parent, bool Dotted);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    bool FDotted;
};

// A line across the widget, falling (top-left to bottom-right) or rising.
class TGuideLine : public QWidget {
    Q_OBJECT
public:
    explicit TGuideLine(QWidget* Parent);
    // Places the line from A to B (parent pixels) with Margin pixels around it.
    void SetEnds(QPoint A, QPoint B, int Margin);
    bool Falling() const { return FFalling; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    bool FFalling = true;
    int FMargin = 0;
};

} // namespace tessel
