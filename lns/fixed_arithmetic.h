// Two's complement fixed point as an arithmetic of the cores: W bits with the sign (4 .. 32), F
// of them after the binary point (0 .. W - 1). A value is the integer v standing for v * 2^-F,
// sign-extended in an int32; an array element is that number as a double, so arrays carry
// numbers as in double.
//
// Sums and differences are exact before the range check; products, quotients and square roots
// are rounded once from the exact result in the chosen rounding. A result outside the range
// saturates or wraps, with an overflow status; a nonzero exact result that rounds to 0 has an
// underflow status. Division by zero gives the largest value of the dividend's sign (0 for 0/0)
// and the square root of a negative number 0, both with status invalid. Statuses are numbered as
// the LNS's, so a monitor counts them the same way.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "lns/arithmetic.h"
#include "lns/arithmetic_settings.h"
#include "lns/inline_operation.h"
#include "lns/lns_word.h"

enum class FixedRounding : int { nearest, floor, zero, convergent };  // nearest: ties away from zero; convergent: ties to even
enum class FixedOverflow : int { saturate, wrap };

inline constexpr const char* FIXED_ROUNDING_NAMES[] = {"nearest", "floor", "zero", "convergent"};
inline constexpr const char* FIXED_OVERFLOW_NAMES[] = {"saturate", "wrap"};

// The settings of 'fixed', in the order of FixedSetting; fraction_bits is further bounded by word_bits - 1.
enum FixedSetting : int { FIXED_WORD_BITS, FIXED_FRACTION_BITS, FIXED_ROUNDING, FIXED_OVERFLOW };
inline constexpr ArithmeticSetting FIXED_SETTINGS[] = {
    {"word_bits", SettingKind::integer, 4, 32, 19, {}},
    {"fraction_bits", SettingKind::integer, 0, 31, 12, {}},
    {"rounding", SettingKind::choice, 0, 3, 0, FIXED_ROUNDING_NAMES},
    {"overflow", SettingKind::choice, 0, 1, 0, FIXED_OVERFLOW_NAMES},
};
static_assert(FIXED_SETTINGS[FIXED_FRACTION_BITS].max == FIXED_SETTINGS[FIXED_WORD_BITS].max - 1);
static_assert(static_cast<int>(std::size(FIXED_ROUNDING_NAMES)) == FIXED_SETTINGS[FIXED_ROUNDING].max + 1);
static_assert(static_cast<int>(std::size(FIXED_OVERFLOW_NAMES)) == FIXED_SETTINGS[FIXED_OVERFLOW].max + 1);

// The roots of the numbers from 0 to 1 come from a table where F is at most this: 2^F + 1
// roots of at most 2^F, two bytes each.
inline constexpr int ROOT_TABLE_FRACTION_BITS = 12;

class FixedArithmetic : public StatusDropped<FixedArithmetic, std::int32_t> {
public:
    using Value = std::int32_t;
    using Carried = double;
    static constexpr const char* name = "fixed";
    static constexpr std::array<ArithmeticParameter, std::size(FIXED_SETTINGS)> parameters = std::to_array(FIXED_SETTINGS);
    static constexpr bool keeps_words = true;  // its values are integers, not the doubles arrays carry

    // Throws std::invalid_argument naming the setting out of its range (FIXED_SETTINGS).
    FixedArithmetic(int word_bits = FIXED_SETTINGS[FIXED_WORD_BITS].default_value,
                    int fraction_bits = FIXED_SETTINGS[FIXED_FRACTION_BITS].default_value,
                    FixedRounding rounding = static_cast<FixedRounding>(FIXED_SETTINGS[FIXED_ROUNDING].default_value),
                    FixedOverflow overflow = static_cast<FixedOverflow>(FIXED_SETTINGS[FIXED_OVERFLOW].default_value));
    // The same with the rounding and the overflow by name.
    FixedArithmetic(int word_bits, int fraction_bits, std::string_view rounding, std::string_view overflow);
    // From the values of parameters (choices as their indices).
    explicit FixedArithmetic(const int* values)
        : FixedArithmetic(values[FIXED_WORD_BITS], values[FIXED_FRACTION_BITS],
                          static_cast<FixedRounding>(values[FIXED_ROUNDING]), static_cast<FixedOverflow>(values[FIXED_OVERFLOW]))
    {
    }
    std::array<int, parameters.size()> parameter_values() const noexcept
    {
        return {w_, f_, static_cast<int>(rounding_), static_cast<int>(overflow_)};
    }

    int word_bits() const noexcept { return w_; }
    int fraction_bits() const noexcept { return f_; }
    FixedRounding rounding() const noexcept { return rounding_; }
    FixedOverflow overflow() const noexcept { return overflow_; }
    Value max_value() const noexcept { return static_cast<Value>(max_); }
    Value min_value() const noexcept { return static_cast<Value>(-max_ - 1); }

