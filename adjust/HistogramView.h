// The histogram picture of the levels and high-key dialogs: the red, green and blue
// counts drawn over each other in black on silver, one column a level; and the remapping
// of a histogram through a channel's black and white input points.
#pragma once
#include "imaging/common.h"

#include <QWidget>

#include <array>
#include <cstdint>

namespace tessel {

using THistograms = std::array<THistogram, 3>; // red, green, blue; entry 256 the highest count

class THistogramView : public QWidget {
    Q_OBJECT
public:
    THistogramView(const char* Name, const THistograms& Source, QSize Size, QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    const THistograms& FSource;
};

// The top row of a level's column in a picture Height high: Height - round(Height × Count /
// (Highest + 1)) - 1, computed wide enough for any counts.
int HistogramBarTop(int Height, int64_t Count, int64_t Highest);

// Saved as the levels from Black to White show it: levels up to Black gather at 0, from
// White on at 255, those between spread over 1..254. A White at or below Black leaves
// nothing between them: levels up to Black go to 0, all others to 255. Entry 256 becomes
// the highest count.
THistogram RemapHistogram(const THistogram& Saved, int Black, int White);

} // namespace tessel
