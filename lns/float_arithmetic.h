// A binary floating-point format as an arithmetic of the cores: a sign, E exponent bits (2 .. 11)
// and M fraction bits (1 .. 52), with the rules of IEEE 754 binary formats: results correctly
// rounded to nearest, ties to even; gradual underflow, or with subnormals off a result below the
// normal range flushed to zero; overflow to an infinity, or saturated to the largest finite
// value; NaN for an invalid operation.
//
// Every value of such a format is a double, so a value is the double it stands for and arrays
// carry it as it is. A result has a status in the LNS's numbering: pos, neg, zero; invalid for a
// NaN; an overflow status for an infinite or saturated result (a division of a nonzero number by
// zero among them); an underflow status for a nonzero exact result that became zero (rounded or
// flushed). Subnormal results that stay nonzero are numbers, pos or neg.
//
// How the results are rounded correctly: for M <= 24 and E <= 10 the double result of the
// operation rounded to the format is the correctly rounded result: a double carries at least
// 2 (M + 1) + 2 bits, so rounding twice gives what rounding once would (products are even
// exact; at M = 25 a square root already falls on a midpoint), and every midpoint of the format
// lies in the double's normal range. Other formats take the exact residue of the double result
// (two-sum, or a fused multiply-add on the scaled operands), which decides a result that falls
// on a midpoint of the format.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "lns/arithmetic.h"
#include "lns/arithmetic_settings.h"
#include "lns/double_arithmetic.h"
#include "lns/inline_operation.h"
#include "lns/lns_word.h"

enum class FloatOverflow : int { infinity, saturate };

inline constexpr const char* FLOAT_OVERFLOW_NAMES[] = {"infinity", "saturate"};

// The settings of 'float', in the order of FloatSetting.
enum FloatSetting : int { FLOAT_EXPONENT_BITS, FLOAT_FRACTION_BITS, FLOAT_SUBNORMALS, FLOAT_OVERFLOW };
inline constexpr ArithmeticSetting FLOAT_SETTINGS[] = {
    {"exponent_bits", SettingKind::integer, 2, 11, 8, {}},
    {"fraction_bits", SettingKind::integer, 1, 52, 23, {}},
    {"subnormals", SettingKind::logical, 0, 1, 1, {}},
    {"overflow", SettingKind::choice, 0, 1, 0, FLOAT_OVERFLOW_NAMES},
};
static_assert(static_cast<int>(std::size(FLOAT_OVERFLOW_NAMES)) == FLOAT_SETTINGS[FLOAT_OVERFLOW].max + 1);

inline constexpr ArithmeticPreset FLOAT_PRESETS[] = {
    {"half", 5, 10},
    {"bfloat16", 8, 7},
    {"tf32", 8, 10},
    {"single", 8, 23},
};

// A result and its status; word is the value, named as in LnsResult so that the same code reads both.
struct FloatResult {
    double word;
    LnsStatus status;
};

class FloatArithmetic : public StatusDropped<FloatArithmetic, double> {
public:
    using Value = double;
    using Carried = double;
    static constexpr const char* name = "float";
    static constexpr std::array<ArithmeticParameter, std::size(FLOAT_SETTINGS)> parameters = std::to_array(FLOAT_SETTINGS);
    // A whole record keeps its values from step to step, in the arrays themselves (they are
    // doubles): converting them again at every step would change none.
    static constexpr bool keeps_words = true;

    // Throws std::invalid_argument naming the setting out of its range (FLOAT_SETTINGS).
    FloatArithmetic(int exponent_bits = FLOAT_SETTINGS[FLOAT_EXPONENT_BITS].default_value,
                    int fraction_bits = FLOAT_SETTINGS[FLOAT_FRACTION_BITS].default_value,
                    bool subnormals = FLOAT_SETTINGS[FLOAT_SUBNORMALS].default_value != 0,
                    FloatOverflow overflow = static_cast<FloatOverflow>(FLOAT_SETTINGS[FLOAT_OVERFLOW].default_value));
    // From the values of parameters (subnormals 0 or 1, overflow as its index).
    explicit FloatArithmetic(const int* values)
        : FloatArithmetic(values[FLOAT_EXPONENT_BITS], values[FLOAT_FRACTION_BITS], values[FLOAT_SUBNORMALS] != 0,
                          static_cast<FloatOverflow>(values[FLOAT_OVERFLOW]))
    {
    }
    std::array<int, parameters.size()> parameter_values() const noexcept
    {
        return {e_, m_, static_cast<int>(subnormals_), static_cast<int>(overflow_)};
    }
    // A format of FLOAT_PRESETS by name; throws std::invalid_argument for any other name, listing them.
    static FloatArithmetic preset(std::string_view preset_name, bool subnormals = true,
                                  FloatOverflow overflow = FloatOverflow::infinity);

