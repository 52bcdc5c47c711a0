#include "imaging/Transpose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Random.h"

namespace tessel {
namespace {

// The blocked transpose against the plain loop, on sizes around the block edges and
// with strides wider than the rows; bytes beyond each row must stay untouched.
// The same on all cores: bands of 64 destination rows, one to eight workers, sizes that
// leave a short last band.
TEST(TransposeBytes, MatchesThePlainLoop) {
    TRandom random(3);
    for (auto [rows, columns] : {std::pair{0, 0},
                                 {1, 1},
                                 {16, 16},
                                 {15, 17},
                                 {17, 15},
                                 {33, 50},
                                 {100, 37},
                                 {48, 64},
                                 {3, 301},
                                 {129, 450}})
        for (const unsigned workers : {0u, 1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(::testing::Message()
                         << rows << " x " << columns << ", "
                         << (workers ? std::to_string(workers) + " workers" : "one call"));
            const size_t srcStride = size_t(columns) + 5, dstStride = size_t(rows) + 3;
            std::vector<uint8_t> src(size_t(rows) * srcStride);
            for (uint8_t& b : src)
                b = uint8_t(random.nextInt(256));
            std::vector<uint8_t> got(size_t(columns) * dstStride + 1, 0xCD), want = got;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    want[size_t(c) * dstStride + size_t(r)] = src[size_t(r) * srcStride + size_t(c)];
            if (workers == 0) {
                TransposeBytes(src.data(), srcStride, got.data(), dstStride, rows, columns);
            } else {
                const TParallelWorkersCap cap(workers);
                TransposeBytesOnAllCores(src.data(), srcStride, got.data(), dstStride, rows, columns);
            }
            EXPECT_EQ(got, want);
        }
}

} // namespace
} // namespace tessel
