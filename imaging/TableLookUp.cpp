// Byte table look-ups for levels and curves. A 256-byte table fits in four 64-byte
// registers: where the processor has the 64-byte byte permutes, each 64 pixels are looked
// up in the table's halves by two permutes and the index's top bit picks between them;
// elsewhere one pixel at a time. Both give the table's bytes.
#include <cstdint>

#include "imaging/Channel_resample.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(TESSEL_NO_LANE_CLONES)
#define TESSEL_BYTE_PERMUTES 1
#include <immintrin.h>
#endif

namespace tessel::detail {

namespace {

void lookUpPlain(const uint8_t* Table, const uint8_t* In, uint8_t* Out, int N) {
    for (int i = 0; i < N; ++i)
        Out[i] = Table[In[i]];
}

#ifdef TESSEL_BYTE_PERMUTES
#define TESSEL_BYTE_PERMUTES_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Table[Index] for 64 indices; T holds the table's four quarters. Index bits 0..6
// choose among the 128 bytes of a pair of quarters, bit 7 the pair.
TESSEL_BYTE_PERMUTES_TARGET inline __m512i lookUp64(const __m512i (&T)[4], __m512i Index) {
    const __m512i low = _mm512_permutex2var_epi8(T[0], Index, T[1]);
    const __m512i high = _mm512_permutex2var_epi8(T[2], Index, T[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(Index), low, high);
}

TESSEL_BYTE_PERMUTES_TARGET void lookUpPermutes(const uint8_t* Table, const uint8_t* In, uint8_t* Out, int N) {
    const __m512i t[4] = {_mm512_loadu_si512(Table), _mm512_loadu_si512(Table + 64),
                          _mm512_loadu_si512(Table + 128), _mm512_loadu_si512(Table + 192)};
    int i = 0;
    for (; i + 64 <= N; i += 64)
        _mm512_storeu_si512(Out + i, lookUp64(t, _mm512_loadu_si512(In + i)));
    if (i < N) {
        const __mmask64 rest = (uint64_t(1) << (N - i)) - 1; // fewer than 64 left
        _mm512_mask_storeu_epi8(Out + i, rest, lookUp64(t, _mm512_maskz_loadu_epi8(rest, In + i)));
    }
}

bool hasBytePermutes() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}
#endif

} // namespace

void lookUpRun(const uint8_t* Table, const uint8_t* In, uint8_t* Out, int N) {
#ifdef TESSEL_BYTE_PERMUTES
    if (hasBytePermutes()) {
        lookUpPermutes(Table, In, Out, N);
        return;
    }
#endif
    lookUpPlain(Table, In, Out, N);
}

} // namespace tessel::detail
