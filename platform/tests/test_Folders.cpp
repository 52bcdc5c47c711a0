#include "platform/Folders.h"

#include "platform/FileIO.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessel;
namespace fs = std::filesystem;

namespace {

fs::path environmentPath(const char* variable) {
    return fs::path(std::getenv(variable));
}

} // namespace

TEST(Folders, FollowTheEnvironment) {
    EXPECT_TRUE(fs::exists(programFolder() / "platform_test_child"));
    EXPECT_EQ(tempFolder(), environmentPath("TMPDIR"));
    EXPECT_EQ(runtimeFolder(), environmentPath("XDG_RUNTIME_DIR"));
    EXPECT_EQ(userDataFolder(), environmentPath("XDG_DATA_HOME") / "tessel");
    EXPECT_TRUE(fs::is_directory(userDataFolder()));
}

TEST(Folders, DataIsReadFromTheShippedCopyUntilTheUserHasOne) {
    const fs::path relative = "PlatformTestData/sample.txt";
    EXPECT_EQ(dataPath(relative), programFolder() / relative);

    const fs::path writable = writableDataPath(relative);
    EXPECT_EQ(writable, userDataFolder() / relative);
    EXPECT_EQ(support::readText(writable), "shipped sample\n") << "copied before the first change";
    writeFileAtomically(writable, "changed");
    EXPECT_EQ(dataPath(relative), writable);
    EXPECT_EQ(support::readText(writableDataPath(relative)), "changed")
        << "a user's copy is never overwritten";
    EXPECT_EQ(support::readText(programFolder() / relative), "shipped sample\n");
}

TEST(Folders, ShippedFoldersAreCopiedWhole) {
    const fs::path writable = writableDataPath("PlatformTestData/Presets");
    EXPECT_EQ(support::readText(writable / "one.txt"), "first preset\n");
    EXPECT_EQ(support::readText(writable / "two.txt"), "second preset\n");

    const fs::path fresh = writableDataPath("Logs/log.txt");
    EXPECT_FALSE(fs::exists(fresh)) << "nothing shipped, nothing copied";
    EXPECT_TRUE(fs::is_directory(fresh.parent_path()));
}

TEST(Folders, UserCopiesOfReadOnlyShippedFilesCanBeChanged) {
    const fs::path shipped = programFolder() / "PlatformTestData/readonly.txt";
    fs::permissions(shipped, fs::perms(0444));
    const fs::path copy = writableDataPath("PlatformTestData/readonly.txt");
    fs::permissions(shipped, fs::perms(0644));
    EXPECT_EQ(support::readText(copy), "read-only shipped\n");
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST(Folders, DataPathsStayInsideTheDataFolder) {
    for (const char* outside : {"../registry", "/etc/passwd", "Config/../../x", ""}) {
        EXPECT_THROW(dataPath(outside), std::invalid_argument) << outside;
        EXPECT_THROW(writableDataPath(outside), std::invalid_argument) << outside;
    }
}

TEST(Folders, PrivateTempFolderIsOwnPrivateAndGoneAtExit) {
    const fs::path folder = privateTempFolder();
    EXPECT_EQ(folder, privateTempFolder());
    EXPECT_EQ(folder.parent_path(), tempFolder());
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

    const fs::path told = tempFolder() / "child-temp.txt";
    ASSERT_EQ(support::runChild({"tempfolder", told.string()}).exitCode, 0);
    const fs::path childFolder = support::readText(told);
    EXPECT_NE(childFolder, folder);
    EXPECT_EQ(childFolder.parent_path(), tempFolder());
    EXPECT_FALSE(fs::exists(childFolder)) << "removed when the child exited";
}
