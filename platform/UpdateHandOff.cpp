/*
 * Passes a downloaded installer and the last update check's date from one program to another.
 * keepInstaller expects the download already at installerPath, restricts its mode, then writes the
 * digest file beside it. openVerifiedInstaller goes the other way: it reads the digest, opens the
 * installer, hashes it and returns the open descriptor only on a match. lastCheckValue and
 * parseLastCheck write and read the date's byte form.
 */
#include "platform/UpdateHandOff.h"

#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Sha256.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

namespace tessel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstallerFolder = "updates";
constexpr size_t kDigestFileBytes = 64 + 2; // the digest and a line end

std::string_view checkedCode(std::string_view code) {
    if (!isInstallerCode(code)) throw std::invalid_argument("Not an installer code: " + inQuotes(code));
    return code;
}

// The file at Path opened for reading when it is this user's regular file, not a link,
// that no one else may write to (and, with OwnerOnly, no one else may read either).
std::optional<FileDescriptor> openOwnFile(const fs::path& path, bool ownerOnly) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The checks below use
    // fstat on the descriptor, so they judge the very file that was opened, not whatever the path
    // names later.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) return std::nullopt;
    // Mode 0644 passes without ownerOnly, since only foreign write bits count, and fails with it.
    const mode_t others = ownerOnly ? 077 : (S_IWGRP | S_IWOTH);
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & others) != 0) return std::nullopt;
    return file;
}

std::optional<std::string> readDigestFile(std::string_view code) {
    const std::optional<FileDescriptor> file = openOwnFile(installerDigestPath(code), true);
    if (!file) return std::nullopt;
    // One byte more than the longest file accepted: a longer file shows as 67 bytes read and is
    // refused, not silently cut.
    char text[kDigestFileBytes + 1];
    ssize_t got;
    while ((got = ::read(file->get(), text, sizeof text)) < 0 && errno == EINTR) {
    }
    if (got < 64 || size_t(got) > kDigestFileBytes) return std::nullopt;
    std::string_view digest(text, size_t(got));
    while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r'))
        digest.remove_suffix(1);
    if (!isSha256Hex(digest)) return std::nullopt;
    return std::string(digest);
}

std::optional<int> parseNumber(std::string_view text, size_t digits) {
    if (text.empty() || text.size() > digits) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over after the number is refused, so "1x" gives nothing.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

fs::path installerFolder() {
    return privateDataFolder(kInstallerFolder);
}

bool isInstallerCode(std::string_view text) {
    return text.size() == 8 &&
           std::ranges::all_of(text, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

fs::path installerPath(std::string_view code) {
    return installerFolder() / checkedCode(code);
}

fs::path installerDigestPath(std::string_view code) {
    return installerFolder() / (std::string(checkedCode(code)) + ".sha256");
}

void keepInstaller(std::string_view code, std::string_view sha256) {
    // Computed outside the try: a bad code throws here, before anything is removed.
    const fs::path installer = installerPath(code);
    try {
        if (!isSha256Hex(sha256)) throw std::runtime_error("Not a SHA-256 digest: " + inQuotes(sha256));
        if (::chmod(installer.c_str(), 0700) != 0) throw systemError("Cannot keep " + inQuotes(installer.string()));
        writeFileAtomically(installerDigestPath(code), std::string(sha256) + "\n");
        // readDigestFile refuses a digest file with any group or other permission bit, so the mode
        // has to be narrowed here.
        if (::chmod(installerDigestPath(code).c_str(), 0600) != 0)
            throw systemError("Cannot keep " + inQuotes(installerDigestPath(code).string()));
    } catch (...) {
        removeInstaller(code);
        throw;
    }
}

std::optional<FileDescriptor> openVerifiedInstaller(std::string_view code, std::string* sha256) {
    // Without this check a bad code would escape as std::invalid_argument, which the catch below
    // does not take.
    if (!isInstallerCode(code)) return std::nullopt;
    try {
        const std::optional<std::string> expected = readDigestFile(code);
        if (!expected) return std::nullopt;
        std::optional<FileDescriptor> installer = openOwnFile(installerPath(code), false);
        // The hash is taken through the same descriptor that is returned, so another file renamed
        // onto the path later does not change what the caller holds.
        if (!installer || !sameSha256(sha256HexOfFile(installer->get()), *expected)) return std::nullopt;
        if (sha256) *sha256 = *expected;
        return installer;
    } catch (const std::runtime_error&) {
        return std::nullopt; // no folder of ours, or the file cannot be read
    }
}

void removeInstaller(std::string_view code) {
    std::error_code ignored;
    fs::remove(installerPath(code), ignored);
    fs::remove(installerDigestPath(code), ignored);
}

TDay localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. The result is the local calendar date, not the
    // UTC one.
    return TDay(std::chrono::year(local.tm_year + 1900) / std::chrono::month(unsigned(local.tm_mon + 1)) /
                std::chrono::day(unsigned(local.tm_mday)));
}

std::vector<uint8_t> lastCheckValue(TDay day) {
    const std::chrono::year_month_day date(day);
    char text[32];
    // 5 March 2024 becomes "0/05/03/2024", 12 bytes.
    const int size = std::snprintf(text, sizeof text, "0/%02u/%02u/%04d", unsigned(date.day()),
                                   unsigned(date.month()), int(date.year()));
    return std::vector<uint8_t>(text, text + std::max(size, 0));
}

std::optional<TDay> parseLastCheck(const std::vector<uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 20));
    // Without a zero byte find gives npos, and min then keeps the whole text.
    text.resize(std::min(text.size(), text.find('\0')));
    if (text.size() < 3) return std::nullopt;
    // From "0/05/03/2024" this leaves "05/03/2024": the slashes are at 2 and 5, and the parts are
    // 5, 3 and 2024.
    const std::string_view date = std::string_view(text).substr(2);
    const size_t slash1 = date.find('/');
    const size_t slash2 = slash1 == date.npos ? date.npos : date.find('/', slash1 + 1);
    if (slash2 == date.npos) return std::nullopt;
    const auto day = parseNumber(date.substr(0, slash1), 2);
    const auto month = parseNumber(date.substr(slash1 + 1, slash2 - slash1 - 1), 2);
    const auto year = parseNumber(date.substr(slash2 + 1), 4);
    if (!day || !month || !year) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                                          std::chrono::day(unsigned(*day))};
    // Numbers that parse can still name no day, such as 31/02/2024.
    if (!ymd.ok()) return std::nullopt;
    return TDay(ymd);
}

} // namespace tessel
