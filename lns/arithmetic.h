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
// sqrt_with_status and from_double_with_status, returning one result type of its own with the
// value as word and its LnsStatus as status (LnsResult for the LNS words, FloatResult for floats).
//
// An arithmetic that a run may take (one of lns/arithmetics.h) is also described beside its code:
//   name                     as scripts write it
//   parameters               std::array of ArithmeticParameter (may be empty; integers, choices
//                            by index, logicals as 0 or 1), a constructor
//                            from their values, A(const int* values), and parameter_values()
//                            giving them back
//   keeps_words              a whole record keeps its values from step to step instead of
//                            converting every element on every step (not for double, whose
//                            conversions are nothing)
//   log2_magnitude, is_invalid   what the monitor reads of a value that stands for a number
//   status_of                the status kind of a value, in the numbering of LnsStatus: what a
//                            word says of itself (pos, neg, zero, invalid), or for an arithmetic
//                            without statuses how a result is classed
//   word_bits                the bits of a value as a golden-vector file writes it
#pragma once

#include <array>
#include <concepts>
#include <utility>

#include "lns/arithmetic_settings.h"
#include "lns/inline_operation.h"
#include "lns/lns_word.h"

// The value and array element types of an arithmetic; as parameter types they are not deduced,
// so a core's arrays must be of the element type its arithmetic names.
template <class A>
using ValueOf = typename A::Value;
template <class A>
using CarriedOf = typename A::Carried;

// What a core runs on: the operations, the constants and the arrays. A value here may stand for
// several numbers at once (lns/lns_lanes.h: one per record), so it need not become one double.
template <class A>
concept CoreArithmetic = requires(const A& a, typename A::Value x, typename A::Carried c, double d) {
    { a.mul(x, x) } -> std::same_as<typename A::Value>;
    { a.div(x, x) } -> std::same_as<typename A::Value>;
    { a.add(x, x) } -> std::same_as<typename A::Value>;
    { a.sub(x, x) } -> std::same_as<typename A::Value>;
    { a.sqrt(x) } -> std::same_as<typename A::Value>;
    { a.from_double(d) } -> std::same_as<typename A::Value>;
    { a.load(c) } -> std::same_as<typename A::Value>;
    { a.store(x) } -> std::same_as<typename A::Carried>;
};

template <class A>
concept Arithmetic = CoreArithmetic<A> && requires(const A& a, typename A::Value x) {
    { a.to_double(x) } -> std::same_as<double>;
};

// The value-dependent choices of a core, written once for every arithmetic: whether x < y as the
// numbers they stand for, a choice between two values by such a comparison, and whether it held
// anywhere or everywhere. An arithmetic of one number per value compares the doubles of its
// values and chooses by a conditional; one of several numbers per value (lns/lns_lanes.h)
// provides less, select, any and all itself, comparing and choosing number by number.
template <class A>
auto arith_less(const A& ar, ValueOf<A> x, ValueOf<A> y) noexcept
{
    if constexpr (requires { ar.less(x, y); }) {
        return ar.less(x, y);
    } else {
        return ar.to_double(x) < ar.to_double(y);
    }
}
template <class A, class Mask>
ValueOf<A> arith_select(const A& ar, const Mask& where, ValueOf<A> if_set, ValueOf<A> otherwise) noexcept
{
    if constexpr (requires { ar.select(where, if_set, otherwise); }) {
        return ar.select(where, if_set, otherwise);
    } else {
        return where ? if_set : otherwise;
    }
}
template <class A, class Mask>
bool arith_any(const A& ar, const Mask& where) noexcept
{
    if constexpr (requires { ar.any(where); }) {
        return ar.any(where);
    } else {
        return where;
    }
}
template <class A, class Mask>
bool arith_all(const A& ar, const Mask& where) noexcept
{
    if constexpr (requires { ar.all(where); }) {
        return ar.all(where);
    } else {
        return where;
    }
}

// A parameter of an arithmetic as a script passes it: a whole number, a choice among names
// (carried as the index of the name) or a logical (lns/arithmetic_settings.h).
using ArithmeticParameter = ArithmeticSetting;

// The result type of an arithmetic's *_with_status operations; LnsResult for one without them,
// so that an observer over it still names a type.
template <class A>
struct StatusResultOf {
    using type = LnsResult;
};
template <class A>
    requires requires(const A& a, typename A::Value x) { a.mul_with_status(x, x); }
struct StatusResultOf<A> {
    using type = decltype(std::declval<const A&>().mul_with_status(std::declval<typename A::Value>(),
                                                                   std::declval<typename A::Value>()));
};
template <class A>
using ResultOf = typename StatusResultOf<A>::type;

// A result: the value as word and its status.
template <class R, class V>
concept StatusResult = requires(R r) {
    requires std::same_as<decltype(r.word), V>;
    requires std::same_as<decltype(r.status), LnsStatus>;
};

template <class A>
concept ArithmeticWithStatus = Arithmetic<A> && requires(const A& a, typename A::Value x, double d) {
    requires StatusResult<ResultOf<A>, typename A::Value>;
    { a.mul_with_status(x, x) } -> std::same_as<ResultOf<A>>;
    { a.div_with_status(x, x) } -> std::same_as<ResultOf<A>>;
    { a.add_with_status(x, x) } -> std::same_as<ResultOf<A>>;
    { a.sub_with_status(x, x) } -> std::same_as<ResultOf<A>>;
    { a.sqrt_with_status(x) } -> std::same_as<ResultOf<A>>;
    { a.from_double_with_status(d) } -> std::same_as<ResultOf<A>>;
};

// What a run, the monitor and the option checks read of a listed arithmetic.
template <class A>
concept DescribedArithmetic = Arithmetic<A> && requires(const A& a, typename A::Value x, const int* values) {
    { A::name } -> std::convertible_to<const char*>;
    { A::parameters.size() } -> std::convertible_to<std::size_t>;
    { A::keeps_words } -> std::convertible_to<bool>;
    { a.log2_magnitude(x) } -> std::same_as<double>;
    { a.is_invalid(x) } -> std::same_as<bool>;
    { a.status_of(x) } -> std::same_as<LnsStatus>;
    { a.word_bits() } -> std::same_as<int>;
    { a.parameter_values() } -> std::same_as<std::array<int, A::parameters.size()>>;
    A(values);
};

// The operations of an arithmetic with statuses, the statuses dropped: derived from the
// *_with_status forms of Derived (struct MyLns : StatusDropped<MyLns, Word> { ... }).
template <class Derived, class V>
struct StatusDropped {
    // Inline, so that a status the core drops is never made: a call apiece would return it.
    ARITHMETIC_INLINE V mul(V a, V b) const noexcept { return self().mul_with_status(a, b).word; }
    ARITHMETIC_INLINE V div(V a, V b) const noexcept { return self().div_with_status(a, b).word; }
    ARITHMETIC_INLINE V add(V a, V b) const noexcept { return self().add_with_status(a, b).word; }
    ARITHMETIC_INLINE V sub(V a, V b) const noexcept { return self().sub_with_status(a, b).word; }
    ARITHMETIC_INLINE V sqrt(V a) const noexcept { return self().sqrt_with_status(a).word; }
    ARITHMETIC_INLINE V from_double(double x) const noexcept { return self().from_double_with_status(x).word; }

private:
    const Derived& self() const noexcept { return static_cast<const Derived&>(*this); }
};
