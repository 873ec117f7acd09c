// Estimator C parameter extraction: stage scales rebuilt from the energies, then back
// substitution, written once over the arithmetic (lns/arithmetic.h).
#pragma once

#include <cstdint>

#include "estim_c/estim_c_arrays.h"
#include "estim_c/estim_c_index.h"
#include "lns/arithmetic.h"
#include "lns/double_arithmetic.h"
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"
#include "lns/lns_lanes.h"
#include "lns/values_carried.h"

// Of arrays (estim_c/estim_c_arrays.h): rho and rho_comp (read only), coefficients and their
// complements in the strictly lower triangle, as estim_c_update left them; energy_root (read
// only). Writes the lower triangle with the diagonal of residual_root and theta entries
// 1 .. n-1; theta entry n, the upper triangle of residual_root and gamma_root are not touched.
template <CoreArithmetic A>
void estim_c_extract(const A& ar, const EstimCArrays<A>& arrays) noexcept
{
    using V = ValueOf<A>;
    const std::int32_t n = arrays.n;
    const CarriedOf<A>* const rho = arrays.rho;
    const CarriedOf<A>* const rho_comp = arrays.rho_comp;
    const CarriedOf<A>* const energy_root = arrays.energy_root;
    CarriedOf<A>* const residual_root = arrays.residual_root;
    CarriedOf<A>* const theta = arrays.theta;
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
void estim_c_extract(const EstimCArrays<LnsArithmetic>& a) noexcept;

// Compiled once in estim_c_extract.cpp for the arithmetics of the plug-ins and batch runs.
#define ESTIM_C_EXTRACT_INSTANCE(A) template void estim_c_extract<A>(const A&, const EstimCArrays<A>&) noexcept
extern ESTIM_C_EXTRACT_INSTANCE(LnsArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(DoubleArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(IdealLnsArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(FixedArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(FloatArithmetic);
extern ESTIM_C_EXTRACT_INSTANCE(ValuesCarried<LnsArithmetic>);
extern ESTIM_C_EXTRACT_INSTANCE(LnsLanesScalar);

// LNS_LANES records at once, each lane's words those of the extraction of that record alone
// (estim_c_lanes.cpp).
void estim_c_extract_lanes(const EstimCArrays<LnsLanesScalar>& a) noexcept;
