// The batch dialog's preview: a picture centred on a grey panel; with picking on, a press
// on the picture reports the picture pixel under it and the pointer shows the eyedropper.
#pragma once

#include <QImage>
#include <QWidget>

namespace tessel {

class TBatchPreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit TBatchPreviewPicture(QWidget* Parent = nullptr);

    void SetPicture(const QImage& Picture);
    const QImage& Picture() const { return FPicture; }
    void SetPicking(bool On);
    // The picture's top-left corner in the widget: (widget size − picture size) div 2.
    QPoint PictureOrigin() const;

signals:
    // A press while picking, in picture pixels (possibly outside the picture).
    void Picked(QPoint Pixel);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

private:
    QImage FPicture;
    bool FPicking = false;
};

} // namespace tessel
