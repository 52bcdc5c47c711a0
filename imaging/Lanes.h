// Fixed-width lanes for the heavy pixel kernels (imaging/ and the view's painters): GCC/Clang
// vector types of 32 bytes, loaded and stored through memcpy, and the exact integer
// helpers the kernels share. A kernel marked TESSEL_LANE_CLONES is compiled twice, for
// AVX2 and for the x86-64 baseline (where each 32-byte operation becomes two 16-byte
// ones), and the copy the processor supports is chosen when the program loads. Every
// operation is exact integer or exactly rounded arithmetic, so both copies give the
// same bytes. Building with TESSEL_LANE_CLONES off (the baseline preset) keeps only the
// baseline copy, so the tests run it on processors that would pick the AVX2 one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(TESSEL_NO_LANE_CLONES)
#define TESSEL_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSEL_LANE_CLONES
#endif

namespace tessel::detail {

typedef uint8_t TBytes32 __attribute__((vector_size(32)));
typedef uint8_t TBytes8 __attribute__((vector_size(8)));
typedef uint16_t TWords16 __attribute__((vector_size(32)));
typedef int32_t TInts8 __attribute__((vector_size(32)));
typedef float TFloats8 __attribute__((vector_size(32)));
typedef double TDoubles4 __attribute__((vector_size(32)));
typedef int64_t TLongs4 __attribute__((vector_size(32))); // what comparing two TDoubles4 gives
typedef int32_t TInts4 __attribute__((vector_size(16)));

static_assert(std::endian::native == std::endian::little, "lane shuffles assume little-endian memory");

// Helpers hand lanes back through references: a 32-byte vector returned by value would
// change the calling convention between the two copies of a kernel. A lambda inside a
// kernel is its own function built for the baseline, so it too returns no lanes by value
// (unoptimised builds call it, and the AVX2 copy then reads its result from the wrong place).
template <class V> inline void loadLanes(V& v, const void* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class V> inline void storeLanes(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// 32 bytes widened to 16-bit lanes: bytes 0..15 into lo, 16..31 into hi.
inline void widenBytes(const TBytes32& b, TWords16& lo, TWords16& hi) {
    const TBytes32 z = {};
    lo = TWords16(__builtin_shufflevector(b, z, 0, 32, 1, 32, 2, 32, 3, 32, 4, 32, 5, 32, 6, 32, 7, 32, 8, 32,
                                          9, 32, 10, 32, 11, 32, 12, 32, 13, 32, 14, 32, 15, 32));
    hi =
        TWords16(__builtin_shufflevector(b, z, 16, 32, 17, 32, 18, 32, 19, 32, 20, 32, 21, 32, 22, 32, 23, 32,
                                         24, 32, 25, 32, 26, 32, 27, 32, 28, 32, 29, 32, 30, 32, 31, 32));
}

// 16 words widened to 32-bit lanes: words 0..7 into lo, 8..15 into hi.
inline void widenWords(const TWords16& w, TInts8& lo, TInts8& hi) {
    const TWords16 z = {};
    lo = TInts8(__builtin_shufflevector(w, z, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7, 16));
    hi = TInts8(__builtin_shufflevector(w, z, 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16));
}

// Round half to even of num / den per lane, exact for 0 ≤ num < 2^24 and 0 < den < 2^16:
// the single-precision quotient is correctly rounded, lies below 256, and a quotient
// that is not a half lies at least 1 / (2 den) > 2^-17 from one, more than half a unit in
// its last place; halves are exact. Adding 2^23 then rounds to an integer half to even
// (the default rounding mode), and the integer is the low bits of the sum.
// The quotients replace the four lanes.
inline void roundQuotientLanes(float den, TInts8& a, TInts8& b, TInts8& c, TInts8& d) {
    for (TInts8* num : {&a, &b, &c, &d}) {
        const TFloats8 q = __builtin_convertvector(*num, TFloats8) / den + 8388608.0f;
        std::memcpy(num, &q, sizeof *num);
        *num -= 0x4B000000;
    }
}

// Whether roundQuotientLanes is exact for sums of bytes with weights adding up to den.
inline bool quotientFitsLanes(int64_t den) {
    return den > 0 && den < 65536;
}

// Four lanes of values 0..255 stored as 32 bytes, in order.
inline void storeAsBytes(uint8_t* out, const TInts8& a, const TInts8& b, const TInts8& c, const TInts8& d) {
    typedef int16_t TShorts16 __attribute__((vector_size(32)));
    const TShorts16 ab = __builtin_shufflevector(TShorts16(a), TShorts16(b), 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                                 18, 20, 22, 24, 26, 28, 30);
    const TShorts16 cd = __builtin_shufflevector(TShorts16(c), TShorts16(d), 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                                 18, 20, 22, 24, 26, 28, 30);
    const TBytes32 bytes =
        __builtin_shufflevector(TBytes32(ab), TBytes32(cd), 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26,
                                28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62);
    std::memcpy(out, &bytes, sizeof bytes);
}

// Pixels 0..31 from their values 0..255 in 32-bit lanes, the even ones (0, 2, .., 14 in e0,
// 16, .., 30 in e1) and the odd ones (o0, o1), stored as 32 bytes in order.
inline void storeEvenOdd(uint8_t* out, const TInts8& e0, const TInts8& e1, const TInts8& o0,
                         const TInts8& o1) {
    const TWords16 even = __builtin_shufflevector(TWords16(e0), TWords16(e1), 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                                  18, 20, 22, 24, 26, 28, 30);
    const TWords16 odd = __builtin_shufflevector(TWords16(o0), TWords16(o1), 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                                 18, 20, 22, 24, 26, 28, 30);
    storeLanes(out, TWords16(even | (odd << 8)));
}

// The bilinear reads of four points from their neighbours: each column's two rows as one
// lane (the upper row in the low byte), the left column's in Left, the right one's in
// Right, and the fractions across (FX) and down (FY). The same operations in the same
// order as one point at a time: across the upper and the lower row, then down.
[[gnu::always_inline]] inline void bilinearFromPairs(const TInts4& Left, const TInts4& Right, const TDoubles4& FX,
                                                     const TDoubles4& FY, TDoubles4& Value) {
    const TDoubles4 p00 = __builtin_convertvector(Left & 0xFF, TDoubles4);
    const TDoubles4 p01 = __builtin_convertvector(Left >> 8, TDoubles4);
    const TDoubles4 p10 = __builtin_convertvector(Right & 0xFF, TDoubles4);
    const TDoubles4 p11 = __builtin_convertvector(Right >> 8, TDoubles4);
    const TDoubles4 top = p00 + (p10 - p00) * FX;
    const TDoubles4 bottom = p01 + (p11 - p01) * FX;
    Value = top + (bottom - top) * FY;
}

} // namespace tessel::detail
