// Doubles into lane words: the word form lane by lane, and the AVX2 form of the table's path.
#include "lns/lns_lanes_convert.h"

#include "lns/lns_convert.h"
#include "lns/lns_lanes_avx2.h"
#include "lns/lns_rows.h"
#include "lns/lns_rows_avx2.h"

#if defined(LNS_ROWS_AVX2)
#include <immintrin.h>
#endif

namespace {


#if defined(LNS_ROWS_AVX2)
LNS_AVX2_FUNCTIONS_BEGIN

// The low halves of four 64-bit lanes as four 32-bit lanes.
__m128i narrow(__m256i v) noexcept
{
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// The logs of four doubles by lns_word_from_double's table path, before the range limit, and
// their signs (-1 or 0); bit k of needs_formula is set where lane k leaves that path (its word
// is then to be made by the word form). One read per double, of its segment's entry in
// lns_log_segments.
struct TableLogs {
    __m128i log_q10;
    __m128i negative;
};
TableLogs table_logs(__m256d x, int& needs_formula) noexcept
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
    return {narrow(log_wide), _mm_sub_epi32(_mm_setzero_si128(), narrow(_mm256_srli_epi64(bits, 63)))};
}

// Eight doubles at a time, two groups of four, their words range limited as a lane operation's.
void from_doubles_avx2(const double* const* src, std::int64_t count, LnsLanes* out) noexcept
{
    using namespace lns_lanes_avx2;
    for (std::int64_t i = 0; i < count; ++i) {
        for (int l = 0; l < LNS_LANES; l += 8) {
            const double* const* s = src + l;
            int low_formula = 0;
            int high_formula = 0;
            const TableLogs low = table_logs(_mm256_setr_pd(s[0][i], s[1][i], s[2][i], s[3][i]), low_formula);
            const TableLogs high = table_logs(_mm256_setr_pd(s[4][i], s[5][i], s[6][i], s[7][i]), high_formula);
            const Lanes negative = _mm256_set_m128i(high.negative, low.negative);
            const Lanes words = limited_word(_mm256_set_m128i(high.log_q10, low.log_q10),
                                             _mm256_and_si256(negative, all(-0x40000)), _mm256_setzero_si256());
            put_vector(out[i].w + l, 0, words);
            int needs_formula = low_formula | high_formula << 4;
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
