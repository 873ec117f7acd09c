// Conversions between doubles and LNS words, and the unpack/pack of single words.
#include "lns/lns_convert.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "lns/lns_derived_tables.h"
#include "lns/lns_int.h"

namespace {

constexpr double LN_2 = 0.6931471805599453;  // the double nearest ln 2, as log(2.0) gives it

// floor(log2(magnitude) * 1024 + 0.5), each step one double operation in this order.
double log_q10_by_formula(double magnitude) noexcept
{
    return std::floor((std::log(magnitude) / LN_2) * 1024.0 + 0.5);
}

// The same for a normal magnitude without calling log: the exponent gives 1024 E, and the
// mantissa m in [1, 2) is placed among the boundaries 2^((j + 0.5) / 1024) by its top 11 bits
// and one comparison. The formula's own rounding errors only matter within about 1e-14 of a
// boundary, so the formula decides whenever m lies within 2^-36 of one.
double log_q10_of_magnitude(double magnitude) noexcept
{
    constexpr std::uint64_t mantissa_bits = (std::uint64_t{1} << 52) - 1;
    constexpr double near_boundary = 0x1p-36;
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);  // a NaN may carry a sign
    if (biased_exponent == 0 || biased_exponent == 0x7FF) {
        return log_q10_by_formula(magnitude);  // subnormal, infinite or NaN
    }
    const double m = std::bit_cast<double>((bits & mantissa_bits) | (std::uint64_t{1023} << 52));
    const int below = lns_log_first_boundary[(bits & mantissa_bits) >> (52 - 11)];
    const double next = lns_log_boundary[below + 1];
    const double previous = lns_log_boundary[below];
    if (m - previous < near_boundary || next - m < near_boundary) {
        return log_q10_by_formula(magnitude);
    }
    return 1024.0 * (biased_exponent - 1023) + below + (m >= next ? 1 : 0);
}

}  // namespace

LnsResult lns_word_from_double(double x) noexcept
{
    if (x == 0.0) {
        return {LNS_ZERO, LnsStatus::zero};
    }
    // x < 0 and NaN take the negative branch; a NaN log fails both range tests and its
    // truncation gives INT32_MIN, whose log field is zero: the word of -1.0.
    const int sign = x > 0.0 ? 0 : 1;
    const double log_q10 = log_q10_of_magnitude(sign == 0 ? x : -x);
    if (log_q10 > LNS_LOG_MAX) {
        const auto s = static_cast<LnsStatus>(sign + 4);
        return {lns_encode(LNS_LOG_MAX, s), s};
    }
    if (log_q10 < -LNS_LOG_MAX) {
        return {LNS_ZERO, static_cast<LnsStatus>(sign + 6)};
    }
    const auto s = static_cast<LnsStatus>(sign);
    return {lns_encode(trunc_to_int32(log_q10), s), s};
}

double lns_word_to_double(LnsWord w) noexcept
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

void lns_from_double(const double* src, int count, double* dst, double* status_dst) noexcept
{
    for (int i = 0; i < count; ++i) {
        const LnsResult r = lns_word_from_double(src[i]);
        dst[i] = r.word;
        if (status_dst != nullptr) {
            status_dst[i] = static_cast<double>(r.status);
        }
    }
}

void lns_to_double(const double* src, int count, double* dst) noexcept
{
    for (int i = 0; i < count; ++i) {
        dst[i] = lns_word_to_double(trunc_to_int32(src[i]));
    }
}

void lns_unpack(double word, double& log, double& status) noexcept
{
    const LnsWord w = trunc_to_int32(word);
    const LnsDecoded d = lns_decode(w);
    const bool reserved = d.status == LnsStatus::zero || d.status == LnsStatus::invalid;
    log = reserved ? static_cast<double>(w) : static_cast<double>(d.log_q10);
    status = static_cast<double>(d.status);
}

void lns_pack(double log, double status, double& word, double& status_out) noexcept
{
    const std::int32_t s = trunc_to_int32(status);
    word = lns_encode(trunc_to_int32(log), static_cast<LnsStatus>(s));
    status_out = s;
}
