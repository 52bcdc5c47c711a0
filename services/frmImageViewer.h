// The batch's before/after viewer: a file processed at full size as the batch will
// process it, shown without ("Before") and with ("After") its skin retouch at one zoom and
// offset; the retouch settings can be changed, the view zoomed and dragged, and the files
// handed over stepped through. Created for one use by the batch dialog.
#pragma once
#include "adjust/DialogTexts.h"
#include "engine/core.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace tessel {

class TBatchRetouchControls;
class TViewCanvas;

class TImageViewDlg : public QDialog {
    Q_OBJECT
public:
    explicit TImageViewDlg(QWidget* Parent = nullptr);
    ~TImageViewDlg() override;

    // Appends a copy of a file's parameters; before the viewer is shown.
    void AddParams(const TGeneralParam& Params);
    // The record of the file shown, with the retouch settings as the controls left them.
    const TGeneralParam& CurrentParams() const { return FCurrent; }
    int Zoom() const { return FZoom; }
    QPoint Offset() const { return FOffset; }
    bool Ready() const { return FReady; }
    // The face width the document found, 0 when none (or nothing is loaded).
    int FaceWidth() const;

    TTextLookup Texts;
    TAutoColorSettings AutoColor;

    // ---- operations ----
    void ApplyLanguage();
    void LoadAndProcess();
    void PaintBefore();
    void RenderAfter();
    void ScrollTo(QPoint Offset);
    void SetZoom(int Zoom, int CX, int CY);
    // The zoom n with the image point at the view centre kept there.
    void ZoomKeepingCentre(int N);
    void ReadControls();
    void ShowParams();
    void FreeDocument();

    // ---- components ----
    TViewCanvas* ImOriginal = nullptr;
    TViewCanvas* ImPreview = nullptr;
    QLabel* Label2 = nullptr; // "Before"
    QLabel* Label3 = nullptr; // "After"
    QToolButton* btnZoomin = nullptr;
    QToolButton* btnzoomOut = nullptr;
    QComboBox* cmbZoom = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    TBatchRetouchControls* pnRetouch = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
    QTimer* tmrOneshot = nullptr;
    QTimer* tmrUpdateImage = nullptr;

public slots:
    void btnNextClick();
    void btnPreviousClick();
    void btnZoominClick();
    void btnzoomOutClick();
    void cmbZoomExit();
    void tmrUpdateImageTimer();

protected:
    void showEvent(QShowEvent* Event) override;
    void done(int Result) override;
    void keyPressEvent(QKeyEvent* Event) override;
    // Enter in the zoom box applies what was typed (the box itself would put its item back).
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Step(int Direction);
    void StartDrag();
    void EndDrag();
    QSize ViewSize() const;

    std::vector<TGeneralParam> FList;
    size_t FIndex = 0;
    TGeneralParam FCurrent;
    std::unique_ptr<TMyFilter> FDocument;
    bool FReady = false;
    int FZoom = 100;
    QPoint FOffset; // the zoomed image's top-left corner in the view
    bool FDragging = false;
    QPoint FDragPress, FDragCursor, FDragOffset;
    QString FTitlePrefix;
};

} // namespace tessel
