// Picking a colour from the main window's view while a modal dialog stays open. The
// dialog's side (TViewColorPick): while picking, every left-button press outside the
// dialog is reported with its screen point, and the dialog holds the mouse (with the
// picker cursor) while the pointer is outside it, so that presses on the view reach it
// despite its modality. The host's side (the functions below): the screen point becomes a
// point of the preview region, whose colour answers the request when the point lies on it.
#pragma once
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <optional>

class QWidget;

namespace tessel {

class TMyFilter;

class TViewColorPick : public QObject {
    Q_OBJECT
public:
    explicit TViewColorPick(QWidget* Dialog);
    ~TViewColorPick() override;
    void SetPicking(bool On);
    bool Picking() const { return FTimer.isActive(); }

signals:
    // A left-button press at Global (screen point) outside the dialog while picking.
    void Clicked(QPoint Global);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Tick();
    void Release();

    QWidget* FDialog;
    QTimer FTimer;
    bool FGrabbed = false;
};

// The preview region's point under a view point: the view point less the document origin
// where the origin is positive (the photo is centred in a larger view).
QPoint PickRegionPoint(QPoint ViewPoint, QPoint ViewOffset);

// Whether a pick at P lies on a region of Size: 0 <= x < width and 0 <= y < height, and for
// a strict pick (the white point) also x > 0 and y > 0.
bool PickOnRegion(QPoint P, QSize Size, bool Strict);

// The colour (red in the low byte) of the 3 × 3 mean around P in the document's preview
// region, or nothing when P is off the region or there is none.
std::optional<uint32_t> PickRegionColor(const TMyFilter& Document, QPoint P, bool Strict);

} // namespace tessel
