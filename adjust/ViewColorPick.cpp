/*
 * Keeps a global event filter and a polling timer running together while picking is on. The filter
 * turns left presses beyond the dialog's frame into Clicked, and the timer takes or gives back the
 * mouse grab as the pointer crosses that frame. The free functions then map a view point to the
 * region and read its colour.
 */
#include "adjust/ViewColorPick.h"

#include "engine/core.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace tessel {

namespace {

// The grab follows the pointer with a lag of up to about one interval.
constexpr int kTickMs = 100;

} // namespace

TViewColorPick::TViewColorPick(QWidget* Dialog) : QObject(Dialog), FDialog(Dialog) {
    FTimer.setInterval(kTickMs);
    connect(&FTimer, &QTimer::timeout, this, &TViewColorPick::Tick);
}

TViewColorPick::~TViewColorPick() {
    SetPicking(false);
}

void TViewColorPick::SetPicking(bool On) {
    // The running timer is the only record of picking, so filter and timer must start and stop
    // together.
    if (On == Picking()) return;
    if (On) {
        qApp->installEventFilter(this);
        FTimer.start();
    } else {
        qApp->removeEventFilter(this);
        FTimer.stop();
        Release();
    }
}

bool TViewColorPick::eventFilter(QObject* Watched, QEvent* Event) {
    // A press also passes through the window's own non-widget object; the widget test keeps that
    // delivery from being reported too.
    if (Event->type() == QEvent::MouseButtonPress && Watched->isWidgetType()) {
        auto* Press = static_cast<QMouseEvent*>(Event);
        const QPoint Global = Press->globalPosition().toPoint();
        if (Press->button() == Qt::LeftButton && !FDialog->frameGeometry().contains(Global))
            emit Clicked(Global);
    }
    return false; // the press still reaches its window
}

void TViewColorPick::Tick() {
    if (!FDialog->isActiveWindow()) return;
    const bool Outside = !FDialog->frameGeometry().contains(QCursor::pos());
    if (Outside && !FGrabbed) {
        FDialog->grabMouse(Qt::CrossCursor);
        FGrabbed = true;
    } else if (!Outside) {
        Release();
    }
}

void TViewColorPick::Release() {
    if (!FGrabbed) return;
    FDialog->releaseMouse();
    FGrabbed = false;
}

QPoint PickRegionPoint(QPoint ViewPoint, QPoint ViewOffset) {
    // An offset of 40 turns x 150 into 110; an offset of -30 counts as 0 and leaves 150.
    return {ViewPoint.x() - std::max(ViewOffset.x(), 0), ViewPoint.y() - std::max(ViewOffset.y(), 0)};
}

bool PickOnRegion(QPoint P, QSize Size, bool Strict) {
    const int Least = Strict ? 1 : 0;
    return P.x() >= Least && P.y() >= Least && P.x() < Size.width() && P.y() < Size.height();
}

std::optional<uint32_t> PickRegionColor(const TMyFilter& Document, QPoint P, bool Strict) {
    const TDABLayer* Region = Document.KindLayer(osPreview);
    if (!Region || !PickOnRegion(P, QSize(Region->W, Region->H), Strict)) return std::nullopt;
    return Document.GetRegionColorAt(P.x(), P.y());
}

} // namespace tessel
