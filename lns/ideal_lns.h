// An LNS with F fraction bits of log, F = 4 .. 20, and otherwise the 19-bit word's rules: 8
// integer bits, the sign above the log field, the reserved words, statuses, saturation, flush
// to zero and propagation of the invalid word. Products, quotients and square roots are exact
// on the logs as for 19 bits; sums and differences are the exact Gaussian logarithm rounded to
// the nearest word, conversions from doubles round the log to the nearest multiple of 2^-F.
// At F = 10 every word is the 19-bit word of the same number.
//
// Word layout for F: bit 8 + F the sign, bits 7 + F .. 0 the log times 2^F as a two's
// complement number; carried as an integer, negative numbers sign-extended from the sign bit.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "lns/arithmetic.h"
#include "lns/inline_operation.h"
#include "lns/lns_word.h"

inline constexpr int IDEAL_LNS_MIN_FRACTION_BITS = 4;
inline constexpr int IDEAL_LNS_MAX_FRACTION_BITS = 20;
inline constexpr int IDEAL_LNS_DEFAULT_FRACTION_BITS = 10;

// 2^F log2(1 + 2^-D) (path 0, the sum path) or 2^F log2(1 - 2^-D) (path 1, the difference
// path, delta > 0) for D = delta / 2^F, in long double. Its error is below 2^-38 for every F and
// delta; the tests check that no exact value lies within 2^-30 of a half, so rounding this one to
// the nearest integer rounds the exact value.
long double ideal_lns_exact_correction(int fraction_bits, int path, std::int64_t delta) noexcept;

class IdealLnsArithmetic : public StatusDropped<IdealLnsArithmetic, std::int32_t> {
public:
    using Value = std::int32_t;
    using Carried = double;
    static constexpr const char* name = "ideal_lns";
    static constexpr std::array<ArithmeticParameter, 1> parameters{{
        {"fraction_bits", SettingKind::integer, IDEAL_LNS_MIN_FRACTION_BITS, IDEAL_LNS_MAX_FRACTION_BITS,
         IDEAL_LNS_DEFAULT_FRACTION_BITS, {}}}};
    static constexpr bool keeps_words = true;

    // Throws std::invalid_argument unless IDEAL_LNS_MIN_FRACTION_BITS <= fraction_bits <= IDEAL_LNS_MAX_FRACTION_BITS.
    explicit IdealLnsArithmetic(int fraction_bits = IDEAL_LNS_DEFAULT_FRACTION_BITS);
    explicit IdealLnsArithmetic(const int* values) : IdealLnsArithmetic(values[0]) {}
    std::array<int, 1> parameter_values() const noexcept { return {f_}; }

    int fraction_bits() const noexcept { return f_; }
    Value zero() const noexcept { return top_; }
    Value invalid() const noexcept { return 3 * top_; }
    std::int32_t log_max() const noexcept { return top_ - 1; }
    int sign_bit(Value w) const noexcept { return (w & sign_value_) != 0 ? 1 : 0; }
    ARITHMETIC_INLINE std::int32_t log_field(Value w) const noexcept;  // bits 7 + F .. 0 as a two's complement number
    ARITHMETIC_INLINE Value signed_word(std::int32_t log, int sign) const noexcept;  // the word of a log in range

    // The rounded correction that add and sub put on the larger log; 0 from the cut-off on.
    ARITHMETIC_INLINE std::int32_t correction(int path, std::int64_t delta) const noexcept;

    ARITHMETIC_INLINE LnsResult mul_with_status(Value a, Value b) const noexcept;
    ARITHMETIC_INLINE LnsResult div_with_status(Value a, Value b) const noexcept;
    ARITHMETIC_INLINE LnsResult add_with_status(Value a, Value b) const noexcept { return add_or_sub(a, b, 0); }
    ARITHMETIC_INLINE LnsResult sub_with_status(Value a, Value b) const noexcept { return add_or_sub(a, b, 1); }
    ARITHMETIC_INLINE LnsResult sqrt_with_status(Value a) const noexcept;
    LnsResult from_double_with_status(double x) const noexcept;

    ARITHMETIC_INLINE double to_double(Value a) const noexcept;  // zero and invalid give +0.0

    double log2_magnitude(Value a) const noexcept { return std::ldexp(static_cast<double>(log_field(a)), -f_); }
    bool is_invalid(Value a) const noexcept { return a == invalid(); }
    LnsStatus status_of(Value a) const noexcept  // of a word: pos, neg, zero or invalid
    {
        return a == invalid() ? LnsStatus::invalid : is_reserved(a) ? LnsStatus::zero : static_cast<LnsStatus>(sign_bit(a));
    }
    int word_bits() const noexcept { return 9 + f_; }

    Value load(Carried c) const noexcept;  // truncation toward zero, as for 19-bit words
    Carried store(Value a) const noexcept { return a; }

private:
    ARITHMETIC_INLINE bool is_reserved(Value w) const noexcept { return (w & ~sign_value_) == zero(); }
    ARITHMETIC_INLINE LnsResult range_limit(std::int64_t log, int sign) const noexcept;
    ARITHMETIC_INLINE LnsResult add_or_sub(Value a, Value b, int b_sign_flip) const noexcept;

    int f_;
    // Of the word layout, kept so that the operations shift by no F: 2^(7 + F), the word of zero and
    // one above the largest log; 2^(8 + F), the sign bit.
    std::int32_t top_, sign_value_;
    // Rounded corrections of both paths for every delta below the cut-off, built for the small F
    // where the table is small; above it the corrections are computed at each operation.
    std::int64_t cutoff_[2];
    std::shared_ptr<const std::vector<std::int32_t>> table_[2];
    const std::int32_t* tabled_[2] = {nullptr, nullptr};  // their data, read by every sum
    // For the small F: the doubles 2^(k / 2^F) of the fractions k of a log, so that a word's
    // double is one of them scaled by a power of two, bit for bit what std::pow gives.
    std::shared_ptr<const std::vector<double>> power_table_;
    const double* powers_ = nullptr;
    double scale_ = 0.0, unit_ = 0.0;  // 2^F and 2^-F
};

