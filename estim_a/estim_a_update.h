// One sample update of the U-D factorized least-squares estimator, written once over the
// arithmetic (lns/arithmetic.h) and run in the 19-bit LNS by the plug-in.
#pragma once

#include <cstdint>
#include <type_traits>

#include "estim_a/estim_a_arrays.h"
#include "lns/arithmetic.h"
#include "lns/double_arithmetic.h"
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"
#include "lns/lns_lanes.h"
#include "lns/lns_rows.h"
#include "lns/values_carried.h"

namespace estim_a_detail {

// Element of ud_upper that holds U(r, c), 1 <= r < c <= n (1-based row and column): the rows of
// the strictly upper part one after another, row 1 first, so U(1, k + 1) is element k - 1.
constexpr std::int64_t upper_index(std::int64_t r, std::int64_t c, std::int64_t n) noexcept
{
    return (r - 1) * n - r * (r - 1) / 2 + (c - r) - 1;
}

// Where the row operations serve A and the CPU runs their vector path (lns/lns_rows.h), they
// take the independent operations of a row eight at a time; rows shorter than half a group gain
// nothing and run the loops below. Each says whether it did the work.
inline constexpr std::int64_t ROW_OPERATIONS_FROM = 4;

template <class A, class C = CarriedOf<A>>
bool errors_by_rows(const A&, const C* ud_upper, const C* z, std::int64_t n, C* row_errors) noexcept
{
    if constexpr (lns_rows_serve<A>) {
        if (n - 1 >= ROW_OPERATIONS_FROM && lns_row_path() == LnsRowPath::avx2) {
            lns_rows_residuals(ud_upper, z, n, row_errors);
            return true;
        }
    }
    return false;
}

template <class A, class C = CarriedOf<A>, class V = ValueOf<A>>
bool exchange_by_rows(const A&, C* u, C* w, std::int64_t count, V kappa, V weighted, bool w_too) noexcept
{
    if constexpr (lns_rows_serve<A>) {
        if (count >= ROW_OPERATIONS_FROM && lns_row_path() == LnsRowPath::avx2) {
            lns_rows_exchange(u, w, count, kappa, weighted, w_too);
            return true;
        }
    }
    return false;
}

// Row errors E, weighted errors G = E * D and the partial sums S of D * E^2, from the last row up.
// Returns E(1) * G(1), the weighted squared prior error. E(n) is left as it is.
template <class A, class C = CarriedOf<A>>
ValueOf<A> transform_data_vector(const A& ar, const C* ud_upper, const C* ud_diag, const C* z, std::int64_t n,
                                 C* row_errors, C* weighted_errors, C* partial_sums) noexcept
{
    using V = ValueOf<A>;
    const V last_weighted = ar.mul(ar.load(ud_diag[n - 1]), ar.load(z[n - 1]));
    weighted_errors[n - 1] = ar.store(last_weighted);
    partial_sums[n - 1] = ar.store(ar.mul(last_weighted, ar.load(z[n - 1])));
    // The rows' errors do not depend on each other: the row operations may make them all first.
    const bool errors_made = errors_by_rows(ar, ud_upper, z, n, row_errors);
    V t{};
    for (std::int64_t r = n - 1; r >= 1; --r) {
        V e = ar.load(z[r - 1]);
        if (errors_made) {
            e = ar.load(row_errors[r - 1]);
        } else {
            for (std::int64_t c = n; c >= r + 1; --c) {
                e = ar.sub(e, ar.mul(ar.load(ud_upper[upper_index(r, c, n)]), ar.load(z[c - 1])));
            }
            row_errors[r - 1] = ar.store(e);
        }
        const V weighted = ar.mul(e, ar.load(ud_diag[r - 1]));
        weighted_errors[r - 1] = ar.store(weighted);
        t = ar.mul(e, weighted);
        partial_sums[r - 1] = ar.store(ar.add(ar.load(partial_sums[r]), t));
    }
    return t;  // the loop ends with row 1
}

// The forgetting factor from the normalized prior error and the regressor's weight, bounded below.
template <class A, class V = ValueOf<A>>
V computed_forgetting(const A& ar, V zeta, V a1, V a0, V nu, V t1, V two, V forgetting_scale, V lambda_min) noexcept
{
    const V q = ar.div(zeta, a1);
    const V h = ar.div(ar.mul(nu, t1), a0);
    const V l = ar.mul(q, ar.add(ar.div(q, ar.sub(two, q)), h));
    const V lambda = ar.div(two, ar.add(l, ar.add(two, ar.div(l, forgetting_scale))));
    return arith_select(ar, arith_less(ar, lambda, lambda_min), lambda_min, lambda);
}

// Element c takes v where the choice 'where' holds, and keeps its value elsewhere. A choice of
// one number is a plain condition, so the element is read only where several are chosen at once.
template <class A, class Mask, class C = CarriedOf<A>, class V = ValueOf<A>>
void store_where(const A& ar, const Mask& where, C& c, V v) noexcept
{
    if constexpr (std::is_same_v<Mask, bool>) {
        if (where) {
            c = ar.store(v);
        }
    } else {
        c = ar.store(arith_select(ar, where, v, ar.load(c)));
    }
}

// Rows n up to 1 of the factor, where excited holds (every value of it, since the caller comes
// here only where it holds somewhere). The covariance rows 2 .. n forget with weight g in the
// direction of the regressor; row 1, the parameters, takes the plain correction (weight one,
// alpha = a1).
template <class A, class Mask, class C = CarriedOf<A>, class V = ValueOf<A>>
void full_update(const A& ar, const Mask& excited, C* ud_upper, C* ud_diag, const C* row_errors, C* weighted_errors,
                 const C* partial_sums, std::int64_t n, V lambda, V zeta, V one, V a1) noexcept
{
    V g = ar.sub(lambda, ar.div(ar.sub(one, lambda), zeta));
    V alpha = ar.add(ar.mul(g, ar.load(partial_sums[n - 1])), one);
    store_where(ar, excited, ud_diag[n - 1], ar.div(ar.load(ud_diag[n - 1]), alpha));
    for (std::int64_t r = n - 1; r >= 1; --r) {
        if (r == 1) {
            g = one;
            alpha = a1;
        }
        const V p = ar.mul(ar.load(ud_diag[r - 1]), alpha);
        const V kappa = ar.div(ar.mul(g, ar.load(row_errors[r - 1])), alpha);
        alpha = ar.add(ar.mul(g, ar.load(partial_sums[r - 1])), one);
        store_where(ar, excited, ud_diag[r - 1], ar.div(p, alpha));
        // G(r) is final here: only row r itself changed it, in the data transform.
        const V weighted_r = ar.load(weighted_errors[r - 1]);
        // The columns are independent, and row r of the factor and G(r + 1 .. n) lie in order.
        if (!exchange_by_rows(ar, ud_upper + upper_index(r, r + 1, n), weighted_errors + r, n - r, kappa, weighted_r,
                              r > 1)) {
            for (std::int64_t c = n; c >= r + 1; --c) {
                const std::int64_t at = upper_index(r, c, n);
                const V uold = ar.load(ud_upper[at]);
                const V weighted_c = ar.load(weighted_errors[c - 1]);
                store_where(ar, excited, ud_upper[at], ar.add(uold, ar.mul(kappa, weighted_c)));
                if (r > 1) {
                    store_where(ar, excited, weighted_errors[c - 1], ar.sub(weighted_c, ar.mul(uold, weighted_r)));
                }
            }
        }
    }
}

}  // namespace estim_a_detail

