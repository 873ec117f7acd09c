// The arrays of estim_c's update and extraction, each under its own name, so that a step, a test
// or a benchmark binds every array by name rather than by its place in a list of pointers of one
// type.
#pragma once

#include <cstdint>

#include "lns/arithmetic.h"

// n >= 1, the dimension of the data vector (parameters plus one). Square arrays are n-by-n,
// column-major with leading dimension n (estim_c/estim_c_index.h). Every array holds values of
// the arithmetic as its elements carry them (for the 19-bit LNS, words in doubles).
template <class A>
struct EstimCArrays {
    using C = CarriedOf<A>;
    std::int32_t n = 0;
    C* rho = nullptr;                    // coefficients (strictly lower triangle) and residuals
    C* rho_comp = nullptr;               // the complement sqrt(1 - v^2) of every rho element
    C* gamma_root = nullptr;             // n: products of the diagonal complements
    const C* energy_root = nullptr;      // n: the root energy of each data entry, read by the extraction
    C* residual_root = nullptr;          // square: written by the extraction
    C* theta = nullptr;                  // entries 1 .. n-1 written by the extraction
};

// visit(field, elements) for every array of a, in the order above: for code that treats them all
// alike (records side by side gather and scatter them).
template <class A, class Visit>
void each_array(EstimCArrays<A>& a, Visit visit)
{
    const std::int64_t n = a.n;
    visit(a.rho, n * n);
    visit(a.rho_comp, n * n);
    visit(a.gamma_root, n);
    visit(a.energy_root, n);
    visit(a.residual_root, n * n);
    visit(a.theta, n);
}
