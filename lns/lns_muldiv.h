// Multiplication, division and square root: exact integer arithmetic on the logs. Inline, so
// that the estimators' loops compile them in place.
#pragma once

#include "lns/lns_word.h"

inline LnsResult lns_mul_with_status(LnsWord a, LnsWord b) noexcept
{
    if (a == LNS_INVALID || b == LNS_INVALID) {
        return {LNS_INVALID, LnsStatus::invalid};
    }
    if (a == LNS_ZERO || b == LNS_ZERO) {
        return {LNS_ZERO, LnsStatus::zero};
    }
    return lns_range_limit(static_cast<std::int64_t>(lns_log_field(a)) + lns_log_field(b),
                           lns_sign_bit(a) ^ lns_sign_bit(b));
}

inline LnsResult lns_div_with_status(LnsWord a, LnsWord b) noexcept
{
    if (a == LNS_INVALID || b == LNS_INVALID) {
        return {LNS_INVALID, LnsStatus::invalid};
    }
    if (a == LNS_ZERO) {
        // 0 / 0 is undefined; 0 / x is zero.
        return b == LNS_ZERO ? LnsResult{LNS_INVALID, LnsStatus::invalid} : LnsResult{LNS_ZERO, LnsStatus::zero};
    }
    if (b == LNS_ZERO) {
        return {LNS_INVALID, LnsStatus::invalid};
    }
    return lns_range_limit(static_cast<std::int64_t>(lns_log_field(a)) - lns_log_field(b),
                           lns_sign_bit(a) ^ lns_sign_bit(b));
}

inline LnsResult lns_sqrt_with_status(LnsWord a) noexcept
{
    if (a == LNS_INVALID) {
        return {LNS_INVALID, LnsStatus::invalid};
    }
    if (a == LNS_ZERO) {
        return {LNS_ZERO, LnsStatus::zero};
    }
    if (lns_sign_bit(a) == 1) {
        return {LNS_INVALID, LnsStatus::invalid};
    }
    // Halving rounds toward minus infinity (an arithmetic shift); the result stays in range.
    return {lns_encode(lns_log_field(a) >> 1, LnsStatus::pos), LnsStatus::pos};
}
