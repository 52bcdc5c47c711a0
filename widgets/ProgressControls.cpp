#include "widgets/ProgressControls.h"

#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>

namespace tessel {

void TProgressBarSink::setTotal(int Parts) {
    FBar->setRange(0, std::max(Parts, 1)); // a range of 0..0 would show a busy bar
}

void TProgressBarSink::setPosition(int Parts) {
    FBar->setValue(std::clamp(Parts, FBar->minimum(), FBar->maximum()));
}

void TProgressBarSink::step() {
    setPosition(FBar->value() + 1);
}

void TMemoLogSink::addLine(const std::string& Line) {
    FMemo->appendPlainText(QString::fromStdString(Line));
}

void TMemoLogSink::clear() {
    FMemo->clear();
}

} // namespace tessel
