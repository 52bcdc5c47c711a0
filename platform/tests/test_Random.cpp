#include "platform/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using tessel::TIntBound;
using tessel::TRandom;

TEST(Random, SameSeedGivesSameSequence) {
    TRandom a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.nextInt(1000), b.nextInt(1000));
        ASSERT_EQ(a.nextReal(), b.nextReal());
    }
}

TEST(Random, IntegersStayInRangeAndCoverIt) {
    TRandom r(7);
    std::array<int, 5> seen{};
    for (int i = 0; i < 5000; ++i) {
        const int64_t v = r.nextInt(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        ++seen[size_t(v)];
    }
    for (int count : seen)
        EXPECT_GT(count, 800);
    EXPECT_EQ(r.nextInt(0), 0);
    EXPECT_EQ(r.nextInt(-3), 0);
}

TEST(Random, RealsLieInHalfOpenUnitInterval) {
    TRandom r(1);
    double lo = 1, hi = 0;
    for (int i = 0; i < 10000; ++i) {
        const double v = r.nextReal();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
}

// The reciprocal remainder is the division's for small, large, power-of-two and
// awkward bounds, at the values where errors would show (around multiples of the bound,
// the ends of the 64-bit range) and at random ones; drawing through a bound gives the
// sequence of plain draws.
TEST(Random, BoundRemainderIsTheDivisionsAndDrawsTheSameNumbers) {
    std::vector<uint64_t> bounds = {1,
                                    2,
                                    3,
                                    5,
                                    6,
                                    7,
                                    10,
                                    64,
                                    100,
                                    641,
                                    1000,
                                    4096,
                                    65535,
                                    65537,
                                    (uint64_t(1) << 32) - 1,
                                    (uint64_t(1) << 32) + 1,
                                    6700417,
                                    (uint64_t(1) << 62) + 3,
                                    (uint64_t(1) << 63) - 1,
                                    (uint64_t(1) << 63) + 1,
                                    UINT64_MAX / 3,
                                    INT64_MAX};
    for (uint64_t d = 2; d <= 3000; ++d)
        bounds.push_back(d);
    TRandom values(99);
    for (const uint64_t d : bounds) {
        const TIntBound bound(int64_t(d > uint64_t(INT64_MAX) ? INT64_MAX : d));
        const uint64_t n = uint64_t(bound.n());
        ASSERT_EQ(bound.limit(), UINT64_MAX - UINT64_MAX % n);
        std::vector<uint64_t> probes = {0,
                                        1,
                                        n - 1,
                                        n,
                                        n + 1,
                                        UINT64_MAX,
                                        UINT64_MAX - 1,
                                        UINT64_MAX - n,
                                        bound.limit() - 1,
                                        bound.limit()};
        for (uint64_t k : {uint64_t(2), uint64_t(1000), UINT64_MAX / n / 2, UINT64_MAX / n})
            for (int64_t off : {-1, 0, 1})
                probes.push_back(k * n + uint64_t(off));
        for (int i = 0; i < 200; ++i)
            probes.push_back(uint64_t(values.nextInt(INT64_MAX)) * 2 + uint64_t(values.nextInt(2)));
        for (const uint64_t v : probes)
            ASSERT_EQ(bound.remainder(v), v % n) << v << " mod " << n;
    }
    for (const int64_t n : {int64_t(1), int64_t(8), int64_t(17), int64_t(2 * 37), int64_t(1) << 40}) {
        TRandom a(5), b(5);
        const TIntBound bound(n);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(a.nextInt(bound), b.nextInt(n));
    }
    TRandom c(3);
    EXPECT_EQ(c.nextInt(TIntBound(0)), 0);
    EXPECT_EQ(c.nextInt(TIntBound(-4)), 0);
}

// Our twister gives the standard library's 64-bit Mersenne Twister sequence for any seed,
// across many blocks and after a new seed.
TEST(Random, TheTwisterIsTheStandardOne) {
    for (const uint64_t seed : {uint64_t(0), uint64_t(5489), uint64_t(11), UINT64_MAX}) {
        std::mt19937_64 standard(seed);
        tessel::TMersenne64 ours(seed);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(ours(), standard()) << "seed " << seed << " draw " << i;
        ours.seed(seed + 1);
        standard.seed(seed + 1);
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ(ours(), standard()) << "seed " << seed + 1 << " draw " << i;
    }
    TRandom shared;
    std::mt19937_64 standard;
    EXPECT_EQ(shared.nextReal(), double(standard() >> 11) * 0x1.0p-53);
}

// Filling runs of draws gives the numbers, and leaves the generator where, single draws
// would: runs shorter and longer than a block, starting anywhere in one, bounds of every
// form (one, powers of two, small, huge) and one that rejects about a quarter of the values.
TEST(Random, FilledRunsAreTheSingleDraws) {
    const int64_t bounds[] = {1, 2, 16, 10, 14, 17, 1000, (int64_t(1) << 31) - 1, (int64_t(1) << 62) + 1, 0};
    for (const int64_t n : bounds)
        for (const size_t run : {size_t(1), size_t(64), size_t(311), size_t(313), size_t(2000)}) {
            SCOPED_TRACE(::testing::Message() << "bound " << n << " run " << run);
            TRandom filled(21), single(21);
            const TIntBound bound(n);
            for (int skip = 0; skip < 3; ++skip)
                ASSERT_EQ(filled.nextInt(7), single.nextInt(7));
            std::vector<int64_t> wide(run), expected(run);
            for (int round = 0; round < 3; ++round) {
                filled.fillInts(bound, wide.data(), run);
                for (int64_t& v : expected)
                    v = single.nextInt(bound);
                ASSERT_EQ(wide, expected);
            }
            if (n <= int64_t(1) << 31) {
                std::vector<int32_t> narrow(run);
                filled.fillInts(bound, narrow.data(), run);
                for (size_t i = 0; i < run; ++i)
                    ASSERT_EQ(narrow[i], single.nextInt(bound));
            }
            ASSERT_EQ(filled.nextInt(1000000), single.nextInt(1000000));
        }
}

// A scope gives its thread its own sequence, nested scopes come back out in order, and
// another thread keeps drawing from the shared generator meanwhile.
TEST(Random, AScopeGivesItsThreadItsOwnGenerator) {
    TRandom& shared = tessel::randomGenerator();
    TRandom outer(11), inner(12);
    {
        const tessel::TRandomScope scopeOuter(outer);
        EXPECT_EQ(&tessel::randomGenerator(), &outer);
        TRandom* other = nullptr;
        std::thread([&] { other = &tessel::randomGenerator(); }).join();
        EXPECT_EQ(other, &shared);
        {
            const tessel::TRandomScope scopeInner(inner);
            EXPECT_EQ(&tessel::randomGenerator(), &inner);
        }
        EXPECT_EQ(&tessel::randomGenerator(), &outer);
    }
    EXPECT_EQ(&tessel::randomGenerator(), &shared);
}
