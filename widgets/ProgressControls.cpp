/*
 * Steps are counted in FCount and reach the bar only once 40 ms have passed since the last update,
 * while a position is shown at once and restarts that wait.
 */
#include "widgets/ProgressControls.h"

#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>

namespace tessel {

void TProgressBarSink::setTotal(int Parts) {
    FBar->setRange(0, std::max(Parts, 1)); // a range of 0..0 would show a busy bar
}

namespace {
constexpr qint64 kShowEveryMs = 40;
}

void TProgressBarSink::setPosition(int Parts) {
    FCount = std::clamp(Parts, FBar->minimum(), FBar->maximum());
    FBar->setValue(FCount);
    FShown.start();
}

void TProgressBarSink::step() {
    FCount = std::min(FCount + 1, FBar->maximum());
    // The timer is invalid until first started, so a first step shows at once.
    if (FShown.isValid() && FShown.elapsed() < kShowEveryMs) return;
    FBar->setValue(FCount);
    FShown.start();
}

void TMemoLogSink::addLine(const std::string& Line) {
    FMemo->appendPlainText(QString::fromStdString(Line));
}

void TMemoLogSink::clear() {
    FMemo->clear();
}

} // namespace tessel
