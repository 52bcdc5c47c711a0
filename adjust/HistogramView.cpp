/*
 * Draws three channel histograms as black bars and remaps a histogram between two input points.
 * paintEvent reads the counts through a kept reference, so the source must outlive the widget, and
 * changed counts show at the next repaint.
 */
#include "adjust/HistogramView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessel {

namespace {

const QColor kSilver(192, 192, 192);

int32_t Saturated(int64_t Count) {
    return int32_t(std::min<int64_t>(Count, std::numeric_limits<int32_t>::max()));
}

} // namespace

THistogramView::THistogramView(const char* Name, const THistograms& Source, QSize Size, QWidget* Parent)
    : QWidget(Parent), FSource(Source) {
    setObjectName(Name);
    setFixedSize(Size);
}

// The + 1 keeps the divisor above 0 for an empty histogram. Height 100, Count 50 and Highest 99
// give a share of 0.5 and row 100 - 50 - 1 = 49.
int HistogramBarTop(int Height, int64_t Count, int64_t Highest) {
    const double Share = double(std::max<int64_t>(Count, 0)) / (double(std::max<int64_t>(Highest, 0)) + 1);
    return Height - int(std::nearbyint(Height * Share)) - 1;
}

void THistogramView::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.fillRect(rect(), kSilver);
    Painter.setPen(Qt::black);
    const int Bottom = height() - 1;
    for (int Level = 0; Level < 256; ++Level)
        for (const THistogram& Channel : FSource) {
            const int Top = HistogramBarTop(height(), Channel[size_t(Level)], Channel[256]);
            Painter.drawLine(Level, Bottom, Level, std::max(Top, 0));
        }
}

THistogram RemapHistogram(const THistogram& Saved, int Black, int White) {
    Black = std::clamp(Black, 0, 255);
    White = std::clamp(White, 0, 255);
    std::array<int64_t, 256> Counts{};
    for (int Level = 0; Level < 256; ++Level) {
        // The last branch runs only when Black < Level < White, so its divisor is positive: with
        // 50 and 200, level 100 maps to 50 × 255 / 150 = 85.
        int To;
        if (Level <= Black)
            To = 0;
        else if (Level >= White)
            To = 255;
        else
            To = int(std::nearbyint(double(Level - Black) * 255 / (White - Black)));
        Counts[size_t(To)] += Saved[size_t(Level)];
    }
    THistogram Result{};
    for (int Level = 0; Level < 256; ++Level)
        Result[size_t(Level)] = Saturated(Counts[size_t(Level)]);
    Result[256] = *std::max_element(Result.begin(), Result.begin() + 256);
    return Result;
}

} // namespace tessel
