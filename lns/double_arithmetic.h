// IEEE double precision as an arithmetic of the cores: what an estimator computes when every
// operation is exact to 53 bits. An array element is the value itself.
#pragma once

#include <cmath>

#include "lns/arithmetic.h"

struct DoubleArithmetic {
    using Value = double;
    using Carried = double;
    static constexpr const char* name = "double";

    Value mul(Value a, Value b) const noexcept { return a * b; }
    Value div(Value a, Value b) const noexcept { return a / b; }
    Value add(Value a, Value b) const noexcept { return a + b; }
    Value sub(Value a, Value b) const noexcept { return a - b; }
    Value sqrt(Value a) const noexcept { return std::sqrt(a); }
    Value from_double(double x) const noexcept { return x; }
    double to_double(Value a) const noexcept { return a; }

    Value load(Carried c) const noexcept { return c; }
    Carried store(Value a) const noexcept { return a; }
};

static_assert(Arithmetic<DoubleArithmetic>);
