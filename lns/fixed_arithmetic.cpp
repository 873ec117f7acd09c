// Two's complement fixed point: the settings' checks, quotients, roots, conversions and the range.
#include "lns/fixed_arithmetic.h"

#include <cmath>

FixedArithmetic::FixedArithmetic(int word_bits, int fraction_bits, FixedRounding rounding, FixedOverflow overflow)
    : w_(word_bits), f_(fraction_bits), rounding_(rounding), overflow_(overflow)
{
    arithmetic_check_range(name, FIXED_SETTINGS[FIXED_WORD_BITS], word_bits);
    arithmetic_check_range(name, FIXED_SETTINGS[FIXED_FRACTION_BITS], fraction_bits, word_bits - 1, "word_bits - 1");
    arithmetic_check_range(name, FIXED_SETTINGS[FIXED_ROUNDING], static_cast<int>(rounding));
    arithmetic_check_range(name, FIXED_SETTINGS[FIXED_OVERFLOW], static_cast<int>(overflow));
    max_ = (std::int64_t{1} << (w_ - 1)) - 1;
    fraction_mask_ = (std::int64_t{1} << f_) - 1;
    half_ = f_ == 0 ? 1 : std::int64_t{1} << (f_ - 1);
    unit_ = std::ldexp(1.0, -f_);
    doubles_exact_ = w_ - 1 + f_ <= 52;
}

FixedArithmetic::FixedArithmetic(int word_bits, int fraction_bits, std::string_view rounding, std::string_view overflow)
    : FixedArithmetic(word_bits, fraction_bits,
                      static_cast<FixedRounding>(arithmetic_choice_index(name, FIXED_SETTINGS[FIXED_ROUNDING], rounding)),
                      static_cast<FixedOverflow>(arithmetic_choice_index(name, FIXED_SETTINGS[FIXED_OVERFLOW], overflow)))
{
}

std::string FixedArithmetic::label() const
{
    return std::string(name) + "<" + std::to_string(w_) + "," + std::to_string(f_) + "> " +
           FIXED_ROUNDING_NAMES[static_cast<int>(rounding_)] + "/" + FIXED_OVERFLOW_NAMES[static_cast<int>(overflow_)];
}

LnsResult FixedArithmetic::overflowed(std::int64_t r) const noexcept
{
    const LnsStatus status = lns_overflow_status(r < 0);
    if (overflow_ == FixedOverflow::saturate) {
        return {static_cast<Value>(r < 0 ? -max_ - 1 : max_), status};
    }
    // The low W bits as a two's complement number.
    const std::uint64_t modulus_mask = (std::uint64_t{1} << w_) - 1;
    const auto low = static_cast<std::int64_t>(static_cast<std::uint64_t>(r) & modulus_mask);
    return {static_cast<Value>(low > max_ ? low - static_cast<std::int64_t>(modulus_mask) - 1 : low), status};
}

LnsResult FixedArithmetic::div_with_status(Value a, Value b) const noexcept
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
    std::int64_t q = num / den, rest = num % den;
    if (rest < 0) {
        q -= 1, rest += den;  // the floor and a remainder in [0, den)
    }
    return limited(rounded(q, rest != 0, compare(2 * rest, den)), compare(num, 0));
}

LnsResult FixedArithmetic::sqrt_with_status(Value a) const noexcept
{
    if (a < 0) [[unlikely]] {
        return {0, LnsStatus::invalid};
    }
    // floor(sqrt(a 2^F)) from the double root; n < 2^62.
    const std::uint64_t n = static_cast<std::uint64_t>(a) << f_;
    auto r = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::sqrt(static_cast<double>(n))));
    if (doubles_exact_) {
        r -= r * r > n;  // n is exact and the root correctly rounded: at most one above the floor
    } else {
        while (r * r > n) {
            --r;
        }
        while ((r + 1) * (r + 1) <= n) {
            ++r;
        }
    }
    // The root lies above r + 1/2 exactly when n - r^2 > r: n is an integer and (r + 1/2)^2 is not.
    const std::uint64_t rest = n - r * r;
    return limited(rounded(static_cast<std::int64_t>(r), rest != 0, rest > r ? 1 : -1), n != 0 ? 1 : 0);
}

LnsResult FixedArithmetic::from_double_with_status(double x) const noexcept
{
    if (std::isnan(x)) [[unlikely]] {
        return {0, LnsStatus::invalid};
    }
    const double scaled = std::ldexp(x, f_);  // exact, or an infinity
    const int sign = (x > 0.0) - (x < 0.0);
    constexpr double LIMIT = 4611686018427387904.0;  // 2^62: beyond it no value is in range or near it
    if (!(std::fabs(scaled) < LIMIT)) [[unlikely]] {
        if (overflow_ == FixedOverflow::saturate || std::isinf(scaled)) {
            return {sign < 0 ? min_value() : max_value(), lns_overflow_status(sign < 0)};
        }
        // An integer already: its residue modulo 2^W is exact in a double.
        const double residue = std::fmod(scaled, std::ldexp(1.0, w_));
        const LnsResult wrapped = overflowed(static_cast<std::int64_t>(residue));
        return {wrapped.word, lns_overflow_status(sign < 0)};
    }
    const double whole = std::floor(scaled);
    const double rest = scaled - whole;  // exact, in [0, 1)
    return limited(rounded(static_cast<std::int64_t>(whole), rest != 0.0, (rest > 0.5) - (rest < 0.5)), sign);
}
