// Integer semantics of the LNS model, written once: truncation of doubles, floor shifts, rounding.
#pragma once

#include <cstdint>
#include <type_traits>

// Toward zero; a NaN or a value outside int32 gives INT32_MIN, never undefined behaviour.
// On x86-64 that is exactly what the truncating conversion instruction returns, so it is used
// as it stands; the asm keeps a compiler from folding it for constants with other rules.
// Elsewhere, values in (-2^31 - 1, -2^31] truncate to INT32_MIN as well, so one test of the
// magnitude serves both ends.
constexpr std::int32_t trunc_to_int32(double x) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (!std::is_constant_evaluated()) {
        std::int32_t t;
        asm("cvttsd2si %1, %0" : "=r"(t) : "x"(x));
        return t;
    }
#endif
    const double magnitude = x < 0.0 ? -x : x;
    const bool in_range = magnitude < 2147483648.0;  // false for a NaN
    return static_cast<std::int32_t>(in_range ? x : -2147483648.0);
}

// floor(v / 2^n) for n in 0..62: an arithmetic shift, also for negative v.
constexpr std::int64_t shift_right_floor(std::int64_t v, int n) noexcept
{
    return v >= 0 ? v >> n : -((-v - 1) >> n) - 1;
}

// Drops 4 fraction bits: to nearest, ties away from zero, the same for both signs.
// For v < 0, -((-v + 8) >> 4) equals (v + 7) >> 4, so one shift serves both signs without a branch.
constexpr std::int32_t round_q14_to_q10_away(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>((v + 8 - static_cast<std::int64_t>(v < 0)) >> 4);
}

static_assert(trunc_to_int32(-0.7) == 0 && trunc_to_int32(1024.9) == 1024);
static_assert(trunc_to_int32(2147483648.0) == INT32_MIN && trunc_to_int32(-2147483648.9) == INT32_MIN);
static_assert(trunc_to_int32(2147483647.5) == 2147483647);
static_assert(shift_right_floor(-3, 1) == -2 && shift_right_floor(3, 1) == 1);
static_assert(round_q14_to_q10_away(8) == 1 && round_q14_to_q10_away(-8) == -1);
static_assert(round_q14_to_q10_away(7) == 0 && round_q14_to_q10_away(-7) == 0);
static_assert(round_q14_to_q10_away(24) == 2 && round_q14_to_q10_away(-24) == -2);
static_assert(round_q14_to_q10_away(-9) == -1 && round_q14_to_q10_away(-23) == -1);
