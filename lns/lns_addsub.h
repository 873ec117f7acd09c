// Addition and subtraction. The sum path log2(2^M + 2^m) and the difference path
// log2(2^M - 2^m) are M plus a correction that depends only on the difference of the two log
// fields; the correction is read from the table derived from the interpolation
// (lns_gaussian_log.h), then the result is rounded to 10 fraction bits and range-limited.
// Inline, so that the estimators' loops compile them in place. The main path has no data-dependent branch: operands from random paths and segments would
// otherwise cost a mispredicted branch per decision.
#pragma once

#include "lns/lns_derived_tables.h"
#include "lns/lns_int.h"
#include "lns/lns_word.h"

namespace lns_addsub_detail {

// The word with its sign inverted, as subtraction from zero gives it.
constexpr LnsResult negated(LnsWord b) noexcept
{
    if (lns_sign_bit(b) == 1) {
        return {b & 0x3FFFF, LnsStatus::pos};
    }
    return {static_cast<LnsWord>(static_cast<std::uint32_t>(b) | 0xFFFC0000U), LnsStatus::neg};
}

// a + b or a - b when an operand is LNS_ZERO or LNS_INVALID.
constexpr LnsResult add_or_sub_reserved(LnsWord a, LnsWord b, int b_sign_flip) noexcept
{
    if (a == LNS_INVALID || b == LNS_INVALID) {
        return {LNS_INVALID, LnsStatus::invalid};
    }
    if (a == LNS_ZERO) {
        if (b == LNS_ZERO) {
            return {LNS_ZERO, LnsStatus::zero};
        }
        return b_sign_flip != 0 ? negated(b) : LnsResult{b, static_cast<LnsStatus>(lns_sign_bit(b))};
    }
    return {a, static_cast<LnsStatus>(lns_sign_bit(a))};  // b is LNS_ZERO
}

// a + b, or a - b when b_sign_flip is 1.
inline LnsResult add_or_sub(LnsWord a, LnsWord b, int b_sign_flip) noexcept
{
    if (lns_is_reserved(a) || lns_is_reserved(b)) {
        return add_or_sub_reserved(a, b, b_sign_flip);
    }

    const int sa = lns_sign_bit(a);
    const int sb = lns_sign_bit(b) ^ b_sign_flip;
    const std::int32_t la = lns_log_field(a);
    const std::int32_t lb = lns_log_field(b);
    const int difference_path = sa ^ sb;
    // The larger log and the distance by masks: which operand is larger comes at random.
    const std::int32_t diff = la - lb;
    const std::int32_t b_larger = diff >> 31;  // all bits set when lb > la
    const std::int32_t delta = (diff ^ b_larger) - b_larger;
    const std::int32_t big = la - (diff & b_larger);
    if (difference_path != 0 && delta == 0) {
        return {LNS_ZERO, LnsStatus::zero};  // equal magnitudes cancel exactly
    }
    // The result takes the sign of the operand with the larger magnitude (on the sum path both agree).
    const int sign = sa ^ (difference_path & b_larger);
    const std::int32_t row = delta < LNS_CORRECTED_DELTAS ? delta : LNS_CORRECTED_DELTAS;
    const std::int64_t v_q14 = 16 * static_cast<std::int64_t>(big) + lns_gaussian_log_q14[difference_path][row];
    return lns_range_limit(round_q14_to_q10_away(v_q14), sign);
}

}  // namespace lns_addsub_detail

inline LnsResult lns_add_with_status(LnsWord a, LnsWord b) noexcept { return lns_addsub_detail::add_or_sub(a, b, 0); }

inline LnsResult lns_sub_with_status(LnsWord a, LnsWord b) noexcept { return lns_addsub_detail::add_or_sub(a, b, 1); }
