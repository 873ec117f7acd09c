// Binary floating-point formats: the settings, the rounding outside the fast path, and the
// operations that decide midpoints from the exact residue.
#include "lns/float_arithmetic.h"

#include <algorithm>
#include <limits>

namespace {

int sign_of(double d) noexcept { return (d > 0.0) - (d < 0.0); }

}  // namespace

FloatArithmetic::FloatArithmetic(int exponent_bits, int fraction_bits, bool subnormals, FloatOverflow overflow)
    : e_(exponent_bits), m_(fraction_bits), subnormals_(subnormals), overflow_(overflow)
{
    arithmetic_check_range(name, FLOAT_SETTINGS[FLOAT_EXPONENT_BITS], exponent_bits);
    arithmetic_check_range(name, FLOAT_SETTINGS[FLOAT_FRACTION_BITS], fraction_bits);
    arithmetic_check_range(name, FLOAT_SETTINGS[FLOAT_OVERFLOW], static_cast<int>(overflow));
    emin_ = 2 - (1 << (e_ - 1));
    emax_ = (1 << (e_ - 1)) - 1;
    // The double result rounded once more is correctly rounded for M <= 24 and E <= 10. Even the
    // format of E = 11, M = 52, the double itself, takes the exact path: a product or quotient
    // that the double flushes to zero must still say that it underflowed.
    exact_path_ = !(m_ <= 24 && e_ <= 10);
    normal_biased_min_ = emin_ + 1023;
    normal_biased_span_ = static_cast<std::uint64_t>(emax_ - emin_);
    unit_shift_ = 52 - m_;
    low_mask_ = (std::uint64_t{1} << unit_shift_) - 1;
    half_less_one_ = m_ == 52 ? 0 : (std::uint64_t{1} << (unit_shift_ - 1)) - 1;
    tie_bit_ = m_ == 52 ? 0 : 1;
    smallest_subnormal_ = std::ldexp(1.0, emin_ - m_);
    min_normal_bits_ = std::bit_cast<std::uint64_t>(min_normal());
    max_bits_ = (static_cast<std::uint64_t>(emax_ + 1023) << 52) | (((std::uint64_t{1} << m_) - 1) << (52 - m_));
}

FloatArithmetic FloatArithmetic::preset(std::string_view preset_name, bool subnormals, FloatOverflow overflow)
{
    std::string names;
    for (const ArithmeticPreset& p : FLOAT_PRESETS) {
        if (preset_name == p.name) {
            return FloatArithmetic(p.exponent_bits, p.fraction_bits, subnormals, overflow);
        }
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    }
    arithmetic_refuse_name(name, "preset", preset_name, names);
}

std::string FloatArithmetic::label() const
{
    std::string label = std::string(name) + "<e" + std::to_string(e_) + ",m" + std::to_string(m_) + ">";
    for (const ArithmeticPreset& p : FLOAT_PRESETS) {
        if (p.exponent_bits == e_ && p.fraction_bits == m_) {
            label = p.name;
        }
    }
    if (!subnormals_) {
        label += "/flush";
    }
    if (overflow_ == FloatOverflow::saturate) {
        label += "/saturate";
    }
    return label;
}

FloatResult FloatArithmetic::overflowed(bool negative) const noexcept
{
    const double magnitude = overflow_ == FloatOverflow::saturate ? max_finite() : std::numeric_limits<double>::infinity();
    return {negative ? -magnitude : magnitude, lns_overflow_status(negative ? 1 : 0)};
}

FloatResult FloatArithmetic::rounded_in_full(double x, int direction, int scale) const noexcept
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t sign = bits & SIGN_BIT;
    const auto biased = static_cast<std::int64_t>((bits ^ sign) >> 52);
    if (scale == 0 && static_cast<std::uint64_t>(biased - normal_biased_min_) <= normal_biased_span_) {
        return overflowed(sign != 0);  // in the normal range, the short path's result was beyond the largest finite value
    }
    if (x == 0.0 && direction == 0) {
        return {x, LnsStatus::zero};
    }
    return rounded_outside(x, direction, scale);
}

// A zero or subnormal double, a double beyond the format's range, an infinity, a NaN or a scaled result: the
// rounding done on the value's parts.
FloatResult FloatArithmetic::rounded_outside(double x, int direction, int scale) const noexcept
{
    if (std::isnan(x)) {
        return {std::numeric_limits<double>::quiet_NaN(), LnsStatus::invalid};
    }
    const bool negative = std::signbit(x);
    if (std::isinf(x)) {
        return overflowed(negative);
    }
    if (x == 0.0) {
        // A zero that stands for a nonzero exact result is one the double could not hold.
        return direction == 0 ? FloatResult{x, LnsStatus::zero} : underflowed(direction < 0);
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);  // |x| = fraction 2^exponent, fraction in [1/2, 1)
    exponent += scale;
    if (exponent - 1 > emax_) {
        return overflowed(negative);
    }
    // The result in units of its last place: below 2^(M+1), exact wherever it is 1/4 or more.
    const int unit_exponent = std::max(exponent - 1, emin_) - m_;
    const double units = std::ldexp(fraction, exponent - unit_exponent);
    const double whole = std::floor(units);
    const double rest = units - whole;
    const int magnitude_direction = negative ? -direction : direction;
    const bool up = rest > 0.5 || (rest == 0.5 && (magnitude_direction > 0 ||
                                                  (magnitude_direction == 0 && std::fmod(whole, 2.0) != 0.0)));
    const double r = std::ldexp(whole + (up ? 1.0 : 0.0), unit_exponent);
    if (r > max_finite()) {
        return overflowed(negative);
    }
    if (r == 0.0 || (!subnormals_ && r < min_normal())) {
        return underflowed(negative);
    }
    return {negative ? -r : r, negative ? LnsStatus::neg : LnsStatus::pos};
}

