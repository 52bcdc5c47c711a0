// Linked into every test program: the program runs in settings, data, runtime and
// temporary folders of its own, made empty as it starts and removed as it ends, whether
// ctest or a user runs it. Nothing a test writes reaches the user's own folders, and a
// second run starts as the first did.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class TFreshFolders {
public:
    TFreshFolders() : FOwner(::getpid()) {
        const char* Base = std::getenv("TMPDIR");
        std::string Pattern = std::string(Base && Base[0] == '/' ? Base : "/tmp") + "/tessel-test-run.XXXXXX";
        if (!::mkdtemp(Pattern.data())) {
            std::perror("Cannot make the test's own folders");
            std::abort();
        }
        FRoot = Pattern;
        for (const auto& [Variable, Name] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                             std::pair{"XDG_RUNTIME_DIR", "runtime"}, std::pair{"TMPDIR", "tmp"}}) {
            const fs::path Folder = FRoot / Name;
            if (::mkdir(Folder.c_str(), 0700) != 0) {
                std::perror("Cannot make the test's own folders");
                std::abort();
            }
            ::setenv(Variable, Folder.c_str(), 1);
        }
    }
    ~TFreshFolders() {
        // A forked child leaves the folders to the program that made them.
        if (::getpid() != FOwner) return;
        std::error_code Ignored;
        fs::remove_all(FRoot, Ignored);
    }

private:
    fs::path FRoot;
    pid_t FOwner;
};

// Made before any other object of the program, so nothing reads the folders before.
TFreshFolders Folders __attribute__((init_priority(101)));

} // namespace
