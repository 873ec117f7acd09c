// Estimator B parameter extraction: back substitution through the scaled factorisation, written
// once over the arithmetic (lns/arithmetic.h).
#pragma once

#include <cstdint>

#include "estim_b/estim_b_arrays.h"
#include "lns/arithmetic.h"
#include "lns/double_arithmetic.h"
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"
#include "lns/lns_lanes.h"
#include "lns/values_carried.h"

// theta(0 .. n-2) <- solution of R-bar(1..n-1, 1..n-1) * theta = R-bar(1..n-1, n), from
// scaled_factor (strictly lower triangle) and diag(0 .. n-2) of arrays; reads and writes no other
// array. theta(n-1) and beyond are not touched; n < 2 writes nothing. The terms are accumulated
// one at a time from the nearest parameter outward and divided once at the end: LNS sums are
// not associative.
template <CoreArithmetic A>
void estim_b_extract(const A& ar, const EstimBArrays<A>& arrays) noexcept
{
    using V = ValueOf<A>;
    const CarriedOf<A>* const scaled_factor = arrays.scaled_factor;
    const CarriedOf<A>* const diag = arrays.diag;
    CarriedOf<A>* const theta = arrays.theta;
    const std::int64_t len = arrays.n;
    const std::int64_t last = len - 1;  // row of the right-hand side
    for (std::int64_t c = len - 2; c >= 0; --c) {
        const CarriedOf<A>* column = scaled_factor + c * len;
        V t = ar.load(column[last]);
        for (std::int64_t j = c + 1; j < last; ++j) {
            t = ar.sub(t, ar.mul(ar.load(theta[j]), ar.load(column[j])));
        }
        theta[c] = ar.store(ar.div(t, ar.load(diag[c])));
    }
}

// The plug-in's extraction: the 19-bit LNS, words carried in doubles.
void estim_b_extract(const EstimBArrays<LnsArithmetic>& a) noexcept;

// Compiled once in estim_b_extract.cpp for the arithmetics of the plug-ins and batch runs.
#define ESTIM_B_EXTRACT_INSTANCE(A) template void estim_b_extract<A>(const A&, const EstimBArrays<A>&) noexcept
extern ESTIM_B_EXTRACT_INSTANCE(LnsArithmetic);
extern ESTIM_B_EXTRACT_INSTANCE(DoubleArithmetic);
extern ESTIM_B_EXTRACT_INSTANCE(IdealLnsArithmetic);
extern ESTIM_B_EXTRACT_INSTANCE(FixedArithmetic);
extern ESTIM_B_EXTRACT_INSTANCE(FloatArithmetic);
extern ESTIM_B_EXTRACT_INSTANCE(ValuesCarried<LnsArithmetic>);
extern ESTIM_B_EXTRACT_INSTANCE(LnsLanesScalar);

// LNS_LANES records at once, each lane's words those of the extraction of that record alone
// (estim_b_lanes.cpp).
void estim_b_extract_lanes(const EstimBArrays<LnsLanesScalar>& a) noexcept;
