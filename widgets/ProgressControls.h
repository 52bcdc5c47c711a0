// A window's progress bar and log memo as the sinks that long engine loops step and
// append to.
#pragma once
#include "platform/Sinks.h"

class QPlainTextEdit;
class QProgressBar;

namespace tessel {

// The bar's range is 0..total parts; a step past the end keeps it full.
class TProgressBarSink : public TProgressSink {
public:
    explicit TProgressBarSink(QProgressBar* Bar) : FBar(Bar) {}
    void setTotal(int Parts) override;
    void setPosition(int Parts) override;
    void step() override;

private:
    QProgressBar* FBar;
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
