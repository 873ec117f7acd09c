// The arrays of estim_b's update and extraction, each under its own name, so that a step, a test
// or a benchmark binds every array by name rather than by its place in a list of pointers of one
// type.
#pragma once

#include <cstdint>

#include "lns/arithmetic.h"

// n >= 2: data vector length (n - 1 regressor entries, then the newest output sample).
// Square arrays are n-by-n, column-major with leading dimension n; element (r, c), 0-based,
// at r + c * n. Only their strictly lower triangle is read or written. Every array holds values
// of the arithmetic as its elements carry them (for the 19-bit LNS, words in doubles).
template <class A>
struct EstimBArrays {
    using C = CarriedOf<A>;
    std::int32_t n = 0;
    const C* lambda = nullptr;       // the forgetting factor, read only
    // The update's state, read and updated.
    C* factor = nullptr;             // R-bar transposed, unit diagonal implicit
    C* diag = nullptr;               // its diagonal, kept multiplied by lambda
    C* sample_count = nullptr;
    const C* data_vector = nullptr;  // read only
    // Written over their first n entries by the update.
    C* pivot_row = nullptr;          // its last entry is the a priori error
    C* work_row = nullptr;
    C* row_weight = nullptr;
    C* inv_row_weight = nullptr;
    C* rot_c = nullptr;
    C* rot_s = nullptr;
    C* scaled_factor = nullptr;      // scaled_factor(j, k) = factor(j, k) * diag(k)
    // Written by the extraction.
    C* theta = nullptr;
};

// visit(field, elements) for every array of a, in the order above: for code that treats them all
// alike (records side by side gather and scatter them).
template <class A, class Visit>
void each_array(EstimBArrays<A>& a, Visit visit)
{
    const std::int64_t n = a.n;
    visit(a.lambda, 1);
    visit(a.factor, n * n);
    visit(a.diag, n);
    visit(a.sample_count, 1);
    visit(a.data_vector, n);
    visit(a.pivot_row, n);
    visit(a.work_row, n);
    visit(a.row_weight, n);
    visit(a.inv_row_weight, n);
    visit(a.rot_c, n);
    visit(a.rot_s, n);
    visit(a.scaled_factor, n * n);
    visit(a.theta, n);
}
