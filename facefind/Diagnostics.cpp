// The two diagnostic exports of libvisagefind.so: swapval and testpointer.
#include "facefind/visagefind.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

constexpr int kProbeCount = 5;
constexpr char kProbeFile[] = "test.txt";

// Reads exactly kProbeCount elements of each array, so both must hold at least five. Bytes go out
// as raw characters but integers as decimal text: a byte of 97 gives the line "a", an integer of
// 97 the line "97".
std::string probeReport(const uint8_t* bytes, const int32_t* values) {
    std::string text = "result for char* a.\n";
    for (int i = 0; i < kProbeCount; ++i) {
        text += char(bytes[i]);
        text += '\n';
    }
    text += "result for int* a.4\n";
    for (int i = 0; i < kProbeCount; ++i)
        text += std::to_string(values[i]) + '\n';
    return text;
}

// Writes text to a new file beside target, flushes it and renames it over target.
bool replaceFile(const char* target, const std::string& text) {
    // The temporary file sits in the target's folder because rename can replace a file in one step
    // only within a single file system.
    std::string temp = std::string(target) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0644) == 0;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    ok = ok && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = ok && std::fflush(file) == 0 && fsync(fd) == 0;
    // fclose comes first in the expression so that the file is closed even when an earlier step
    // failed.
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), target) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

} // namespace

extern "C" {

TSwapRecord* swapval(int32_t* A, int32_t* B) {
    if (A == nullptr || B == nullptr) return nullptr;
    // Allocated before either value is written, so a failed allocation leaves both unswapped. The
    // caller releases the record with free.
    auto* record = static_cast<TSwapRecord*>(std::malloc(sizeof(TSwapRecord)));
    if (record == nullptr) return nullptr;
    record->A = *A;
    record->B = *B;
    *A = record->B;
    *B = record->A;
    return record;
}

int32_t testpointer(uint8_t* Bytes, int32_t* Values) {
    if (Bytes == nullptr || Values == nullptr) return 0;
    try {
        if (!replaceFile(kProbeFile, probeReport(Bytes, Values))) return 0;
    } catch (...) {
        return 0;
    }
    // Reached only once the report is in place. The result is 0 either way, so the changed arrays
    // are what shows success; Values become 5 to 9.
    for (int i = 0; i < kProbeCount; ++i) {
        Bytes[i] = 100;
        Values[i] = i + 5;
    }
    return 0;
}
}

} // namespace tessel
