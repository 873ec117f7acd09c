// The 19-bit LNS as an arithmetic of the cores: the word forms of the operations, words carried
// in doubles and read by truncation, as the plug-ins' arrays hold them.
#pragma once

#include "lns/arithmetic.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"
#include "lns/lns_int.h"

// Adapts the free functions on 19-bit words to the interface the cores expect, holding no state of
// its own, so any two instances behave alike. Words arrive as doubles through load, pass through
// the operations as integers, each result paired with its status, and leave through store.
struct LnsArithmetic : StatusDropped<LnsArithmetic, LnsWord> {
    using Value = LnsWord;
    using Carried = double;
    static constexpr const char* name = "lns";
    static constexpr std::array<ArithmeticParameter, 0> parameters{};
    static constexpr bool keeps_words = true;

    LnsArithmetic() = default;
    // The pointer is never read, as there are no parameters to take from it.
    explicit LnsArithmetic(const int*) noexcept {}
    std::array<int, 0> parameter_values() const noexcept { return {}; }

    LnsResult mul_with_status(Value a, Value b) const noexcept { return lns_mul_with_status(a, b); }
    LnsResult div_with_status(Value a, Value b) const noexcept { return lns_div_with_status(a, b); }
    LnsResult add_with_status(Value a, Value b) const noexcept { return lns_add_with_status(a, b); }
    LnsResult sub_with_status(Value a, Value b) const noexcept { return lns_sub_with_status(a, b); }
    LnsResult sqrt_with_status(Value a) const noexcept { return lns_sqrt_with_status(a); }
    LnsResult from_double_with_status(double x) const noexcept { return lns_word_from_double(x); }

    // Zero and invalid words both give +0.0, so callers that must tell them apart need is_invalid
    // or status_of.
    double to_double(Value a) const noexcept { return lns_word_to_double(a); }

    double log2_magnitude(Value a) const noexcept
    {
        // A log field of 512 gives 0.5; the reserved words, having the lowest field, give -128
        // rather than minus infinity.
        return static_cast<double>(lns_log_field(a)) / (1 << LNS_FRACTION_BITS);
    }
    bool is_invalid(Value a) const noexcept { return a == LNS_INVALID; }
    LnsStatus status_of(Value a) const noexcept { return lns_decode(a).status; }
    int word_bits() const noexcept { return LNS_WORD_BITS; }

    Value load(Carried c) const noexcept { return trunc_to_int32(c); }
    // Every 32-bit integer is exact in a double, so load returns the same word.
    Carried store(Value a) const noexcept { return a; }
};

static_assert(ArithmeticWithStatus<LnsArithmetic> && DescribedArithmetic<LnsArithmetic>);
