// Byte-matrix transpose between row-major buffers and column-major planes, in 16 × 16
// blocks held in SSE2 registers where the processor has them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel {

namespace detail {

#if defined(__SSE2__)
// One 16 × 16 block. Each round interleaves vector i with vector i + 8 byte by byte,
// which rotates the 8-bit (vector, byte) index of every element left by one; four
// rounds exchange vector and byte, that is row and column.
inline void transposeBlock16(const uint8_t* Src, size_t SrcStride, uint8_t* Dst, size_t DstStride) {
    // Fully unrolled, so both arrays live in registers.
    __m128i v[16], t[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + size_t(i) * SrcStride));
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
            t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            v[i] = t[i];
    }
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + size_t(i) * DstStride), v[i]);
}
#endif

} // namespace detail

// Dst[c × DstStride + r] = Src[r × SrcStride + c] for 0 ≤ r < Rows, 0 ≤ c < Columns.
// Src and Dst must not overlap.
inline void TransposeBytes(const uint8_t* Src, size_t SrcStride, uint8_t* Dst, size_t DstStride, int Rows,
                           int Columns) {
    const auto plain = [&](int r0, int r1, int c0, int c1) {
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                Dst[size_t(c) * DstStride + size_t(r)] = Src[size_t(r) * SrcStride + size_t(c)];
    };
#if defined(__SSE2__)
    // 64 × 64 tiles: each reads and writes whole cache lines of 64 bytes.
    constexpr int kTile = 64;
    const int rows16 = Rows / 16 * 16, columns16 = Columns / 16 * 16;
    for (int r0 = 0; r0 < rows16; r0 += kTile) {
        const int r1 = r0 + kTile < rows16 ? r0 + kTile : rows16;
        for (int c0 = 0; c0 < columns16; c0 += kTile) {
            const int c1 = c0 + kTile < columns16 ? c0 + kTile : columns16;
            for (int r = r0; r < r1; r += 16)
                for (int c = c0; c < c1; c += 16)
                    detail::transposeBlock16(Src + size_t(r) * SrcStride + size_t(c), SrcStride,
                                             Dst + size_t(c) * DstStride + size_t(r), DstStride);
        }
    }
    plain(0, rows16, columns16, Columns);
    plain(rows16, Rows, 0, Columns);
#else
    plain(0, Rows, 0, Columns);
#endif
}

// TransposeBytes on all cores, in bands of the destination's rows (Src's columns) that are
// whole 64-byte tiles: each band writes its own rows. The same bytes as TransposeBytes.
inline void TransposeBytesOnAllCores(const uint8_t* Src, size_t SrcStride, uint8_t* Dst, size_t DstStride,
                                     int Rows, int Columns) {
    constexpr size_t kBand = 64;
    const size_t bands = (size_t(std::max(Columns, 0)) + kBand - 1) / kBand;
    parallelStrips(bands, 4, [&](size_t b0, size_t b1) {
        const int c0 = int(b0 * kBand), c1 = std::min(Columns, int(b1 * kBand));
        TransposeBytes(Src + size_t(c0), SrcStride, Dst + size_t(c0) * DstStride, DstStride, Rows, c1 - c0);
    });
}

} // namespace tessel
