// How engines report without showing anything: a progress sink, a log sink and
// a reporter for messages. Windows register their own; the defaults do nothing.
#pragma once

#include <string>

namespace tessel {

// A progress bar with a parts total and a parts-complete count, stepped by one.
class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    virtual void setTotal(int parts) { (void)parts; }
    virtual void setPosition(int parts) { (void)parts; }
    virtual void step() {}
};

// A multi-line text log the engine appends lines to.
class TLogSink {
public:
    virtual ~TLogSink() = default;
    virtual void addLine(const std::string& line) { (void)line; }
    virtual void clear() {}
};

// Shows the user a message (a message box in the editor). The text is final:
// callers look language keys up before reporting.
class TReporter {
public:
    virtual ~TReporter() = default;
    virtual void showMessage(const std::string& text) { (void)text; }
};

// The do-nothing sinks that stand in until a window registers its own.
TProgressSink& nullProgressSink();
TLogSink& nullLogSink();

// One line for whoever runs the program (standard error) about an input taken in
// part or not at all when nobody needs to answer it: a file read as missing,
// metadata left out.
void logNotice(const std::string& line);
// The same, once per text in this process: for files read again and again.
void logNoticeOnce(const std::string& line);

// The program's reporter; never null. Passing nullptr restores the do-nothing one.
TReporter& reporter();
void setReporter(TReporter* reporter);

} // namespace tessel
