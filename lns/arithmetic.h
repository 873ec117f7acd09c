// The seam between the estimator cores and the arithmetic they run in. An arithmetic is an
// object of a type A that the cores take by const reference: a stateless one (the 19-bit LNS,
// IEEE double) costs nothing, and one with a parameter or a record to keep (the fraction bits of
// an ideal LNS, the counters of a counting arithmetic) carries it along.
//
// A provides:
//   Value                    what an operation takes and returns
//   Carried                  what an array element holds (double for every arithmetic here)
//   mul, div, add, sub       Value x Value -> Value;  sqrt  Value -> Value
//   from_double, to_double   between a value and the number it stands for
//   load, store              between a value and the array element that carries it
// An arithmetic whose results have an LnsStatus also provides mul_with_status ...
// sqrt_with_status and from_double_with_status, returning LnsResult.
#pragma once

#include <concepts>

#include "lns/lns_word.h"

template <class A>
concept Arithmetic = requires(const A& a, typename A::Value x, typename A::Carried c, double d) {
    { a.mul(x, x) } -> std::same_as<typename A::Value>;
    { a.div(x, x) } -> std::same_as<typename A::Value>;
    { a.add(x, x) } -> std::same_as<typename A::Value>;
    { a.sub(x, x) } -> std::same_as<typename A::Value>;
    { a.sqrt(x) } -> std::same_as<typename A::Value>;
    { a.from_double(d) } -> std::same_as<typename A::Value>;
    { a.to_double(x) } -> std::same_as<double>;
    { a.load(c) } -> std::same_as<typename A::Value>;
    { a.store(x) } -> std::same_as<typename A::Carried>;
};

template <class A>
concept ArithmeticWithStatus = Arithmetic<A> && requires(const A& a, typename A::Value x, double d) {
    { a.mul_with_status(x, x) } -> std::same_as<LnsResult>;
    { a.div_with_status(x, x) } -> std::same_as<LnsResult>;
    { a.add_with_status(x, x) } -> std::same_as<LnsResult>;
    { a.sub_with_status(x, x) } -> std::same_as<LnsResult>;
    { a.sqrt_with_status(x) } -> std::same_as<LnsResult>;
    { a.from_double_with_status(d) } -> std::same_as<LnsResult>;
};

// The operations of an arithmetic with statuses, the statuses dropped: derived from the
// *_with_status forms of Derived (struct MyLns : StatusDropped<MyLns, Word> { ... }).
template <class Derived, class V>
struct StatusDropped {
    V mul(V a, V b) const noexcept { return self().mul_with_status(a, b).word; }
    V div(V a, V b) const noexcept { return self().div_with_status(a, b).word; }
    V add(V a, V b) const noexcept { return self().add_with_status(a, b).word; }
    V sub(V a, V b) const noexcept { return self().sub_with_status(a, b).word; }
    V sqrt(V a) const noexcept { return self().sqrt_with_status(a).word; }
    V from_double(double x) const noexcept { return self().from_double_with_status(x).word; }

private:
    const Derived& self() const noexcept { return static_cast<const Derived&>(*this); }
};

// The value and array element types of an arithmetic; as parameter types they are not deduced,
// so a core's arrays must be of the element type its arithmetic names.
template <class A>
using ValueOf = typename A::Value;
template <class A>
using CarriedOf = typename A::Carried;
