/*
 * Log takes the lock and hands the text to the virtual WriteLine, so an override writes whole
 * lines without locking of its own. TkivStreamLogger overrides it to stamp each line and write it
 * to its file, and its constructor and destructor send the first and last lines the same way.
 */
#include "services/ukivLogger.h"

#include "platform/SystemError.h"

#include <ctime>
#include <fcntl.h>
#include <string>

namespace tessel {

namespace {

std::string LocalTime(const char* Format) {
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    char Text[64];
    return std::string(Text, std::strftime(Text, sizeof Text, Format, &Local));
}

} // namespace

void TkivLogger::Log(std::string_view Text) {
    std::lock_guard Lock(FSection);
    WriteLine(Text);
}

void TkivLogger::WriteLine(std::string_view) {}

TkivStreamLogger::TkivStreamLogger(const std::filesystem::path& File) {
    if (!File.empty()) {
        FStream = FileDescriptor(::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (FStream.get() < 0) throw systemError("Cannot create the log " + inQuotes(File.string()));
    }
    Log("Log start on " + LocalTime("%d-%m-%Y %H:%M"));
}

TkivStreamLogger::~TkivStreamLogger() {
    // FStream is destroyed only after this body, so the last line still reaches the file.
    Log("Log finish on " + LocalTime("%d-%b-%Y %H:%M"));
}

void TkivStreamLogger::WriteLine(std::string_view Text) {
    if (FStream.get() < 0) return;
    const std::string Line = "[" + LocalTime("%d-%m-%Y %H:%M:%S") + "] " + std::string(Text) + "\n\r";
    size_t Done = 0;
    // A write may take part of the line; Done marks where the next one goes on.
    while (Done < Line.size()) {
        const ssize_t Wrote = ::write(FStream.get(), Line.data() + Done, Line.size() - Done);
        if (Wrote < 0 && errno == EINTR) continue;
        if (Wrote <= 0) return; // a full disk loses log lines, never the download
        Done += size_t(Wrote);
    }
}

} // namespace tessel
