#include "engine/op_vignette.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {

// The mask reaches 8 pixels beyond the picture on every side, so the feather near the
// picture's edges blurs the outside (255) in as well.
constexpr int kMaskMargin = 8;

} // namespace

TVignetteParams TVignetteParams::Clamped() const {
    TVignetteParams p = *this;
    p.Feather = ClampParam(Feather, MinFeather, MaxFeather, 125.0);
    p.Opacity = ClampParam(Opacity, MinOpacity, MaxOpacity);
    return p;
}

TDABSelect VignetteMask(int W, int H, const TVignetteParams& Params, bool Preview) {
    const TVignetteParams p = Params.Clamped();
    const int mw = W + 2 * kMaskMargin, mh = H + 2 * kMaskMargin;
    TDABSelect mask(mw, mh, -kMaskMargin, -kMaskMargin, false);
    // White outside, the ellipse black, drawn where the picture's pixels read the mask: the
    // picture's pixel (x, y) is the mask's (x + 8, y + 8).
    QImage picture(mw, mh, QImage::Format_Grayscale8);
    picture.fill(255);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const TRect& e = p.Ellipse;
        painter.drawEllipse(QRect(e.Left + kMaskMargin, e.Top + kMaskMargin, e.Right - e.Left, e.Bottom - e.Top));
    }
    // Trunc(opacity × 2.55), in integers: 2.55 has no exact binary form.
    const int o = p.Opacity * 255 / 100;
    for (int y = 0; y < mh; ++y) {
        const uint8_t* row = picture.constScanLine(y);
        for (int x = 0; x < mw; ++x)
            mask.Mask.Column(x)[y] = Preview ? uint8_t((row[x] * o) >> 8) : row[x];
    }
    mask.SetHasSelection(true);
    mask.Feather(p.Feather);
    return mask;
}

void Apply(TDABLayer& Layer, const TVignetteParams& Params, const TApplyMode& Mode) {
    const TVignetteParams p = Params.Clamped();
    const TDABSelect mask = VignetteMask(Layer.W, Layer.H, p, Mode.Preview);
    const std::array<uint8_t, 3> colour = p.Colour; // red, green, blue
    TChannel* planes[3] = {&Layer.R, &Layer.G, &Layer.B};
    for (int x = 0; x < Layer.W; ++x) {
        const uint8_t* m = mask.Mask.Column(x + kMaskMargin) + kMaskMargin;
        for (int k = 0; k < 3; ++k) {
            uint8_t* c = planes[k]->Column(x);
            const int target = colour[size_t(k)];
            for (int y = 0; y < Layer.H; ++y) {
                if (m[y] == 0) continue;
                if (Mode.Preview) {
                    c[y] = uint8_t((c[y] * (255 - m[y]) + target * m[y]) >> 8);
                } else {
                    const double e = p.Opacity * m[y] / 25500.0;
                    c[y] = uint8_t(std::clamp(std::nearbyint(c[y] * (1 - e) + e * target), 0.0, 255.0));
                }
            }
        }
        if (!Mode.Preview) ProgressBar().setPosition(int(int64_t(x + 1) * Layer.H / std::max(Layer.W, 1)));
    }
}

} // namespace tessel