// One sample: the factor, the parameters and the scalars of arrays (estim_a/estim_a_arrays.h) are
// updated in place. Allocates nothing.
template <CoreArithmetic A>
void estim_a_update(const A& ar, const EstimAArrays<A>& arrays) noexcept
{
    // A copy in the update's own frame, whose address nothing else holds: its pointers stay in
    // registers across the arithmetic's calls instead of being read again after each.
    const EstimAArrays<A> a = arrays;
    using estim_a_detail::upper_index;
    using V = ValueOf<A>;
    const std::int64_t rows = a.n;
    const V one = ar.from_double(1.0);
    const V two = ar.from_double(2.0);

    for (std::int64_t k = 1; k <= rows - 1; ++k) {
        a.ud_upper[upper_index(1, k + 1, rows)] = a.theta[k - 1];
    }

    // Exponential forgetting runs the update with a factor of one and applies lambda at the end.
    V lam = ar.load(a.lambda[0]);
    const V lambda_saved = ar.load(a.lambda[0]);
    if (a.forgetting_mode < 0) {
        lam = one;
    }

    V nu = ar.add(ar.load(a.sample_count[0]), one);

    const V t1 = estim_a_detail::transform_data_vector(ar, a.ud_upper, a.ud_diag, a.normalized, rows, a.row_errors,
                                                       a.weighted_errors, a.partial_sums);
    a.prior_error[0] = a.row_errors[0];

    a.zeta[0] = a.partial_sums[1];
    const V a1 = ar.add(ar.load(a.partial_sums[1]), one);
    const V a0 = ar.add(ar.load(a.partial_sums[0]), one);

    if (a.forgetting_mode > 0) {
        lam = estim_a_detail::computed_forgetting(ar, ar.load(a.zeta[0]), a1, a0, nu, t1, two,
                                                  ar.load(a.forgetting_scale[0]), ar.load(a.lambda_min[0]));
        a.lambda[0] = ar.store(lam);
    }

    // Records side by side (lns/lns_lanes.h) may take either branch, each its own.
    const auto excited = arith_less(ar, ar.load(a.zeta_threshold[0]), ar.load(a.zeta[0]));
    if (arith_any(ar, excited)) {
        estim_a_detail::full_update(ar, excited, a.ud_upper, a.ud_diag, a.row_errors, a.weighted_errors,
                                    a.partial_sums, rows, lam, ar.load(a.zeta[0]), one, a1);
    }
    if (!arith_all(ar, excited)) {
        // Too little excitation: only the remainder learns from this sample.
        const V d0 = ar.load(a.ud_diag[0]);
        a.ud_diag[0] = ar.store(arith_select(ar, excited, d0, ar.mul(d0, ar.div(a1, a0))));
    }

    a.ud_diag[0] = ar.store(ar.div(ar.load(a.ud_diag[0]), lam));
    nu = ar.mul(lam, nu);

    if (a.forgetting_mode < 0) {
        for (std::int64_t r = 1; r <= rows; ++r) {
            a.ud_diag[r - 1] = ar.store(ar.div(ar.load(a.ud_diag[r - 1]), lambda_saved));
        }
        nu = ar.mul(lambda_saved, nu);
    }
    a.sample_count[0] = ar.store(nu);

    for (std::int64_t k = 1; k <= rows - 1; ++k) {
        a.theta[k - 1] = a.ud_upper[upper_index(1, k + 1, rows)];
    }
}

// The plug-in's update: the 19-bit LNS, words carried in doubles.
void estim_a_update(const EstimAArrays<LnsArithmetic>& a) noexcept;

// Compiled once in estim_a_update.cpp for the arithmetics of the plug-ins and batch runs.
#define ESTIM_A_UPDATE_INSTANCE(A) template void estim_a_update<A>(const A&, const EstimAArrays<A>&) noexcept
extern ESTIM_A_UPDATE_INSTANCE(LnsArithmetic);
extern ESTIM_A_UPDATE_INSTANCE(DoubleArithmetic);
extern ESTIM_A_UPDATE_INSTANCE(IdealLnsArithmetic);
extern ESTIM_A_UPDATE_INSTANCE(FixedArithmetic);
extern ESTIM_A_UPDATE_INSTANCE(FloatArithmetic);
extern ESTIM_A_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);
extern ESTIM_A_UPDATE_INSTANCE(LnsLanesScalar);

// LNS_LANES records at once, one per lane, each lane's words those of the update of that record
// alone: in AVX2 where lns_row_path() is avx2, else in the scalar lane form (estim_a_lanes.cpp).
void estim_a_update_lanes(const EstimAArrays<LnsLanesScalar>& a) noexcept;
