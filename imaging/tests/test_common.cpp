/*
 * Checks the shared helpers of the imaging code: a bounded point queue, colour conversions, the
 * skin likelihood table, string splitting, and the lookups of language, folder and history
 * settings. Most are pure functions tested with known values and edge inputs. The others work
 * through globals, such as LanguageIndex, HistoryLimit and the progress sinks, which a test sets
 * before the call and reads afterwards. HistoryLimitTest puts its globals back after each case,
 * and the progress test removes its own sink, so later tests do not see them.
 */
#include "imaging/common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Settings.h"

namespace tessel {
namespace {

// ---- TPointQueue ----

TEST(PointQueue, WrapsAndKeepsPushOrder) {
    // A capacity of 3 is the smallest setup here that shows the wrap: after one Pop the fourth
    // point has to go into the freed first slot.
    TPointQueue q(3);
    q.Push(1, 1);
    q.Push(2, 2);
    q.Push(3, 3);
    TPoint p;
    q.Pop(p);
    EXPECT_EQ(p, (TPoint{1, 1}));
    q.Push(4, 4); // tail wraps
    EXPECT_TRUE(q.IsFull());
    EXPECT_THROW(q.Push(5, 5), TPointQueueError);
    // The refused point must not have been stored or have displaced another: the queue still gives
    // 2, 3 and 4, then is empty.
    for (int expected : {2, 3, 4}) {
        q.Pop(p);
        EXPECT_EQ(p, (TPoint{expected, expected}));
    }
    EXPECT_TRUE(q.IsEmpty());
}

TEST(PointQueue, ErrorsCarryTheirMessagesAndLeaveTheQueueUnchanged) {
    TPointQueue q(1);
    // A marker value: a failed Pop must leave the caller's point as it was.
    TPoint p{7, 7};
    try {
        q.Pop(p);
        // Reached only if Pop did not throw; FAIL then ends the test.
        FAIL();
    } catch (const TPointQueueError& e) {
        EXPECT_STREQ(e.what(), "TPointQueue underflow");
    }
    EXPECT_EQ(p, (TPoint{7, 7}));
    q.Push(1, 2);
    try {
        q.Push(3, 4);
        FAIL();
    } catch (const TPointQueueError& e) {
        EXPECT_STREQ(e.what(), "TPointQueue overflow");
    }
    // The overflow changed neither the count nor the stored point, which is popped next.
    EXPECT_EQ(q.GetCount(), 1);
    q.Pop(p);
    EXPECT_EQ(p, (TPoint{1, 2}));
}

TEST(PointQueue, GrowsAcrossTheRingWithoutLosingOrder) {
    // A large capacity allocates on demand; growth happens while the ring has wrapped.
    const int capacity = 24'000'000;
    TPointQueue q(capacity);
    // next numbers the points pushed and expected those popped, so a lost, repeated or swapped
    // point shows up at once as a wrong pair.
    int next = 0, expected = 0;
    TPoint p;
    // Each round leaves 3000 − 1700 = 1300 more points waiting, so the queue has to grow while its
    // oldest point is no longer at the start of the storage. After five rounds 6500 of the 15,000
    // remain.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 3000; ++i, ++next)
            q.Push(next, -next);
        for (int i = 0; i < 1700; ++i, ++expected) {
            q.Pop(p);
            ASSERT_EQ(p, (TPoint{expected, -expected}));
        }
    }
    while (!q.IsEmpty()) {
        q.Pop(p);
        ASSERT_EQ(p, (TPoint{expected, -expected}));
        ++expected;
    }
    // Equal counters mean that every point pushed came out exactly once.
    EXPECT_EQ(expected, next);
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
    // The capacity is the limit set at construction, and neither emptying nor Clear lowers it.
    EXPECT_EQ(q.GetCapacity(), capacity);
}

// ---- Conversions ----

TEST(Common, ClampByte) {
    EXPECT_EQ(ClampByte(-5), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(255), 255);
    EXPECT_EQ(ClampByte(17), 17);
}

TEST(Common, HslRoundTripsAndKnownColours) {
    // Hue is a fraction of a turn here, so blue is 4/6, not 240 degrees.
    struct Case {
        double r, g, b, h, s, l;
    };
    // The grey case has equal channels, where hue is undefined and a division by their spread
    // would be by zero; both hue and saturation are expected as 0. The last case has a hue just
    // below red, −0.5/6, which must come back as 1 − 0.5/6 and not as a negative number.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 0.5},       {0, 0, 1, 4.0 / 6, 1, 0.5},       {0.2, 0.2, 0.2, 0, 0, 0.2},
        {0, 1, 0, 2.0 / 6, 1, 0.5}, {1, 0, 0.5, 1 - 0.5 / 6, 1, 0.5},
    };
    for (const Case& c : cases) {
        double h, s, l, r, g, b;
        RGBToHSL(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.h, 1e-12);
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(l, c.l, 1e-12);
        HSLToRGB(h, s, l, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }
}

TEST(Common, ByteConversionsTruncate) {
    uint8_t r, g, b;
    // L = 0.999 / 2 with S = 1 gives a red component of 0.999: 254, not 255.
    HSLToByteRGB(0, 1, 0.4995, r, g, b);
    EXPECT_EQ(r, 254);
    HSVToByteRGB(0, 1, 0.999, r, g, b); // 254.745
    EXPECT_EQ(r, 254);
}

TEST(Common, HsvKnownColoursAndWrap) {
    double h, s, v, r, g, b, r0, g0, b0;
    // Unlike the HSL pair, these take and give channels on 0..255 and hue in degrees, while S and
    // V stay on 0..1.
    RGBToHSV(255, 0, 255, h, s, v);
    EXPECT_DOUBLE_EQ(h, 300);
    EXPECT_DOUBLE_EQ(s, 1);
    EXPECT_DOUBLE_EQ(v, 1);
    HSVToRGB(360, 0.5, 0.8, r, g, b);
    HSVToRGB(0, 0.5, 0.8, r0, g0, b0);
    // Comparing tuples asks for exact equality, so 360 has to be reduced to 0 before the
    // arithmetic, not merely give a close result.
    EXPECT_EQ(std::tie(r, g, b), std::tie(r0, g0, b0));
    // Without saturation the hue has no effect. The result is 0.5 × 255 = 127.5, so this form does
    // not round to bytes.
    HSVToRGB(123, 0, 0.5, r, g, b);
    EXPECT_DOUBLE_EQ(r, 127.5);
    EXPECT_DOUBLE_EQ(g, 127.5);
    EXPECT_DOUBLE_EQ(b, 127.5);
    // Hues outside the circle wrap instead of reading past the sector table.
    HSVToRGB(-60, 1, 1, r, g, b);
    HSVToRGB(300, 1, 1, r0, g0, b0);
    EXPECT_EQ(std::tie(r, g, b), std::tie(r0, g0, b0));
}

TEST(Common, YCbCrAndSkinNormalisation) {
    double y, cb, cr;
    ByteRGBToYCbCr(255, 255, 255, y, cb, cr);
    EXPECT_NEAR(y, 255, 1e-9);
    EXPECT_NEAR(cb, 128, 1e-3);
    EXPECT_NEAR(cr, 128, 1e-3);
    // Between luma 125 and 188, both ends included, the chroma must come back bit for bit, hence
    // the exact comparison.
    for (double luma : {125.0, 150.0, 188.0}) {
        cb = 100;
        cr = 150;
        NormalizeSkinCbCr(luma, cb, cr);
        EXPECT_EQ(cb, 100);
        EXPECT_EQ(cr, 150);
    }
    // Below 125 the centre moves with luma: at 115 it is 108 + 100/109 = 108.917 for Cb and
    // 153.083 for Cr. An input lying on the centre has no distance from it, so this tests the
    // shift alone.
    cb = 108 + 10.0 * 10 / 109; // the centre at Y = 115 maps onto the reference centre
    cr = 154 - 10.0 * 10 / 109;
    NormalizeSkinCbCr(115, cb, cr);
    EXPECT_NEAR(cb, 102.22, 1e-9);
    EXPECT_NEAR(cr, 159.78, 1e-9);
}

TEST(Common, SkinLikelihoodMatchesTheTableAndIsZeroOutsideIt) {
    int inside = 0;
    // Steps of 3 include both 0 and 255 and give 86 values per channel, about 636,000 colours.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 3) {
                double y, cb, cr;
                ByteRGBToYCbCr(uint8_t(r), uint8_t(g), uint8_t(b), y, cb, cr);
                NormalizeSkinCbCr(y, cb, cr);
                // The table is indexed by rounded chroma, so the test has to round the same way as
                // the lookup or it would read a neighbouring cell near the halves.
                const int icb = int(std::nearbyint(cb)), icr = int(std::nearbyint(cr));
                const double p = SkinLikelihood(uint8_t(r), uint8_t(g), uint8_t(b));
                ASSERT_GE(p, 0);
                ASSERT_LT(p, 1);
                // The table covers Cr 132..193 and Cb 69..136; a colour just outside must give 0
                // and not read past a row.
                if (icb <= 68 || icb >= 137 || icr <= 131 || icr >= 194) {
                    ASSERT_EQ(p, 0) << r << "," << g << "," << b;
                } else {
                    // Dividing by 256 and not 255 keeps the likelihood below 1: the largest entry
                    // gives 255/256, about 0.996.
                    ASSERT_EQ(p, SkinTable[icr - 132][icb - 69] / 256.0);
                    inside += p > 0;
                }
            }
    // Makes sure that enough colours reached nonzero cells, as the loop would also pass on a table
    // of zeros.
    EXPECT_GT(inside, 100);
}

