// An arithmetic whose arrays hold its own values instead of doubles: the same operations, with
// load and store the identity, so that state kept as values from step to step skips the
// reading of carried doubles. For the 19-bit LNS, arrays of LnsWord.
#pragma once

#include <type_traits>

#include "lns/arithmetic.h"

template <Arithmetic A>
class ValuesCarried : public A {
public:
    using Value = typename A::Value;
    using Carried = typename A::Value;

    ValuesCarried() = default;
    explicit ValuesCarried(const A& inner) : A(inner) {}

    Value load(Carried c) const noexcept { return c; }
    Carried store(Value a) const noexcept { return a; }
};

// Whether A is the values-carried form of an arithmetic.
template <class A>
inline constexpr bool is_values_carried = false;
template <class A>
inline constexpr bool is_values_carried<ValuesCarried<A>> = true;

// Whether A's values are doubles (a float format's): arrays of doubles then hold its values
// themselves, and values kept from step to step need no room of their own.
template <class A>
inline constexpr bool values_are_doubles = std::is_same_v<ValueOf<A>, double>;

// The arithmetic as arrays of doubles carry its values: the values-carried form's own base.
template <class A>
const A& doubles_carried(const A& ar) noexcept
{
    return ar;
}
template <class A>
const A& doubles_carried(const ValuesCarried<A>& ar) noexcept
{
    return ar;
}