    int exponent_bits() const noexcept { return e_; }
    int fraction_bits() const noexcept { return m_; }
    bool subnormals() const noexcept { return subnormals_; }
    FloatOverflow overflow() const noexcept { return overflow_; }
    double max_finite() const noexcept { return std::bit_cast<double>(max_bits_); }
    double min_normal() const noexcept { return std::ldexp(1.0, emin_); }

    // "float<e6,m12>", or the preset's name ("half"); "/saturate" and "/flush" where not the defaults.
    std::string label() const;

    ARITHMETIC_INLINE FloatResult add_with_status(Value a, Value b) const noexcept
    {
        return exact_path_ ? exact_add(a, b) : rounded(a + b, 0);
    }
    ARITHMETIC_INLINE FloatResult sub_with_status(Value a, Value b) const noexcept
    {
        return exact_path_ ? exact_add(a, -b) : rounded(a - b, 0);
    }
    ARITHMETIC_INLINE FloatResult mul_with_status(Value a, Value b) const noexcept
    {
        return exact_path_ ? exact_mul(a, b) : rounded(a * b, 0);
    }
    ARITHMETIC_INLINE FloatResult div_with_status(Value a, Value b) const noexcept
    {
        return exact_path_ ? exact_div(a, b) : rounded(a / b, 0);
    }
    ARITHMETIC_INLINE FloatResult sqrt_with_status(Value a) const noexcept
    {
        return exact_path_ ? exact_sqrt(a) : rounded(std::sqrt(a), 0);
    }
    ARITHMETIC_INLINE FloatResult from_double_with_status(double x) const noexcept { return rounded(x, 0); }

    double to_double(Value a) const noexcept { return a; }

    // An array element the cores read holds a value of the format already (a step makes its
    // arrays' values with from_double before the update), so reading it is taking it.
    Value load(Carried c) const noexcept { return c; }
    Carried store(Value a) const noexcept { return a; }

    // What a monitor reads of a value: log2 of its magnitude (finite nonzero values), and whether it is invalid.
    double log2_magnitude(Value a) const noexcept { return std::log2(std::fabs(a)); }
    bool is_invalid(Value a) const noexcept { return std::isnan(a); }
    // What a value says of itself: NaN invalid, an infinity an overflow, else pos, neg or zero.
    LnsStatus status_of(Value a) const noexcept { return status_of_double(a); }
    // A value as a golden-vector file writes it: its 1 + E + M bits, sign, biased exponent, fraction.
    int word_bits() const noexcept { return 1 + e_ + m_; }
    std::uint64_t word_of(Value a) const noexcept;
    Value value_of_word(std::uint64_t w) const noexcept;

