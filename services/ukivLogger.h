// The download log: lines written from any thread, one at a time, each stamped with the
// local time and ended by the bytes LF, CR.
#pragma once

#include "platform/FileDescriptor.h"

#include <filesystem>
#include <mutex>
#include <string_view>

namespace tessel {

class TkivLogger {
public:
    virtual ~TkivLogger() = default;
    // Writes one line; safe from any thread.
    void Log(std::string_view Text);

protected:
    // Writes one line; called under the logger's lock. Does nothing here.
    virtual void WriteLine(std::string_view Text);

private:
    std::mutex FSection;
};

// Logs into a file created anew: "Log start on …" first, "Log finish on …" last. An empty
// path writes nothing anywhere.
class TkivStreamLogger : public TkivLogger {
public:
    // Throws std::runtime_error when the file cannot be created.
    explicit TkivStreamLogger(const std::filesystem::path& File);
    ~TkivStreamLogger() override;

protected:
    void WriteLine(std::string_view Text) override;

private:
    FileDescriptor FStream;
};

} // namespace tessel
