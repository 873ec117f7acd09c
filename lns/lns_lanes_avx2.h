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

// Every lane operation below has one fast path, for lanes none of whose operands has the
// reserved log field, and takes its whole form when any lane has one (LNS_ZERO, LNS_INVALID, or
// a word outside the range with that log): a core is a chain of operations, and how many of them
// overlap is bounded by how many instructions the processor holds in flight, so the common path
// is kept to few instructions. The fast paths give the whole forms' words where they are taken.
[[gnu::always_inline]] inline Lanes low18(Lanes w) noexcept { return _mm256_srai_epi32(_mm256_slli_epi32(w, 14), 14); }
// Bit 18 of w over all bits: -1 or 0.
[[gnu::always_inline]] inline Lanes sign_mask(Lanes w) noexcept { return _mm256_srai_epi32(_mm256_slli_epi32(w, 13), 31); }
// Bits 18 to 31 set where bit 18 of w is 1: the high bits of a negative result's word.
[[gnu::always_inline]] inline Lanes negative_high(Lanes w) noexcept { return _mm256_and_si256(sign_mask(w), all(-0x40000)); }
[[gnu::always_inline]] inline bool any_reserved_log(Lanes la, Lanes lb) noexcept
{
    const Lanes m = equal(_mm256_min_epi32(la, lb), all(LNS_LOG_FIELD_MIN));
    return _mm256_testz_si256(m, m) == 0;
}
// range_limited, high holding the sign's bits 18 to 31, and LNS_ZERO where zero_too is set too.
[[gnu::always_inline]] inline Lanes limited_word(Lanes log_q10, Lanes high, Lanes zero_too) noexcept
{
    const Lanes w = _mm256_or_si256(_mm256_and_si256(_mm256_min_epi32(log_q10, all(LNS_LOG_MAX)), all(0x3FFFF)), high);
    return where(_mm256_or_si256(_mm256_cmpgt_epi32(all(-LNS_LOG_MAX), log_q10), zero_too), all(LNS_ZERO), w);
}

