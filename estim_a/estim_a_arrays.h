// The arrays of one estim_a update, each under its own name, so that a step, a test or a
// benchmark binds every array by name rather than by its place in a list of pointers of one type.
#pragma once

#include <cstdint>

#include "lns/arithmetic.h"

// Every array holds values of the arithmetic as its elements carry them (for the 19-bit LNS,
// words in doubles; scalars are one-element arrays); indices below are 0-based.
template <class A>
struct EstimAArrays {
    using C = CarriedOf<A>;
    std::int32_t n = 0;                // the data vector's length, >= 2
    // > 0: computed factor, directional forgetting; 0: fixed factor, directional;
    // < 0: fixed factor, exponential forgetting.
    std::int32_t forgetting_mode = 0;
    C* theta = nullptr;                // [0 .. n-2] parameters, loaded into row 1 of the factor and
                                       // stored back from it; theta[n-1] is never touched
    C* ud_upper = nullptr;             // [0 .. n(n-1)/2-1] unit upper triangular factor without its
                                       // diagonal, packed by rows
    C* ud_diag = nullptr;              // [0 .. n-1] diagonal factor; ud_diag[0] is the inverse
                                       // remainder of the output row
    const C* normalized = nullptr;     // [0 .. n-1] data vector: newest output sample, then the regressor
    C* sample_count = nullptr;         // updated
    C* zeta = nullptr;                 // written
    const C* zeta_threshold = nullptr;
    C* prior_error = nullptr;          // written
    C* lambda = nullptr;               // written when forgetting_mode > 0, read otherwise
    const C* lambda_min = nullptr;
    const C* forgetting_scale = nullptr;
    C* row_errors = nullptr;           // n elements of scratch each, left for the caller
    C* weighted_errors = nullptr;
    C* partial_sums = nullptr;
};

// visit(field, elements) for every array of a, in the order above: for code that treats them all
// alike (records side by side gather and scatter them).
template <class A, class Visit>
void each_array(EstimAArrays<A>& a, Visit visit)
{
    const std::int64_t n = a.n;
    visit(a.theta, n);
    visit(a.ud_upper, n * (n - 1) / 2);
    visit(a.ud_diag, n);
    visit(a.normalized, n);
    visit(a.sample_count, 1);
    visit(a.zeta, 1);
    visit(a.zeta_threshold, 1);
    visit(a.prior_error, 1);
    visit(a.lambda, 1);
    visit(a.lambda_min, 1);
    visit(a.forgetting_scale, 1);
    visit(a.row_errors, n);
    visit(a.weighted_errors, n);
    visit(a.partial_sums, n);
}
