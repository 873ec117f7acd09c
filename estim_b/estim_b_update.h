// Estimator B core: one sample of QR recursive least squares by square-root-free Givens
// rotations with exponential forgetting, written once over the arithmetic (lns/arithmetic.h).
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
#include "lns/lns_rows.h"
#include "lns/values_carried.h"

namespace estim_b_detail {

// Element (row, col), 0-based, of an n-by-n column-major array.
constexpr std::int64_t at(std::int64_t n, std::int64_t row, std::int64_t col) noexcept
{
    return row + col * n;
}

template <class A>
struct GivensArrays {
    std::int64_t n;
    ValueOf<A> lambda;
    CarriedOf<A>*diag, *rot_c, *rot_s, *pivot_row, *row_weight;
};

// Row j's weight, j >= 1, left by the rotation of pivot j - 1.
template <class A>
void weigh_row(const A& ar, const GivensArrays<A>& g, std::int64_t j) noexcept
{
    g.row_weight[j] = ar.store(ar.mul(ar.load(g.rot_c[j - 1]), ar.load(g.row_weight[j - 1])));
}

// Folds the rotated entry w of column j into pivot j: the new diagonal (used unscaled for the
// rotation factors, forgetting applied only afterwards) and the rotation that later columns apply.
template <class A>
void rotate_into_pivot(const A& ar, const GivensArrays<A>& g, std::int64_t j, ValueOf<A> w) noexcept
{
    using V = ValueOf<A>;
    const V delta = ar.load(g.row_weight[j]);
    const V d_old = ar.load(g.diag[j]);
    const V d_new = ar.add(d_old, ar.mul(delta, ar.mul(w, w)));
    g.rot_c[j] = ar.store(ar.div(d_old, d_new));
    g.rot_s[j] = ar.store(ar.div(ar.mul(delta, w), d_new));
    g.diag[j] = ar.store(ar.mul(g.lambda, d_new));
    g.pivot_row[j] = ar.store(w);
}

// Where the row operations serve A and the CPU runs their vector path (lns/lns_rows.h), the
// rotations are taken column by column instead of row by row: row j's chain in w runs along its
// row, but column k's rows rotate independently once pivot k is known, and lie in order in
// factor, work_row (which carries each row's w meanwhile) and scaled_factor (diag(k) is final
// with pivot k). Every element sees the same operations on the same operands as in the loops of
// estim_b_update, so the words are the same. Narrower arrays, of shorter columns, run those
// loops: there the columns are slower.
// Says whether it did the work; row 0 has been folded in already.
inline constexpr std::int64_t COLUMNS_FROM = 8;

template <class A, class C = CarriedOf<A>>
bool rotate_by_columns(const A& ar, const GivensArrays<A>& g, const C* data_vector, C* factor, C* work_row,
                       C* scaled_factor) noexcept
{
    if constexpr (lns_rows_serve<A>) {
        const std::int64_t n = g.n;
        if (n >= COLUMNS_FROM && lns_row_path() == LnsRowPath::avx2) {
            for (std::int64_t j = 1; j < n; ++j) {
                work_row[j] = data_vector[j];
            }
            for (std::int64_t k = 0; k + 1 < n; ++k) {
                const LnsRotation q{ar.load(g.rot_c[k]), ar.load(g.rot_s[k]), ar.load(g.pivot_row[k]), ar.load(g.diag[k])};
                lns_rows_rotate(factor + at(n, k + 1, k), work_row + k + 1, scaled_factor + at(n, k + 1, k), n - 1 - k, q);
                // Row k + 1 has now met every pivot before it.
                weigh_row(ar, g, k + 1);
                rotate_into_pivot(ar, g, k + 1, ar.load(work_row[k + 1]));
            }
            return true;
        }
    }
    return false;
}

}  // namespace estim_b_detail

