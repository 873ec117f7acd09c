// Doubles into lane words: the word form lane by lane, and the AVX2 form of the table's path.
#include "lns/lns_lanes_convert.h"

#include "lns/lns_convert.h"
#include "lns/lns_rows.h"
#include "lns/lns_rows_avx2.h"

#if defined(LNS_ROWS_AVX2)
#include <immintrin.h>
#endif

namespace {

static_assert(LNS_LANES % 4 == 0, "the vector form converts four doubles at a time");

#if defined(LNS_ROWS_AVX2)
LNS_AVX2_FUNCTIONS_BEGIN

// The low halves of four 64-bit lanes as four 32-bit lanes.
__m128i narrow(__m256i v) noexcept
{
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// The words of four doubles by lns_word_from_double's table path; bit k of needs_formula is set
// where lane k leaves that path (its word is then to be made by the word form). One read per
// double, of its segment's entry in lns_log_segments.
__m128i table_words(__m256d x, int& needs_formula) noexcept
{
    constexpr auto mantissa_bits = static_cast<std::int64_t>(lns_convert_detail::MANTISSA_BITS);
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i mantissa = _mm256_and_si256(bits, _mm256_set1_epi64x(mantissa_bits));
    const __m256i exponent = _mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7FF));
    const __m256i segment = _mm256_srli_epi64(mantissa, 52 - LNS_SEGMENT_BITS);
    // Zeros and subnormals, infinities and NaNs go to the formula; so does the last segment,
    // whose boundary lies past 2 and which has no entry.
    const __m256i special = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi64(exponent, _mm256_setzero_si256()),
                        _mm256_cmpeq_epi64(exponent, _mm256_set1_epi64x(0x7FF))),
        _mm256_cmpeq_epi64(segment, _mm256_set1_epi64x(LNS_SEGMENTS_WITH_ENTRY)));
    // The masked gather: the plain one starts from an undefined register.
    const __m256i entry =
        _mm256_mask_i64gather_epi64(_mm256_setzero_si256(), reinterpret_cast<const long long*>(lns_log_segments.entry),
                                    _mm256_andnot_si256(special, segment), _mm256_set1_epi64x(-1), 8);
    const __m256i below = _mm256_srli_epi64(entry, 52);
    const __m256i one = _mm256_set1_epi64x(std::int64_t{1023} << 52);
    const __m256d next = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(entry, _mm256_set1_epi64x(mantissa_bits)), one));
    const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(mantissa, one));
    // m near the segment's boundary, on either side (the one below the segment is
    // farther than that from every m in it).
    const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(next, m));
    const __m256d near = _mm256_cmp_pd(distance, _mm256_set1_pd(lns_convert_detail::NEAR_BOUNDARY), _CMP_LT_OQ);
    needs_formula = _mm256_movemask_pd(_mm256_or_pd(near, _mm256_castsi256_pd(special)));
    const __m256i at_or_above_next = _mm256_castpd_si256(_mm256_cmp_pd(m, next, _CMP_GE_OQ));  // -1 or 0
    const __m256i log_wide = _mm256_sub_epi64(
        _mm256_add_epi64(_mm256_slli_epi64(_mm256_sub_epi64(exponent, _mm256_set1_epi64x(1023)), LNS_FRACTION_BITS), below),
        at_or_above_next);
    const __m128i log_q10 = narrow(log_wide);
    const __m128i negative = _mm_sub_epi32(_mm_setzero_si128(), narrow(_mm256_srli_epi64(bits, 63)));  // -1 or 0
    // lns_range_limit: saturated above the range, flushed to LNS_ZERO below it.
    const __m128i over = _mm_cmpgt_epi32(log_q10, _mm_set1_epi32(LNS_LOG_MAX));
    const __m128i under = _mm_cmplt_epi32(log_q10, _mm_set1_epi32(-LNS_LOG_MAX));
    const __m128i limited = _mm_blendv_epi8(log_q10, _mm_set1_epi32(LNS_LOG_MAX), over);
    const __m128i word = _mm_or_si128(_mm_and_si128(limited, _mm_set1_epi32(0x3FFFF)),
                                      _mm_and_si128(negative, _mm_set1_epi32(-0x40000)));
    return _mm_blendv_epi8(word, _mm_set1_epi32(LNS_ZERO), under);
}

void from_doubles_avx2(const double* const* src, std::int64_t count, LnsLanes* out) noexcept
{
    for (std::int64_t i = 0; i < count; ++i) {
        for (int l = 0; l < LNS_LANES; l += 4) {
            const double* const* s = src + l;
            int needs_formula = 0;
            const __m128i words = table_words(_mm256_setr_pd(s[0][i], s[1][i], s[2][i], s[3][i]), needs_formula);
            _mm_store_si128(reinterpret_cast<__m128i*>(out[i].w + l), words);
            for (int k = 0; needs_formula != 0; ++k, needs_formula >>= 1) {
                if ((needs_formula & 1) != 0) {
                    out[i].w[l + k] = lns_word_from_double(s[k][i]).word;
                }
            }
        }
    }
}

LNS_AVX2_FUNCTIONS_END
#endif

}  // namespace

void lns_lanes_from_doubles(const double* const* src, std::int64_t count, LnsLanes* out) noexcept
{
#if defined(LNS_ROWS_AVX2)
    if (lns_row_path() == LnsRowPath::avx2) {
        from_doubles_avx2(src, count, out);
        return;
    }
#endif
    for (std::int64_t i = 0; i < count; ++i) {
        for (int l = 0; l < LNS_LANES; ++l) {
            out[i].w[l] = lns_word_from_double(src[l][i]).word;
        }
    }
}
