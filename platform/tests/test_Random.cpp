#include "platform/Random.h"

#include <gtest/gtest.h>

#include <array>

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