    // The format's value nearest x + d, d an amount smaller than half a unit in the last place of
    // the double x, of sign direction (-1, 0, 1), times 2^scale. A result in the format's normal
    // range, unscaled, is a few integer operations on the double's bits.
    ARITHMETIC_INLINE FloatResult rounded(double x, int direction, int scale = 0) const noexcept
    {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        const std::uint64_t sign = bits & SIGN_BIT;
        const std::uint64_t magnitude = bits ^ sign;
        // Toward the exact result's side of a midpoint; on it exactly, to the even neighbour.
        const int magnitude_direction = sign != 0 ? -direction : direction;
        // Without a branch: adding half a unit less one, and one more where a tie goes up (the
        // exact result above it, or on it with an odd kept part), carries into the kept part
        // exactly when the result rounds up.
        const std::uint64_t odd = (magnitude >> unit_shift_) & tie_bit_;
        const std::uint64_t tie_up =
            magnitude_direction == 0 ? odd : static_cast<std::uint64_t>(magnitude_direction > 0) & tie_bit_;
        const std::uint64_t r = (magnitude + half_less_one_ + tie_up) & ~low_mask_;
        // A result from the smallest normal to the largest finite value is the rounding of x
        // itself: for x in the normal range plainly, and an x below it that reaches the smallest
        // normal this way lies above the midpoint below it on the subnormals' grid too. Zeros,
        // infinities, NaNs (whose sums run past the top bit) and all else take the full path.
        if (scale == 0 && r - min_normal_bits_ <= max_bits_ - min_normal_bits_) [[likely]] {
            return {std::bit_cast<double>(r | sign), sign != 0 ? LnsStatus::neg : LnsStatus::pos};
        }
        const auto biased = static_cast<std::int64_t>(magnitude >> 52);
        if (scale == 0 && biased > 0 && biased < normal_biased_min_) [[unlikely]] {
            // A normal double below the format's normal range: its significand in units of the
            // smallest subnormal, rounded on the bits as in the normal range.
            const int drop = 52 - m_ + static_cast<int>(normal_biased_min_ - biased);
            if (drop > 53) {
                return underflowed(sign != 0);  // below half the smallest subnormal
            }
            // drop >= 1; the carry of half a unit less one, and one more where a tie goes up, rounds.
            const std::uint64_t significand = (magnitude & FRACTION_MASK) | IMPLICIT_BIT;
            const std::uint64_t below_tie_up = magnitude_direction == 0 ? (significand >> drop) & 1
                                                                        : static_cast<std::uint64_t>(magnitude_direction > 0);
            const std::uint64_t units = (significand + (std::uint64_t{1} << (drop - 1)) - 1 + below_tie_up) >> drop;
            if (units == 0 || (!subnormals_ && (units >> m_) == 0)) {
                return underflowed(sign != 0);
            }
            const double below = static_cast<double>(units) * smallest_subnormal_;  // exact
            return {sign != 0 ? -below : below, sign != 0 ? LnsStatus::neg : LnsStatus::pos};
        }
        return rounded_in_full(x, direction, scale);
    }

private:
    static constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;
    static constexpr std::uint64_t IMPLICIT_BIT = std::uint64_t{1} << 52;
    static constexpr std::uint64_t FRACTION_MASK = IMPLICIT_BIT - 1;

    FloatResult underflowed(bool negative) const noexcept
    {
        return {negative ? -0.0 : 0.0, lns_underflow_status(negative ? 1 : 0)};
    }

    // rounded beyond its short path and the normal doubles below the normal range: overflow, zeros
    // and the rest.
    FloatResult rounded_in_full(double x, int direction, int scale) const noexcept;
    FloatResult rounded_outside(double x, int direction, int scale) const noexcept;
    FloatResult overflowed(bool negative) const noexcept;
    FloatResult exact_add(double a, double b) const noexcept;
    FloatResult exact_mul(double a, double b) const noexcept;
    FloatResult exact_div(double a, double b) const noexcept;
    FloatResult exact_sqrt(double a) const noexcept;

    int e_;
    int m_;
    bool subnormals_;
    FloatOverflow overflow_;
    int emin_;  // the smallest normal exponent, 2 - 2^(E-1)
    int emax_;  // the largest, 2^(E-1) - 1
    bool exact_path_;
    std::int64_t normal_biased_min_;    // emin + 1023: the double's biased exponent of the format's smallest normal
    std::uint64_t normal_biased_span_;  // emax - emin
    std::uint64_t low_mask_;            // the double's fraction bits below the format's, 2^(52-M) - 1
    std::uint64_t half_less_one_;       // half a unit of the format in those bits, less one; 0 for M = 52
    int unit_shift_;                    // 52 - M
    std::uint64_t tie_bit_;             // 1; 0 for M = 52, where nothing is dropped
    std::uint64_t max_bits_;            // the magnitude bits of the largest finite value
    std::uint64_t min_normal_bits_;     // and of the smallest normal
    double smallest_subnormal_;         // 2^(emin - M)
};

static_assert(ArithmeticWithStatus<FloatArithmetic> && DescribedArithmetic<FloatArithmetic>);