// Two-sum: hi + lo is the exact sum, lo's sign the side of hi it lies on.
FloatResult FloatArithmetic::exact_add(double a, double b) const noexcept
{
    const double hi = a + b;
    if (!std::isfinite(hi)) {
        return rounded(hi, 0);
    }
    const double b_part = hi - a;
    const double lo = (a - (hi - b_part)) + (b - b_part);
    return rounded(hi, sign_of(lo));
}

// The operands' fractions in [1/2, 1) keep the residues of the fused multiply-add away from the
// double's underflow; the exponents go to the rounding as its scale.
FloatResult FloatArithmetic::exact_mul(double a, double b) const noexcept
{
    if (a == 0.0 || b == 0.0 || !std::isfinite(a) || !std::isfinite(b)) {
        return rounded(a * b, 0);
    }
    int ea = 0, eb = 0;
    const double fa = std::frexp(a, &ea), fb = std::frexp(b, &eb);
    const double hi = fa * fb;
    return rounded(hi, sign_of(std::fma(fa, fb, -hi)), ea + eb);
}

FloatResult FloatArithmetic::exact_div(double a, double b) const noexcept
{
    if (a == 0.0 || b == 0.0 || !std::isfinite(a) || !std::isfinite(b)) {
        return rounded(a / b, 0);
    }
    int ea = 0, eb = 0;
    const double fa = std::frexp(a, &ea), fb = std::frexp(b, &eb);
    const double q = fa / fb;
    const double remainder = std::fma(-q, fb, fa);  // exact: fa - q fb, of the sign of (fa / fb - q) fb
    return rounded(q, sign_of(remainder) * sign_of(fb), ea - eb);
}

FloatResult FloatArithmetic::exact_sqrt(double a) const noexcept
{
    if (!(a > 0.0) || std::isinf(a)) {
        return rounded(std::sqrt(a), 0);  // zeros, negative numbers, NaN, infinity
    }
    int exponent = 0;
    double fraction = std::frexp(a, &exponent);
    if ((exponent & 1) != 0) {
        fraction *= 2.0, exponent -= 1;  // an even exponent halves exactly
    }
    const double root = std::sqrt(fraction);
    return rounded(root, sign_of(std::fma(-root, root, fraction)), exponent / 2);
}

std::uint64_t FloatArithmetic::word_of(Value a) const noexcept
{
    const std::uint64_t sign = std::signbit(a) ? std::uint64_t{1} << (e_ + m_) : 0;
    const std::uint64_t top = (std::uint64_t{1} << e_) - 1;  // the biased exponent of infinities and NaNs
    const double magnitude = std::fabs(a);
    if (std::isnan(a)) {
        return sign | (top << m_) | (std::uint64_t{1} << (m_ - 1));
    }
    if (std::isinf(a)) {
        return sign | (top << m_);
    }
    if (magnitude < min_normal()) {
        return sign | static_cast<std::uint64_t>(magnitude / smallest_subnormal_);  // exact: a multiple of it
    }
    const int exponent = std::ilogb(magnitude);
    const auto fraction = static_cast<std::uint64_t>(std::ldexp(magnitude, m_ - exponent)) - (std::uint64_t{1} << m_);
    return sign | (static_cast<std::uint64_t>(exponent - emin_ + 1) << m_) | fraction;
}

FloatArithmetic::Value FloatArithmetic::value_of_word(std::uint64_t w) const noexcept
{
    const bool negative = ((w >> (e_ + m_)) & 1) != 0;
    const std::uint64_t top = (std::uint64_t{1} << e_) - 1;
    const std::uint64_t biased = (w >> m_) & top;
    const std::uint64_t fraction = w & ((std::uint64_t{1} << m_) - 1);
    double magnitude = 0.0;
    if (biased == top) {
        magnitude = fraction != 0 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    } else if (biased == 0) {
        magnitude = static_cast<double>(fraction) * smallest_subnormal_;
    } else {
        magnitude = std::ldexp(static_cast<double>(fraction | (std::uint64_t{1} << m_)),
                               static_cast<int>(biased) - 1 + emin_ - m_);
    }
    return negative ? -magnitude : magnitude;
}
