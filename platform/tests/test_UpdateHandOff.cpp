// The installer hand-over: digests, the installer folder and what passes as a verified
// installer, the date of the last check, and starting a program nobody waits for.
#include "platform/UpdateHandOff.h"

#include "PlatformTestSupport.h"
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace tessel;
namespace fs = std::filesystem;

namespace {

// The bytes are only viewed, not copied; text has to outlive the call, which it does here.
std::string digestOf(const std::string& text) {
    return sha256Hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Removing first means that a link at the path is replaced and not written through. The stream is
// a temporary that closes at the end of its statement, so the mode is set on a finished file, and
// exactly as given whatever the umask.
void writeText(const fs::path& path, const std::string& text, mode_t mode) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

// A downloaded installer of code with text, kept as the plug-in will find it.
void keep(const std::string& code, const std::string& text) {
    // The installer has to be in place before keepInstaller is called. It starts without the
    // execute bit, and a test below expects it to have one afterwards.
    writeText(installerPath(code), text, 0600);
    keepInstaller(code, digestOf(text));
}

} // namespace

TEST(Sha256, KnownDigestsAndComparison) {
    EXPECT_EQ(digestOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digestOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const fs::path file = support::testFolder() / "file";
    writeText(file, std::string(200000, 'q'), 0600);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // 200000 bytes from a descriptor must give the same digest as the text in memory, however the
    // reading is split up.
    EXPECT_EQ(sha256HexOfFile(fd), digestOf(std::string(200000, 'q')));
    ::close(fd);
    // Digests match whatever the case of their hex digits.
    EXPECT_TRUE(sameSha256(digestOf("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_FALSE(sameSha256(digestOf("abc"), digestOf("abd")));
    EXPECT_FALSE(sameSha256("", ""));
    // A digest is exactly 64 hex digits: 63 are too few, and g is no hex digit.
    EXPECT_FALSE(isSha256Hex(std::string(63, 'a')));
    EXPECT_FALSE(isSha256Hex(std::string(64, 'g')));
}

TEST(InstallerFolder, PrivateToTheUser) {
    const fs::path folder = installerFolder();
    EXPECT_EQ(folder, userDataFolder() / "updates");
    // Read, write and execute for the owner and nothing for others, that is mode 0700.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    // A folder others could use is narrowed again.
    ::chmod(folder.c_str(), 0777);
    // The narrowing happens in installerFolder itself, so each caller that goes through it gets a
    // private folder.
    EXPECT_EQ(fs::status(installerFolder()).permissions(), fs::perms::owner_all);
    // A link in its place is refused.
    fs::remove_all(folder);
    fs::create_directory_symlink(tempFolder(), folder);
    EXPECT_THROW(installerFolder(), std::runtime_error);
    // Where installerFolder throws, this function reports that there is no installer.
    EXPECT_FALSE(openVerifiedInstaller("01020305"));
    // Deletes the link and not the folder it points to, so that later tests can have a real one
    // here.
    fs::remove(folder);
}

TEST(InstallerFolder, CodesAreEightDigits) {
    for (const char* good : {"01020305", "00000000", "99999999"})
        EXPECT_TRUE(isInstallerCode(good)) << good;
    // The code becomes part of a file name. "../x/../" is eight characters long, so a check of the
    // length alone would let it lead out of the folder.
    for (const char* bad : {"", "0102030", "010203050", "0102030a", "../x/../", "0102030 ", "-1020305"}) {
        EXPECT_FALSE(isInstallerCode(bad)) << bad;
        EXPECT_THROW(installerPath(bad), std::invalid_argument) << bad;
        EXPECT_FALSE(openVerifiedInstaller(bad)) << bad;
    }
}

// Each case spoils one thing about an installer that has just passed, so the refusal can only come
// from that change.
TEST(InstallerFolder, OnlyAnInstallerMatchingItsOwnDigestFilePasses) {
    keep("01020305", "installer bytes");
    std::string digest;
    ASSERT_TRUE(openVerifiedInstaller("01020305", &digest));
    EXPECT_EQ(digest, digestOf("installer bytes"));
    // It was written with mode 0600, so keepInstaller has added the execute bit. The digest file
    // stays at 0600.
    EXPECT_EQ(fs::status(installerPath("01020305")).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(installerDigestPath("01020305")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    struct TCase {
        const char* name;
        std::function<void()> spoil;
    };
    // The cases capture these two paths by reference and run later in the loop, so both must live
    // as long as the table.
    const fs::path installer = installerPath("01020305"), digestFile = installerDigestPath("01020305");
    const TCase cases[] = {
        {"bytes changed", [&] { std::ofstream(installer, std::ios::app) << "x"; }},
        {"no digest file", [&] { fs::remove(digestFile); }},
        {"digest file others may read", [&] { ::chmod(digestFile.c_str(), 0644); }},
        {"digest file of garbage", [&] { writeText(digestFile, "not a digest", 0600); }},
        {"digest of other bytes", [&] { writeText(digestFile, digestOf("other") + "\n", 0600); }},
        {"installer others may change", [&] { ::chmod(installer.c_str(), 0757); }},
        {"installer is a link", [&] {
             // The target has the right bytes and a private mode; only the link itself is wrong.
             // The link to a digest file below is built the same way.
             const fs::path real = support::testFolder() / "real";
             writeText(real, "installer bytes", 0700);
             fs::remove(installer);
             fs::create_symlink(real, installer);
         }},
        {"installer is a folder", [&] {
             fs::remove(installer);
             fs::create_directory(installer);
         }},
        {"digest file is a link", [&] {
             const fs::path real = support::testFolder() / "digest";
             writeText(real, digestOf("installer bytes"), 0600);
             fs::remove(digestFile);
             fs::create_symlink(real, digestFile);
         }},
    };
    for (const TCase& c : cases) {
        // Clears whatever the previous case left at the path, be it a file, a link or a folder.
        fs::remove_all(installer);
        keep("01020305", "installer bytes");
        // Also shows that keepInstaller repairs a spoiled digest file, such as the one left
        // readable to others.
        ASSERT_TRUE(openVerifiedInstaller("01020305")) << c.name;
        c.spoil();
        EXPECT_FALSE(openVerifiedInstaller("01020305")) << c.name;
    }
    fs::remove_all(installer);
    // The installer is already gone at this point; its digest file has to be removed all the same.
    removeInstaller("01020305");
    EXPECT_FALSE(fs::exists(digestFile));
}

// A failed keepInstaller must clean up after itself: neither the file it was given nor a digest
// file may stay behind.
TEST(InstallerFolder, AKeptInstallerWithAWrongDigestIsRemoved) {
    writeText(installerPath("01020306"), "bytes", 0600);
    EXPECT_THROW(keepInstaller("01020306", "nonsense"), std::runtime_error);
    EXPECT_FALSE(fs::exists(installerPath("01020306")));
    EXPECT_FALSE(fs::exists(installerDigestPath("01020306")));
}

TEST(LastCheck, WrittenAsZeroSlashDayMonthYearAndReadBack) {
    using namespace std::chrono;
    const TDay day = sys_days(year(2024) / March / 5);
    const std::vector<uint8_t> value = lastCheckValue(day);
    // The day comes before the month, both padded to two digits: 5 March 2024 gives 05/03.
    EXPECT_EQ(std::string(value.begin(), value.end()), "0/05/03/2024");
    EXPECT_EQ(parseLastCheck(value), day);
    struct TCase {
        const char* text;
        std::optional<TDay> day;
    };
    // The first two characters are skipped whatever they are, and the padding is optional. Three
    // digits for a day are refused, and so is 31 February, which has the right form but is no
    // date.
    const TCase cases[] = {
        {"0/5/3/2024", day},
        {"xx05/03/2024", day},
        {"0/31/02/2024", std::nullopt},
        {"0/05/03", std::nullopt},
        {"0/", std::nullopt},
        {"0/aa/03/2024", std::nullopt},
        {"0/005/03/2024", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(parseLastCheck(std::vector<uint8_t>(c.text, c.text + std::strlen(c.text))), c.day) << c.text;
    // Reading stops at the first zero byte. Were the 9 behind it read as well, it would run into
    // the year.
    std::vector<uint8_t> zeroEnded = value;
    zeroEnded.push_back(0);
    zeroEnded.push_back('9');
    EXPECT_EQ(parseLastCheck(zeroEnded), day);
}

TEST(LaunchDetached, StartsTheCheckedFileAndLeavesNoChild) {
    const fs::path folder = support::testFolder();
    // The script writes to marker.tmp and renames it at the end, so once marker exists its content
    // is complete.
    const fs::path marker = folder / "marker";
    const fs::path program = folder / "program";
    // Lists what it was given: its open descriptors and its parent.
    writeText(program,
              "#!/bin/sh\nls /proc/$$/fd > \"" + marker.string() + ".tmp\"\n"
              "echo parent $PPID >> \"" + marker.string() + ".tmp\"\nmv \"" + marker.string() + ".tmp\" \"" +
                  marker.string() + "\"\n",
              0700);
    const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    // A descriptor of ours that would leak into a child were it not closed, at a number no
    // shell picks for itself.
    const int opened = ::open(program.c_str(), O_RDONLY);
    // F_DUPFD takes the lowest free number from 57 up and leaves close-on-exec off, so a started
    // program would inherit this descriptor unless launchDetached prevents it.
    const int leaky = ::fcntl(opened, F_DUPFD, 57);
    ::close(opened);
    ASSERT_GE(fd, 0);
    launchDetached(fd, "installer");
    // Nothing may be left to wait for once the call returns, not even a child that has ended.
    EXPECT_TRUE(childProcessIds().empty());
    ASSERT_TRUE(support::waitForFile(marker));
    const std::string seen = support::readText(marker);
    // ls prints one number per line when writing to a file, so the line end keeps 57 from matching
    // the start of a longer number.
    EXPECT_EQ(seen.find(std::to_string(leaky) + "\n"), std::string::npos) << seen;
    // The program must have some other parent than this process.
    EXPECT_EQ(seen.find("parent " + std::to_string(::getpid())), std::string::npos) << seen;
    ::close(leaky);
    ::close(fd);
}

TEST(LaunchDetached, AProgramThatCannotRunIsReported) {
    const fs::path folder = support::testFolder();
    const fs::path broken = folder / "broken";
    // The file exists and is executable, so the error appears only when the system tries to run
    // it. launchDetached still has to bring it back to the caller as an exception.
    writeText(broken, "#!/no/such/interpreter\n", 0700);
    const int fd = ::open(broken.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_THROW(launchDetached(fd, "broken"), std::runtime_error);
    ::close(fd);
    // The failed start must not leave a child behind either.
    EXPECT_TRUE(childProcessIds().empty());
}