static_assert(ArithmeticWithStatus<IdealLnsArithmetic> && DescribedArithmetic<IdealLnsArithmetic>);

// The operations, inline: a core runs them at every step.
inline double IdealLnsArithmetic::to_double(Value a) const noexcept
{
    if (a == zero() || a == invalid()) {
        return 0.0;
    }
    const std::int32_t log = log_field(a);
    // |log| < 2^(7 + F): 2^(log >> F) is a normal double, by which a product is exact, as ldexp is.
    const auto power_of_two = [](std::int32_t e) {
        return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + e) << 52);
    };
    const double magnitude = powers_ != nullptr
                                 ? powers_[log & ((std::int32_t{1} << f_) - 1)] * power_of_two(log >> f_)
                                 : std::pow(2.0, static_cast<double>(log) * unit_);
    return sign_bit(a) == 0 ? magnitude : -magnitude;
}

inline std::int32_t IdealLnsArithmetic::log_field(Value w) const noexcept
{
    return ((w & (sign_value_ - 1)) ^ top_) - top_;
}

inline IdealLnsArithmetic::Value IdealLnsArithmetic::signed_word(std::int32_t log, int sign) const noexcept
{
    return (log & (sign_value_ - 1)) | (-sign * sign_value_);
}

inline std::int32_t IdealLnsArithmetic::correction(int path, std::int64_t delta) const noexcept
{
    if (delta >= cutoff_[path]) {
        return 0;
    }
    if (tabled_[path] != nullptr) {
        return tabled_[path][delta];
    }
    return static_cast<std::int32_t>(std::lround(ideal_lns_exact_correction(f_, path, delta)));
}

inline LnsResult IdealLnsArithmetic::range_limit(std::int64_t log, int sign) const noexcept
{
    if (log > log_max()) [[unlikely]] {
        return {signed_word(log_max(), sign), static_cast<LnsStatus>(sign + 4)};
    }
    if (log < -log_max()) [[unlikely]] {
        return {zero(), static_cast<LnsStatus>(sign + 6)};
    }
    return {signed_word(static_cast<std::int32_t>(log), sign), static_cast<LnsStatus>(sign)};
}

inline LnsResult IdealLnsArithmetic::mul_with_status(Value a, Value b) const noexcept
{
    if (a == invalid() || b == invalid()) {
        return {invalid(), LnsStatus::invalid};
    }
    if (a == zero() || b == zero()) {
        return {zero(), LnsStatus::zero};
    }
    return range_limit(static_cast<std::int64_t>(log_field(a)) + log_field(b), sign_bit(a) ^ sign_bit(b));
}

inline LnsResult IdealLnsArithmetic::div_with_status(Value a, Value b) const noexcept
{
    if (a == invalid() || b == invalid()) {
        return {invalid(), LnsStatus::invalid};
    }
    if (a == zero()) {
        return b == zero() ? LnsResult{invalid(), LnsStatus::invalid} : LnsResult{zero(), LnsStatus::zero};
    }
    if (b == zero()) {
        return {invalid(), LnsStatus::invalid};
    }
    return range_limit(static_cast<std::int64_t>(log_field(a)) - log_field(b), sign_bit(a) ^ sign_bit(b));
}

inline LnsResult IdealLnsArithmetic::sqrt_with_status(Value a) const noexcept
{
    if (a == invalid() || (a != zero() && sign_bit(a) == 1)) {
        return {invalid(), LnsStatus::invalid};
    }
    if (a == zero()) {
        return {zero(), LnsStatus::zero};
    }
    return {signed_word(log_field(a) >> 1, 0), LnsStatus::pos};  // halving rounds toward minus infinity
}

inline LnsResult IdealLnsArithmetic::add_or_sub(Value a, Value b, int b_sign_flip) const noexcept
{
    if (is_reserved(a) || is_reserved(b)) [[unlikely]] {
        if (a == invalid() || b == invalid()) {
            return {invalid(), LnsStatus::invalid};
        }
        if (a == zero() && b == zero()) {
            return {zero(), LnsStatus::zero};
        }
        if (a == zero()) {
            // b comes back as it is, or with its sign inverted: bits above the log field set or cleared.
            const std::int32_t log_bits = sign_value_ - 1;
            if (b_sign_flip == 0) {
                return {b, static_cast<LnsStatus>(sign_bit(b))};
            }
            return sign_bit(b) == 1 ? LnsResult{b & log_bits, LnsStatus::pos} : LnsResult{b | ~log_bits, LnsStatus::neg};
        }
        return {a, static_cast<LnsStatus>(sign_bit(a))};  // b is zero
    }
    const std::int64_t la = log_field(a);
    const std::int64_t lb = log_field(b);
    const int sa = sign_bit(a);
    const int sb = sign_bit(b) ^ b_sign_flip;
    const int path = sa ^ sb;
    const bool b_larger = lb > la;
    const std::int64_t delta = b_larger ? lb - la : la - lb;
    if (path == 1 && delta == 0) [[unlikely]] {
        return {zero(), LnsStatus::zero};  // equal magnitudes cancel exactly
    }
    // The larger log is an integer and no exact correction is a half: rounding the exact log of
    // the result is adding the rounded correction to the larger log.
    const std::int64_t big = b_larger ? lb : la;
    return range_limit(big + correction(path, delta), b_larger ? sb : sa);
}