// One sample of the rotations on arrays (estim_b/estim_b_arrays.h): the factor, its
// diagonal and sample_count updated, the rows of the rotation written. Allocates nothing;
// inspects no status.
template <CoreArithmetic A>
void estim_b_update(const A& ar, const EstimBArrays<A>& arrays) noexcept
{
    // A copy in the update's own frame, whose address nothing else holds: its pointers stay in
    // registers across the arithmetic's calls instead of being read again after each.
    const EstimBArrays<A> a = arrays;
    using estim_b_detail::at;
    using V = ValueOf<A>;
    const V one = ar.from_double(1.0);

    const std::int64_t len = a.n;
    if (len < 1) {
        return;
    }
    const estim_b_detail::GivensArrays<A> g{len, ar.load(a.lambda[0]), a.diag, a.rot_c, a.rot_s,
                                            a.pivot_row, a.row_weight};

    // Column 1: the data vector enters with weight one and meets no earlier pivot.
    a.row_weight[0] = ar.store(one);
    a.work_row[0] = a.data_vector[0];
    estim_b_detail::rotate_into_pivot(ar, g, 0, ar.load(a.data_vector[0]));

    const bool by_columns =
        estim_b_detail::rotate_by_columns(ar, g, a.data_vector, a.factor, a.work_row, a.scaled_factor);
    if (!by_columns) {
        for (std::int64_t j = 1; j < len; ++j) {
            // w: entry j of the data vector, rotated by every earlier pivot in turn.
            V w = ar.load(a.data_vector[j]);
            for (std::int64_t k = 0; k < j; ++k) {
                const V r = ar.load(a.factor[at(len, j, k)]);
                // The two products in the order they are written, so that a trace lists them so
                // whatever order a compiler evaluates call arguments in.
                const V c_r = ar.mul(ar.load(a.rot_c[k]), r);
                const V s_w = ar.mul(ar.load(a.rot_s[k]), w);
                a.factor[at(len, j, k)] = ar.store(ar.add(c_r, s_w));
                w = ar.sub(w, ar.mul(ar.load(a.pivot_row[k]), r));
            }
            a.work_row[j] = ar.store(w);
            estim_b_detail::weigh_row(ar, g, j);
            estim_b_detail::rotate_into_pivot(ar, g, j, w);
        }
    }

    a.sample_count[0] = ar.store(ar.mul(g.lambda, ar.add(ar.load(a.sample_count[0]), one)));

    a.inv_row_weight[0] = ar.store(one);
    const auto invert_weight = [&](std::int64_t j) {
        a.inv_row_weight[j] = ar.store(ar.div(one, ar.load(a.row_weight[j])));
    };
    if (by_columns) {  // the scaled factor came with the rotations
        for (std::int64_t j = 1; j < len; ++j) {
            invert_weight(j);
        }
        return;
    }
    for (std::int64_t j = 1; j < len; ++j) {
        for (std::int64_t k = 0; k < j; ++k) {
            a.scaled_factor[at(len, j, k)] = ar.store(ar.mul(ar.load(a.factor[at(len, j, k)]), ar.load(a.diag[k])));
        }
        invert_weight(j);
    }
}

// The plug-in's update: the 19-bit LNS, words carried in doubles.
void estim_b_update(const EstimBArrays<LnsArithmetic>& a) noexcept;

// Compiled once in estim_b_update.cpp for the arithmetics of the plug-ins and batch runs.
#define ESTIM_B_UPDATE_INSTANCE(A) template void estim_b_update<A>(const A&, const EstimBArrays<A>&) noexcept
extern ESTIM_B_UPDATE_INSTANCE(LnsArithmetic);
extern ESTIM_B_UPDATE_INSTANCE(DoubleArithmetic);
extern ESTIM_B_UPDATE_INSTANCE(IdealLnsArithmetic);
extern ESTIM_B_UPDATE_INSTANCE(FixedArithmetic);
extern ESTIM_B_UPDATE_INSTANCE(FloatArithmetic);
extern ESTIM_B_UPDATE_INSTANCE(ValuesCarried<LnsArithmetic>);
extern ESTIM_B_UPDATE_INSTANCE(LnsLanesScalar);

// LNS_LANES records at once, one per lane, each lane's words those of the update of that record
// alone: in AVX2 where lns_row_path() is avx2, else in the scalar lane form (estim_b_lanes.cpp).
void estim_b_update_lanes(const EstimBArrays<LnsLanesScalar>& a) noexcept;
