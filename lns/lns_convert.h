// Conversions between doubles and LNS words, element by element; in place is allowed.
// The per-word conversions are inline, so the step drivers' loops compile them in place.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "lns/lns_derived_tables.h"
#include "lns/lns_int.h"
#include "lns/lns_word.h"

// floor((log(magnitude) / log(2)) * 1024 + 0.5) with the C library's log, each step one double
// operation in this order: the definition of a word's log.
double lns_log_q10_by_formula(double magnitude) noexcept;

// The same without calling log for a normal magnitude: the exponent gives 1024 E, and the
// mantissa m in [1, 2) is placed among the boundaries 2^((j + 0.5) / 1024) by its top 11 bits
// and one comparison. The formula's own rounding errors only matter within about 1e-14 of a
// boundary, so the formula decides whenever m lies within 2^-36 of one, and for subnormal,
// infinite and NaN magnitudes.
inline double lns_log_q10_of_magnitude(double magnitude) noexcept
{
    constexpr std::uint64_t mantissa_bits = (std::uint64_t{1} << 52) - 1;
    constexpr double near_boundary = 0x1p-36;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);  // a NaN may carry a sign
    if (biased_exponent == 0 || biased_exponent == 0x7FF) {
        return lns_log_q10_by_formula(magnitude);
    }
    const double m = std::bit_cast<double>((bits & mantissa_bits) | (std::uint64_t{1023} << 52));
    const int below = lns_log_first_boundary[(bits & mantissa_bits) >> (52 - 11)];
    const double next = lns_log_boundary[below + 1];
    if (m - lns_log_boundary[below] < near_boundary || next - m < near_boundary) {
        return lns_log_q10_by_formula(magnitude);
    }
    return 1024.0 * (biased_exponent - 1023) + below + (m >= next ? 1 : 0);
}

inline LnsResult lns_word_from_double(double x) noexcept
{
    if (x == 0.0) {
        return {LNS_ZERO, LnsStatus::zero};
    }
    // x < 0 and NaN take the negative branch; a NaN log fails both range tests and its
    // truncation gives INT32_MIN, whose log field is zero: the word of -1.0.
    const int sign = x > 0.0 ? 0 : 1;
    const double log_q10 = lns_log_q10_of_magnitude(std::fabs(x));  // -x for x < 0, without a branch
    if (log_q10 > LNS_LOG_MAX) {
        return {lns_signed_word(LNS_LOG_MAX, sign), static_cast<LnsStatus>(sign + 4)};
    }
    if (log_q10 < -LNS_LOG_MAX) {
        return {LNS_ZERO, static_cast<LnsStatus>(sign + 6)};
    }
    return {lns_signed_word(trunc_to_int32(log_q10), sign), static_cast<LnsStatus>(sign)};
}

inline double lns_word_to_double(LnsWord w) noexcept
{
    const LnsDecoded d = lns_decode(w);
    if (d.status == LnsStatus::zero || d.status == LnsStatus::invalid) {
        return 0.0;
    }
    // pow(2, L / 1024) as 2^floor(L / 1024) times pow(2, f / 1024): the scaling is exact, and
    // the table holds pow's own results (the build checks every word against pow).
    const int exponent = d.log_q10 >> 10;
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
    const double magnitude = lns_pow2_fraction[d.log_q10 & 1023] * scale;
    return d.sign == 0 ? magnitude : -magnitude;
}

// dst[i] <- word of src[i]; status_dst[i] <- its status unless status_dst is null. count <= 0: nothing.
void lns_from_double(const double* src, int count, double* dst, double* status_dst) noexcept;

// dst[i] <- value of word src[i] (zero and invalid words give +0.0). count <= 0: nothing.
void lns_to_double(const double* src, int count, double* dst) noexcept;
