/*
 * Places a vignette ellipse on a fitted preview and renders the effect there and, later, on the
 * full-size layer. Showing the window fits the picture, sets a default ellipse, loads the settings
 * and renders, in that order, because each step needs the one before. TVignetteView paints FShown
 * and passes the mouse to the window, which edits EllipseRect in fitted-preview pixels; zoom
 * affects just the drawing and the conversion of points. The number edits, not the sliders, hold
 * the values that go into the parameters. Hiding the window saves the settings, after Cancel as
 * well as after OK.
 */
#include "adjust/frmFloatPic.h"

#include "adjust/ClickSlider.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"

#include <QApplication>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessel {

namespace {

// Must stay in ascending order for the binary search in VignetteZoomStep; its ends, 1 and 100,
// match the limits in SetZoom.
constexpr int kZoomSteps[] = {1, 2, 3, 5, 7, 10, 13, 16, 20, 25, 33, 50, 75, 100};
constexpr int kHandle = 7;    // a handle's side
// Measured in fitted-preview pixels, so on screen the limit shrinks with the zoom.
constexpr int kMinSide = 10;  // the ellipse's smallest width and height

} // namespace

// The view: the fitted preview at the window's zoom, centred, with the ellipse's dotted
// outline and its eight handles over it; presses, drags and releases go to the window.
class TVignetteView : public QWidget {
public:
    explicit TVignetteView(TFrmFloatpicture& Owner) : QWidget(&Owner), FOwner(Owner) {
        setObjectName("ImageEnView1");
        setMinimumSize(300, 240);
        setMouseTracking(true);
    }
    bool ShapesShown = true;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        P.fillRect(rect(), QColor(127, 127, 127));
        // Before a picture is fitted and after ClearPreview the view is plain grey, without
        // outline or handles.
        if (FOwner.FShown.isNull()) return;
        const QPoint O = FOwner.ImageOffset();
        const QSize S(int(std::nearbyint(FOwner.FShown.width() * FOwner.Zoom / 100.0)),
                      int(std::nearbyint(FOwner.FShown.height() * FOwner.Zoom / 100.0)));
        P.setRenderHint(QPainter::SmoothPixmapTransform);
        P.drawImage(QRect(O, S), FOwner.FShown);
        if (!ShapesShown) return;
        const QRect E = ShapeRect();
        // Inverts the pixels underneath instead of painting white, so the outline stands out on
        // bright and dark parts alike.
        P.setCompositionMode(QPainter::RasterOp_NotDestination);
        P.setPen(QPen(Qt::white, 1, Qt::DotLine));
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(E);
        P.setPen(QPen(Qt::white, 1));
        // A one-pixel pen draws a rectangle one pixel larger than its size, so 6 gives a 7-pixel
        // square, centred on H by the shift of 3.
        for (const QPoint& H : Handles(E))
            P.drawRect(QRect(H - QPoint(3, 3), QSize(kHandle - 1, kHandle - 1)));
    }
    void mousePressEvent(QMouseEvent* Event) override {
        if (Event->button() == Qt::LeftButton) FOwner.ViewPressed(Event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* Event) override {
        // Mouse tracking also delivers moves with no button held; those are dropped here.
        if (Event->buttons() & Qt::LeftButton) FOwner.ViewDragged(Event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* Event) override {
        if (Event->button() == Qt::LeftButton) FOwner.ViewReleased();
    }

public:
    // The ellipse control's rectangle in view pixels.
    QRect ShapeRect() const {
        const QPoint O = FOwner.ImageOffset();
        const QRect& R = FOwner.EllipseRect;
        const auto V = [&](int P, int Origin) { return int(std::nearbyint(P * FOwner.Zoom / 100.0)) + Origin; };
        // Scales the edges just past the ellipse, hence left + width rather than QRect's inclusive
        // right(), and takes off 1 at the end. At zoom 50 with an offset of 20, left 10 and width
        // 100 give 25 and 55 + 20 - 1 = 74, a width of 50.
        return QRect(QPoint(V(R.left(), O.x()), V(R.top(), O.y())),
                     QPoint(V(R.left() + R.width(), O.x()) - 1, V(R.top() + R.height(), O.y()) - 1));
    }
    // The handles' centres: TL, TC, TR, CL, CR, BL, BC, BR.
    static std::array<QPoint, 8> Handles(const QRect& E) {
        // The + 1 turns the inclusive right and bottom into the edges just past the ellipse. The
        // order of the returned points matters: ViewPressed makes the drag mode from the index.
        const int l = E.left(), r = E.right() + 1, t = E.top(), b = E.bottom() + 1;
        const int cx = (l + r) / 2, cy = (t + b) / 2;
        return {QPoint(l, t), QPoint(cx, t), QPoint(r, t), QPoint(l, cy),
                QPoint(r, cy), QPoint(l, b), QPoint(cx, b), QPoint(r, b)};
    }

private:
    TFrmFloatpicture& FOwner;
};

int VignetteZoomStep(int Zoom, bool In) {
    if (Zoom > 100) return In ? 100 : 75;
    const int* First = std::begin(kZoomSteps);
    const int* Last = std::end(kZoomSteps);
    // Finds the first step not below Zoom. From 30 that is 33, so stepping in gives 33 and out
    // gives 25; from 33 itself they give 50 and 25. At the ends the zoom stays at 1 or 100.
    const int* S = std::lower_bound(First, Last, Zoom);
    if (S == Last) S = Last - 1;
    if (In) return *S == Zoom ? *std::min(S + 1, Last - 1) : *S;
    return S == First ? *First : *(S - 1);
}

// The square gives fine control at the low end: position 100 is a feather of about 10, 500 about
// 250 and 1000 about 1000.
double FeatherFromSlider(int Position) {
    return 111.1 * (Position / 333.3) * (Position / 333.3);
}

// Inverts FeatherFromSlider, rounded to a whole position: 250 gives 500. A negative feather counts
// as 0, which keeps the square root defined.
int SliderFromFeather(double Feather) {
    return int(std::nearbyint(std::sqrt(std::max(Feather, 0.0) / 111.1) * 333.3));
}

TFrmFloatpicture::TFrmFloatpicture(QWidget* Parent, std::string SettingsRoot)
    : QDialog(Parent), FSettingsKey(SettingsRoot + "\\Vignette") {
    setObjectName("FrmFloatpicture");
    setModal(true);
    FView = new TVignetteView(*this);
    ImageEnView1 = FView;
    auto* Panel = new QWidget(this);
    Panel->setObjectName("Panel1");
    Panel->setFixedWidth(190);
    Label1 = NewLabel(Panel, "Label1");
    Label2 = NewLabel(Panel, "Label2");
    Label3 = NewLabel(Panel, "Label3");
    trbfeather = new TClickSlider("trbfeather", 0, 1000, TClickForm::A1, Panel);
    edtfeather = NewNumberEdit(Panel, "edtfeather", 0, 1000, 1);
    trbOpa = new TClickSlider("trbOpa", 0, 100, TClickForm::A1, Panel);
    edtOpa = NewNumberEdit(Panel, "edtOpa", 0, 100);
    RzColorEdit1 = NewButton(Panel, "RzColorEdit1");
    RzColorEdit1->setFixedHeight(24);
    btnHideSelection = NewButton(Panel, "btnHideSelection");
    btnZoomin = NewButton(Panel, "btnZoomin");
    BtnZoomOut = NewButton(Panel, "BtnZoomOut");
    BitBtn1 = NewButton(Panel, "BitBtn1");
    BitBtn2 = NewButton(Panel, "BitBtn2");
    auto* Column = new QVBoxLayout(Panel);
    Column->addWidget(Label1);
    auto* Feather = new QHBoxLayout;
    Feather->addWidget(trbfeather);
    Feather->addWidget(edtfeather);
    Column->addLayout(Feather);
    Column->addWidget(Label2);
    auto* Opacity = new QHBoxLayout;
    Opacity->addWidget(trbOpa);
    Opacity->addWidget(edtOpa);
    Column->addLayout(Opacity);
    Column->addWidget(Label3);
    Column->addWidget(RzColorEdit1);
    Column->addWidget(btnHideSelection);
    auto* Zooms = new QHBoxLayout;
    Zooms->addWidget(btnZoomin);
    Zooms->addWidget(BtnZoomOut);
    Column->addLayout(Zooms);
    Column->addStretch();
    Column->addWidget(BitBtn1);
    Column->addWidget(BitBtn2);
    auto* Row = new QHBoxLayout(this);
    Row->addWidget(ImageEnView1, 1);
    Row->addWidget(Panel);

    // The starting values are set before the handlers are connected, so none of them runs during
    // construction.
    trbfeather->setValue(500);
    edtfeather->setValue(125);
    trbOpa->setValue(100);
    edtOpa->setValue(100);
    PaintSwatch(RzColorEdit1, 0);
    // Moving the slider changes just the number; the vignette is rendered again at the release,
    // not at every step of a drag.
    connect(trbfeather, &QSlider::valueChanged, this, [this](int P) { SetEditQuietly(edtfeather, FeatherFromSlider(P)); });
    connect(edtfeather, &QDoubleSpinBox::editingFinished, this, [this] {
        // Without the blocker the slider would write its rounded value back over the typed one:
        // 125 gives position 354, which converts to about 125.3.
        const QSignalBlocker Quiet(trbfeather);
        trbfeather->setValue(SliderFromFeather(edtfeather->value()));
        PreviewVignette();
    });
    connect(trbOpa, &QSlider::valueChanged, this, [this](int P) { SetEditQuietly(edtOpa, P); });
    connect(edtOpa, &QDoubleSpinBox::editingFinished, this, [this] {
        const QSignalBlocker Quiet(trbOpa);
        trbOpa->setValue(EditInt(edtOpa));
        PreviewVignette();
    });
    for (QSlider* Slider : {static_cast<QSlider*>(trbfeather), static_cast<QSlider*>(trbOpa)})
        connect(Slider, &QSlider::sliderReleased, this, &TFrmFloatpicture::PreviewVignette);
    connect(RzColorEdit1, &QPushButton::clicked, this, [this] {
        const QColor Chosen = QColorDialog::getColor(QColor(FColour[0], FColour[1], FColour[2]), this);
        // Cancelling the colour dialog returns an invalid colour, and the old one stays.
        if (!Chosen.isValid()) return;
        FColour = {uint8_t(Chosen.red()), uint8_t(Chosen.green()), uint8_t(Chosen.blue())};
        PaintSwatch(RzColorEdit1, PackColor(Chosen));
        PreviewVignette();
    });
    // The outline is hidden while the button is held, so pressed and released are used rather than
    // clicked. Hidden shapes can't be grabbed either, as ViewPressed checks the same flag.
    connect(btnHideSelection, &QPushButton::pressed, this, [this] {
        FView->ShapesShown = false;
        ImageEnView1->update();
    });
    connect(btnHideSelection, &QPushButton::released, this, [this] {
        FView->ShapesShown = true;
        ImageEnView1->update();
    });
    connect(btnZoomin, &QPushButton::clicked, this, [this] { SetZoom(VignetteZoomStep(Zoom, true)); });
    connect(BtnZoomOut, &QPushButton::clicked, this, [this] { SetZoom(VignetteZoomStep(Zoom, false)); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- the caller's side ----

void TFrmFloatpicture::SetPreview(const QImage& Bitmap) {
    // Just stores the picture; scaling waits for FitPreview at the showing, when the view's size
    // is known. Call this before the window is shown.
    FPreviewBitmap = Bitmap;
    PreviewWidth = Bitmap.width();
    PreviewHeight = Bitmap.height();
}

void TFrmFloatpicture::ClearPreview() {
    FPreviewBitmap = QImage();
    // Fitted and EllipseRect are kept, so ApplyVignette can still scale the ellipse after the
    // images are released.
    FClean = FShown = QImage();
    ImageEnView1->update();
}

TVignetteParams TFrmFloatpicture::ScaledParams(int Width) const {
    TVignetteParams P;
    // One ratio serves both axes, which relies on the target having the preview's proportions.
    // With a fitted width of 800 and Width 4000, k is 5, and an ellipse from 100 to 700 becomes
    // 500 to 3500. With nothing fitted the ratio is 1.
    const double k = Fitted.width() > 0 ? double(Width) / Fitted.width() : 1;
    const auto S = [&](int V) { return int(std::nearbyint(k * V)); };
    P.Ellipse = {S(EllipseRect.left()), S(EllipseRect.top()), S(EllipseRect.left() + EllipseRect.width()),
                 S(EllipseRect.top() + EllipseRect.height())};
    // The feather isn't scaled, as the edit holds it for the full-size picture.
    P.Feather = edtfeather->value();
    P.Opacity = EditInt(edtOpa);
    P.Colour = FColour;
    return P;
}

TVignetteParams TFrmFloatpicture::PreviewParams() const {
    // The fitted width makes the ratio 1, so the ellipse stays as placed and just the feather is
    // replaced. For a feather of 125, a fitted width of 784 and a document 4000 wide, it becomes
    // 125 × 800 / 4000 = 25.
    TVignetteParams P = ScaledParams(Fitted.width());
    // The preview's mask is 16 pixels wider than the fitted picture.
    P.Feather = PreviewWidth > 0 ? edtfeather->value() * (Fitted.width() + 16) / PreviewWidth : 0;
    return P;
}

void TFrmFloatpicture::ApplyVignette(TDABLayer& Layer) {
    // Pending events, repaints among them, are handled before the long work. Handlers may run
    // here, so the parameters are read afterwards.
    QApplication::processEvents();
    Apply(Layer, ScaledParams(Layer.W), TApplyMode::Final());
    QApplication::processEvents();
}

// ---- the preview ----

void TFrmFloatpicture::FitPreview() {
    if (FPreviewBitmap.isNull() || PreviewWidth <= 0 || PreviewHeight <= 0) return;
    const QSize View = ImageEnView1->size();
    // Height is tried first, then width if the picture is too broad. In a 1000 × 800 view, a 4000
    // × 2000 picture first gets 1520 × 760; 1520 exceeds 950, so it ends as 950 × 475.
    int h = int(std::nearbyint(0.95 * View.height()));
    int w = int(std::nearbyint(double(h) * PreviewWidth / PreviewHeight));
    if (w > 0.95 * View.width()) {
        w = int(std::nearbyint(0.95 * View.width()));
        h = int(std::nearbyint(double(w) * PreviewHeight / PreviewWidth));
    }
    // A very long, narrow picture could round to 0 on its short side; 1 keeps the image valid and
    // later divisions defined.
    Fitted = QSize(std::max(w, 1), std::max(h, 1));
    // Scales from the stored rendering, not from the last fitted copy, so repeated fitting loses
    // no further detail. The proportions are already in Fitted, hence IgnoreAspectRatio.
    FClean = FPreviewBitmap.scaled(Fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_RGB32);
    FShown = FClean;
}

void TFrmFloatpicture::PreviewVignette() {
    if (FClean.isNull()) return;
    TDABLayer Preview(0, 0);
    // Each rendering starts from the clean copy, so a vignette isn't laid over the previous one.
    Preview.LoadFromBitmap(FClean);
    Apply(Preview, PreviewParams(), TApplyMode::PreviewAt(double(Fitted.width()) / std::max(PreviewWidth, 1)));
    Preview.SaveToBitmap(FShown);
    ImageEnView1->update();
}

void TFrmFloatpicture::SetZoom(int NewZoom) {
    // The lower limit also protects PreviewPoint, which divides by Zoom. The picture isn't
    // rendered again, since zooming just changes how FShown is drawn.
    Zoom = std::clamp(NewZoom, 1, 100);
    UpdateZoomButtons();
    ImageEnView1->update();
}

void TFrmFloatpicture::UpdateZoomButtons() {
    // A disabled button ignores click(), so this stops the keyboard shortcuts at the limits too.
    btnZoomin->setEnabled(Zoom < 100);
    BtnZoomOut->setEnabled(Zoom > 1);
}

QPoint TFrmFloatpicture::ImageOffset() const {
    // Rounds the zoomed size as paintEvent does, so the picture, the outline and the mouse agree.
    // A fitted width of 950 at zoom 50 is 475, which in a view 1000 wide starts at 262.
    const QSize S(int(std::nearbyint(Fitted.width() * Zoom / 100.0)), int(std::nearbyint(Fitted.height() * Zoom / 100.0)));
    return QPoint((ImageEnView1->width() - S.width()) / 2, (ImageEnView1->height() - S.height()) / 2);
}

QPoint TFrmFloatpicture::PreviewPoint(QPoint View) const {
    const QPoint O = ImageOffset();
    // Undoes the offset and then the zoom: at zoom 50 with an offset of 262, view x 362 is preview
    // x 200. The result isn't limited to the picture, so the ellipse can be dragged past its
    // edges.
    return QPoint(int(std::nearbyint((View.x() - O.x()) * 100.0 / Zoom)),
                  int(std::nearbyint((View.y() - O.y()) * 100.0 / Zoom)));
}

// ---- dragging the ellipse ----

void TFrmFloatpicture::ViewPressed(QPoint View) {
    if (!FView->ShapesShown) return;
    // Hits are tested in view pixels, so the handles stay equally easy to grab at every zoom.
    const QRect Shape = FView->ShapeRect();
    const auto Handles = TVignetteView::Handles(Shape);
    // Handles come before the interior because they overlap it. Where handles overlap each other,
    // the first in the order wins.
    for (size_t i = 0; i < Handles.size(); ++i)
        if (std::abs(View.x() - Handles[i].x()) <= kHandle / 2 && std::abs(View.y() - Handles[i].y()) <= kHandle / 2) {
            // Index 0, the top left handle, becomes mode 2, since 0 and 1 stand for no drag and a
            // move.
            DragMode = int(i) + 2;
            return;
        }
    // The whole bounding rectangle can be grabbed, its corners outside the ellipse included. A
    // press elsewhere leaves DragMode at 0, and the drag and release that follow do nothing.
    if (Shape.contains(View)) {
        DragMode = 1;
        FGrabOffset = View - Shape.topLeft();
    }
}

void TFrmFloatpicture::ViewDragged(QPoint View) {
    if (DragMode == 0) return;
    QRect& R = EllipseRect;
    if (DragMode == 1) {
        // The grab point stays under the pointer; the size is kept.
        R.moveTopLeft(PreviewPoint(View - FGrabOffset));
    } else {
        const QPoint P = PreviewPoint(View);
        int l = R.left(), t = R.top(), r = R.left() + R.width(), b = R.top() + R.height();
        const int Mode = DragMode;
        // The opposite edge stays put and the dragged one stops kMinSide short of it, so the
        // rectangle can't turn inside out: with r at 300 and the pointer at 295, l becomes 290. A
        // corner mode appears in one horizontal and one vertical test.
        if (Mode == 2 || Mode == 5 || Mode == 7) l = std::min(P.x(), r - kMinSide);
        if (Mode == 4 || Mode == 6 || Mode == 9) r = std::max(P.x(), l + kMinSide);
        if (Mode == 2 || Mode == 3 || Mode == 4) t = std::min(P.y(), b - kMinSide);
        if (Mode == 7 || Mode == 8 || Mode == 9) b = std::max(P.y(), t + kMinSide);
        // r and b lie just past the ellipse, while this QRect constructor takes inclusive corners.
        R = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    }
    // Just the outline follows the pointer; the vignette itself is rendered in ViewReleased.
    ImageEnView1->update();
}

void TFrmFloatpicture::ViewReleased() {
    if (DragMode == 0) return;
    PreviewVignette();
    DragMode = 0;
}

// ---- settings, language, keys and showing ----

void TFrmFloatpicture::LoadSettings() {
    SettingsStore& Store = SettingsStore::user();
    // Without stored settings the current values and the ellipse set by showEvent remain.
    if (!Store.keyExists(FSettingsKey)) return;
    if (const auto Feather = readFloatWithin(Store, FSettingsKey, "feather", TVignetteParams::MinFeather,
                                             TVignetteParams::MaxFeather))
        edtfeather->setValue(*Feather);
    trbfeather->setValue(SliderFromFeather(edtfeather->value()));
    if (const auto Opacity = readIntegerWithin(Store, FSettingsKey, "Opacity", TVignetteParams::MinOpacity,
                                               TVignetteParams::MaxOpacity))
        edtOpa->setValue(*Opacity);
    trbOpa->setValue(EditInt(edtOpa));
    const char* Colours[3] = {"ColorR", "ColorG", "ColorB"};
    for (size_t k = 0; k < 3; ++k)
        FColour[k] = uint8_t(readIntegerWithin(Store, FSettingsKey, Colours[k], 0, 255).value_or(0));
    // Packs red into the low byte: 255, 128, 0 gives 0x0080FF.
    PaintSwatch(RzColorEdit1, FColour[0] | FColour[1] << 8 | FColour[2] << 16);
    // The ellipse as fractions of the fitted preview; a missing value counts as 0.
    const auto Fraction = [&](const char* Name, int Size) {
        // Needs Fitted to be set already. A stored 0.25 at a fitted width of 800 gives 200, so the
        // placement carries over to pictures and windows of other sizes.
        return int(std::nearbyint(Size * readFloatWithin(Store, FSettingsKey, Name, 0, 1).value_or(0)));
    };
    const int l = Fraction("ShapeLeft", Fitted.width()), r = Fraction("ShapeRight", Fitted.width());
    const int t = Fraction("ShapeTop", Fitted.height()), b = Fraction("ShapeBottom", Fitted.height());
    EllipseRect = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

void TFrmFloatpicture::SaveSettings() {
    // With nothing fitted there is no size to divide by, so nothing is stored.
    if (Fitted.isEmpty()) return;
    try {
        SettingsStore& Store = SettingsStore::user();
        Store.writeFloat(FSettingsKey, "feather", edtfeather->value());
        Store.writeInteger(FSettingsKey, "Opacity", EditInt(edtOpa));
        Store.writeInteger(FSettingsKey, "ColorR", FColour[0]);
        Store.writeInteger(FSettingsKey, "ColorG", FColour[1]);
        Store.writeInteger(FSettingsKey, "ColorB", FColour[2]);
        const QRect& R = EllipseRect;
        Store.writeFloat(FSettingsKey, "ShapeLeft", double(R.left()) / Fitted.width());
        // The edge just past the ellipse is stored, matching LoadSettings: left 200 and width 400
        // in 800 are saved as 0.25 and 0.75 and come back as 200 and 600.
        Store.writeFloat(FSettingsKey, "ShapeRight", double(R.left() + R.width()) / Fitted.width());
        Store.writeFloat(FSettingsKey, "ShapeTop", double(R.top()) / Fitted.height());
        Store.writeFloat(FSettingsKey, "ShapeBottom", double(R.top() + R.height()) / Fitted.height());
    } catch (const std::exception&) {
        // A store that cannot be written keeps its old values.
    }
}

void TFrmFloatpicture::ApplyLanguage() {
    setWindowTitle(Caption(Texts, "frmFloatpic_text"));
    Label1->setText(Caption(Texts, "select_feather_text"));
    Label2->setText(Caption(Texts, "Brush_Opacity_text"));
    Label3->setText(Caption(Texts, "Color_text"));
    btnHideSelection->setText(Caption(Texts, "Hide_selection_text"));
    btnZoomin->setText(Caption(Texts, "act_Zoom_in"));
    BtnZoomOut->setText(Caption(Texts, "act_Zoom_Out"));
    BitBtn1->setText(Caption(Texts, "OK_text"));
    BitBtn2->setText(Caption(Texts, "Cancel_text"));
}

void TFrmFloatpicture::showEvent(QShowEvent* Event) {
    ApplyLanguage();
    if (QScreen* Screen = screen()) setGeometry(Screen->availableGeometry());
    // Applies the new geometry to the children now; otherwise FitPreview could measure the view at
    // its old size.
    if (layout()) layout()->activate();
    FitPreview();
    // The default ellipse leaves a one-pixel margin: in a fitted width of 800 it covers pixels 1
    // to 798.
    EllipseRect = QRect(QPoint(1, 1), QPoint(Fitted.width() - 2, Fitted.height() - 2));
    LoadSettings();
    FView->ShapesShown = true;
    PreviewVignette();
    DragMode = 0;
    // Set directly rather than through SetZoom, so the buttons have to be updated separately.
    Zoom = 100;
    UpdateZoomButtons();
    // Ctrl may have been released while the window was hidden and its filter removed, so the old
    // state can't be kept.
    FCtrlDown = false;
    // Filtering the whole application catches the shortcuts whichever child has the focus;
    // hideEvent removes the filter again.
    qApp->installEventFilter(this);
    QDialog::showEvent(Event);
}

void TFrmFloatpicture::hideEvent(QHideEvent* Event) {
    qApp->removeEventFilter(this);
    SaveSettings();
    QDialog::hideEvent(Event);
}

bool TFrmFloatpicture::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type Type = Event->type();
    // The filter sees events of other windows too. Keys typed while another one is active, such as
    // the colour dialog, pass through untouched.
    if ((Type != QEvent::KeyPress && Type != QEvent::KeyRelease) || QApplication::activeWindow() != this)
        return QDialog::eventFilter(Watched, Event);
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Control) {
        FCtrlDown = Type == QEvent::KeyPress;
        return true;
    }
    if (Type == QEvent::KeyPress && FCtrlDown) {
        // The equals key counts as well, because on many keyboards plus is its shifted form.
        if (Key == Qt::Key_Plus || Key == Qt::Key_Equal) {
            // Going through the button keeps its limits: at zoom 100 it is disabled and the key
            // has no effect, though it is still consumed.
            btnZoomin->click();
            return true;
        }
        if (Key == Qt::Key_Minus) {
            BtnZoomOut->click();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

} // namespace tessel
