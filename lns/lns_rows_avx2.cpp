// The row operations eight at a time, on the lane kernels of lns/lns_lanes_avx2.h. Every function
// below is compiled for AVX2 by the pragmas after the includes, and only those: the inline
// functions of the shared headers keep the build's own target, so no AVX2 copy of them can reach
// a scalar caller.
#include "lns/lns_rows_avx2.h"

#if defined(LNS_ROWS_AVX2)

#include <immintrin.h>

#include "lns/lns_lanes_avx2.h"

LNS_AVX2_FUNCTIONS_BEGIN

namespace {

using namespace lns_lanes_avx2;

// Lanes 0 .. left-1 set: the mask of a row's last group (all of them for left >= 8).
Lanes first_lanes(std::int64_t left) noexcept
{
    const auto k = static_cast<std::int32_t>(left < 8 ? left : 8);
    return _mm256_cmpgt_epi32(all(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight words at p (their lanes under mask), from words or from words carried in doubles.
Lanes load(const LnsWord* p, Lanes mask) noexcept { return _mm256_maskload_epi32(p, mask); }
void store(LnsWord* p, Lanes mask, Lanes w) noexcept { _mm256_maskstore_epi32(p, mask, w); }

__m256i double_lanes_mask(__m128i mask4) noexcept { return _mm256_cvtepi32_epi64(mask4); }
Lanes load(const double* p, Lanes mask) noexcept
{
    // cvttpd2dq truncates toward zero and gives INT32_MIN out of range, as trunc_to_int32 does.
    const __m128i lo = _mm256_cvttpd_epi32(_mm256_maskload_pd(p, double_lanes_mask(_mm256_castsi256_si128(mask))));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_maskload_pd(p + 4, double_lanes_mask(_mm256_extracti128_si256(mask, 1))));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
void store(double* p, Lanes mask, Lanes w) noexcept
{
    _mm256_maskstore_pd(p, double_lanes_mask(_mm256_castsi256_si128(mask)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(w)));
    _mm256_maskstore_pd(p + 4, double_lanes_mask(_mm256_extracti128_si256(mask, 1)),
                        _mm256_cvtepi32_pd(_mm256_extracti128_si256(w, 1)));
}

template <class Op>
void binary_row(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count, Op op) noexcept
{
    for (std::int64_t i = 0; i < count; i += 8) {
        const Lanes mask = first_lanes(count - i);
        store(out + i, mask, op(load(a + i, mask), load(b + i, mask)));
    }
}

template <class Carried>
void exchange_row(Carried* u, Carried* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept
{
    const Lanes k = all(kappa);
    const Lanes g = all(weighted);
    for (std::int64_t i = 0; i < count; i += 8) {
        const Lanes mask = first_lanes(count - i);
        const Lanes u_old = load(u + i, mask);
        const Lanes w_old = load(w + i, mask);
        store(u + i, mask, add_or_sub8<0>(u_old, mul8(k, w_old)));
        if (w_too) {
            store(w + i, mask, add_or_sub8<1>(w_old, mul8(u_old, g)));
        }
    }
}

template <class Carried>
void rotate_column(Carried* column, Carried* rotated, Carried* scaled, std::int64_t count, LnsRotation q) noexcept
{
    const Lanes c = all(q.c);
    const Lanes s = all(q.s);
    const Lanes pivot = all(q.pivot);
    const Lanes scale = all(q.scale);
    for (std::int64_t i = 0; i < count; i += 8) {
        const Lanes mask = first_lanes(count - i);
        const Lanes r = load(column + i, mask);
        const Lanes w = load(rotated + i, mask);
        const Lanes f = add_or_sub8<0>(mul8(c, r), mul8(s, w));
        store(column + i, mask, f);
        store(scaled + i, mask, mul8(f, scale));
        store(rotated + i, mask, add_or_sub8<1>(w, mul8(pivot, r)));
    }
}

// Eight words at positions index of p, in the lanes under mask (the others zero).
Lanes gather(const LnsWord* p, Lanes index, Lanes mask) noexcept
{
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), p, index, mask, 4);
}
Lanes gather(const double* p, Lanes index, Lanes mask) noexcept
{
    const __m256d none = _mm256_setzero_pd();
    const __m256d lo = _mm256_mask_i32gather_pd(none, p, _mm256_castsi256_si128(index),
                                                _mm256_castsi256_pd(double_lanes_mask(_mm256_castsi256_si128(mask))), 8);
    const __m256d hi = _mm256_mask_i32gather_pd(none, p, _mm256_extracti128_si256(index, 1),
                                                _mm256_castsi256_pd(double_lanes_mask(_mm256_extracti128_si256(mask, 1))), 8);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(lo)), _mm256_cvttpd_epi32(hi), 1);
}
LnsWord word_at(const LnsWord* p) noexcept { return *p; }
LnsWord word_at(const double* p) noexcept { return _mm_cvttsd_si32(_mm_set_sd(*p)); }

// Rows r0 .. r0 + 7 at once, one lane each: every lane runs its own chain over the columns from
// n down, and leaves it at its own row.
template <class Carried>
void residuals_rows(const Carried* upper, const Carried* z, std::int64_t n, Carried* out) noexcept
{
    const Lanes lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto n32 = static_cast<std::int32_t>(n);
    for (std::int32_t r0 = 1; r0 <= n32 - 1; r0 += 8) {
        const Lanes r = _mm256_add_epi32(all(r0), lane);
        const Lanes rows = first_lanes(n - r0);  // r <= n - 1
        // upper_index(r, c, n) = row_start + c, with row_start = (r - 1) n - r (r - 1) / 2 - r - 1.
        const Lanes r_less_one = _mm256_sub_epi32(r, all(1));
        const Lanes row_start = _mm256_sub_epi32(
            _mm256_sub_epi32(_mm256_mullo_epi32(r_less_one, all(n32)),
                             _mm256_srli_epi32(_mm256_mullo_epi32(r, r_less_one), 1)),
            _mm256_add_epi32(r, all(1)));
        Lanes e = load(z + (r0 - 1), rows);
        for (std::int32_t c = n32; c >= r0 + 1; --c) {
            const Lanes active = _mm256_and_si256(rows, _mm256_cmpgt_epi32(all(c), r));  // c > r
            const Lanes u = gather(upper, _mm256_add_epi32(row_start, all(c)), active);
            const Lanes next = add_or_sub8<1>(e, mul8(u, all(word_at(z + (c - 1)))));
            e = where(active, next, e);
        }
        store(out + (r0 - 1), rows, e);
    }
}

}  // namespace