    // "fixed<19,12> nearest/saturate"
    std::string label() const;

    ARITHMETIC_INLINE LnsResult add_with_status(Value a, Value b) const noexcept
    {
        const std::int64_t s = std::int64_t{a} + b;
        return limited(s, compare(s, 0));
    }
    ARITHMETIC_INLINE LnsResult sub_with_status(Value a, Value b) const noexcept
    {
        const std::int64_t s = std::int64_t{a} - b;
        return limited(s, compare(s, 0));
    }
    ARITHMETIC_INLINE LnsResult mul_with_status(Value a, Value b) const noexcept
    {
        const std::int64_t p = std::int64_t{a} * b;  // |p| <= 2^62: exact
        // p 2^-F rounded: the rounding's carry into the bits kept, without a branch, as rounded decides it.
        const std::int64_t carry = round_base_ + (round_if_negative_ & (p >> 63)) + (round_if_odd_ & (p >> f_));
        return limited((p + carry) >> f_, compare(p, 0));
    }
    ARITHMETIC_INLINE LnsResult div_with_status(Value a, Value b) const noexcept
    {
        if (b == 0) [[unlikely]] {
            return {a == 0 ? 0 : a > 0 ? max_value() : min_value(), LnsStatus::invalid};
        }
        // a 2^F / b as num / den with den > 0; |num| <= 2^62.
        std::int64_t num = std::int64_t{a} * (std::int64_t{1} << f_);
        std::int64_t den = b;
        if (den < 0) {
            num = -num, den = -den;
        }
        if (quotients_biased_) [[likely]] {
            // The rounding made before the division, so that the truncation of one quotient
            // gives the result: (2 num + bias) / (2 den) lies past the result's integer by up to
            // half a unit (nearest: a divisor away from zero; floor: all but 1 of two divisors
            // below a negative quotient; zero: none).
            const std::int64_t negative = num >> 63;
            std::int64_t bias = 0;
            if (rounding_ == FixedRounding::nearest) {
                bias = (den ^ negative) - negative;
            } else if (rounding_ == FixedRounding::floor) {
                bias = negative & (1 - 2 * den);
            }
            return limited((2 * num + bias) / (2 * den), compare(num, 0));
        }
        std::int64_t q = num / den, rest = num % den;
        // The floor and a remainder in [0, den), without a branch: the sign of a quotient comes at random.
        const std::int64_t below = rest >> 63;  // -1 where the truncation lies above the floor
        q += below, rest += den & below;
        return limited(rounded(q, rest != 0, compare(2 * rest, den)), compare(num, 0));
    }
    ARITHMETIC_INLINE LnsResult sqrt_with_status(Value a) const noexcept
    {
        // From 0 to one, the roots of a table (the unsigned comparison leaves out the negative):
        // in a lattice sqrt(1 - v^2) takes a root twice a stage, and one from a double costs as
        // much as the rest of the stage.
        if (static_cast<std::uint32_t>(a) < root_count_) [[likely]] {
            return limited(root_table_[a], a != 0 ? 1 : 0);
        }
        return computed_root(a);
    }
    ARITHMETIC_INLINE LnsResult from_double_with_status(double x) const noexcept
    {
        const double scaled = x * scale_;  // exact, or an infinity (or NaN)
        constexpr double LIMIT = 4611686018427387904.0;  // 2^62: beyond it no value is in range or near it
        if (!(std::fabs(scaled) < LIMIT)) [[unlikely]] {
            return from_double_outside(x, scaled);
        }
        const int sign = (x > 0.0) - (x < 0.0);
        // The floor through the truncation toward zero, one less for a negative non-integer.
        auto whole = static_cast<std::int64_t>(scaled);
        whole -= static_cast<double>(whole) > scaled;
        const double rest = scaled - static_cast<double>(whole);  // exact, in [0, 1)
        return limited(rounded(whole, rest != 0.0, (rest > 0.5) - (rest < 0.5)), sign);
    }

    double to_double(Value a) const noexcept { return a * unit_; }

    Value load(Carried c) const noexcept { return from_double_with_status(c).word; }
    Carried store(Value a) const noexcept { return to_double(a); }

    // What a monitor reads of a value: log2 of its magnitude (nonzero values), and whether it is
    // invalid (never: an invalid operation gives a number, with its status).
    double log2_magnitude(Value a) const noexcept { return std::log2(std::fabs(static_cast<double>(a))) - f_; }
    bool is_invalid(Value) const noexcept { return false; }
    // What a word says of itself: pos, neg or zero. A word may come as its W bits alone (a
    // golden-vector file's), so its sign is read from bit W - 1.
    LnsStatus status_of(Value a) const noexcept
    {
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (32 - w_)) >> (32 - w_);
        return v == 0 ? LnsStatus::zero : v < 0 ? LnsStatus::neg : LnsStatus::pos;
    }

