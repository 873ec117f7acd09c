// Conversions between doubles and LNS words, element by element; in place is allowed.
// The per-word conversions are inline, so the step drivers' loops compile them in place.
#pragma once

#include <bit>
#include <cstdint>
#include <iterator>

#include "lns/lns_derived_tables.h"
#include "lns/lns_int.h"
#include "lns/lns_word.h"

// The word of x with the log floor((log(|x|) / log(2)) * 1024 + 0.5), computed by the C
// library's log, each step one double operation in this order: the definition of the conversion.
LnsResult lns_word_from_double_by_formula(double x) noexcept;

namespace lns_convert_detail {

// The table path's two reads, the segment's first boundary and the next one, in one entry per
// segment of the mantissa's top LNS_SEGMENT_BITS bits: the boundary inside the segment (or the
// first above it) as its mantissa's 52 bits, and how many boundaries lie below the segment, in
// bits 52 and up. Every segment but the last has its boundary in [1, 2), so the exponent is 1's;
// the last, whose boundary lies past 2, has no entry.
inline constexpr int LNS_SEGMENT_BITS = 11;
inline constexpr int LNS_SEGMENTS_WITH_ENTRY = (1 << LNS_SEGMENT_BITS) - 1;
inline constexpr std::uint64_t MANTISSA_BITS = (std::uint64_t{1} << 52) - 1;
// How near a boundary the formula decides (its own rounding errors matter within about 1e-14).
inline constexpr double NEAR_BOUNDARY = 0x1p-36;
static_assert(std::size(lns_log_first_boundary) == std::size_t{1} << LNS_SEGMENT_BITS);
struct LnsSegmentTable {
    std::uint64_t entry[LNS_SEGMENTS_WITH_ENTRY];
};

constexpr LnsSegmentTable segment_table() noexcept
{
    LnsSegmentTable t{};
    for (int i = 0; i < LNS_SEGMENTS_WITH_ENTRY; ++i) {
        const int below = lns_log_first_boundary[i];
        t.entry[i] = (static_cast<std::uint64_t>(below) << 52) | (std::bit_cast<std::uint64_t>(lns_log_boundary[below + 1]) & MANTISSA_BITS);
    }
    return t;
}

// What lets one entry stand for both reads: each segment's next boundary lies in [1, 2), and the
// boundary below each segment lies more than 2^-36 below its start, so that no mantissa of the
// segment is near it and only the next boundary's distance is to be tested.
constexpr bool entries_hold() noexcept
{
    for (int i = 0; i < LNS_SEGMENTS_WITH_ENTRY; ++i) {
        const int below = lns_log_first_boundary[i];
        const double next = lns_log_boundary[below + 1];
        const double start = 1.0 + static_cast<double>(i) / (1 << LNS_SEGMENT_BITS);
        if (next < 1.0 || next >= 2.0 || !(start - lns_log_boundary[below] >= NEAR_BOUNDARY)) {
            return false;
        }
    }
    return true;
}
static_assert(entries_hold());

}  // namespace lns_convert_detail

using lns_convert_detail::LNS_SEGMENT_BITS;
using lns_convert_detail::LNS_SEGMENTS_WITH_ENTRY;
inline constexpr lns_convert_detail::LnsSegmentTable lns_log_segments = lns_convert_detail::segment_table();

// The same without calling log for a normal x: the exponent gives 1024 E, and the mantissa m in
// [1, 2) is placed among the boundaries 2^((j + 0.5) / 1024) by its top 11 bits and one
// comparison. The formula's own rounding errors only matter within about 1e-14 of a boundary,
// so the formula decides whenever m lies within 2^-36 of one, and for zero, subnormal,
// infinite and NaN x.
inline LnsResult lns_word_from_double(double x) noexcept
{
    constexpr std::uint64_t mantissa_bits = lns_convert_detail::MANTISSA_BITS;
    constexpr double near_boundary = lns_convert_detail::NEAR_BOUNDARY;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const auto segment = static_cast<int>((bits & mantissa_bits) >> (52 - LNS_SEGMENT_BITS));
    if (biased_exponent == 0 || biased_exponent == 0x7FF || segment == LNS_SEGMENTS_WITH_ENTRY) {
        return lns_word_from_double_by_formula(x);
    }
    const double m = std::bit_cast<double>((bits & mantissa_bits) | (std::uint64_t{1023} << 52));
    const std::uint64_t entry = lns_log_segments.entry[segment];
    const double next = std::bit_cast<double>((entry & mantissa_bits) | (std::uint64_t{1023} << 52));
    // m may lie on either side of next, the segment's one boundary: its distance either way.
    if (next - m < near_boundary && m - next < near_boundary) {
        return lns_word_from_double_by_formula(x);
    }
    const auto below = static_cast<std::int32_t>(entry >> 52);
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
