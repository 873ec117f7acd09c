// Addition and subtraction through the Gaussian logarithms: the sum path F(D) = log2(1 + 2^-D)
// and the difference path G(D) = log2(1 - 2^-D), interpolated from the constant tables in
// fixed point with 14 fraction bits (q14), then rounded to the 10 fraction bits of a word.
#include "lns/lns_arith.h"
#include "lns/lns_tables.h"

namespace {

constexpr std::int64_t ONE_Q14 = 1 << 14;
constexpr std::int64_t NO_CORRECTION_Q14 = 0x40000;  // D >= 16: F and G are below 2^-15
constexpr std::int64_t DIFF_NEAR_MAX_Q14 = 512;       // D <= 1/32: read G straight from diff_near
constexpr std::int64_t DIFF_COTRANSFORM_END_Q14 = 8192;  // D < 1/2: rewrite as a difference with D > 1

// The linear term of the interpolation as a truncated multiplier forms it: the exact product
// without the partial product of the two low seven-bit parts. c1, r >= 0.
constexpr std::int64_t truncated_product_linear(std::int64_t c1, std::int64_t r) noexcept
{
    std::int64_t p = c1 * r;
    if ((p >> 14) != ((p - (c1 & 127) * (r & 127)) >> 14)) {
        p -= ONE_Q14;
    }
    return p >> 14;
}

// The quadratic term: the low seven bits of t do not count; c2 enters by its low seven bits
// of two's complement pattern in the comparison (c2 = -1 gives -2 for every t > 0).
constexpr std::int64_t truncated_product_quadratic(std::int64_t t, std::int64_t c2) noexcept
{
    std::int64_t p = t * c2;
    if ((p >> 14) != (((t & ~std::int64_t{127}) * (c2 & 127)) >> 14)) {
        p -= ONE_Q14;
    }
    return p >> 14;
}

static_assert(truncated_product_quadratic(0, -1) == 0 && truncated_product_quadratic(262, -1) == -2);
static_assert(truncated_product_quadratic(14480, -1) == -2);

// Where d falls in the tables: segment, row, position r inside the row, k = top four bits of r.
struct TablePosition {
    int segment;
    int row;
    std::int64_t r;
    int k;
};

// Segments 1 .. 4 (0-based) are laid out alike on both paths: segment s covers
// d in [0x4000 << (s - 1), 0x4000 << s), D in [2^(s-1), 2^s), with rows of 0x400 << (s - 1).
// d < NO_CORRECTION_Q14.
constexpr TablePosition upper_segment_position(std::int64_t d_q14) noexcept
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

constexpr TablePosition sum_path_position(std::int64_t d_q14) noexcept
{
    if (d_q14 < 0x4000) {
        const std::int64_t r = d_q14 & 0x3FF;
        return {0, static_cast<int>(d_q14 >> 10), r, static_cast<int>(r >> 6)};
    }
    return upper_segment_position(d_q14);
}

constexpr TablePosition difference_path_position(std::int64_t d_q14) noexcept
{
    if (d_q14 < 0x4000) {
        const std::int64_t r = d_q14 & 0x1FF;
        return {0, static_cast<int>((d_q14 - 0x2000) >> 9), r, static_cast<int>(r >> 5)};
    }
    return upper_segment_position(d_q14);
}

// log2(2^M + 2^m) in q14, M the larger log, d = M - m >= 0.
std::int64_t sum_path_q14(std::int64_t big_q14, std::int64_t d_q14) noexcept
{
    if (d_q14 >= NO_CORRECTION_Q14) {
        return big_q14;
    }
    const TablePosition p = sum_path_position(d_q14);
    const std::int64_t c0 = sum_c0[p.segment][p.row];
    const std::int64_t c1 = sum_c1[p.segment][p.row];
    const std::int64_t c2 = sum_c2[p.segment][p.row];
    return big_q14 + c0 - truncated_product_linear(c1, p.r) + truncated_product_quadratic(pos_square[p.k], c2);
}

// log2(2^M - 2^m) in q14, d = M - m > 0 and a multiple of 16.
std::int64_t difference_path_q14(std::int64_t big_q14, std::int64_t d_q14) noexcept
{
    if (d_q14 <= DIFF_NEAR_MAX_Q14) {
        return big_q14 - diff_near[32 - (d_q14 >> 4)];
    }
    if (d_q14 < DIFF_COTRANSFORM_END_Q14) {
        // Co-transformation: 2^M - 2^m = (2^M - 2^(M-c)) - (2^m - 2^(m-g)) with c the multiple
        // of 512 just above d and g = c - d; both brackets are read from the tables exactly.
        const std::int64_t h = d_q14 >> 9;
        const std::int64_t l = (d_q14 >> 4) & 31;
        big_q14 += diff_coarse[h];
        d_q14 += diff_coarse[h] + diff_near[l];
    }
    if (d_q14 >= NO_CORRECTION_Q14 || d_q14 < 0x2000) {
        return big_q14;
    }
    const TablePosition p = difference_path_position(d_q14);
    const std::int64_t c0 = diff_c0[p.segment][p.row];
    const std::int64_t c1 = diff_c1[p.segment][p.row];
    const std::int64_t c2 = diff_c2[p.segment][p.row];
    return big_q14 + c0 + truncated_product_linear(c1, p.r) - truncated_product_quadratic(pos_square[p.k], c2);
}

// The word with its sign inverted, as subtraction from zero gives it.
LnsResult negated(LnsWord b) noexcept
{
    if (lns_sign_bit(b) == 1) {
        return {b & 0x3FFFF, LnsStatus::pos};
    }
    return {static_cast<LnsWord>(static_cast<std::uint32_t>(b) | 0xFFFC0000U), LnsStatus::neg};
}

// a + b, or a - b when b's sign is inverted by the caller (b_sign_flip = 1).
LnsResult add_or_sub(LnsWord a, LnsWord b, int b_sign_flip) noexcept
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
    if (b == LNS_ZERO) {
        return {a, static_cast<LnsStatus>(lns_sign_bit(a))};
    }

    const int sa = lns_sign_bit(a);
    const int sb = lns_sign_bit(b) ^ b_sign_flip;
    const std::int64_t x_q14 = 16 * static_cast<std::int64_t>(lns_log_field(a));
    const std::int64_t y_q14 = 16 * static_cast<std::int64_t>(lns_log_field(b));

    std::int64_t v_q14 = 0;
    int sign = sa;
    if (sa == sb) {
        const std::int64_t big = x_q14 > y_q14 ? x_q14 : y_q14;
        const std::int64_t small = x_q14 > y_q14 ? y_q14 : x_q14;
        v_q14 = sum_path_q14(big, big - small);
    } else {
        // The result takes the sign of the operand with the larger magnitude.
        const bool a_larger = x_q14 >= y_q14;
        const std::int64_t big = a_larger ? x_q14 : y_q14;
        const std::int64_t small = a_larger ? y_q14 : x_q14;
        sign = a_larger ? sa : sb;
        if (big == small) {
            return {LNS_ZERO, LnsStatus::zero};
        }
        v_q14 = difference_path_q14(big, big - small);
    }
    return lns_range_limit(round_q14_to_q10_away(v_q14), sign);
}

}  // namespace

LnsResult lns_add_with_status(LnsWord a, LnsWord b) noexcept { return add_or_sub(a, b, 0); }

LnsResult lns_sub_with_status(LnsWord a, LnsWord b) noexcept { return add_or_sub(a, b, 1); }