namespace lns_rows_avx2 {

void mul(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept { binary_row(a, b, out, count, mul8); }
void add(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept
{
    binary_row(a, b, out, count, add_or_sub8<0>);
}
void sub(const LnsWord* a, const LnsWord* b, LnsWord* out, std::int64_t count) noexcept
{
    binary_row(a, b, out, count, add_or_sub8<1>);
}
void zero_invalid(LnsWord* w, std::int64_t count) noexcept
{
    // Four groups of eight a pass, their comparisons gathered into one mask.
    const Lanes invalid = all(LNS_INVALID);
    const auto invalid_at = [&](std::int64_t k) {
        return equal(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + k)), invalid);
    };
    Lanes found = _mm256_setzero_si256();
    std::int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const Lanes pairs = _mm256_or_si256(_mm256_or_si256(invalid_at(i), invalid_at(i + 8)),
                                            _mm256_or_si256(invalid_at(i + 16), invalid_at(i + 24)));
        found = _mm256_or_si256(found, pairs);
    }
    for (; i < count; i += 8) {  // the lanes beyond the row load as 0, which is not LNS_INVALID
        found = _mm256_or_si256(found, equal(load(w + i, first_lanes(count - i)), invalid));
    }
    if (_mm256_testz_si256(found, found) == 0) [[unlikely]] {
        for (std::int64_t k = 0; k < count; ++k) w[k] = w[k] == LNS_INVALID ? LNS_ZERO : w[k];
    }
}

void exchange(LnsWord* u, LnsWord* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept
{
    exchange_row(u, w, count, kappa, weighted, w_too);
}
void exchange(double* u, double* w, std::int64_t count, LnsWord kappa, LnsWord weighted, bool w_too) noexcept
{
    exchange_row(u, w, count, kappa, weighted, w_too);
}

void rotate(LnsWord* column, LnsWord* rotated, LnsWord* scaled, std::int64_t count, LnsRotation q) noexcept
{
    rotate_column(column, rotated, scaled, count, q);
}
void rotate(double* column, double* rotated, double* scaled, std::int64_t count, LnsRotation q) noexcept
{
    rotate_column(column, rotated, scaled, count, q);
}

void residuals(const LnsWord* upper, const LnsWord* z, std::int64_t n, LnsWord* out) noexcept
{
    residuals_rows(upper, z, n, out);
}
void residuals(const double* upper, const double* z, std::int64_t n, double* out) noexcept
{
    residuals_rows(upper, z, n, out);
}

}  // namespace lns_rows_avx2

LNS_AVX2_FUNCTIONS_END

#endif  // LNS_ROWS_AVX2