// The rows of the skin table that are known; the generator in tools/ must reproduce them.
TEST(SkinTable, MatchesTheKnownRows) {
    // first..last is the span of Cb with nonzero entries, and the plateau is the span of entries
    // equal to 255. A plateau of −1 matches no Cb, so the row may hold no 255; a peakCb of −1
    // leaves the place of the peak unchecked.
    struct Row {
        int cr, first, last, peak, peakCb, plateauFirst, plateauLast;
    };
    const Row rows[] = {
        {132, 102, 106, 3, -1, -1, -1},   {140, 85, 132, 168, 105, -1, -1}, {152, 75, 135, 255, -1, 107, 107},
        {162, 70, 130, 255, -1, 90, 109}, {172, 69, 124, 255, -1, 87, 99},  {175, 69, 122, 255, -1, 90, 93},
        {182, 71, 116, 166, 90, -1, -1},  {193, 86, 95, 3, -1, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cr);
        const uint8_t* t = SkinTable[row.cr - 132];
        int peak = 0;
        for (int cb = 69; cb <= 136; ++cb) {
            const int v = t[cb - 69];
            // Compares two conditions, so it fails both for a zero inside the span and for a
            // nonzero entry outside it.
            EXPECT_EQ(v != 0, cb >= row.first && cb <= row.last) << cb;
            EXPECT_EQ(v == 255, cb >= row.plateauFirst && cb <= row.plateauLast) << cb;
            peak = std::max(peak, v);
        }
        EXPECT_EQ(peak, row.peak);
        if (row.peakCb >= 0) {
            EXPECT_EQ(t[row.peakCb - 69], row.peak);
        }
    }
    // The full row for Cr 162, at index 162 − 132 = 30. Entry i is Cb 69 + i, so the first 255, at
    // i = 21, is the plateau start of 90 listed above.
    const uint8_t row162[68] = {0,   1,   2,   7,   9,   12,  16,  25,  35,  54,  78,  107, 137, 167,
                                192, 214, 229, 242, 249, 251, 254, 255, 255, 255, 255, 255, 255, 255,
                                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 254,
                                251, 251, 246, 240, 233, 223, 208, 184, 155, 122, 88,  59,  39,  23,
                                15,  10,  8,   5,   3,   1,   0,   0,   0,   0,   0,   0};
    for (int i = 0; i < 68; ++i)
        EXPECT_EQ(SkinTable[30][i], row162[i]) << i;
    // Zero along the left, right and corner borders; a plateau in the middle.
    for (int cr = 0; cr < kSkinRows; ++cr)
        EXPECT_EQ(SkinTable[cr][kSkinColumns - 1], 0);
    EXPECT_EQ(SkinTable[0][0], 0);
    EXPECT_EQ(SkinTable[kSkinRows - 1][kSkinColumns - 1], 0);
}

