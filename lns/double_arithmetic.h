// IEEE double precision as an arithmetic of the cores: what an estimator computes when every
// operation is exact to 53 bits. An array element is the value itself.
#pragma once

#include <cmath>

#include "lns/arithmetic.h"

// A double classed in the LNS's status numbering: a finite number positive or negative, zero,
// NaN as invalid, an infinity as an overflow. What a word of a binary floating-point format says
// of itself too.
inline LnsStatus status_of_double(double a) noexcept
{
    if (std::isnan(a)) {
        return LnsStatus::invalid;
    }
    if (a == 0.0) {
        return LnsStatus::zero;
    }
    if (std::isinf(a)) {
        return a > 0.0 ? LnsStatus::pos_overflow : LnsStatus::neg_overflow;
    }
    return a > 0.0 ? LnsStatus::pos : LnsStatus::neg;
}

struct DoubleArithmetic {
    using Value = double;
    using Carried = double;
    static constexpr const char* name = "double";
    static constexpr std::array<ArithmeticParameter, 0> parameters{};
    static constexpr bool keeps_words = false;  // its values are the doubles themselves

    DoubleArithmetic() = default;
    explicit DoubleArithmetic(const int*) noexcept {}
    std::array<int, 0> parameter_values() const noexcept { return {}; }

    Value mul(Value a, Value b) const noexcept { return a * b; }
    Value div(Value a, Value b) const noexcept { return a / b; }
    Value add(Value a, Value b) const noexcept { return a + b; }
    Value sub(Value a, Value b) const noexcept { return a - b; }
    Value sqrt(Value a) const noexcept { return std::sqrt(a); }
    Value from_double(double x) const noexcept { return x; }
    double to_double(Value a) const noexcept { return a; }

    double log2_magnitude(Value a) const noexcept { return std::log2(std::fabs(a)); }  // an infinity: +inf
    bool is_invalid(Value a) const noexcept { return !std::isfinite(a); }
    int word_bits() const noexcept { return 64; }
    // IEEE double has no statuses; its results are classed in the same numbering: a finite
    // number positive or negative, zero, NaN as invalid, an infinity as an overflow. Nothing
    // underflows: a result below the normal range is still a number, one below that is zero.
    LnsStatus status_of(Value a) const noexcept { return status_of_double(a); }

    Value load(Carried c) const noexcept { return c; }
    Carried store(Value a) const noexcept { return a; }
};

static_assert(DescribedArithmetic<DoubleArithmetic>);
