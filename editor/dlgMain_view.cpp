// The working view and the view of the unedited photo.
#include "editor/dlgMain.h"
#include "engine/core.h"
#include "imaging/common.h"

#include <algorithm>

namespace tessel {

int FitZoom(int ViewWidth, int ViewHeight, int DocWidth, int DocHeight) {
    if (DocWidth <= 0 || DocHeight <= 0) return 100;
    const int64_t ByWidth = int64_t(std::max(ViewWidth, 0)) * 100 / DocWidth;
    const int64_t ByHeight = int64_t(std::max(ViewHeight, 0)) * 100 / DocHeight;
    return static_cast<int>(std::clamp<int64_t>(std::min(ByWidth, ByHeight), kMinZoom, kMaxZoom));
}

void TForm1::ResetViewForDocument() {
    FZoom = FDocument
                ? FitZoom(Image1->width(), Image1->height(), FDocument->GetWidth(), FDocument->GetHeight())
                : 100;
    RedrawView(false);
    RedrawOriginalView();
}

namespace {

// Paints Document into Canvas, centred, at Zoom; Kind -1 is the document's display kind.
void PaintCentred(TViewCanvas& Canvas, TMyFilter* Document, int Zoom, int Kind, QPoint& Offset) {
    QImage& Bitmap = Canvas.Bitmap();
    if (Bitmap.isNull()) return;
    Bitmap.fill(QColor(127, 127, 127));
    if (Document) {
        const int64_t ZoomedW = int64_t(Document->GetWidth()) * Zoom / 100;
        const int64_t ZoomedH = int64_t(Document->GetHeight()) * Zoom / 100;
        Offset = QPoint(static_cast<int>(std::max<int64_t>(0, (Bitmap.width() - ZoomedW) / 2)),
                        static_cast<int>(std::max<int64_t>(0, (Bitmap.height() - ZoomedH) / 2)));
        const TRect Client{0, 0, Bitmap.width(), Bitmap.height()};
        Document->PaintView(Bitmap, nullptr, Zoom, TPoint{Offset.x(), Offset.y()}, Client, false, true, Kind,
                            false);
    }
    Canvas.Invalidate();
}

} // namespace

void TForm1::RedrawView(bool) {
    PaintCentred(*Image1, FDocument.get(), FZoom, -1, FViewOffset);
}

void TForm1::RedrawOriginalView() {
    QPoint Offset;
    PaintCentred(*Image2, FDocument.get(), FZoom, osOrig, Offset);
}

} // namespace tessel
