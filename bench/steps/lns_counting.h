// The counting build: included ahead of every source of count_lns_ops, so that the estimators'
// calls of the LNS operations go through counters. Each counted form calls the real operation.
#pragma once

#include "lns/lns_arith.h"
#include "lns/lns_convert.h"

// One counter per kind of operation: the double and the word form of an operation add to the same
// one, so a loop may use either without changing its total.
struct LnsOpCounts {
    long long add, sub, mul, div, sqrt, from_double, to_double;
};

// Inline makes this one object across all sources that include the header, so their counts add up
// here. The increments are plain, not atomic, so counted code must stay on one thread.
inline LnsOpCounts lns_op_counts{};

inline double counted_lns_add(double a, double b) noexcept { ++lns_op_counts.add; return lns_add(a, b); }
inline double counted_lns_sub(double a, double b) noexcept { ++lns_op_counts.sub; return lns_sub(a, b); }
inline double counted_lns_mul(double a, double b) noexcept { ++lns_op_counts.mul; return lns_mul(a, b); }
inline double counted_lns_div(double a, double b) noexcept { ++lns_op_counts.div; return lns_div(a, b); }
inline double counted_lns_sqrt(double a) noexcept { ++lns_op_counts.sqrt; return lns_sqrt(a); }

// The word forms, which some loops call directly.
inline LnsResult counted_lns_add_with_status(LnsWord a, LnsWord b) noexcept { ++lns_op_counts.add; return lns_add_with_status(a, b); }
inline LnsResult counted_lns_sub_with_status(LnsWord a, LnsWord b) noexcept { ++lns_op_counts.sub; return lns_sub_with_status(a, b); }
inline LnsResult counted_lns_mul_with_status(LnsWord a, LnsWord b) noexcept { ++lns_op_counts.mul; return lns_mul_with_status(a, b); }
inline LnsResult counted_lns_div_with_status(LnsWord a, LnsWord b) noexcept { ++lns_op_counts.div; return lns_div_with_status(a, b); }
inline LnsResult counted_lns_sqrt_with_status(LnsWord a) noexcept { ++lns_op_counts.sqrt; return lns_sqrt_with_status(a); }

// Conversions count words: one per element converted.
inline void counted_lns_from_double(const double* src, int count, double* dst, double* status_dst) noexcept
{
    // Adds the elements, not the call: a count of 8 adds 8, while 0 or -3 adds nothing and still
    // reaches the real conversion unchanged.
    lns_op_counts.from_double += count > 0 ? count : 0;
    lns_from_double(src, count, dst, status_dst);
}
inline void counted_lns_to_double(const double* src, int count, double* dst) noexcept
{
    lns_op_counts.to_double += count > 0 ? count : 0;
    lns_to_double(src, count, dst);
}

// These must follow the wrappers and the includes: defined earlier, they would turn each wrapper's
// inner call into a call of itself.
#define lns_add counted_lns_add
#define lns_sub counted_lns_sub
#define lns_mul counted_lns_mul
#define lns_div counted_lns_div
#define lns_sqrt counted_lns_sqrt
// The preprocessor replaces whole identifiers only, so the lns_add macro leaves this longer name
// alone and it needs its own.
#define lns_add_with_status counted_lns_add_with_status
#define lns_sub_with_status counted_lns_sub_with_status
#define lns_mul_with_status counted_lns_mul_with_status
#define lns_div_with_status counted_lns_div_with_status
#define lns_sqrt_with_status counted_lns_sqrt_with_status
#define lns_from_double counted_lns_from_double
#define lns_to_double counted_lns_to_double
