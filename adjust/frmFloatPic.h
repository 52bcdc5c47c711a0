// The vignette window: the user places an ellipse over a fitted preview of the whole
// photo; outside it the photo fades toward a colour, with a feathered edge and an overall
// strength, shown live on the preview. After OK the caller has the window apply the same
// vignette to the document's layer at full size. The settings, the ellipse included, are
// kept under the edition's settings root.
#pragma once
#include "adjust/DialogParts.h"
#include "engine/op_vignette.h"

#include <QDialog>
#include <QImage>
#include <QRect>

#include <array>
#include <string>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace tessel {

class TClickSlider;
class TVignetteView;

// The zoom step after (In) or before the zoom z among 1, 2, 3, 5, 7, 10, 13, 16, 20, 25,
// 33, 50, 75 and 100; a zoom above 100 steps in to 100 and out to 75.
int VignetteZoomStep(int Zoom, bool In);

// The feather slider (0..1000) and its edit: 111.1 × (position / 333.3)², and back.
double FeatherFromSlider(int Position);
int SliderFromFeather(double Feather);

class TFrmFloatpicture : public QDialog {
    Q_OBJECT
public:
    // Settings live under SettingsRoot's "Vignette" sub-key.
    TFrmFloatpicture(QWidget* Parent, std::string SettingsRoot);

    // The rendering of the whole document (the caller keeps it until ClearPreview).
    void SetPreview(const QImage& Bitmap);
    void ClearPreview();
    // The vignette at full size on Layer (W × H at its position), the ellipse scaled from
    // the fitted preview by the width ratio.
    void ApplyVignette(TDABLayer& Layer);
    // The values the preview is drawn with, the ellipse in fitted preview pixels.
    TVignetteParams PreviewParams() const;
    // The same for a picture of Width pixels across.
    TVignetteParams ScaledParams(int Width) const;

    void FitPreview();
    void PreviewVignette();
    void LoadSettings();
    void SaveSettings();
    void ApplyLanguage();
    void SetZoom(int Zoom);

    QRect EllipseRect;      // in fitted preview pixels (right and bottom exclusive)
    int PreviewWidth = 0;   // of the document's rendering
    int PreviewHeight = 0;
    QSize Fitted;           // the fitted preview's size
    int Zoom = 100;         // of the fitted preview in the view, percent
    int DragMode = 0;       // 0 none, 1 move, 2..9 the handles TL, TC, TR, CL, CR, BL, BC, BR
    TTextLookup Texts;

    QWidget* ImageEnView1 = nullptr; // the view
    TClickSlider* trbfeather = nullptr;
    QDoubleSpinBox* edtfeather = nullptr;
    TClickSlider* trbOpa = nullptr;
    QDoubleSpinBox* edtOpa = nullptr;
    QPushButton* RzColorEdit1 = nullptr;
    QPushButton* btnHideSelection = nullptr;
    QPushButton* btnZoomin = nullptr;
    QPushButton* BtnZoomOut = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel
    QLabel* Label1 = nullptr;       // feather
    QLabel* Label2 = nullptr;       // opacity
    QLabel* Label3 = nullptr;       // colour

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TVignetteView;
    // A press, held move and release on the view (view pixels).
    void ViewPressed(QPoint View);
    void ViewDragged(QPoint View);
    void ViewReleased();
    // The view pixel of the fitted preview's (0, 0) and a view pixel's preview pixel.
    QPoint ImageOffset() const;
    QPoint PreviewPoint(QPoint View) const;
    void UpdateZoomButtons();

    TVignetteView* FView = nullptr;
    std::string FSettingsKey;
    QImage FPreviewBitmap; // the document's rendering
    QImage FClean;         // the fitted preview without the vignette
    QImage FShown;         // with it
    std::array<uint8_t, 3> FColour{0, 0, 0};
    QPoint FGrabOffset;
    bool FCtrlDown = false;
};

} // namespace tessel
