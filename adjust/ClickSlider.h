// A slider whose thumb jumps straight to where it is pressed and follows the pointer while
// the button is held. Where the press lands depends on the slider's click form (see
// engine/slider_maps.h): form A and A' measure from a track inset at both ends, form B
// from a 7-pixel margin with 18 pixels of ends in all; BTrunc is form B cut toward zero.
#pragma once
#include <QSlider>

namespace tessel {

enum class TClickForm { A, A1, B, BTrunc };

class TClickSlider : public QSlider {
    Q_OBJECT
public:
    TClickSlider(const char* Name, int Min, int Max, TClickForm Form, QWidget* Parent = nullptr);
    // The position a press at X (in the slider) gives.
    int PositionAt(int X) const;

    static constexpr int TrackWidth = 6;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    TClickForm FForm;
};

} // namespace tessel
