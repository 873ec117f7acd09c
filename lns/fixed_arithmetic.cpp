// Two's complement fixed point: the settings' checks, quotients, roots, conversions and the range.
#include "lns/fixed_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    // With F = 0 nothing is dropped. Nearest: half up, less one for a negative product (its tie goes
    // down, away from zero); convergent: half less one, one more for an odd kept part; zero: all but
    // the kept bits for a negative product.
    const std::int64_t half = f_ == 0 ? 0 : half_;
    round_base_ = rounding_ == FixedRounding::nearest ? half : rounding_ == FixedRounding::convergent && f_ > 0 ? half - 1 : 0;
    round_if_negative_ = rounding_ == FixedRounding::nearest && f_ > 0 ? -1 : rounding_ == FixedRounding::zero ? fraction_mask_ : 0;
    round_if_odd_ = rounding_ == FixedRounding::convergent && f_ > 0 ? 1 : 0;
    unit_ = std::ldexp(1.0, -f_);
    scale_ = std::ldexp(1.0, f_);
    doubles_exact_ = w_ - 1 + f_ <= 52;
    roots_by_double_ = w_ - 1 + f_ <= 49;
    quotients_biased_ = w_ + f_ <= 61 && rounding_ != FixedRounding::convergent;
    // A root is >= 0 and never a tie: floor and toward zero truncate, nearest and convergent round to nearest.
    const bool to_nearest = rounding_ == FixedRounding::nearest || rounding_ == FixedRounding::convergent;
    root_half_ = to_nearest ? 0.5 : 0.0;
    root_table_ = root_table(f_, to_nearest);
    root_count_ = root_table_ != nullptr ? static_cast<std::uint32_t>(std::min(std::int64_t{1} << f_, max_) + 1) : 0;
}

const std::uint16_t* FixedArithmetic::root_table(int f, bool to_nearest) noexcept
{
    // Every table at once, on the first call: 2 (2^13 + 12) roots.
    struct Tables {
        std::vector<std::uint16_t> roots[2][ROOT_TABLE_FRACTION_BITS + 1];
        Tables()
        {
            for (int nearest = 0; nearest < 2; ++nearest) {
                for (int bits = 0; bits <= ROOT_TABLE_FRACTION_BITS; ++bits) {
                    std::vector<std::uint16_t>& t = roots[nearest][bits];
                    t.resize((std::size_t{1} << bits) + 1);
                    for (std::size_t a = 0; a < t.size(); ++a) {  // a 2^bits <= 2^24: a root by double
                        t[a] = static_cast<std::uint16_t>(double_root(std::uint64_t{a} << bits, nearest != 0 ? 0.5 : 0.0));
                    }
                }
            }
        }
    };
    static const Tables tables;
    return f <= ROOT_TABLE_FRACTION_BITS ? tables.roots[to_nearest ? 1 : 0][f].data() : nullptr;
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

LnsResult FixedArithmetic::computed_root(Value a) const noexcept
{
    if (a < 0) [[unlikely]] {
        return {0, LnsStatus::invalid};
    }
    const std::uint64_t n = static_cast<std::uint64_t>(a) << f_;  // n < 2^62
    if (roots_by_double_) [[likely]] {
        return limited(double_root(n, root_half_), n != 0 ? 1 : 0);
    }
    // floor(sqrt(n)) from the double root.
    auto r = static_cast<std::uint64_t>(double_root(n, 0.0));
    if (doubles_exact_) {
        r -= r * r > n;  // n is exact and the root correctly rounded: at most one above the floor
    } else {
        r = root_floor(n, r);
    }
    // The root lies above r + 1/2 exactly when n - r^2 > r: n is an integer and (r + 1/2)^2 is not.
    const std::uint64_t rest = n - r * r;
    return limited(rounded(static_cast<std::int64_t>(r), rest != 0, rest > r ? 1 : -1), n != 0 ? 1 : 0);
}

std::uint64_t FixedArithmetic::root_floor(std::uint64_t n, std::uint64_t r) noexcept
{
    while (r * r > n) {
        --r;
    }
    while ((r + 1) * (r + 1) <= n) {
        ++r;
    }
    return r;
}

LnsResult FixedArithmetic::from_double_outside(double x, double scaled) const noexcept
{
    if (std::isnan(x)) {
        return {0, LnsStatus::invalid};
    }
    const int sign = (x > 0.0) - (x < 0.0);
    if (overflow_ == FixedOverflow::saturate || std::isinf(scaled)) {
        return {sign < 0 ? min_value() : max_value(), lns_overflow_status(sign < 0)};
    }
    // An integer already: its residue modulo 2^W is exact in a double.
    const double residue = std::fmod(scaled, std::ldexp(1.0, w_));
    const LnsResult wrapped = overflowed(static_cast<std::int64_t>(residue));
    return {wrapped.word, lns_overflow_status(sign < 0)};
}