// The whole forms, out of line: the fast paths reach them rarely.
[[gnu::noinline]] inline Lanes mul8_whole(Lanes a, Lanes b) noexcept
{
    const Lanes w = range_limited(_mm256_add_epi32(log_field(a), log_field(b)), _mm256_xor_si256(sign_bit(a), sign_bit(b)));
    const Lanes zero = _mm256_or_si256(equal(a, all(LNS_ZERO)), equal(b, all(LNS_ZERO)));
    const Lanes invalid = _mm256_or_si256(equal(a, all(LNS_INVALID)), equal(b, all(LNS_INVALID)));
    return where(invalid, all(LNS_INVALID), where(zero, all(LNS_ZERO), w));
}
// 0 / 0 and x / 0 are invalid, 0 / x is zero.
[[gnu::noinline]] inline Lanes div8_whole(Lanes a, Lanes b) noexcept
{
    const Lanes w = range_limited(_mm256_sub_epi32(log_field(a), log_field(b)), _mm256_xor_si256(sign_bit(a), sign_bit(b)));
    const Lanes a_zero = equal(a, all(LNS_ZERO));
    const Lanes invalid = _mm256_or_si256(_mm256_or_si256(equal(a, all(LNS_INVALID)), equal(b, all(LNS_INVALID))),
                                          equal(b, all(LNS_ZERO)));
    return where(invalid, all(LNS_INVALID), where(a_zero, all(LNS_ZERO), w));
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

// result where neither operand is LNS_ZERO or LNS_INVALID, the sum or difference of the
// reserved words elsewhere.
template <int SignFlip>
[[gnu::noinline]] inline Lanes with_reserved(Lanes a, Lanes b, Lanes result) noexcept
{
    return where(_mm256_or_si256(is_reserved(a), is_reserved(b)), add_or_sub_reserved<SignFlip>(a, b), result);
}

// The correction table as 32-bit entries: for_nonnegative in the low half, for_negative in the high.
static_assert(sizeof(LnsRoundedCorrection) == 4 && offsetof(LnsRoundedCorrection, for_negative) == 2);
static_assert(sizeof(LnsCorrectionTable) == 4 * 2 * (LNS_CORRECTED_DELTAS + 1));
inline const int* correction_entries() noexcept { return reinterpret_cast<const int*>(&lns_gaussian_log_q10.paths[0][0]); }

template <int SignFlip>
[[gnu::always_inline]] inline Lanes add_or_sub8(Lanes a, Lanes b) noexcept
{
    const Lanes la = low18(a);
    const Lanes lb = low18(b);
    const Lanes sa = sign_mask(a);
    const Lanes sb = sign_mask(b);
    // The signs differ (after b's flip for a difference): the difference path, -1 or 0.
    const Lanes difference_path = SignFlip != 0 ? equal(sa, sb) : _mm256_xor_si256(sa, sb);
    const Lanes diff = _mm256_sub_epi32(la, lb);
    const Lanes b_larger = _mm256_srai_epi32(diff, 31);
    const Lanes delta = _mm256_abs_epi32(diff);
    const Lanes big = _mm256_max_epi32(la, lb);
    // paths[difference path][min(delta, LNS_CORRECTED_DELTAS)], one 32-bit read per lane.
    const Lanes index = _mm256_add_epi32(_mm256_and_si256(difference_path, all(LNS_CORRECTED_DELTAS + 1)),
                                         _mm256_min_epi32(delta, all(LNS_CORRECTED_DELTAS)));
    const Lanes entry = _mm256_i32gather_epi32(correction_entries(), index, 4);
    // Bits 18 to 31 of the result where its sign is 1: the sign of the operand with the larger
    // magnitude (on the sum path both agree). Equal magnitudes on the difference path cancel.
    const Lanes high = _mm256_and_si256(_mm256_xor_si256(sa, _mm256_and_si256(difference_path, b_larger)), all(-0x40000));
    const Lanes cancels = _mm256_and_si256(difference_path, equal(delta, _mm256_setzero_si256()));
    // As in lns_addsub.h: the rounding for a negative result where the one for >= 0 gives <= 0.
    const Lanes rounded_up = _mm256_add_epi32(big, _mm256_srai_epi32(_mm256_slli_epi32(entry, 16), 16));
    const Lanes rounded_down = _mm256_add_epi32(big, _mm256_srai_epi32(entry, 16));
    const Lanes log = where(_mm256_cmpgt_epi32(all(1), rounded_up), rounded_down, rounded_up);
    // range_limited, with the cancellation's zero in the same selection.
    const Lanes result = limited_word(log, high, cancels);
    if (any_reserved_log(la, lb)) [[unlikely]] {
        return with_reserved<SignFlip>(a, b, result);
    }
    return result;
}


// a * b, or a / b: the logs added or subtracted, the result saturated above the range and
// flushed below it. The lane operations are inlined by force: left as calls (as GCC leaves
// them), a row pays a call per operation and cannot overlap one operation's table gather with
// the next one's work.
template <bool Quotient>
[[gnu::always_inline]] inline Lanes mul_or_div8(Lanes a, Lanes b) noexcept
{
    const Lanes la = low18(a);
    const Lanes lb = low18(b);
    if (any_reserved_log(la, lb)) [[unlikely]] {
        return Quotient ? div8_whole(a, b) : mul8_whole(a, b);
    }
    const Lanes log = Quotient ? _mm256_sub_epi32(la, lb) : _mm256_add_epi32(la, lb);
    return limited_word(log, negative_high(_mm256_xor_si256(a, b)), _mm256_setzero_si256());
}
[[gnu::always_inline]] inline Lanes mul8(Lanes a, Lanes b) noexcept { return mul_or_div8<false>(a, b); }
[[gnu::always_inline]] inline Lanes div8(Lanes a, Lanes b) noexcept { return mul_or_div8<true>(a, b); }

// sqrt(a): the log halved toward minus infinity; a negative number is invalid.
[[gnu::noinline]] inline Lanes sqrt8_whole(Lanes a) noexcept
{
    const Lanes w = _mm256_and_si256(_mm256_srai_epi32(log_field(a), 1), all(0x3FFFF));
    const Lanes invalid = _mm256_or_si256(equal(a, all(LNS_INVALID)), equal(sign_bit(a), all(1)));
    return where(equal(a, all(LNS_ZERO)), all(LNS_ZERO), where(invalid, all(LNS_INVALID), w));
}
[[gnu::always_inline]] inline Lanes sqrt8(Lanes a) noexcept
{
    const Lanes la = low18(a);
    // A negative operand (bit 18) or a reserved log takes the whole form.
    const Lanes rare = _mm256_or_si256(_mm256_and_si256(a, all(0x40000)), equal(la, all(LNS_LOG_FIELD_MIN)));
    if (_mm256_testz_si256(rare, rare) == 0) [[unlikely]] {
        return sqrt8_whole(a);
    }
    return _mm256_and_si256(_mm256_srai_epi32(la, 1), all(0x3FFFF));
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
