/*
 * Checks where the folder functions point and how a user's data is kept apart from the shipped
 * files. Expected places come from TMPDIR, XDG_RUNTIME_DIR and XDG_DATA_HOME. Reading goes through
 * dataPath, which falls back to the program folder, while writableDataPath first brings a shipped
 * file or folder into the user's data folder. One test starts a child to see its private temp
 * folder removed at exit, and the last one takes XDG_RUNTIME_DIR out of the environment and has to
 * put it back.
 */
#include "platform/Folders.h"

#include "platform/FileIO.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace tessel;
namespace fs = std::filesystem;

namespace {

// The variable has to be set: getenv gives null otherwise, and a path cannot be built from that.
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

    // This call makes the copy, so the path holds the shipped text before anything is written to
    // it.
    const fs::path writable = writableDataPath(relative);
    EXPECT_EQ(writable, userDataFolder() / relative);
    EXPECT_EQ(support::readText(writable), "shipped sample\n") << "copied before the first change";
    writeFileAtomically(writable, "changed");
    // The same relative path gave the program folder above; once a user's copy exists, it hides
    // the shipped one.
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
    // A copy that kept mode 0444 could not be edited by its user. The mode bit is what counts
    // here, since root can write to a file without it.
    fs::permissions(shipped, fs::perms(0444));
    const fs::path copy = writableDataPath("PlatformTestData/readonly.txt");
    fs::permissions(shipped, fs::perms(0644));
    EXPECT_EQ(support::readText(copy), "read-only shipped\n");
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST(Folders, DataPathsStayInsideTheDataFolder) {
    // "Config/../../x" starts inside but climbs out: Config, back to the data folder, then one
    // level above it. Looking only at the first component would miss it.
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
    // The child reports its own folder through the file named here, so a failed run leaves nothing
    // to read and the test stops.
    ASSERT_EQ(support::runChild({"tempfolder", told.string()}).exitCode, 0);
    const fs::path childFolder = support::readText(told);
    EXPECT_NE(childFolder, folder);
    EXPECT_EQ(childFolder.parent_path(), tempFolder());
    EXPECT_FALSE(fs::exists(childFolder)) << "removed when the child exited";
}

// Without XDG_RUNTIME_DIR the runtime folder is "<temp>/tessel-<uid>": made private on
// first use, and refused when someone else could have placed files in it.
TEST(Folders, RuntimeFolderWithoutTheSessionsOwnIsPrivateOrRefused) {
    // Copied into a string, because the pointer from getenv need not stay valid once the variable
    // is unset.
    const std::string session = std::getenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path own = tempFolder() / ("tessel-" + std::to_string(::geteuid()));
    EXPECT_EQ(runtimeFolder(), own);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

    struct Case {
        const char* name;
        // Turns a private 0700 folder into one that must be refused.
        void (*spoil)(const fs::path& folder);
        const char* message;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"world-writable", [](const fs::path& f) { fs::permissions(f, fs::perms(01777)); },
         "may be written by other users"},
        {"group-writable", [](const fs::path& f) { fs::permissions(f, fs::perms(0770)); },
         "may be written by other users"},
        {"another user's", [](const fs::path& f) { ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0); },
         "belongs to another user", true},
        {"a link", [](const fs::path& f) {
             // The link leads to a real folder, so a check that followed it would find nothing
             // wrong with the file type.
             fs::remove_all(f);
             fs::create_directory(f.string() + "-elsewhere");
             fs::create_directory_symlink(f.string() + "-elsewhere", f);
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue; // only root gives a folder away
        // Each case starts from a new private folder, so a refusal can only come from what spoil
        // did. For a link, remove_all deletes the link and not its target.
        fs::remove_all(own);
        fs::create_directory(own);
        fs::permissions(own, fs::perms(0700));
        c.spoil(own);
        try {
            runtimeFolder();
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            // The text must match too, or a refusal for some other reason would pass.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    fs::remove_all(own);
    ::setenv("XDG_RUNTIME_DIR", session.c_str(), 1);
}
