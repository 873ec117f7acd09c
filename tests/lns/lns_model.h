// Slow reference model of LNS words, products and sums for the tests. It shares no code with
// the library: decoding, encoding, segment search and the truncated products are written out
// again, step by step, and the coefficients come from the separate copy in lns_model_tables.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "tests/lns/lns_model_tables.h"

struct ModelResult {
    std::int32_t word;
    int status;  // 0 pos, 1 neg, 2 zero, 3 invalid, 4/5 overflow, 6/7 underflow
};

inline constexpr std::int32_t model_zero = 0x20000;
inline constexpr std::int32_t model_invalid = 0x60000;

struct ModelNumber {
    bool zero, invalid;
    int sign;
    std::int64_t log_q10;
};

inline ModelNumber model_decode(std::int32_t w)
{
    if (w == model_zero) return {true, false, 0, 0};
    if (w == model_invalid) return {false, true, 1, 0};
    const std::uint32_t bits = static_cast<std::uint32_t>(w);
    const int sign = (bits & 0x40000U) != 0 ? 1 : 0;
    std::int64_t log = bits & 0x3FFFFU;
    if (log >= 0x20000) log -= 0x40000;
    return {false, false, sign, log};
}

// The carried integer of an in-range log under sign 0 or 1.
inline std::int32_t model_carried(int sign, std::int64_t log_q10)
{
    const std::int64_t code = log_q10 < 0 ? log_q10 + 0x40000 : log_q10;  // 18-bit field
    return static_cast<std::int32_t>(sign == 0 ? code : code - 0x40000);
}

inline ModelResult model_limit(int sign, std::int64_t log_q10)
{
    if (log_q10 > 131071) return {model_carried(sign, 131071), 4 + sign};
    if (log_q10 < -131071) return {model_zero, 6 + sign};
    return {model_carried(sign, log_q10), sign};
}

// floor(p / 2^n), by division and correction rather than by a shift.
inline std::int64_t model_floor_div(std::int64_t p, int n)
{
    const std::int64_t den = std::int64_t{1} << n;
    std::int64_t q = p / den;
    if (p % den != 0 && p < 0) --q;
    return q;
}

// The linear product as the truncated multiplier forms it.
inline std::int64_t model_p1(std::int64_t c1, std::int64_t r)
{
    std::int64_t p = c1 * r;
    const std::int64_t low = (c1 % 128) * (r % 128);
    if (model_floor_div(p, 14) != model_floor_div(p - low, 14)) p -= 16384;
    return model_floor_div(p, 14);
}

// The quadratic product as the truncated multiplier forms it.
inline std::int64_t model_p2(std::int64_t t, std::int64_t c2)
{
    std::int64_t p = t * c2;
    const std::int64_t t_high = t - t % 128;
    const std::int64_t c2_low = static_cast<std::int64_t>(static_cast<std::uint64_t>(c2) & 127U);
    if (model_floor_div(p, 14) != model_floor_div(t_high * c2_low, 14)) p -= 16384;
    return model_floor_div(p, 14);
}

// One segment of an interpolation path: [start, start + 16 rows), rows 2^row_bits wide.
struct ModelSegment {
    std::int64_t start;
    int row_bits;
};

inline constexpr ModelSegment model_sum_segments[5] = {{0, 10}, {0x4000, 10}, {0x8000, 11}, {0x10000, 12}, {0x20000, 13}};
inline constexpr ModelSegment model_diff_segments[5] = {{0x2000, 9}, {0x4000, 10}, {0x8000, 11}, {0x10000, 12}, {0x20000, 13}};

// The interpolated correction for d (units of 2^-14); false when d lies beyond the last segment.
inline bool model_interpolate(const ModelSegment (&segments)[5], const std::int64_t (&rows)[5][16][3], std::int64_t d,
                              bool sum_path, std::int64_t& correction)
{
    for (int j = 4; j >= 0; --j) {
        const ModelSegment& seg = segments[j];
        if (d < seg.start) continue;
        if (d >= seg.start + (std::int64_t{16} << seg.row_bits)) return false;
        const std::int64_t row = (d - seg.start) >> seg.row_bits;
        const std::int64_t r = d & ((std::int64_t{1} << seg.row_bits) - 1);
        const std::int64_t k = r >> (seg.row_bits - 4);
        const std::int64_t t = model_pos_square[k];
        const std::int64_t* c = rows[j][row];
        correction = sum_path ? c[0] - model_p1(c[1], r) + model_p2(t, c[2]) : c[0] + model_p1(c[1], r) - model_p2(t, c[2]);
        return true;
    }
    return false;
}

