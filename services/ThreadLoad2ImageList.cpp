/*
 * Fills the batch grid with thumbnails while the interface stays responsive. Schedule takes rows
 * from NextRow and gives each to a pool thread, which runs MakeThumbnail and emits Decoded; the
 * queued connection brings the result to Take on the loader's own thread, and Take calls Schedule
 * again until no row is left. Workers use copies of the generation, tag, path and angle, so
 * FGeneration and FUnderWay need no lock.
 */
#include "services/ThreadLoad2ImageList.h"

#include "imageio/ImageFile.h"
#include "platform/FileIO.h"
#include "services/BatchRun.h"
#include "services/frmBatchprocessing.h"

#include <QProgressBar>
#include <QTransform>

#include <algorithm>

namespace tessel {

Load2ImagelistThread::Load2ImagelistThread(TfrmBatch& Dialog) : FDialog(Dialog) {
    FPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
    connect(this, &Load2ImagelistThread::Decoded, this, &Load2ImagelistThread::Take, Qt::QueuedConnection);
}

Load2ImagelistThread::~Load2ImagelistThread() {
    Stop();
    // A decode still running emits its result through this object, so the pool must be empty
    // before the members go.
    Wait();
}

void Load2ImagelistThread::Start() {
    Stop();
    FRunning = true;
    Schedule();
}

void Load2ImagelistThread::Stop() {
    FRunning = false;
    // Take drops results that carry the old number; clearing FUnderWay lets a later Start choose
    // the same files again.
    ++FGeneration;
    FUnderWay.clear();
}

void Load2ImagelistThread::Wait() {
    FPool.waitForDone();
}

QImage Load2ImagelistThread::MakeThumbnail(const std::filesystem::path& Path, double Angle) {
    try {
        const LargeBytes Bytes = readFileBytes<LargeBytes>(Path);
        ImageBuffer Picture = decodeImageReduced(Bytes.data(), Bytes.size(), Path, kThumbnailSide);
        Picture.dropAlpha();
        TurnBatchPicture(Picture, Angle);
        // This QImage only refers to Picture's pixels, so both returns convert to RGB32, which
        // gives the result its own memory before Picture is destroyed.
        const QImage Whole(Picture.data(), Picture.width(), Picture.height(), int(Picture.stride()),
                           QImage::Format_BGR888);
        if (Whole.width() <= kThumbnailSide && Whole.height() <= kThumbnailSide)
            return Whole.convertToFormat(QImage::Format_RGB32);
        return Whole.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception&) {
        return {};
    }
}

int Load2ImagelistThread::NextRow() const {
    const TBatchList& List = FDialog.List();
    const TThumbnailModel& Model = *FDialog.ImageEnMView1->Model();
    const auto Waiting = [&](int Row) {
        return !List.ThumbnailLoaded(Row) && !FUnderWay.count(Model.TagAt(Row));
    };
    QModelIndex Visible = FDialog.ImageEnMView1->indexAt({5, 5});
    if (!Visible.isValid()) Visible = FDialog.ImageEnMView1->indexAt({5, 10});
    const int Count = std::min(List.FileCount(), Model.Count());
    for (int Row = Visible.isValid() ? Visible.row() : 0; Row < Count; ++Row)
        if (Waiting(Row)) return Row;
    for (int Row = 0; Row < Count; ++Row)
        if (Waiting(Row)) return Row;
    return -1;
}

void Load2ImagelistThread::Schedule() {
    while (FRunning && int(FUnderWay.size()) < FPool.maxThreadCount()) {
        const int Row = NextRow();
        if (Row < 0) break;
        const TThumbnailTag Tag = FDialog.ImageEnMView1->Model()->TagAt(Row);
        const TGeneralParam& Params = FDialog.List().FileParams(Row);
        FUnderWay[Tag] = true;
        FPool.start([this, Generation = FGeneration, Tag, Path = std::filesystem::path(Params.FileName),
                     Angle = Params.Angle] { emit Decoded(Generation, Tag, Angle, MakeThumbnail(Path, Angle)); });
    }
    if (FRunning && FUnderWay.empty()) {
        // Every thumbnail is loaded.
        FDialog.RzProgressBar1->setValue(FDialog.RzProgressBar1->maximum());
        FRunning = false;
    }
}

void Load2ImagelistThread::Take(quint64 Generation, TThumbnailTag Tag, double Angle, const QImage& Thumbnail) {
    // Leaves before the erase, since the same tag may be under way again in the present
    // generation.
    if (Generation != FGeneration) return;
    FUnderWay.erase(Tag);
    const int Row = FDialog.ImageEnMView1->Model()->RowOf(Tag);
    if (Row >= 0 && Row < FDialog.FileCount()) {
        // The file may have been turned while it was decoded.
        const double Turn = FDialog.List().FileParams(Row).Angle - Angle;
        // Decoded at 90 and now set to 180, a file has Turn 90 and its thumbnail is rotated by
        // -90.
        FDialog.ThumbnailLoaded(Row, Turn == 0 || Thumbnail.isNull()
                                         ? Thumbnail
                                         : Thumbnail.transformed(QTransform().rotate(-Turn)));
    }
    Schedule();
}

} // namespace tessel
