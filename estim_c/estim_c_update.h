// Estimator C core: one update of the triangular array of normalized lattice sections, written
// once over the arithmetic (lns/arithmetic.h).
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

namespace estim_c_detail {

// sqrt(one - v*v): square, subtract from one, square root.
template <class A, class V = ValueOf<A>>
ARITHMETIC_INLINE inline V root_complement(const A& ar, V v, V one) noexcept
{
    return ar.sqrt(ar.sub(one, ar.mul(v, v)));
}

}  // namespace estim_c_detail

// Reads and writes rho, rho_comp and gamma_root of arrays (estim_c/estim_c_arrays.h), no other
// array. On entry row 1 of rho holds the normalized data vector and its strictly lower triangle
// the coefficients of the previous step. On return rho holds the new coefficients and this
// sample's residuals (upper triangle), rho_comp the complement sqrt(1 - v^2) of every rho
// element, gamma_root the products of the diagonal complements.
template <CoreArithmetic A>
void estim_c_update(const A& ar, const EstimCArrays<A>& arrays) noexcept
{
    using estim_c_detail::root_complement;
    using V = ValueOf<A>;
    const std::int32_t n = arrays.n;
    CarriedOf<A>* const rho = arrays.rho;
    CarriedOf<A>* const rho_comp = arrays.rho_comp;
    CarriedOf<A>* const gamma_root = arrays.gamma_root;
    const V one = ar.from_double(1.0);

    gamma_root[0] = ar.store(one);
    rho_comp[0] = ar.store(root_complement(ar, ar.load(rho[0]), one));
    if (n < 2) {
        return;
    }
    for (std::int32_t i = 2; i <= n; ++i) {
        gamma_root[i - 1] = ar.store(ar.mul(ar.load(gamma_root[i - 2]), ar.load(rho_comp[estim_c_at(n, i - 1, i - 1)])));
        // m: residual of entry i, orthogonalized against one more entry at every stage.
        V m = ar.load(rho[estim_c_at(n, 1, i)]);
        rho_comp[estim_c_at(n, 1, i)] = ar.store(root_complement(ar, m, one));
        for (std::int32_t k = 1; k < i; ++k) {
            const V beta = ar.load(rho[estim_c_at(n, k, k)]);
            const V beta_comp = ar.load(rho_comp[estim_c_at(n, k, k)]);
            // The coefficient read here is still the previous step's.
            const V a = ar.mul(m, beta);
            const V b = ar.mul(ar.load(rho[estim_c_at(n, i, k)]), beta_comp);
            // rho_comp(k, i) is the complement of m, taken before this stage.
            const V c = ar.add(ar.mul(ar.load(rho_comp[estim_c_at(n, k, i)]), b), a);
            rho[estim_c_at(n, i, k)] = ar.store(c);
            const V r = root_complement(ar, c, one);
            rho_comp[estim_c_at(n, i, k)] = ar.store(r);
            // The divisor is the product of both complements, formed before the division.
            const V e = ar.mul(beta_comp, r);
            const V f = ar.mul(c, beta);
            m = ar.div(ar.sub(m, f), e);
            rho[estim_c_at(n, k + 1, i)] = ar.store(m);
            rho_comp[estim_c_at(n, k + 1, i)] = ar.store(root_complement(ar, m, one));
        }
    }
}

// The plug-in's update: the 19-bit LNS, words carried in doubles.
void estim_c_update(const EstimCArrays<LnsArithmetic>& a) noexcept;

// Compiled once in estim_c_update.cpp for the arithmetics of the plug-ins and batch runs.
#define ESTIM_C_UPDATE_INSTANCE(A) template void estim_c_update<A>(const A&, const EstimCArrays<A>&) noexcept
extern ESTIM_C_UPDATE_INSTANCE(LnsArithmetic);
extern ESTIM_C_UPDATE_INSTANCE(DoubleArithmetic);
extern ESTIM_C_UPDATE_INSTANCE(IdealLnsArithmetic);
extern ESTIM_C_UPDATE_INSTANCE(FixedArithmetic);
extern ESTIM_C_UPDATE_INSTANCE(FloatArithmetic);
extern ESTIM_C_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);
extern ESTIM_C_UPDATE_INSTANCE(LnsLanesScalar);

// LNS_LANES records at once, one per lane, each lane's words those of the update of that record
// alone: in AVX2 where lns_row_path() is avx2, else in the scalar lane form (estim_c_lanes.cpp).
void estim_c_update_lanes(const EstimCArrays<LnsLanesScalar>& a) noexcept;