inline std::int64_t model_round_q14(std::int64_t v)
{
    const std::int64_t mag = v < 0 ? -v : v;
    const std::int64_t rounded = mag / 16 + (mag % 16 >= 8 ? 1 : 0);
    return v < 0 ? -rounded : rounded;
}

// a + b, or a - b when subtract is set, on carried integers.
inline ModelResult model_add_sub(std::int32_t a, std::int32_t b, bool subtract)
{
    if (a == model_invalid || b == model_invalid) return {model_invalid, 3};
    if (a == model_zero) {
        if (b == model_zero) return {model_zero, 2};
        const int sb = model_decode(b).sign;
        if (!subtract) return {b, sb};
        if (sb == 1) return {static_cast<std::int32_t>(static_cast<std::uint32_t>(b) & 0x3FFFFU), 0};
        return {static_cast<std::int32_t>(static_cast<std::uint32_t>(b) | 0xFFFC0000U), 1};
    }
    if (b == model_zero) return {a, model_decode(a).sign};

    const ModelNumber na = model_decode(a);
    const ModelNumber nb = model_decode(b);
    const int sa = na.sign;
    const int sb = subtract ? 1 - nb.sign : nb.sign;
    const std::int64_t x = 16 * na.log_q10;
    const std::int64_t y = 16 * nb.log_q10;

    std::int64_t v = 0;
    int s = sa;
    if (sa == sb) {
        const std::int64_t big = x > y ? x : y;
        const std::int64_t d = big - (x > y ? y : x);
        std::int64_t correction = 0;
        v = model_interpolate(model_sum_segments, model_sum_rows, d, true, correction) ? big + correction : big;
    } else {
        std::int64_t big = x >= y ? x : y;
        const std::int64_t small = x >= y ? y : x;
        s = x >= y ? sa : sb;
        std::int64_t d = big - small;
        if (d == 0) return {model_zero, 2};
        if (d <= 512) {
            v = big - model_diff_near[32 - d / 16];
        } else {
            if (d < 8192) {
                const std::int64_t h = d / 512;
                const std::int64_t l = (d / 16) % 32;
                big += model_diff_coarse[h];
                d += model_diff_coarse[h] + model_diff_near[l];
            }
            std::int64_t correction = 0;
            v = model_interpolate(model_diff_segments, model_diff_rows, d, false, correction) ? big + correction : big;
        }
    }
    return model_limit(s, model_round_q14(v));
}

inline ModelResult model_mul_div(std::int32_t a, std::int32_t b, bool divide)
{
    if (a == model_invalid || b == model_invalid) return {model_invalid, 3};
    if (divide && b == model_zero) return {model_invalid, 3};
    if (a == model_zero || b == model_zero) return {model_zero, 2};
    const ModelNumber na = model_decode(a);
    const ModelNumber nb = model_decode(b);
    return model_limit(na.sign ^ nb.sign, divide ? na.log_q10 - nb.log_q10 : na.log_q10 + nb.log_q10);
}

// log2(2^A + 2^B) (difference: log2(|2^A - 2^B|)) of two logs in units of 2^-10, in doubles.
inline double model_exact_log_q10(std::int64_t la_q10, std::int64_t lb_q10, bool difference)
{
    const double big = static_cast<double>(la_q10 > lb_q10 ? la_q10 : lb_q10) / 1024.0;
    const double dist = static_cast<double>(la_q10 > lb_q10 ? la_q10 - lb_q10 : lb_q10 - la_q10) / 1024.0;
    const double ln2 = std::log(2.0);
    const double gauss = difference ? std::log(-std::expm1(-dist * ln2)) / ln2 : std::log1p(std::exp2(-dist)) / ln2;
    return (big + gauss) * 1024.0;
}
