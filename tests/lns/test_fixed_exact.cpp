// Fixed point against exact integer arithmetic in 128 bits: each result is the candidate that the
// rounding's definition picks from the exact rational, then saturated or wrapped; every operand
// pair of a 6-bit word at three binary points, random pairs of wider words, every number from 0
// to 1 whose root a table holds, in every rounding and overflow mode. Also the refusal of bad settings and the labels of both formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"

namespace {

__extension__ using i128 = __int128;  // exact products of two 64-bit numbers

enum class Op { add, sub, mul, div, sqrt };
constexpr const char* OP_NAMES[] = {"add", "sub", "mul", "div", "sqrt"};

struct Mode {
    int w, f;
    FixedRounding rounding;
    FixedOverflow overflow;
};

LnsStatus status(int base, bool negative) { return static_cast<LnsStatus>(base + (negative ? 1 : 0)); }

// The integer nearest below num / den (den > 0), by truncation and one correction.
i128 floor_div(i128 num, i128 den)
{
    i128 q = num / den;
    if (q * den > num) {
        --q;
    }
    return q;
}

// Of the neighbours lo and lo + 1 of the exact x, the one the rounding picks; d_lo and d_hi are
// the distances x - lo and lo + 1 - x scaled alike (both positive unless x == lo).
i128 pick(FixedRounding rounding, i128 lo, i128 d_lo, i128 d_hi, bool negative)
{
    if (d_lo == 0) {
        return lo;
    }
    switch (rounding) {
    case FixedRounding::floor: return lo;
    case FixedRounding::zero: return negative ? lo + 1 : lo;
    case FixedRounding::nearest:
        return d_lo < d_hi ? lo : d_lo > d_hi ? lo + 1 : (negative ? lo : lo + 1);
    default:
        return d_lo < d_hi ? lo : d_lo > d_hi ? lo + 1 : ((lo % 2 == 0) ? lo : lo + 1);
    }
}

// A rounded result r of an exact result of sign `negative` (nonzero: not exactly 0) into the word.
LnsResult ranged(const Mode& m, i128 r, bool nonzero, bool negative)
{
    const i128 max = (i128{1} << (m.w - 1)) - 1, min = -max - 1;
    if (r > max || r < min) {
        if (m.overflow == FixedOverflow::saturate) {
            return {static_cast<std::int32_t>(r > max ? max : min), status(4, r < 0)};
        }
        const i128 modulus = i128{1} << m.w;
        const i128 wrapped = ((r - min) % modulus + modulus) % modulus + min;
        return {static_cast<std::int32_t>(wrapped), status(4, r < 0)};
    }
    if (r == 0) {
        return {0, nonzero ? status(6, negative) : LnsStatus::zero};
    }
    return {static_cast<std::int32_t>(r), r < 0 ? LnsStatus::neg : LnsStatus::pos};
}

LnsResult reference(const Mode& m, Op op, std::int32_t a, std::int32_t b)
{
    const i128 one = i128{1} << m.f;
    const i128 max = (i128{1} << (m.w - 1)) - 1;
    i128 num = 0, den = 1;
    switch (op) {
    case Op::add: num = i128{a} + b; break;
    case Op::sub: num = i128{a} - b; break;
    case Op::mul: num = i128{a} * b, den = one; break;
    case Op::div:
        if (b == 0) {  // the largest value of the dividend's sign, 0 for 0 / 0
            return {static_cast<std::int32_t>(a == 0 ? 0 : a > 0 ? max : -max - 1), LnsStatus::invalid};
        }
        num = i128{a} * one * (b < 0 ? -1 : 1), den = b < 0 ? -i128{b} : i128{b};
        break;
    case Op::sqrt: {
        if (a < 0) {
            return {0, LnsStatus::invalid};
        }
        // sqrt(a 2^F) lies in [r, r + 1), nearer r + 1 exactly when 4 n > (2 r + 1)^2 (never equal).
        const i128 n = i128{a} * one;
        auto r = static_cast<i128>(std::sqrt(static_cast<double>(n)));
        while (r * r > n) --r;
        while ((r + 1) * (r + 1) <= n) ++r;
        return ranged(m, pick(m.rounding, r, n == r * r ? 0 : 4 * n, (2 * r + 1) * (2 * r + 1), false), n != 0, false);
    }
    }
    const i128 lo = floor_div(num, den);
    return ranged(m, pick(m.rounding, lo, num - lo * den, (lo + 1) * den - num, num < 0), num != 0, num < 0);
}

LnsResult computed(const FixedArithmetic& ar, Op op, std::int32_t a, std::int32_t b)
{
    switch (op) {
    case Op::add: return ar.add_with_status(a, b);
    case Op::sub: return ar.sub_with_status(a, b);
    case Op::mul: return ar.mul_with_status(a, b);
    case Op::div: return ar.div_with_status(a, b);
    default: return ar.sqrt_with_status(a);
    }
}

constexpr FixedRounding ROUNDINGS[] = {FixedRounding::nearest, FixedRounding::floor, FixedRounding::zero, FixedRounding::convergent};
constexpr FixedOverflow OVERFLOWS[] = {FixedOverflow::saturate, FixedOverflow::wrap};

// Checks every operation on the pairs that next() gives, in every rounding and overflow; returns the count.
template <class Pairs>
long long compare_all(int w, int f, long long pairs, Pairs next)
{
    long long compared = 0;
    for (const FixedRounding rounding : ROUNDINGS) {
        for (const FixedOverflow overflow : OVERFLOWS) {
            const Mode m{w, f, rounding, overflow};
            const FixedArithmetic ar(w, f, rounding, overflow);
            int failures = 0;
            for (long long i = 0; i < pairs; ++i) {
                const auto [a, b] = next(i);
                for (const Op op : {Op::add, Op::sub, Op::mul, Op::div, Op::sqrt}) {
                    ++compared;
                    const LnsResult want = reference(m, op, a, b), got = computed(ar, op, a, b);
                    if ((got.word != want.word || got.status != want.status) && ++failures <= 10) {
                        ADD_FAILURE() << ar.label() << " " << OP_NAMES[static_cast<int>(op)] << " (" << a << ", " << b
                                      << "): got " << got.word << " status " << static_cast<int>(got.status) << ", want "
                                      << want.word << " status " << static_cast<int>(want.status);
                    }
                }
            }
        }
    }
    return compared;
}

TEST(FixedAgainstExactIntegers, EveryPairOfASixBitWord)
{
    long long compared = 0;
    for (const int f : {0, 3, 5}) {
        compared += compare_all(6, f, 64 * 64, [](long long i) {
            return std::pair{static_cast<std::int32_t>(i / 64 - 32), static_cast<std::int32_t>(i % 64 - 32)};
        });
    }
    std::printf("fixed, W = 6: %lld operations compared with exact integers\n", compared);
}

TEST(FixedAgainstExactIntegers, RandomPairsOfWiderWords)
{
    long long compared = 0;
    for (const auto& [w, f] : {std::pair{19, 12}, std::pair{19, 0}, std::pair{16, 8}, std::pair{32, 0}, std::pair{32, 16},
                               std::pair{32, 31}, std::pair{24, 23}, std::pair{4, 3}}) {
        std::mt19937_64 rng(static_cast<std::uint64_t>(w * 100 + f));
        const std::int64_t span = std::int64_t{1} << w, min = -(span / 2);
        // Operands anywhere in the word, or small ones whose products and quotients round to 0.
        compared += compare_all(w, f, 20000, [&](long long i) {
            const auto draw = [&](bool small) {
                return static_cast<std::int32_t>(small ? static_cast<std::int64_t>(rng() % 64) - 32
                                                       : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(span)) + min);
            };
            return std::pair{draw(i % 4 == 1), draw(i % 4 >= 2)};
        });
    }
    std::printf("fixed, wider words: %lld operations compared with exact integers\n", compared);
}

