// The Gaussian logarithms as the tables define them: the sum path F(D) = log2(1 + 2^-D) and
// the difference path G(D) = log2(1 - 2^-D), interpolated piecewise quadratically from the
// coefficient tables in fixed point with 14 fraction bits (q14), through truncated multipliers.
//
// These functions are the definition. Additions and subtractions read their results, already
// rounded, from lns_gaussian_log_q10, which the compiler builds from them in lns_gaussian_log.cpp.
#pragma once

#include <cstdint>

#include "lns/lns_tables.h"

inline constexpr std::int64_t LNS_ONE_Q14 = 1 << 14;
inline constexpr std::int64_t LNS_NO_CORRECTION_Q14 = 0x40000;      // D >= 16: F and G are below 2^-15
inline constexpr std::int64_t LNS_DIFF_NEAR_MAX_Q14 = 512;          // D <= 1/32: G straight from diff_near
inline constexpr std::int64_t LNS_DIFF_COTRANSFORM_END_Q14 = 8192;  // D < 1/2: rewritten with D > 1

// The linear term as a truncated multiplier forms it: the exact product without the partial
// product of the two low seven-bit parts. c1, r >= 0.
constexpr std::int64_t truncated_product_linear(std::int64_t c1, std::int64_t r) noexcept
{
    std::int64_t p = c1 * r;
    if ((p >> 14) != ((p - (c1 & 127) * (r & 127)) >> 14)) {
        p -= LNS_ONE_Q14;
    }
    return p >> 14;
}

// The quadratic term: the low seven bits of t do not count; c2 enters the comparison by the low
// seven bits of its two's complement pattern (c2 = -1 gives -2 for every t > 0).
constexpr std::int64_t truncated_product_quadratic(std::int64_t t, std::int64_t c2) noexcept
{
    std::int64_t p = t * c2;
    if ((p >> 14) != (((t & ~std::int64_t{127}) * (c2 & 127)) >> 14)) {
        p -= LNS_ONE_Q14;
    }
    return p >> 14;
}

static_assert(truncated_product_quadratic(0, -1) == 0 && truncated_product_quadratic(262, -1) == -2);
static_assert(truncated_product_quadratic(14480, -1) == -2);

// Where d falls in a path's tables: segment, row, position r inside the row, and k, the top
// four bits of r that select the squared position.
struct LnsTablePosition {
    int segment;
    int row;
    std::int64_t r;
    int k;
};

// Segments 1 .. 4 (0-based) are laid out alike on both paths: segment s covers
// d in [0x4000 << (s - 1), 0x4000 << s), D in [2^(s-1), 2^s), with rows of 0x400 << (s - 1).
constexpr LnsTablePosition upper_segment_position(std::int64_t d_q14) noexcept
{
    int s = 1;
    while (d_q14 >= (std::int64_t{0x4000} << s)) {
        ++s;
    }
    const int row_bits = 10 + (s - 1);
    const std::int64_t start = std::int64_t{0x4000} << (s - 1);
    const std::int64_t r = d_q14 & ((std::int64_t{1} << row_bits) - 1);
    return {s, static_cast<int>((d_q14 - start) >> row_bits), r, static_cast<int>(r >> (row_bits - 4))};
}

// Sum path, 0 <= d < 0x40000: segment 0 is D in [0, 1) with rows of 1/16.
constexpr LnsTablePosition sum_path_position(std::int64_t d_q14) noexcept
{
    if (d_q14 < 0x4000) {
        const std::int64_t r = d_q14 & 0x3FF;
        return {0, static_cast<int>(d_q14 >> 10), r, static_cast<int>(r >> 6)};
    }
    return upper_segment_position(d_q14);
}

// Difference path, 0x2000 <= d < 0x40000: segment 0 is D in [1/2, 1) with rows of 1/32.
constexpr LnsTablePosition difference_path_position(std::int64_t d_q14) noexcept
{
    if (d_q14 < 0x4000) {
        const std::int64_t r = d_q14 & 0x1FF;
        return {0, static_cast<int>((d_q14 - 0x2000) >> 9), r, static_cast<int>(r >> 5)};
    }
    return upper_segment_position(d_q14);
}