TEST(Common, SetPixelLuminance) {
    uint8_t r = 128, g = 128, b = 128;
    SetPixelLuminance(r, g, b, 200);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(uint8_t(200), uint8_t(200), uint8_t(200)));
    // A saturated red raised high keeps its hue order, loses chroma and never wraps.
    r = 230, g = 20, b = 20;
    // The red starts at a luminance of about 83. Adding the missing 117 to each channel would put
    // red at 347, past a byte, so the colour has to move towards grey to reach 200.
    SetPixelLuminance(r, g, b, 200);
    EXPECT_GE(r, g);
    EXPECT_EQ(g, b);
    EXPECT_GT(g, 20);
    // The tolerance leaves room for rounding three channels to bytes.
    EXPECT_NEAR(0.299 * r + 0.587 * g + 0.114 * b, 200, 3);
    // Grey pushed past white has no chroma to pull: it becomes white, not black.
    r = g = b = 128;
    SetPixelLuminance(r, g, b, 300);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(uint8_t(255), uint8_t(255), uint8_t(255)));
    r = g = b = 128;
    // The target may lie outside 0..255 on either side; a negative one ends at black.
    SetPixelLuminance(r, g, b, -40);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(uint8_t(0), uint8_t(0), uint8_t(0)));
}

TEST(Common, SplitString) {
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> items;
    };
    // An empty text gives one empty item, not an empty list, and a trailing separator gives an
    // empty last item. The separator counts as a whole string: splitting at each '|' would put an
    // empty item between x and y.
    const Case cases[] = {
        {"a,b", ",", {"a", "b"}}, {"a,,b", ",", {"a", "", "b"}}, {"a,", ",", {"a", ""}},
        {"", ",", {""}},          {"x||y", "||", {"x", "y"}},    {"abc", ";", {"abc"}},
    };
    // The old item must be gone after the first call, so SplitString replaces the list instead of
    // appending to it.
    std::vector<std::string> list{"stale"};
    for (const Case& c : cases) {
        SplitString(list, c.text, c.separator);
        EXPECT_EQ(list, c.items) << c.text;
    }
}

