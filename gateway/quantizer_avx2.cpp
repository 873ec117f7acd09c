// The regressor quantizer four entries at a time, each lane doing what the scalar form does to
// one entry: the same comparisons (false for a NaN on either side), the same division and
// product, the same truncations (cvttpd2dq gives -2^31 out of range and for NaN, as
// trunc_to_int32 does) and the same cut by the sign's mask, the choices made by blends.
// Compiled for AVX2 only between the pragmas, after the includes.
#include "gateway/quantizer_avx2.h"

#if defined(LNS_ROWS_AVX2)

#include <immintrin.h>

#include "gateway/quantizer.h"

LNS_AVX2_FUNCTIONS_BEGIN

namespace {

// The low 16 bits of each 32-bit lane, read as a signed 16-bit integer.
__m128i low_16_bits(__m128i v) noexcept { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

// Each code with the low 15 - b bits of its magnitude cleared (b on the grid, in 1 .. 14).
__m128i cut_codes(__m128i c, __m128i b) noexcept
{
    const __m128i g = _mm_sub_epi32(_mm_set1_epi32(15), b);
    const __m128i negative = _mm_srai_epi32(c, 31);  // -1 or 0
    const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(c, negative), negative);
    const __m128i cut = _mm_sllv_epi32(_mm_srlv_epi32(magnitude, g), g);
    return _mm_sub_epi32(_mm_xor_si128(cut, negative), negative);
}

// A mask of four 32-bit lanes widened to the four 64-bit lanes of a double vector.
__m256d double_mask(__m128i mask) noexcept { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(mask)); }

}  // namespace

namespace quantizer_avx2 {

std::int32_t quantize_groups(const double* raw, std::int32_t count, double* normalized, double* codes,
                             const double* widths, const double* scales) noexcept
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d code_one = _mm256_set1_pd(QUANTIZER_CODE_ONE);
    const __m256d code_unit = _mm256_set1_pd(1.0 / QUANTIZER_CODE_ONE);
    const __m128i width_min = _mm_set1_epi32(1);
    const __m128i width_max = _mm_set1_epi32(14);
    const std::int32_t groups = count - count % 4;
    for (std::int32_t i = 0; i < groups; i += 4) {
        const __m256d s = _mm256_loadu_pd(scales + i);
        const __m256d raw4 = _mm256_loadu_pd(raw + i);
        const __m256d minus_s = _mm256_xor_pd(s, sign);
        __m256d x = _mm256_blendv_pd(raw4, s, _mm256_cmp_pd(raw4, s, _CMP_GT_OQ));
        x = _mm256_blendv_pd(x, minus_s, _mm256_cmp_pd(x, minus_s, _CMP_LT_OQ));
        __m256d y = _mm256_div_pd(x, s);
        __m256d z = _mm256_mul_pd(y, code_one);
        const __m128i b = low_16_bits(_mm256_cvttpd_epi32(_mm256_loadu_pd(widths + i)));
        const __m128i on_grid = _mm_andnot_si128(_mm_or_si128(_mm_cmplt_epi32(b, width_min), _mm_cmpgt_epi32(b, width_max)),
                                                 _mm_set1_epi32(-1));
        const __m256d c = _mm256_cvtepi32_pd(cut_codes(low_16_bits(_mm256_cvttpd_epi32(z)), b));
        const __m256d grid = double_mask(on_grid);
        z = _mm256_blendv_pd(z, c, grid);
        y = _mm256_blendv_pd(y, _mm256_mul_pd(c, code_unit), grid);
        // A scale <= 0 passes the entry through with a code of 0 (a NaN scale does not).
        const __m256d pass = _mm256_cmp_pd(s, zero, _CMP_LE_OQ);
        _mm256_storeu_pd(normalized + i, _mm256_blendv_pd(y, raw4, pass));
        _mm256_storeu_pd(codes + i, _mm256_blendv_pd(z, zero, pass));
    }
    return groups;
}

}  // namespace quantizer_avx2

LNS_AVX2_FUNCTIONS_END

#endif
