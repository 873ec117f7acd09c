// The lane kernels in AVX2: eight LNS operations at once in the int32 lanes, the word forms of
// lns_muldiv.h and lns_addsub.h step for step, with every choice made by masks; and the lane
// arithmetic of lns/lns_lanes.h on them (LnsLanesAvx2, the same words as LnsLanesScalar).
// Included only by files that call these kernels from their own AVX2 functions (after the CPU
// check of lns/lns_rows.h): every function here is compiled for AVX2 and is never reached by a
// scalar caller, so no copy of it can run where AVX2 is missing. Built where lns_rows_avx2.h
// defines LNS_ROWS_AVX2.
#pragma once

#include <bit>

#include "lns/lns_lanes.h"
#include "lns/lns_rows.h"
#include "lns/lns_rows_avx2.h"

#if defined(LNS_ROWS_AVX2)

#include <immintrin.h>

#include <cstddef>

#include "lns/lns_convert.h"
#include "lns/lns_gaussian_log.h"

LNS_AVX2_FUNCTIONS_BEGIN

namespace lns_lanes_avx2 {

using Lanes = __m256i;

inline Lanes all(std::int32_t x) noexcept { return _mm256_set1_epi32(x); }
inline Lanes where(Lanes mask, Lanes if_set, Lanes otherwise) noexcept { return _mm256_blendv_epi8(otherwise, if_set, mask); }
inline Lanes equal(Lanes a, Lanes b) noexcept { return _mm256_cmpeq_epi32(a, b); }

// Bits 17 .. 0 read as an 18-bit two's complement number; bit 18 as 0 or 1.
inline Lanes log_field(Lanes w) noexcept
{
    return _mm256_sub_epi32(_mm256_xor_si256(_mm256_and_si256(w, all(0x3FFFF)), all(0x20000)), all(0x20000));
}
inline Lanes sign_bit(Lanes w) noexcept { return _mm256_and_si256(_mm256_srli_epi32(w, 18), all(1)); }

// Bits 17 .. 0 of L, and bits 18 to 31 set where the sign is 1.
inline Lanes signed_word(Lanes log_q10, Lanes sign) noexcept
{
    const Lanes high = _mm256_and_si256(_mm256_sub_epi32(_mm256_setzero_si256(), sign), all(-0x40000));
    return _mm256_or_si256(_mm256_and_si256(log_q10, all(0x3FFFF)), high);
}

// Saturates above the range, flushes to zero below it.
inline Lanes range_limited(Lanes log_q10, Lanes sign) noexcept
{
    const Lanes w = signed_word(_mm256_min_epi32(log_q10, all(LNS_LOG_MAX)), sign);
    return where(_mm256_cmpgt_epi32(all(-LNS_LOG_MAX), log_q10), all(LNS_ZERO), w);
}

inline Lanes is_reserved(Lanes w) noexcept { return equal(_mm256_andnot_si256(all(0x40000), w), all(0x20000)); }

// The two lane operations are inlined by force: left as calls (as GCC leaves them), a row pays a
// call per operation and cannot overlap one operation's table gather with the next one's work.
[[gnu::always_inline]] inline Lanes mul8(Lanes a, Lanes b) noexcept
{
    const Lanes w = range_limited(_mm256_add_epi32(log_field(a), log_field(b)), _mm256_xor_si256(sign_bit(a), sign_bit(b)));
    const Lanes zero = _mm256_or_si256(equal(a, all(LNS_ZERO)), equal(b, all(LNS_ZERO)));
    const Lanes invalid = _mm256_or_si256(equal(a, all(LNS_INVALID)), equal(b, all(LNS_INVALID)));
    return where(invalid, all(LNS_INVALID), where(zero, all(LNS_ZERO), w));
}

// a + b or a - b where an operand is LNS_ZERO or LNS_INVALID.
template <int SignFlip>
inline Lanes add_or_sub_reserved(Lanes a, Lanes b) noexcept
{
    Lanes b_term = b;
    if constexpr (SignFlip != 0) {
        const Lanes negative = equal(sign_bit(b), all(1));
        b_term = where(negative, _mm256_and_si256(b, all(0x3FFFF)), _mm256_or_si256(b, all(-0x40000)));
    }
    const Lanes a_zero = equal(a, all(LNS_ZERO));
    const Lanes both_zero = _mm256_and_si256(a_zero, equal(b, all(LNS_ZERO)));
    const Lanes invalid = _mm256_or_si256(equal(a, all(LNS_INVALID)), equal(b, all(LNS_INVALID)));
    return where(invalid, all(LNS_INVALID), where(both_zero, all(LNS_ZERO), where(a_zero, b_term, a)));
}

// The correction table as 32-bit entries: for_nonnegative in the low half, for_negative in the high.
static_assert(sizeof(LnsRoundedCorrection) == 4 && offsetof(LnsRoundedCorrection, for_negative) == 2);
static_assert(sizeof(LnsCorrectionTable) == 4 * 2 * (LNS_CORRECTED_DELTAS + 1));
inline const int* correction_entries() noexcept { return reinterpret_cast<const int*>(&lns_gaussian_log_q10.paths[0][0]); }

template <int SignFlip>
[[gnu::always_inline]] inline Lanes add_or_sub8(Lanes a, Lanes b) noexcept
{
    const Lanes la = log_field(a);
    const Lanes lb = log_field(b);
    const Lanes sa = sign_bit(a);
    const Lanes sb = SignFlip != 0 ? _mm256_xor_si256(sign_bit(b), all(1)) : sign_bit(b);
    const Lanes difference_path = _mm256_xor_si256(sa, sb);
    const Lanes diff = _mm256_sub_epi32(la, lb);
    const Lanes b_larger = _mm256_srai_epi32(diff, 31);
    const Lanes delta = _mm256_abs_epi32(diff);
    const Lanes big = _mm256_sub_epi32(la, _mm256_and_si256(diff, b_larger));
    const Lanes sign = _mm256_xor_si256(sa, _mm256_and_si256(difference_path, b_larger));
    // paths[difference_path][min(delta, LNS_CORRECTED_DELTAS)], one 32-bit read per lane.
    const Lanes path_start = _mm256_and_si256(_mm256_sub_epi32(_mm256_setzero_si256(), difference_path),
                                              all(LNS_CORRECTED_DELTAS + 1));
    const Lanes index = _mm256_add_epi32(path_start, _mm256_min_epi32(delta, all(LNS_CORRECTED_DELTAS)));
    const Lanes entry = _mm256_i32gather_epi32(correction_entries(), index, 4);
    const Lanes for_nonnegative = _mm256_srai_epi32(_mm256_slli_epi32(entry, 16), 16);
    const Lanes for_negative = _mm256_srai_epi32(entry, 16);
    // As in lns_addsub.h: the rounding for a negative result where the one for >= 0 gives <= 0.
    const Lanes rounded_up = _mm256_add_epi32(big, for_nonnegative);
    const Lanes tie = _mm256_sub_epi32(for_nonnegative, for_negative);
    const Lanes not_positive = _mm256_srai_epi32(_mm256_sub_epi32(rounded_up, all(1)), 31);
    Lanes w = range_limited(_mm256_sub_epi32(rounded_up, _mm256_and_si256(tie, not_positive)), sign);
    w = where(_mm256_cmpgt_epi32(difference_path, delta), all(LNS_ZERO), w);  // equal magnitudes cancel
    const Lanes reserved = _mm256_or_si256(is_reserved(a), is_reserved(b));
    if (_mm256_testz_si256(reserved, reserved) == 0) [[unlikely]] {
        w = where(reserved, add_or_sub_reserved<SignFlip>(a, b), w);
    }
    return w;
}

// a / b: the logs subtracted; 0 / 0 and x / 0 are invalid, 0 / x is zero.
[[gnu::always_inline]] inline Lanes div8(Lanes a, Lanes b) noexcept
{
    const Lanes w = range_limited(_mm256_sub_epi32(log_field(a), log_field(b)), _mm256_xor_si256(sign_bit(a), sign_bit(b)));
    const Lanes a_zero = equal(a, all(LNS_ZERO));
    const Lanes invalid = _mm256_or_si256(_mm256_or_si256(equal(a, all(LNS_INVALID)), equal(b, all(LNS_INVALID))),
                                          equal(b, all(LNS_ZERO)));
    return where(invalid, all(LNS_INVALID), where(a_zero, all(LNS_ZERO), w));
}

// sqrt(a): the log halved toward minus infinity; a negative number is invalid.
[[gnu::always_inline]] inline Lanes sqrt8(Lanes a) noexcept
{
    const Lanes w = _mm256_and_si256(_mm256_srai_epi32(log_field(a), 1), all(0x3FFFF));
    const Lanes invalid = _mm256_or_si256(equal(a, all(LNS_INVALID)), equal(sign_bit(a), all(1)));
    return where(equal(a, all(LNS_ZERO)), all(LNS_ZERO), where(invalid, all(LNS_INVALID), w));
}

// lns_order_key lane by lane.
[[gnu::always_inline]] inline Lanes order_key8(Lanes w) noexcept
{
    const Lanes magnitude = _mm256_add_epi32(log_field(w), all(1 << 18));
    const Lanes negative = equal(sign_bit(w), all(1));
    const Lanes key = where(negative, _mm256_sub_epi32(_mm256_setzero_si256(), magnitude), magnitude);
    return where(is_reserved(w), _mm256_setzero_si256(), key);
}

// A lane value as its vectors of eight.
inline constexpr int VECTORS = LNS_LANES / 8;
static_assert(LNS_LANES % 8 == 0);
inline Lanes vector_of(const std::int32_t* lanes, int v) noexcept
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes) + v);
}
inline void put_vector(std::int32_t* lanes, int v, Lanes x) noexcept
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes) + v, x);
}

}  // namespace lns_lanes_avx2

