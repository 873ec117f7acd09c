// The arithmetics a run may take, in the order scripts list them: one entry each. The names the
// batch entries accept, their option checks and messages, the instantiations of the steps and the
// variant a run carries are all derived from this list; each arithmetic describes itself beside
// its code (lns/arithmetic.h, DescribedArithmetic). Adding one: its own header, one entry here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

#include "lns/arithmetic.h"
#include "lns/double_arithmetic.h"
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"

template <DescribedArithmetic... A>
struct ArithmeticList {
    using Any = std::variant<A...>;  // the first is the default
    static constexpr int count = sizeof...(A);
    static constexpr std::array<const char*, count> names{A::name...};
    static constexpr int parameter_count = (0 + ... + static_cast<int>(A::parameters.size()));
};

using Arithmetics = ArithmeticList<LnsArithmetic, DoubleArithmetic, IdealLnsArithmetic, FixedArithmetic, FloatArithmetic>;

// One arithmetic of the list, as a run carries it; visited once where the step runs.
using AnyArithmetic = Arithmetics::Any;

inline constexpr int ARITHMETIC_COUNT = Arithmetics::count;
inline constexpr const std::array<const char*, ARITHMETIC_COUNT>& ARITHMETIC_NAMES = Arithmetics::names;

// Every parameter of every arithmetic, one after another in list order, with the index of the
// arithmetic it belongs to: what an option check and a layout answer iterate over.
struct ListedParameter {
    int arithmetic;
    ArithmeticParameter parameter;
};
inline constexpr int ARITHMETIC_PARAMETER_COUNT = Arithmetics::parameter_count;

namespace arithmetics_detail {
template <class... A>
constexpr auto listed_parameters(ArithmeticList<A...>) noexcept
{
    std::array<ListedParameter, ARITHMETIC_PARAMETER_COUNT> out{};
    int index = 0, at = 0;
    (
        [&] {
            for (const ArithmeticParameter& p : A::parameters) {
                out[static_cast<std::size_t>(at++)] = {index, p};
            }
            ++index;
        }(),
        ...);
    return out;
}
template <class... A>
constexpr auto first_parameters(ArithmeticList<A...>) noexcept
{
    std::array<int, sizeof...(A)> out{};
    int index = 0, at = 0;
    ((out[static_cast<std::size_t>(index++)] = at, at += static_cast<int>(A::parameters.size())), ...);
    return out;
}
template <class... A>
constexpr auto parameter_counts(ArithmeticList<A...>) noexcept
{
    return std::array<int, sizeof...(A)>{static_cast<int>(A::parameters.size())...};
}
template <class... A>
constexpr auto keeping_words(ArithmeticList<A...>) noexcept
{
    return std::array<bool, sizeof...(A)>{A::keeps_words...};
}
}  // namespace arithmetics_detail

inline constexpr auto ARITHMETIC_PARAMETERS = arithmetics_detail::listed_parameters(Arithmetics{});
// ARITHMETIC_PARAMETERS index of the first parameter of arithmetic i.
inline constexpr auto ARITHMETIC_FIRST_PARAMETER = arithmetics_detail::first_parameters(Arithmetics{});
inline constexpr auto ARITHMETIC_OWN_PARAMETERS = arithmetics_detail::parameter_counts(Arithmetics{});  // of arithmetic i
inline constexpr auto ARITHMETIC_KEEPS_WORDS = arithmetics_detail::keeping_words(Arithmetics{});

// The names of the parameters, each once in the order they first come: arithmetics may share a
// name (fraction_bits of ideal_lns, fixed and float), which a script passes as one option that
// means the parameter of that name of the arithmetic chosen.
namespace arithmetics_detail {
constexpr int first_of_name(int p) noexcept
{
    const std::string_view name = ARITHMETIC_PARAMETERS[static_cast<std::size_t>(p)].parameter.name;
    int q = 0;
    while (name != ARITHMETIC_PARAMETERS[static_cast<std::size_t>(q)].parameter.name) {
        ++q;
    }
    return q;
}
constexpr int distinct_name_count() noexcept
{
    int n = 0;
    for (int p = 0; p < ARITHMETIC_PARAMETER_COUNT; ++p) {
        n += first_of_name(p) == p;
    }
    return n;
}
}  // namespace arithmetics_detail

inline constexpr int ARITHMETIC_PARAMETER_NAME_COUNT = arithmetics_detail::distinct_name_count();
inline constexpr auto ARITHMETIC_PARAMETER_NAMES = [] {
    std::array<const char*, ARITHMETIC_PARAMETER_NAME_COUNT == 0 ? 1 : ARITHMETIC_PARAMETER_NAME_COUNT> names{};
    int n = 0;
    for (int p = 0; p < ARITHMETIC_PARAMETER_COUNT; ++p) {
        if (arithmetics_detail::first_of_name(p) == p) {
            names[static_cast<std::size_t>(n++)] = ARITHMETIC_PARAMETERS[static_cast<std::size_t>(p)].parameter.name;
        }
    }
    return names;
}();

// The ARITHMETIC_PARAMETERS index of arithmetic i's parameter of that name, -1 when it has none.
constexpr int arithmetic_parameter_named(int i, std::string_view name) noexcept
{
    const int first = ARITHMETIC_FIRST_PARAMETER[static_cast<std::size_t>(i)];
    for (int p = first; p < first + ARITHMETIC_OWN_PARAMETERS[static_cast<std::size_t>(i)]; ++p) {
        if (name == ARITHMETIC_PARAMETERS[static_cast<std::size_t>(p)].parameter.name) {
            return p;
        }
    }
    return -1;
}

// The values of every listed parameter, their defaults to start with.
using ArithmeticParameterValues = std::array<int, ARITHMETIC_PARAMETER_COUNT == 0 ? 1 : ARITHMETIC_PARAMETER_COUNT>;
constexpr ArithmeticParameterValues arithmetic_parameter_defaults() noexcept
{
    ArithmeticParameterValues v{};
    for (int p = 0; p < ARITHMETIC_PARAMETER_COUNT; ++p) {
        v[static_cast<std::size_t>(p)] = ARITHMETIC_PARAMETERS[static_cast<std::size_t>(p)].parameter.default_value;
    }
    return v;
}

// Arithmetic i of the list made from its parameters' values (values: all of them, as above).
// Throws what its constructor throws (an ideal LNS whose tables find no memory: std::bad_alloc).
inline AnyArithmetic make_arithmetic(int i, const ArithmeticParameterValues& values)
{
    return [&]<std::size_t... k>(std::index_sequence<k...>) {
        using Maker = AnyArithmetic (*)(const int*);
        static constexpr Maker makers[] = {[](const int* v) {
            return AnyArithmetic(std::in_place_index<k>, std::variant_alternative_t<k, AnyArithmetic>(v));
        }...};
        return makers[i](values.data() + ARITHMETIC_FIRST_PARAMETER[static_cast<std::size_t>(i)]);
    }(std::make_index_sequence<ARITHMETIC_COUNT>{});
}

// The name of the arithmetic a run carries.
inline const char* arithmetic_name(const AnyArithmetic& ar) noexcept
{
    return ARITHMETIC_NAMES[ar.index()];
}