// log2(2^M + 2^m) - M in q14 for d = M - m >= 0: c0 - P1 + P2 from the row of d.
constexpr std::int64_t sum_path_correction_q14(std::int64_t d_q14) noexcept
{
    if (d_q14 >= LNS_NO_CORRECTION_Q14) {
        return 0;
    }
    const LnsTablePosition p = sum_path_position(d_q14);
    return sum_c0[p.segment][p.row] - truncated_product_linear(sum_c1[p.segment][p.row], p.r) +
           truncated_product_quadratic(pos_square[p.k], sum_c2[p.segment][p.row]);
}

// log2(2^M - 2^m) - M in q14 for d = M - m > 0, a multiple of 16.
constexpr std::int64_t difference_path_correction_q14(std::int64_t d_q14) noexcept
{
    if (d_q14 <= LNS_DIFF_NEAR_MAX_Q14) {
        return -diff_near[32 - (d_q14 >> 4)];  // next to the pole: G sampled at d itself
    }
    std::int64_t shift_q14 = 0;
    if (d_q14 < LNS_DIFF_COTRANSFORM_END_Q14) {
        // Co-transformation: 2^M - 2^m = (2^M - 2^(M-c)) - (2^m - 2^(m-g)) with c the multiple
        // of 512 just above d and g = c - d; both brackets are read from the tables exactly.
        // The first bracket's log is the new M, the difference of the two logs the new d.
        const std::int64_t h = d_q14 >> 9;
        const std::int64_t l = (d_q14 >> 4) & 31;
        shift_q14 = diff_coarse[h];
        d_q14 += diff_coarse[h] + diff_near[l];
    }
    if (d_q14 >= LNS_NO_CORRECTION_Q14 || d_q14 < 0x2000) {
        return shift_q14;
    }
    const LnsTablePosition p = difference_path_position(d_q14);
    return shift_q14 + diff_c0[p.segment][p.row] + truncated_product_linear(diff_c1[p.segment][p.row], p.r) -
           truncated_product_quadratic(pos_square[p.k], diff_c2[p.segment][p.row]);
}

static_assert(sum_path_correction_q14(0) == 16384);                  // F(0) = 1
static_assert(difference_path_correction_q14(0x4000) == -16384);     // G(1) = -1
static_assert(difference_path_correction_q14(16) == -172511);        // G(1/1024), the near table

// The correction log2(2^M +- 2^m) - M in units of 2^-10 for log fields M and m = M - delta,
// rounded for a result M + correction that is >= 0 and for one that is negative. The sums and
// differences round M + correction to 10 fraction bits, to nearest with ties away from zero;
// M is a whole number of 2^-10, so that is M plus the correction rounded alone: up at a tie
// when the result is >= 0, down when it is negative (the two differ only at a tie).
struct LnsRoundedCorrection {
    std::int16_t for_nonnegative;
    std::int16_t for_negative;
};

// Path 0 the sum path, 1 the difference path (where delta 0 is an exact cancellation).
constexpr LnsRoundedCorrection rounded_correction_q10(int path, int delta) noexcept
{
    const std::int64_t d_q14 = 16 * std::int64_t{delta};
    const std::int64_t c = path == 0 ? sum_path_correction_q14(d_q14)
                                     : (delta == 0 ? 0 : difference_path_correction_q14(d_q14));
    return {static_cast<std::int16_t>((c + 8) >> 4), static_cast<std::int16_t>((c + 7) >> 4)};
}

// Differences of log fields from this one on leave the larger log as it is: one past the last
// delta whose rounded correction is not zero on either path. Stated here so that the table's
// size is known to every user without evaluating the interpolation; lns_gaussian_log.cpp checks it.
inline constexpr int LNS_CORRECTED_DELTAS = 11952;

// lns_gaussian_log_q10.paths[path][delta] = rounded_correction_q10(path, delta); delta =
// LNS_CORRECTED_DELTAS stands for every larger delta (no correction). A plain array, so that
// reading it costs the additions no call in the compiler's eyes.
struct LnsCorrectionTable {
    LnsRoundedCorrection paths[2][LNS_CORRECTED_DELTAS + 1];
};

constexpr LnsCorrectionTable rounded_correction_table() noexcept
{
    LnsCorrectionTable t{};
    for (int path = 0; path < 2; ++path) {
        for (int delta = 0; delta <= LNS_CORRECTED_DELTAS; ++delta) {
            t.paths[path][delta] = rounded_correction_q10(path, delta);
        }
    }
    return t;
}

// Evaluated once, in lns_gaussian_log.cpp, rather than in every file that adds or subtracts.
extern const LnsCorrectionTable lns_gaussian_log_q10;
