// The thumbnails of the batch dialog's grid: decoded on worker threads (JPEG files reduced
// on decoding), turned by each file's angle and handed to the interface thread, visible
// ones first. Each result carries its file's tag and the loader's generation, so the
// result of a file removed meanwhile, or of a loading that was stopped, is dropped; a file
// that moved in the list still gets its own picture.
#pragma once
#include "widgets/ThumbnailGrid.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <filesystem>

#include <map>

namespace tessel {

class TfrmBatch;

class Load2ImagelistThread : public QObject {
    Q_OBJECT
public:
    // The side of the square a thumbnail fits in.
    static constexpr int kThumbnailSide = 128;

    explicit Load2ImagelistThread(TfrmBatch& Dialog);
    ~Load2ImagelistThread() override;

    // Starts loading from the first unloaded thumbnail at or after the first visible one.
    void Start();
    // Loads nothing more; what is still being decoded is dropped when it comes.
    void Stop();
    bool Running() const { return FRunning; }
    // Waits until every decode has ended (tests and the dialog's end).
    void Wait();

    // The picture of a file as its thumbnail: fitted into the square, turned by Angle.
    static QImage MakeThumbnail(const std::filesystem::path& Path, double Angle);

signals:
    void Decoded(quint64 Generation, tessel::TThumbnailTag Tag, double Angle, const QImage& Thumbnail);

private slots:
    void Take(quint64 Generation, tessel::TThumbnailTag Tag, double Angle, const QImage& Thumbnail);

private:
    // Starts decodes until as many as the pool has threads are under way.
    void Schedule();
    // The next file to decode: unloaded and not under way, from the first visible one on,
    // then from the top; −1 when none is left.
    int NextRow() const;

    TfrmBatch& FDialog;
    QThreadPool FPool;
    quint64 FGeneration = 0;
    bool FRunning = false;
    std::map<TThumbnailTag, bool> FUnderWay;
};

} // namespace tessel