// The lane arithmetic of lns/lns_lanes.h, eight lanes an instruction. Its operations are inlined
// into the AVX2 function that runs a core on it (lns_lanes_run_avx2, flattened); a call that a
// compiler leaves out of line is an AVX2 function too, reached only from there.
struct LnsLanesAvx2 {
    using Value = LnsLanes;
    using Carried = LnsLanes;
    using Mask = LnsLaneMask;

    Value mul(Value a, Value b) const noexcept { return binary(a, b, lns_lanes_avx2::mul8); }
    Value div(Value a, Value b) const noexcept { return binary(a, b, lns_lanes_avx2::div8); }
    Value add(Value a, Value b) const noexcept { return binary(a, b, lns_lanes_avx2::add_or_sub8<0>); }
    Value sub(Value a, Value b) const noexcept { return binary(a, b, lns_lanes_avx2::add_or_sub8<1>); }
    Value sqrt(Value a) const noexcept
    {
        using namespace lns_lanes_avx2;
        Value r;
        for (int v = 0; v < VECTORS; ++v) {
            put_vector(r.w, v, sqrt8(vector_of(a.w, v)));
        }
        return r;
    }
    Value from_double(double x) const noexcept { return LnsLanesScalar::broadcast(lns_word_from_double(x).word); }