// The roots of 0 .. 1 come from tables, the others from the double root: every number of the
// tables and those beyond their end, where F = W - 1 (1 saturated, roots of 2^F beyond the
// range), at the widest F with tables and at 0.
TEST(FixedAgainstExactIntegers, EveryRootThatATableHolds)
{
    long long compared = 0;
    for (const auto& [w, f] : {std::pair{19, 12}, std::pair{32, 12}, std::pair{13, 12}, std::pair{16, 8}, std::pair{4, 3},
                               std::pair{8, 0}, std::pair{24, ROOT_TABLE_FRACTION_BITS + 1}}) {
        const std::int64_t max = (std::int64_t{1} << (w - 1)) - 1;
        const std::int64_t last = std::min((std::int64_t{1} << f) + 2, max);
        // a from -2 to past the table, b small (0 among them) for the other operations.
        compared += compare_all(w, f, last + 3, [](long long i) {
            return std::pair{static_cast<std::int32_t>(i - 2), static_cast<std::int32_t>(i % 7 - 3)};
        });
    }
    std::printf("fixed, roots from 0 to 1: %lld operations compared with exact integers\n", compared);
}

// Conversions from doubles: x 2^F is exact in a double, so its neighbours and distances are too.
TEST(FixedAgainstExactIntegers, ConversionsRoundByTheMode)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> spread(-1.5, 1.5);
    for (const FixedRounding rounding : ROUNDINGS) {
        for (const FixedOverflow overflow : OVERFLOWS) {
            const Mode m{19, 12, rounding, overflow};
            const FixedArithmetic ar(19, 12, rounding, overflow);
            for (int i = 0; i < 50000; ++i) {
                // Ties, values between, beyond the range, and too small to be nonzero: all multiples
                // of 2^-34, so that the distances below are exact integers in units of 2^-22 of a unit.
                const double base = std::ldexp(std::trunc(spread(rng) * 300000.0), -12);
                const double x = i % 3 == 0   ? base + std::ldexp(1.0, -13)
                                 : i % 3 == 1 ? base * 2.5
                                              : std::ldexp(std::trunc(spread(rng) * 0x1p20), -34);
                const double scaled = std::ldexp(x, 12), lo = std::floor(scaled);
                const auto in_units = [](double d) { return static_cast<i128>(std::ldexp(d, 22)); };
                const LnsResult want = ranged(m, pick(rounding, static_cast<i128>(lo), in_units(scaled - lo), in_units(lo + 1 - scaled), x < 0),
                                              x != 0, x < 0);
                const LnsResult got = ar.from_double_with_status(x);
                ASSERT_EQ(got.word, want.word) << ar.label() << " from " << x;
                ASSERT_EQ(got.status, want.status) << ar.label() << " from " << x;
            }
        }
    }
}

