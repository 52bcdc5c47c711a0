/*
 * Holds the process-wide defaults for reporting: shared sinks that do nothing, notices to standard
 * error and one replaceable reporter pointer.
 */
#include "platform/Sinks.h"

#include <cstdio>
#include <mutex>
#include <set>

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

void logNotice(const std::string& line) {
    std::fprintf(stderr, "tessel: %s\n", line.c_str());
}

void logNoticeOnce(const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard guard(mutex);
    // insert reports false for a text already in the set, so a repeated line prints nothing.
    if (logged.insert(line).second) logNotice(line);
}

TReporter& reporter() {
    return *currentReporter;
}

void setReporter(TReporter* r) {
    currentReporter = r ? r : &nullReporterInstance;
}

} // namespace tessel