TEST(Common, HistogramsNonEmptyIgnoresTheLastEntry) {
    THistogram a{}, b{}, c{};
    a[0] = 1;
    b[255] = 2;
    // Entry 256 does not count, so c is still empty here, and one empty histogram is enough for
    // false. Once c[10] is set the result turns true, which shows that entries 0 and 255 do count.
    c[256] = 5;
    EXPECT_FALSE(HistogramsNonEmpty(a, b, c));
    c[10] = 1;
    EXPECT_TRUE(HistogramsNonEmpty(a, b, c));
}

TEST(Common, BSplineKernel) {
    EXPECT_DOUBLE_EQ(BSplineKernel(0), 2.0 / 3);
    EXPECT_DOUBLE_EQ(BSplineKernel(-1), 1.0 / 6);
    // Between 1 and 2 the cubic is (2 − |x|)³ / 6, here 0.5³ / 6; from 2 outwards it is 0. The −1
    // above checks that the sign is dropped.
    EXPECT_DOUBLE_EQ(BSplineKernel(1.5), 0.125 / 6);
    EXPECT_DOUBLE_EQ(BSplineKernel(2.5), 0);
}

TEST(Common, SelectLanguageFile) {
    const struct {
        int index;
        const char* file;
        int charset;
    } cases[] = {{0, "Thai.lng", 222},
                 {1, "English.lng", 1},
                 {2, "Chinese_PRC.lng", 134},
                 {3, "Korean.lng", 129},
                 {4, "Chinese_tradition.lng", 136},
                 {5, "Spanish.lng", 222},
                 {6, "Japanese.lng", 128},
                 {7, "Italian.lng", 1},
                 {8, "Indo.lng", 222}};
    for (const auto& c : cases) {
        // SelectLanguageFile takes no argument: it reads this global and leaves its answer in
        // LanguageFile and LanguageCharset.
        LanguageIndex = c.index;
        SelectLanguageFile();
        EXPECT_EQ(LanguageFile, c.file);
        EXPECT_EQ(LanguageCharset, c.charset);
    }
    // An index past either end of the list is expected to give the same file and charset as index
    // 8.
    for (int bad : {9, -1}) {
        LanguageIndex = bad;
        SelectLanguageFile();
        EXPECT_EQ(LanguageFile, "Indo.lng");
        EXPECT_EQ(LanguageCharset, 222);
    }
}