TEST(FixedAgainstExactIntegers, ConversionsOfWhatIsNoNumberInRange)
{
    const FixedArithmetic sat(8, 4), wrap(8, 4, FixedRounding::nearest, FixedOverflow::wrap);
    const FixedArithmetic wrap32(32, 0, FixedRounding::nearest, FixedOverflow::wrap);
    const struct {
        const FixedArithmetic& ar;
        double x;
        std::int32_t word;
        LnsStatus status;
        const char* why;
    } rows[] = {
        {sat, std::nan(""), 0, LnsStatus::invalid, "NaN reads as 0, invalid"},
        {sat, -INFINITY, -128, LnsStatus::neg_overflow, "-inf saturates"},
        {wrap, INFINITY, 127, LnsStatus::pos_overflow, "an infinity saturates even where results wrap"},
        {wrap, 8.0, -128, LnsStatus::pos_overflow, "8 = 128 / 16 wraps to -128"},
        {wrap32, 0x1p62 + 0x1p40 + 0x1p30, 1 << 30, LnsStatus::pos_overflow, "beyond 2^62: the low 32 bits, 2^30"},
        {wrap32, -0x1p62 - 0x1p31, INT32_MIN, LnsStatus::neg_overflow, "-2^62 - 2^31: the low 32 bits, -2^31"},
        {wrap, -0.0, 0, LnsStatus::zero, "-0 is 0"},
    };
    for (const auto& r : rows) {
        const LnsResult got = r.ar.from_double_with_status(r.x);
        EXPECT_EQ(got.word, r.word) << r.why;
        EXPECT_EQ(got.status, r.status) << r.why;
    }
}

// Every bad setting refused with the setting named; the labels that tables and legends print.
TEST(FormatSettings, BadSettingsAreRefusedWithTheSettingNamed)
{
    const struct {
        void (*make)();
        const char* named;
    } rows[] = {
        {[] { FixedArithmetic(3, 0); }, "fixed: word_bits is 3, expected 4 to 32"},
        {[] { FixedArithmetic(33, 0); }, "fixed: word_bits is 33"},
        {[] { FixedArithmetic(19, 19); }, "fixed: fraction_bits is 19, expected 0 to 18 (word_bits - 1)"},
        {[] { FixedArithmetic(19, -1); }, "fixed: fraction_bits is -1"},
        {[] { FixedArithmetic(19, 12, "up", "saturate"); }, "fixed: rounding is 'up', expected one of nearest, floor, zero, convergent"},
        {[] { FixedArithmetic(19, 12, "nearest", "clip"); }, "fixed: overflow is 'clip', expected one of saturate, wrap"},
        {[] { FloatArithmetic(1, 10); }, "float: exponent_bits is 1, expected 2 to 11"},
        {[] { FloatArithmetic(12, 10); }, "float: exponent_bits is 12"},
        {[] { FloatArithmetic(5, 0); }, "float: fraction_bits is 0, expected 1 to 52"},
        {[] { FloatArithmetic(5, 53); }, "float: fraction_bits is 53"},
        {[] { FloatArithmetic::preset("quad"); }, "float: preset is 'quad', expected one of half, bfloat16, tf32, single"},
    };
    for (const auto& r : rows) {
        try {
            r.make();
            ADD_FAILURE() << "accepted: " << r.named;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(r.named), std::string::npos) << e.what();
        }
    }
}

TEST(FormatSettings, LabelsNameTheFormat)
{
    EXPECT_EQ(FixedArithmetic(19, 12).label(), "fixed<19,12> nearest/saturate");
    EXPECT_EQ(FixedArithmetic(16, 8, FixedRounding::convergent, FixedOverflow::wrap).label(), "fixed<16,8> convergent/wrap");
    EXPECT_EQ(FloatArithmetic(6, 12).label(), "float<e6,m12>");
    EXPECT_EQ(FloatArithmetic(5, 10).label(), "half");
    EXPECT_EQ(FloatArithmetic::preset("bfloat16", true, FloatOverflow::saturate).label(), "bfloat16/saturate");
    EXPECT_EQ(FloatArithmetic::preset("single", false).label(), "single/flush");
}

}  // namespace
