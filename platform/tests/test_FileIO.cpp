/*
 * Checks the file helpers against real files, each test in an empty folder of its own. The tests
 * cover atomic writing, reading with a size limit and renaming without replacing. Besides the
 * result, they look at what a failure leaves behind: the old content, the source name and the
 * number of folder entries, which would reveal a stray work file.
 */
#include "platform/FileIO.h"

#include "PlatformTestSupport.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessel;
namespace fs = std::filesystem;

namespace {

size_t entriesIn(const fs::path& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Returns the text of a std::runtime_error so tests can search it. When nothing is thrown, "no
// error" lacks the expected words and the search fails; other exception types pass through.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(FileIO, ReplacesAFileKeepingItsPermissions) {
    const fs::path here = support::testFolder();
    const fs::path file = here / "photo.txt";
    writeFileAtomically(file, "old");
    ::chmod(file.c_str(), 0640);
    // The explicit length 9 keeps the zero byte and what follows; a plain literal would end after
    // "new".
    writeFileAtomically(file, std::string("new\0bytes", 9));
    EXPECT_EQ(support::readText(file), std::string("new\0bytes", 9));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(entriesIn(here), 1u) << "no work file left behind";
}

TEST(FileIO, FailedReplacementLeavesTheTargetAndNoWorkFile) {
    const fs::path here = support::testFolder();
    const fs::path folder = here / "target";
    fs::create_directories(folder / "inside");
    // rename() cannot put a file over a folder: the write fails at the last step.
    EXPECT_THROW(writeFileAtomically(folder, "text"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(entriesIn(here), 1u);

    const fs::path notAFolder = here / "plain";
    writeFileAtomically(notAFolder, "keep");
    // The parent here is a regular file, so the write must fail, and the message must name the
    // path.
    EXPECT_NE(messageOf([&] { writeFileAtomically(notAFolder / "child", "x"); }).find("plain"),
              std::string::npos);
    EXPECT_EQ(support::readText(notAFolder), "keep");
}

TEST(FileIO, ReadingRefusesMissingFoldersAndOversizedFiles) {
    const fs::path file = support::testFolder() / "big.bin";
    writeFileAtomically(file, std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99.
    EXPECT_EQ(readFileBytes(file, 100).size(), 100u);
    EXPECT_NE(messageOf([&] { readFileBytes(file, 99); }).find("larger than 99 bytes"), std::string::npos);
    EXPECT_NE(messageOf([&] { readFileBytes(tempFolder() / "none.jpg"); }).find("none.jpg"),
              std::string::npos);
    EXPECT_THROW(readFileBytes(tempFolder()), std::runtime_error);
    EXPECT_TRUE(readFileBytes("/proc/self/stat").size() > 0) << "files that report no size are read whole";
}

// A rename that must not replace: files, folders and links at the target all stay, and
// the source keeps its name; onto a free name it moves.
TEST(FileIO, RenameNoReplaceNeverReplaces) {
    const fs::path here = support::testFolder();
    writeFileAtomically(here / "a.qvt", "a");
    writeFileAtomically(here / "b.qvt", "b");
    fs::create_directories(here / "folder");
    // The link's target does not exist, so a check that follows links would wrongly take this name
    // as free.
    fs::create_symlink(here / "nowhere", here / "link");
    for (const char* target : {"b.qvt", "folder", "link"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(renameNoReplace(here / "a.qvt", here / target), std::errc::file_exists);
        EXPECT_EQ(support::readText(here / "a.qvt"), "a");
    }
    EXPECT_EQ(support::readText(here / "b.qvt"), "b");
    // A false result means no error: the name was free and the file moved.
    EXPECT_FALSE(renameNoReplace(here / "a.qvt", here / "c.qvt"));
    EXPECT_EQ(support::readText(here / "c.qvt"), "a");
    EXPECT_FALSE(fs::exists(here / "a.qvt"));
    // a.qvt has moved to c.qvt by now, so the source is missing.
    EXPECT_EQ(renameNoReplace(here / "a.qvt", here / "d.qvt"), std::errc::no_such_file_or_directory);
}