private:
    static int compare(std::int64_t a, std::int64_t b) noexcept { return (a > b) - (a < b); }

    // The integer q + rounding of an exact q + r, 0 <= r < 1, given by whether r != 0 and how r
    // compares with 1/2 (-1, 0, 1).
    // Written without branches on the data (the comparisons as 0 or 1), which come at random.
    ARITHMETIC_INLINE std::int64_t rounded(std::int64_t q, bool inexact, int half_cmp) const noexcept
    {
        const bool above = half_cmp > 0, tie = half_cmp == 0;
        bool up = false;
        switch (rounding_) {
        case FixedRounding::floor:
            break;
        case FixedRounding::zero:
            up = q < 0;  // q + r is negative exactly when q is
            break;
        case FixedRounding::convergent:
            up = above | (tie & ((q & 1) != 0));
            break;
        default:
            up = above | (tie & (q >= 0));
            break;
        }
        return q + static_cast<std::int64_t>(up & inexact);
    }

    // The value and status of a rounded result r whose exact result has the sign exact_sign (-1, 0, 1).
    ARITHMETIC_INLINE LnsResult limited(std::int64_t r, int exact_sign) const noexcept
    {
        if (r > max_ || r < -max_ - 1) [[unlikely]] {
            return overflowed(r);
        }
        if (r == 0) {
            return exact_sign == 0 ? LnsResult{0, LnsStatus::zero} : LnsResult{0, lns_underflow_status(exact_sign < 0)};
        }
        return {static_cast<Value>(r), r < 0 ? LnsStatus::neg : LnsStatus::pos};
    }

    // The double root of n plus half (1/2 or 0), truncated. Where n < 2^49 the double root lies
    // nearer to sqrt(n) than any integer or half-integer that sqrt(n) is not (those are at least
    // 1 / (8 sqrt(n)) away), so with half 0 it is the floor, with 1/2 the nearest (no root is a tie).
    ARITHMETIC_INLINE static std::int64_t double_root(std::uint64_t n, double half) noexcept
    {
        const double x = static_cast<double>(static_cast<std::int64_t>(n));
#if defined(__SSE2__) || defined(_M_X64)
        // The instruction itself: std::sqrt checks for a negative argument to set errno.
        const __m128d v = _mm_set_sd(x);
        const double root = _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
        const double root = std::sqrt(x);
#endif
        return static_cast<std::int64_t>(root + half);
    }

    // The table of the unranged roots of 0 .. 2^f for the rounding to nearest (both rounding
    // modes that round to nearest give the same roots) or toward the floor; null where f is
    // beyond ROOT_TABLE_FRACTION_BITS.
    static const std::uint16_t* root_table(int f, bool to_nearest) noexcept;

    // The root of a beyond the tables, out of line (fixed_arithmetic.cpp), so that what the cores
    // inline of sqrt is the table's read.
    LnsResult computed_root(Value a) const noexcept;

    // r beyond the range: saturated or wrapped to W bits, with the overflow status of r's sign.
    LnsResult overflowed(std::int64_t r) const noexcept;
    // floor(sqrt(n)) from an estimate r near it, where n is not exact in a double.
    static std::uint64_t root_floor(std::uint64_t n, std::uint64_t r) noexcept;
    // x (scaled: x 2^F) NaN or of a magnitude 2^62 or more after scaling.
    LnsResult from_double_outside(double x, double scaled) const noexcept;

    int w_;
    int f_;
    FixedRounding rounding_;
    FixedOverflow overflow_;
    std::int64_t max_;            // 2^(W-1) - 1
    std::int64_t fraction_mask_;  // 2^F - 1
    std::int64_t half_;           // 2^(F-1): the half of a unit, in units of 2^-2F; 1 for F = 0 (never reached)
    // What mul adds to a product before dropping its F bits, so that the drop rounds: round_base_,
    // round_if_negative_ more for a negative product, round_if_odd_ (0 or 1) times its lowest kept bit.
    std::int64_t round_base_, round_if_negative_, round_if_odd_;
    double unit_;                 // 2^-F
    double scale_;                // 2^F
    bool doubles_exact_;          // W - 1 + F <= 52: a value times 2^F is exact in a double
    bool quotients_biased_;       // W + F <= 61 and a rounding other than convergent: div rounds before dividing
    bool roots_by_double_;        // W - 1 + F <= 49: a root rounds from the double root
    double root_half_;            // what a root gets before its truncation: 1/2 where it rounds to nearest
    const std::uint16_t* root_table_;  // the roots of 0 .. root_count_ - 1, read in sqrt (null if none)
    std::uint32_t root_count_;         // min(2^F, max) + 1 where F <= ROOT_TABLE_FRACTION_BITS, else 0
};

static_assert(ArithmeticWithStatus<FixedArithmetic> && DescribedArithmetic<FixedArithmetic>);
