// Estimator C parameter extraction: stage scales rebuilt from the energies, then back
// substitution, written once over the arithmetic (lns/arithmetic.h).
#pragma once

#include <cstdint>

#include "estim_c/estim_c_index.h"
#include "lns/arithmetic.h"
#include "lns/double_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"
#include "lns/values_carried.h"

// n >= 1. rho and rho_comp (n-by-n, read only): coefficients and their complements in the
// strictly lower triangle, as estim_c_update left them. energy_root: n elements, the root energy
// of each data entry. Writes the lower triangle with the diagonal of residual_root (n-by-n) and
// theta entries 1 .. n-1; theta entry n and the upper triangle of residual_root are not touched.
// All values of the arithmetic as its elements carry them (for the 19-bit LNS, words in doubles).
template <Arithmetic A>
void estim_c_extract(const A& ar, std::int32_t n, const CarriedOf<A>* rho, CarriedOf<A>* theta,
                     const CarriedOf<A>* rho_comp, const CarriedOf<A>* energy_root,
                     CarriedOf<A>* residual_root) noexcept
{
    using V = ValueOf<A>;
    residual_root[0] = energy_root[0];
    if (n < 2) {
        return;
    }
    // residual_root(i, k): root energy of entry i left after orthogonalization against 1 .. k-1.
    for (std::int32_t i = 2; i <= n; ++i) {
        residual_root[estim_c_at(n, i, 1)] = energy_root[i - 1];
        V root = ar.load(energy_root[i - 1]);
        for (std::int32_t k = 1; k < i; ++k) {
            root = ar.mul(root, ar.load(rho_comp[estim_c_at(n, i, k)]));
            residual_root[estim_c_at(n, i, k + 1)] = ar.store(root);
        }
    }
    // Back substitution on the triangular factor; column n is the right-hand side.
    for (std::int32_t k = n - 1; k >= 1; --k) {
        V t = ar.mul(ar.load(residual_root[estim_c_at(n, n, k)]), ar.load(rho[estim_c_at(n, n, k)]));
        for (std::int32_t i = k + 1; i <= n - 1; ++i) {
            const V scaled = ar.mul(ar.load(residual_root[estim_c_at(n, i, k)]), ar.load(rho[estim_c_at(n, i, k)]));
            t = ar.sub(t, ar.mul(ar.load(theta[i - 1]), scaled));
        }
        theta[k - 1] = ar.store(ar.div(t, ar.load(residual_root[estim_c_at(n, k, k)])));
    }
}

// The plug-in's extraction: the 19-bit LNS, words carried in doubles.
void estim_c_extract(const std::int32_t& n, const double* rho, double* theta, const double* rho_comp,
                     const double* energy_root, double* residual_root) noexcept;

// Compiled once in estim_c_extract.cpp for the arithmetics of the plug-ins and batch runs.
#define ESTIM_C_EXTRACT_INSTANCE(A)                                                   \
    template void estim_c_extract<A>(const A&, std::int32_t,                          \
        const CarriedOf<A>*, CarriedOf<A>*, const CarriedOf<A>*, const CarriedOf<A>*, \
        CarriedOf<A>*) noexcept
extern ESTIM_C_EXTRACT_INSTANCE(LnsArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(DoubleArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(IdealLnsArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(ValuesCarried<LnsArithmetic>);
