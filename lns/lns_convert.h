// Conversions between doubles and LNS words, element by element; in place is allowed.
// The per-word conversions are inline, so the step drivers' loops compile them in place.
#pragma once

#include <bit>
#include <cstdint>

#include "lns/lns_derived_tables.h"
#include "lns/lns_int.h"
#include "lns/lns_word.h"

// The word of x with the log floor((log(|x|) / log(2)) * 1024 + 0.5), computed by the C
// library's log, each step one double operation in this order: the definition of the conversion.
LnsResult lns_word_from_double_by_formula(double x) noexcept;

// The same without calling log for a normal x: the exponent gives 1024 E, and the mantissa m in
// [1, 2) is placed among the boundaries 2^((j + 0.5) / 1024) by its top 11 bits and one
// comparison. The formula's own rounding errors only matter within about 1e-14 of a boundary,
// so the formula decides whenever m lies within 2^-36 of one, and for zero, subnormal,
// infinite and NaN x.
inline LnsResult lns_word_from_double(double x) noexcept
{
    constexpr std::uint64_t mantissa_bits = (std::uint64_t{1} << 52) - 1;
    constexpr double near_boundary = 0x1p-36;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased_exponent == 0 || biased_exponent == 0x7FF) {
        return lns_word_from_double_by_formula(x);
    }
    const double m = std::bit_cast<double>((bits & mantissa_bits) | (std::uint64_t{1023} << 52));
    const int below = lns_log_first_boundary[(bits & mantissa_bits) >> (52 - 11)];
    const double next = lns_log_boundary[below + 1];
    // m may lie on either side of next, the segment's one boundary: its distance either way.
    if (m - lns_log_boundary[below] < near_boundary || (next - m < near_boundary && m - next < near_boundary)) {
        return lns_word_from_double_by_formula(x);
    }
    const std::int32_t log_q10 = (biased_exponent - 1023) * (1 << LNS_FRACTION_BITS) + below + static_cast<std::int32_t>(m >= next);
    return lns_range_limit(log_q10, static_cast<int>(bits >> 63));
}

inline double lns_word_to_double(LnsWord w) noexcept
{
    const LnsDecoded d = lns_decode(w);
    if (d.status == LnsStatus::zero || d.status == LnsStatus::invalid) {
        return 0.0;
    }
    // pow(2, L / 1024) as 2^floor(L / 1024) times pow(2, f / 1024): the scaling is exact, and
    // the table holds pow's own results (the build checks every word against pow).
    const int exponent = d.log_q10 >> LNS_FRACTION_BITS;
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
    const double magnitude = lns_pow2_fraction[d.log_q10 & LNS_FRACTION_MASK] * scale;
    // The sign as the double's sign bit rather than a branch: signs come at random.
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | static_cast<std::uint64_t>(d.sign != 0) << 63);
}

// dst[i] <- word of src[i]; status_dst[i] <- its status unless status_dst is null. count <= 0: nothing.
void lns_from_double(const double* src, int count, double* dst, double* status_dst) noexcept;

// dst[i] <- value of word src[i] (zero and invalid words give +0.0). count <= 0: nothing.
void lns_to_double(const double* src, int count, double* dst) noexcept;
