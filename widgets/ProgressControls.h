// A window's progress bar and log memo as the sinks that long engine loops step and
// append to.
#pragma once
#include "platform/Sinks.h"

#include <QElapsedTimer>

class QPlainTextEdit;
class QProgressBar;

namespace tessel {

// The bar's range is 0..total parts; a step past the end keeps it full. Engine loops step
// by the thousand, and the bar repaints itself as its value changes: steps are counted and
// shown at most every few tens of milliseconds, positions at once.
class TProgressBarSink : public TProgressSink {
public:
    explicit TProgressBarSink(QProgressBar* Bar) : FBar(Bar) {}
    void setTotal(int Parts) override;
    void setPosition(int Parts) override;
    void step() override;

private:
    QProgressBar* FBar;
    int FCount = 0;        // the parts done, shown or not
    QElapsedTimer FShown; // since the count was last shown
};

class TMemoLogSink : public TLogSink {
public:
    explicit TMemoLogSink(QPlainTextEdit* Memo) : FMemo(Memo) {}
    void addLine(const std::string& Line) override;
    void clear() override;

private:
    QPlainTextEdit* FMemo;
};

} // namespace tessel
