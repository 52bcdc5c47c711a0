/*
 * Checks the two diagnostic exports through their public header. The swapval case needs no set-up,
 * while the testpointer cases share a fixture that moves the process into an empty temporary
 * folder and back, because the report goes to a fixed name in the working folder. Those cases
 * compare the file's exact bytes, both arrays and the number of entries left behind.
 */
#include "facefind/visagefind.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace tessel;

namespace {

// Runs each case in a fresh working folder, since testpointer writes there.
class Testpointer : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "testpointer.XXXXXX").string();
        // mkdtemp fills in the X's within pattern itself, so the folder's name is known only after
        // this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        // Leave the folder before deleting it; otherwise the next SetUp would ask for a working
        // folder that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    static std::string report() {
        std::ifstream in("test.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Five elements are reported and overwritten; the sixth is a guard that must keep its value.
    std::array<uint8_t, 6> bytes_{'a', 'b', 'c', 'd', 'e', 'z'};
    std::array<int32_t, 6> values_{1, 2, 3, 4, 5, -7};

private:
    std::filesystem::path previous_, folder_;
};

} // namespace

TEST(Swapval, ExchangesAndReturnsThePreviousValues) {
    int32_t a = 7, b = -3;
    TSwapRecord* record = swapval(&a, &b);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(record->A, 7);
    EXPECT_EQ(record->B, -3);
    std::free(record);

    EXPECT_EQ(swapval(nullptr, &b), nullptr);
    EXPECT_EQ(swapval(&a, nullptr), nullptr);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 7);
}

TEST_F(Testpointer, WritesTheReportThenMarksBothArrays) {
    // The old content is longer than the new report, so writing over it without truncating or
    // replacing it would leave a tail that the comparison catches.
    std::ofstream("test.txt") << "an older report that is longer than the new one\n" << std::string(200, 'x');
    EXPECT_EQ(testpointer(bytes_.data(), values_.data()), 0);
    EXPECT_EQ(report(), "result for char* a.\na\nb\nc\nd\ne\nresult for int* a.4\n1\n2\n3\n4\n5\n");
    EXPECT_EQ(bytes_, (std::array<uint8_t, 6>{100, 100, 100, 100, 100, 'z'}));
    EXPECT_EQ(values_, (std::array<int32_t, 6>{5, 6, 7, 8, 9, -7}));
    // Only the report is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(Testpointer, ChangesNothingWhenTheReportCannotBeWritten) {
    // A folder of that name lets the temporary file be written but makes the final rename fail.
    // The single entry counted below shows that the temporary file was removed again.
    std::filesystem::create_directory("test.txt");
    EXPECT_EQ(testpointer(bytes_.data(), values_.data()), 0);
    EXPECT_EQ(bytes_, (std::array<uint8_t, 6>{'a', 'b', 'c', 'd', 'e', 'z'}));
    EXPECT_EQ(values_, (std::array<int32_t, 6>{1, 2, 3, 4, 5, -7}));
    EXPECT_TRUE(std::filesystem::is_directory("test.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);

    EXPECT_EQ(testpointer(nullptr, values_.data()), 0);
    EXPECT_EQ(testpointer(bytes_.data(), nullptr), 0);
    EXPECT_EQ(values_[0], 1);
    EXPECT_EQ(bytes_[0], 'a');
}
