#include "platform/Sinks.h"

namespace tessel {

namespace {
TReporter nullReporterInstance;
TReporter* currentReporter = &nullReporterInstance;
} // namespace

TProgressSink& nullProgressSink() {
    static TProgressSink sink;
    return sink;
}

TLogSink& nullLogSink() {
    static TLogSink sink;
    return sink;
}

TReporter& reporter() {
    return *currentReporter;
}

void setReporter(TReporter* r) {
    currentReporter = r ? r : &nullReporterInstance;
}

} // namespace tessel
