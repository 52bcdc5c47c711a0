/*
 * Covers named memory that one process creates and another opens: naming, size checks, who removes
 * the name, and giving pages back to the system. The creator's object removes the name when it
 * goes, an opener's does not, and unlinkName drops the name early while both mappings live on.
 * Most tests hold both ends in this process; one starts a child to write from outside.
 */
#include "platform/SharedMemory.h"

#include "PlatformTestSupport.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <unistd.h>

using namespace tessel;

namespace {

// A name no other test process uses.
std::string testName(const char* name) {
    // The process id keeps test processes apart, but tests within one process share names, so each
    // has to leave its name free.
    return sharedMemoryName(name, currentProcessId());
}

} // namespace

TEST(SharedMemory, NamesCarryTheUserAndTheCreator) {
    const std::string uid = std::to_string(::getuid());
    // A creator id of 0 leaves that part out of the name altogether.
    EXPECT_EQ(sharedMemoryName("red_channel_object", 4321), "/tessel-" + uid + "-4321-red_channel_object");
    EXPECT_EQ(sharedMemoryName("red_channel_object", 0), "/tessel-" + uid + "-red_channel_object");
}

TEST(SharedMemory, AnotherProcessWritesIntoTheCreatorsMapping) {
    constexpr size_t kSize = 640 * 480;
    SharedMemory plane = SharedMemory::create(testName("red_channel_object"), kSize);
    ASSERT_EQ(plane.size(), kSize);
    // A new object must start zeroed; this also proves that the 77s found later came from the
    // child.
    EXPECT_TRUE(std::all_of(plane.data(), plane.data() + kSize, [](uint8_t b) { return b == 0; }));

    EXPECT_EQ(support::runChild({"shm", plane.name(), std::to_string(kSize), "77"}).exitCode, 0);
    EXPECT_TRUE(std::all_of(plane.data(), plane.data() + kSize, [](uint8_t b) { return b == 77; }));
    // One byte more than was created is enough for the child to refuse, here with exit code 3.
    EXPECT_EQ(support::runChild({"shm", plane.name(), std::to_string(kSize + 1), "1"}).exitCode, 3)
        << "a mapping smaller than expected is refused";
}

TEST(SharedMemory, OpenAndCreateRefuseWhatTheyMustNotTouch) {
    const std::string name = testName("gre_channel_object");
    EXPECT_THROW(SharedMemory::open(name, 10), std::runtime_error) << "missing";
    {
        SharedMemory created = SharedMemory::create(name, 100);
        EXPECT_THROW(SharedMemory::create(name, 100), SharedMemoryNameTaken) << "exists";
        EXPECT_THROW(SharedMemory::open(name, 101), std::runtime_error) << "too small";
        SharedMemory opened = SharedMemory::open(name, 100);
        // Index 99 is the last of the 100 bytes, so this also shows that the whole size is mapped.
        opened.data()[99] = 9;
        EXPECT_EQ(created.data()[99], 9);
        // From here opened is empty, and its destructor must leave the mapping to moved.
        SharedMemory moved = std::move(opened);
        EXPECT_EQ(moved.data()[99], 9);
    } // the opener leaves the name, the creator removes it
    EXPECT_THROW(SharedMemory::open(name, 10), std::runtime_error);
    EXPECT_THROW(SharedMemory::create(name, 0), std::runtime_error) << "an empty rectangle";
    EXPECT_THROW(SharedMemory::create("/tessel-bad/name", 10), std::runtime_error);
}

TEST(SharedMemory, TokensAreFreshAndPositive) {
    const int64_t first = unguessableToken(), second = unguessableToken();
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_NE(first, currentProcessId());
}

TEST(SharedMemory, AnUnlinkedNameIsGoneButBothMappingsStay) {
    const std::string name = testName("blu_channel_object");
    SharedMemory created = SharedMemory::create(name, 64);
    SharedMemory opened = SharedMemory::open(name, 64);
    // Called on the opener, so the creator's object is not the one that removes the name.
    opened.unlinkName();
    EXPECT_THROW(SharedMemory::open(name, 64), std::runtime_error);
    opened.data()[63] = 5;
    EXPECT_EQ(created.data()[63], 5);
    // Free again for a new object, which the old creator leaves alone when it goes.
    std::optional<SharedMemory> old(std::move(created));
    SharedMemory fresh = SharedMemory::create(name, 16);
    // Destroys the first creator while its former name belongs to fresh. Removing by name alone
    // would take away the new object.
    old.reset();
    EXPECT_NO_THROW(SharedMemory::open(name, 16));
}

namespace {

// The resident kilobytes of the mapping that starts at Address, from /proc/self/smaps.
int64_t residentKB(const void* Address) {
    std::ifstream Maps("/proc/self/smaps");
    bool InIt = false;
    for (std::string Line; std::getline(Maps, Line);) {
        const auto Dash = Line.find('-');
        // A mapping's header line starts with "start-end" in hex, at most 16 digits, so its dash
        // comes early and before the first blank. Lines such as "Rss: 12 kB" have no dash and
        // belong to the header above them.
        if (Dash != std::string::npos && Dash < 17 && Line.find(' ') > Dash) {
            InIt = std::stoull(Line.substr(0, Dash), nullptr, 16) == reinterpret_cast<uintptr_t>(Address);
            continue;
        }
        if (InIt && Line.rfind("Rss:", 0) == 0) return std::stoll(Line.substr(4));
    }
    return -1;
}

} // namespace

TEST(SharedMemory, ReleasedPagesLeaveTheProcessButKeepTheirBytes) {
    constexpr size_t kSize = size_t(8) << 20;
    const std::string name = testName("red_channel_object");
    // The fill below adds i / 4093 because i * 7 alone repeats every 256 bytes, which would make
    // all 4096-byte pages alike and hide a mix-up of pages.
    SharedMemory created = SharedMemory::create(name, kSize);
    for (size_t i = 0; i < kSize; ++i)
        created.data()[i] = uint8_t(i * 7 + i / 4093);
    SharedMemory opened = SharedMemory::open(name, kSize);
    opened.unlinkName();
    // 8 MiB are 8192 kB, all of which must be resident before the opener has touched a byte.
    EXPECT_GE(residentKB(opened.data()), int64_t(kSize / 1024)) << "the opener maps its pages at once";

    opened.releaseResidentPages();
    EXPECT_LT(residentKB(opened.data()), 64);
    // Comparing reads the pages in again, so they are released once more before the overwrite.
    EXPECT_TRUE(std::equal(opened.data(), opened.data() + kSize, created.data()));
    // Written again much later (the photo's return): the creator sees every byte.
    opened.releaseResidentPages();
    std::fill_n(opened.data(), kSize, uint8_t(201));
    EXPECT_TRUE(std::all_of(created.data(), created.data() + kSize, [](uint8_t b) { return b == 201; }));
}
