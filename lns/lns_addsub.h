// Addition and subtraction. The sum path log2(2^M + 2^m) and the difference path
// log2(2^M - 2^m) are M plus a correction that depends only on the difference of the two log
// fields; the correction, already rounded to 10 fraction bits, is read from the table derived
// from the interpolation (lns_gaussian_log.h), then the result is range-limited.
// Inline, so that the estimators' loops compile them in place. The main path has no
// data-dependent branch: operands from random paths and segments would otherwise cost a
// mispredicted branch per decision. Rare cases leave it by branches marked unlikely.
#pragma once

#include <algorithm>

#include "lns/lns_gaussian_log.h"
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
    const std::int32_t la = lns_log_field(a);
    const std::int32_t lb = lns_log_field(b);
    // LNS_ZERO and LNS_INVALID have the lowest log field, so one test of the smaller log finds
    // both operands' reserved words (and lets the rare numbers with that log go on).
    if (std::min(la, lb) == LNS_LOG_FIELD_MIN && (lns_is_reserved(a) || lns_is_reserved(b))) [[unlikely]] {
        return add_or_sub_reserved(a, b, b_sign_flip);
    }

    const int sa = lns_sign_bit(a);
    const int sb = lns_sign_bit(b) ^ b_sign_flip;
    const int difference_path = sa ^ sb;
    // The larger log and the distance by masks, since which operand is larger comes at random
    // (compilers turn the plain conditional forms into branches).
    const std::int32_t diff = la - lb;
    const std::int32_t b_larger = diff >> 31;  // all bits set when lb > la
    const std::int32_t delta = (diff ^ b_larger) - b_larger;
    const std::int32_t big = la - (diff & b_larger);
    if (delta < difference_path) [[unlikely]] {
        return {LNS_ZERO, LnsStatus::zero};  // equal magnitudes cancel exactly
    }
    // The result takes the sign of the operand with the larger magnitude (on the sum path both agree).
    const int sign = sa ^ (difference_path & b_larger);
    const LnsRoundedCorrection& c = lns_gaussian_log_q10.paths[difference_path][std::min(delta, LNS_CORRECTED_DELTAS)];
    // The two roundings differ only at a tie, where the one for a result >= 0 is larger by one:
    // that result is then > 0 exactly when the unrounded one is >= 0.
    const std::int32_t rounded_up = big + c.for_nonnegative;
    const std::int32_t tie = c.for_nonnegative - c.for_negative;
    const std::int32_t not_positive = (rounded_up - 1) >> 31;  // all bits set when rounded_up <= 0
    return lns_range_limit(rounded_up - (tie & not_positive), sign);
}

}  // namespace lns_addsub_detail

inline LnsResult lns_add_with_status(LnsWord a, LnsWord b) noexcept { return lns_addsub_detail::add_or_sub(a, b, 0); }

inline LnsResult lns_sub_with_status(LnsWord a, LnsWord b) noexcept { return lns_addsub_detail::add_or_sub(a, b, 1); }
