// Truncation of doubles to the 32-bit integers that carry LNS words, written once.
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

static_assert(trunc_to_int32(-0.7) == 0 && trunc_to_int32(1024.9) == 1024);
static_assert(trunc_to_int32(2147483648.0) == INT32_MIN && trunc_to_int32(-2147483648.9) == INT32_MIN);
static_assert(trunc_to_int32(2147483647.5) == 2147483647);
