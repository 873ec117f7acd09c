// An arithmetic that counts the operations of another, kind by kind, and returns its results
// unchanged: the operation counts of a core in the arithmetic it wraps.
#pragma once

#include "lns/arithmetic.h"

// One counter per operation kind; loads and stores are not operations and are not counted.
struct OpCounts {
    long long mul = 0, div = 0, add = 0, sub = 0, sqrt = 0, from_double = 0, to_double = 0;
};

template <Arithmetic A>
class CountingArithmetic {
public:
    using Value = typename A::Value;
    using Carried = typename A::Carried;
    static constexpr const char* name = A::name;

    // counts must outlive this arithmetic; it is added to, never reset.
    CountingArithmetic(const A& inner, OpCounts& counts) noexcept : inner_(inner), counts_(&counts) {}

    Value mul(Value a, Value b) const noexcept { return ++counts_->mul, inner_.mul(a, b); }
    Value div(Value a, Value b) const noexcept { return ++counts_->div, inner_.div(a, b); }
    Value add(Value a, Value b) const noexcept { return ++counts_->add, inner_.add(a, b); }
    Value sub(Value a, Value b) const noexcept { return ++counts_->sub, inner_.sub(a, b); }
    Value sqrt(Value a) const noexcept { return ++counts_->sqrt, inner_.sqrt(a); }
    Value from_double(double x) const noexcept { return ++counts_->from_double, inner_.from_double(x); }
    double to_double(Value a) const noexcept { return ++counts_->to_double, inner_.to_double(a); }

    ResultOf<A> mul_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return ++counts_->mul, inner_.mul_with_status(a, b); }
    ResultOf<A> div_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return ++counts_->div, inner_.div_with_status(a, b); }
    ResultOf<A> add_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return ++counts_->add, inner_.add_with_status(a, b); }
    ResultOf<A> sub_with_status(Value a, Value b) const noexcept requires ArithmeticWithStatus<A>
    { return ++counts_->sub, inner_.sub_with_status(a, b); }
    ResultOf<A> sqrt_with_status(Value a) const noexcept requires ArithmeticWithStatus<A>
    { return ++counts_->sqrt, inner_.sqrt_with_status(a); }
    ResultOf<A> from_double_with_status(double x) const noexcept requires ArithmeticWithStatus<A>
    { return ++counts_->from_double, inner_.from_double_with_status(x); }

    Value load(Carried c) const noexcept { return inner_.load(c); }
    Carried store(Value a) const noexcept { return inner_.store(a); }

    const A& inner() const noexcept { return inner_; }

private:
    A inner_;
    OpCounts* counts_;
};