    Mask less(Value a, Value b) const noexcept
    {
        using namespace lns_lanes_avx2;
        Mask m;
        for (int v = 0; v < VECTORS; ++v) {
            put_vector(m.m, v, _mm256_cmpgt_epi32(order_key8(vector_of(b.w, v)), order_key8(vector_of(a.w, v))));
        }
        return m;
    }
    Value select(const Mask& where, Value if_set, Value otherwise) const noexcept
    {
        using namespace lns_lanes_avx2;
        Value r;
        for (int v = 0; v < VECTORS; ++v) {
            put_vector(r.w, v, lns_lanes_avx2::where(vector_of(where.m, v), vector_of(if_set.w, v), vector_of(otherwise.w, v)));
        }
        return r;
    }
    bool any(const Mask& where) const noexcept
    {
        using namespace lns_lanes_avx2;
        Lanes m = vector_of(where.m, 0);
        for (int v = 1; v < VECTORS; ++v) {
            m = _mm256_or_si256(m, vector_of(where.m, v));
        }
        return _mm256_testz_si256(m, m) == 0;
    }
    bool all(const Mask& where) const noexcept
    {
        using namespace lns_lanes_avx2;
        Lanes m = vector_of(where.m, 0);
        for (int v = 1; v < VECTORS; ++v) {
            m = _mm256_and_si256(m, vector_of(where.m, v));
        }
        return _mm256_movemask_epi8(m) == -1;
    }

    Value load(Carried c) const noexcept { return c; }
    Carried store(Value a) const noexcept { return a; }

private:
    using Lanes = __m256i;
    // op on each vector of eight; the vectors are independent, so their work overlaps.
    template <class Op>
    [[gnu::always_inline]] static Value binary(const Value& a, const Value& b, Op op) noexcept
    {
        using namespace lns_lanes_avx2;
        Value r;
        for (int v = 0; v < VECTORS; ++v) {
            put_vector(r.w, v, op(vector_of(a.w, v), vector_of(b.w, v)));
        }
        return r;
    }
};

static_assert(CoreArithmetic<LnsLanesAvx2>);

LNS_AVX2_FUNCTIONS_END

// A core on the lane arithmetic, with every call inside it inlined into one AVX2 function:
// the core's text is compiled for AVX2 only here, where the CPU check has been made.
template <template <class> class Arrays, class Core>
[[gnu::target("avx2"), gnu::flatten]] void lns_lanes_run_avx2(const Arrays<LnsLanesScalar>& arrays, Core core) noexcept
{
    core(LnsLanesAvx2{}, std::bit_cast<Arrays<LnsLanesAvx2>>(arrays));
}

#endif  // LNS_ROWS_AVX2

// core(ar, arrays) in the lane arithmetic: eight lanes an instruction where lns_row_path() is
// avx2, else the scalar form; the words are the same. Arrays<A> must hold CarriedOf<A> only, so
// that the arrays of both forms are one layout.
template <template <class> class Arrays, class Core>
void lns_lanes_run(const Arrays<LnsLanesScalar>& arrays, Core core) noexcept
{
#if defined(LNS_ROWS_AVX2)
    if (lns_row_path() == LnsRowPath::avx2) {
        lns_lanes_run_avx2(arrays, core);
        return;
    }
#endif
    core(LnsLanesScalar{}, arrays);
}
