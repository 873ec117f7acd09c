// The regressor quantizer four entries at a time, the last group under a mask, each lane giving
// the bits that the scalar form gives its entry, the choices made by blends. Compiled for AVX2
// only between the pragmas, after the includes.
#include "gateway/quantizer_avx2.h"

#if defined(LNS_ROWS_AVX2)

#include <immintrin.h>

#include "gateway/quantizer.h"

LNS_AVX2_FUNCTIONS_BEGIN

namespace {

// A whole group of four is read and written with plain moves (masked moves are slow on some
// CPUs, a masked store most of all); the last, shorter group under the mask of its entries.
struct WholeGroup {
    static __m256d load(const double* p) noexcept { return _mm256_loadu_pd(p); }
    static void store(double* p, __m256d v) noexcept { _mm256_storeu_pd(p, v); }
};

struct LastGroup {
    __m256i mask;  // lanes 0 .. left - 1
    explicit LastGroup(std::int32_t left) noexcept
        : mask(_mm256_cvtepi32_epi64(_mm_cmpgt_epi32(_mm_set1_epi32(left), _mm_setr_epi32(0, 1, 2, 3))))
    {
    }
    __m256d load(const double* p) const noexcept { return _mm256_maskload_pd(p, mask); }
    void store(double* p, __m256d v) const noexcept { _mm256_maskstore_pd(p, mask, v); }
};

// The double 2^e of each 32-bit lane e (all in the normal range here), in four 64-bit lanes.
__m256d powers_of_two(__m128i e) noexcept
{
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm_add_epi32(e, _mm_set1_epi32(1023))), 52));
}

// Four entries under mask, as the scalar form makes each. Two steps are taken in another order
// with the same results, to shorten the chain that waits on the division:
// - the division comes before the clipping: clipped to s or -s, x / s is exactly 1 or -1, and
//   for x within [-s, s] (or a NaN on either side, which clips nothing) it is x / s itself;
// - the cut works on doubles: for s > 0 the clipped y lies in [-1, 1], so the code's 32 bits of
//   y * 2^14 are exact, the low 16 bits are all of them, and clearing the low 15 - b bits of the
//   magnitude is truncating y * 2^(b-1) (exact: a power of two) toward zero and scaling it back
//   by 2^(15-b), or by 2^(1-b) for the normalized value. A zero of either sign comes out +0, as
//   from the integer, and a NaN comes out 0, as the integer -2^31 with low bits 0 does.
template <class Group>
void quantize_four(const double* raw, double* normalized, double* codes, const double* widths,
                   const double* scales, const Group& group) noexcept
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d s = group.load(scales);
    const __m256d x = group.load(raw);
    __m256d y = _mm256_div_pd(x, s);
    y = _mm256_blendv_pd(y, one, _mm256_cmp_pd(x, s, _CMP_GT_OQ));
    y = _mm256_blendv_pd(y, _mm256_xor_pd(one, _mm256_set1_pd(-0.0)),
                         _mm256_cmp_pd(x, _mm256_xor_pd(s, _mm256_set1_pd(-0.0)), _CMP_LT_OQ));
    // The width's low 16 bits as a signed number, on the grid 1 .. 14 or not.
    const __m128i b = _mm_srai_epi32(_mm_slli_epi32(_mm256_cvttpd_epi32(group.load(widths)), 16), 16);
    const __m128i off_grid = _mm_or_si128(_mm_cmplt_epi32(b, _mm_set1_epi32(1)), _mm_cmpgt_epi32(b, _mm_set1_epi32(14)));
    const __m256d grid = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_xor_si128(off_grid, _mm_set1_epi32(-1))));
    const __m128i e = _mm_min_epi32(_mm_max_epi32(b, _mm_set1_epi32(1)), _mm_set1_epi32(14));  // kept in range off the grid
    const __m128i one_32 = _mm_set1_epi32(1);
    const __m256d t = _mm256_add_pd(_mm256_round_pd(_mm256_mul_pd(y, powers_of_two(_mm_sub_epi32(e, one_32))),
                                                    _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
                                    zero);
    const __m256d not_a_number = _mm256_cmp_pd(y, y, _CMP_UNORD_Q);
    const __m256d cut_code = _mm256_andnot_pd(not_a_number, _mm256_mul_pd(t, powers_of_two(_mm_sub_epi32(_mm_set1_epi32(15), e))));
    const __m256d cut_normalized = _mm256_andnot_pd(not_a_number, _mm256_mul_pd(t, powers_of_two(_mm_sub_epi32(one_32, e))));
    const __m256d z = _mm256_blendv_pd(_mm256_mul_pd(y, _mm256_set1_pd(QUANTIZER_CODE_ONE)), cut_code, grid);
    y = _mm256_blendv_pd(y, cut_normalized, grid);
    // A scale <= 0 passes the entry through with a code of 0 (a NaN scale does not).
    const __m256d pass = _mm256_cmp_pd(s, zero, _CMP_LE_OQ);
    group.store(normalized, _mm256_blendv_pd(y, x, pass));
    group.store(codes, _mm256_andnot_pd(pass, z));
}

}  // namespace

namespace quantizer_avx2 {

void quantize(const double* raw, std::int32_t count, double* normalized, double* codes, const double* widths,
              const double* scales) noexcept
{
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        quantize_four(raw + i, normalized + i, codes + i, widths + i, scales + i, WholeGroup{});
    }
    if (i < count) {
        quantize_four(raw + i, normalized + i, codes + i, widths + i, scales + i, LastGroup(count - i));
    }
}

}  // namespace quantizer_avx2

LNS_AVX2_FUNCTIONS_END

#endif