TEST(Common, DirectoryExistsQuiet) {
    const auto dir = std::filesystem::temp_directory_path();
    EXPECT_TRUE(DirectoryExistsQuiet(dir.string()));
    EXPECT_FALSE(DirectoryExistsQuiet((dir / "no-such-folder-here").string()));
    EXPECT_FALSE(DirectoryExistsQuiet(""));
}

TEST(Common, ProgramFolderEndsWithASlash) {
    const std::string folder = ProgramFolder();
    // Must stop the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(DirectoryExistsQuiet(folder));
    // The global holds the same text as the function returns, slash included.
    EXPECT_EQ(ProgramFolderPath, folder);
}

// Each case runs with its own fresh settings store (the test launcher isolates it).
class HistoryLimitTest : public ::testing::Test {
protected:
    // Removes the values of both editions, so a case that expects a missing value does not find
    // one written earlier.
    void SetUp() override {
        for (std::string_view root : {kVuzazovRoot, kRetouchingRoot})
            SettingsStore::user().deleteKey(properties(root));
    }
    // The edition root and the limit are globals that outlive the case, so they are put back even
    // when an assertion fails.
    void TearDown() override {
        setEditionRoot(kVuzazovRoot);
        HistoryLimit = THistoryLimit{};
    }
    static std::string properties(std::string_view root) { return std::string(root) + "\\Properties"; }
};

TEST_F(HistoryLimitTest, ReadsTheRunningEditionsValue) {
    SettingsStore& store = SettingsStore::user();
    // The two editions get different numbers, so reading the wrong key cannot pass by chance.
    store.writeInteger(properties(kVuzazovRoot), "HistoryLimit", 35);
    store.writeInteger(properties(kRetouchingRoot), "HistoryLimit", 12);
    setEditionRoot(kVuzazovRoot);
    LoadHistoryLimit();
    EXPECT_EQ(HistoryLimit.Steps, 35);
    setEditionRoot(kRetouchingRoot);
    LoadHistoryLimit();
    EXPECT_EQ(HistoryLimit.Steps, 12);
    EXPECT_EQ(HistoryLimit.UnlimitedSteps, 1000);
}

TEST_F(HistoryLimitTest, MissingWrongTypeZeroAndNegativeValues) {
    SettingsStore& store = SettingsStore::user();
    setEditionRoot(kRetouchingRoot);
    LoadHistoryLimit();
    EXPECT_EQ(HistoryLimit.Steps, 20);
    // The text "35" is not converted: a value of the wrong type counts as missing and gives the
    // default of 20.
    store.writeString(properties(kRetouchingRoot), "HistoryLimit", "35");
    LoadHistoryLimit();
    EXPECT_EQ(HistoryLimit.Steps, 20);
    store.writeInteger(properties(kRetouchingRoot), "HistoryLimit", 0);
    LoadHistoryLimit();
    EXPECT_EQ(HistoryLimit.Steps, 20);
    store.writeInteger(properties(kRetouchingRoot), "HistoryLimit", -1);
    LoadHistoryLimit();
    // Only zero is replaced by the default; −1 is passed on unchanged.
    EXPECT_EQ(HistoryLimit.Steps, -1);
}

TEST(Common, ProgressControlsFallBackToTheNullSinks) {
    struct Counter : TProgressSink {
        int steps = 0;
        void step() override { ++steps; }
    } counter;
    SetProgressControls(&counter, nullptr);
    ProgressBar().step();
    // No log was given, so this goes to the null sink; callers can write without testing for a log
    // first.
    LogMemo().addLine("ignored");
    EXPECT_EQ(counter.steps, 1);
    // Needed before counter goes out of scope, as ProgressBar() would otherwise still refer to a
    // destroyed object.
    SetProgressControls(nullptr, nullptr);
    // Compares addresses: the accessor must return the shared null sink itself.
    EXPECT_EQ(&ProgressBar(), &nullProgressSink());
    EXPECT_EQ(&LogMemo(), &nullLogSink());
}

} // namespace
} // namespace tessel
