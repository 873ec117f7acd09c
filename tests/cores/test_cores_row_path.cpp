// estim_a's update with its column loop and estim_b's with its rotations by columns, on the
// vector path and on the scalar path, give the same words in every array after every step: on
// words kept as words and on words carried in doubles, at widths with rows and columns shorter
// than, equal to and longer than a group of eight, in every forgetting mode of estim_a, from
// data that also holds zeros and values that saturate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "estim_a/estim_a_update.h"
#include "estim_b/estim_b_update.h"
#include "lns/lns_rows.h"
#include "lns/values_carried.h"

namespace {

// Some elements as bytes.
template <class C>
void append_bytes(std::vector<unsigned char>& out, const C* p, std::size_t k)
{
    // Elements are compared as raw bytes, not as numbers: two NaNs with the same bits count as
    // equal, while 0.0 and -0.0 in doubles count as different.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + k * sizeof(C));
}

// Owns every array and scalar that estim_a_update reads or writes, so two objects built alike can
// run side by side without sharing anything. CarriedOf<A> picks the element type, which lets the
// same code hold words or words carried in doubles.
template <class A>
struct EstimAState {
    using C = CarriedOf<A>;
    std::vector<C> theta, upper, diag, e, g, s;
    C count, zeta, prior, lambda, lambda_min, scale, threshold;

    EstimAState(const A& ar, int n)
    {
        const auto un = static_cast<std::size_t>(n);
        const C zero = ar.store(ar.from_double(0.0));
        // upper holds only the elements above the diagonal, packed: n = 9 gives 9 * 8 / 2 = 36.
        theta.assign(un, zero), upper.assign(un * (un - 1) / 2, zero), diag.assign(un, ar.store(ar.from_double(100.0)));
        e.assign(un, zero), g.assign(un, zero), s.assign(un, zero);
        diag[0] = ar.store(ar.from_double(1.0));
        count = zeta = prior = zero;
        lambda = ar.store(ar.from_double(0.99)), lambda_min = ar.store(ar.from_double(0.9));
        scale = ar.store(ar.from_double(1000.0)), threshold = ar.store(ar.from_double(1e-6));
    }

    // The width comes from z, not from the constructor, so z must have the n elements the arrays
    // were sized for; a longer one would take the update past their ends.
    void step(const A& ar, const std::vector<C>& z, std::int32_t mode)
    {
        estim_a_update(ar, {.n = static_cast<std::int32_t>(z.size()), .forgetting_mode = mode, .theta = theta.data(),
                            .ud_upper = upper.data(), .ud_diag = diag.data(), .normalized = z.data(),
                            .sample_count = &count, .zeta = &zeta, .zeta_threshold = &threshold, .prior_error = &prior,
                            .lambda = &lambda, .lambda_min = &lambda_min, .forgetting_scale = &scale,
                            .row_errors = e.data(), .weighted_errors = g.data(), .partial_sums = s.data()});
    }

    // Every array and scalar, as bytes.
    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> out;
        // The work arrays e, g and s are included, so a difference in an intermediate result shows
        // in the step where it arises, even if it rounds away before reaching theta.
        for (const std::vector<C>* v : {&theta, &upper, &diag, &e, &g, &s}) append_bytes(out, v->data(), v->size());
        for (const C* x : {&count, &zeta, &prior, &lambda}) append_bytes(out, x, 1);
        return out;
    }
};

// Offers the same constructor, step and bytes as EstimAState, which is all expect_paths_agree asks
// of a State.
template <class A>
struct EstimBState {
    using C = CarriedOf<A>;
    std::vector<C> scaled, factor, diag, pivot, inv, rs, rc, work, weight;
    C count, lambda;

    EstimBState(const A& ar, int n)
    {
        const auto un = static_cast<std::size_t>(n);
        const C zero = ar.store(ar.from_double(0.0));
        // Both factors are full n by n squares here, unlike the packed triangle of EstimAState.
        scaled.assign(un * un, zero), factor.assign(un * un, zero), diag.assign(un, ar.store(ar.from_double(0.01)));
        for (std::vector<C>* v : {&pivot, &inv, &rs, &rc, &work, &weight}) v->assign(un, zero);
        count = zero, lambda = ar.store(ar.from_double(0.99));
    }

    void step(const A& ar, const std::vector<C>& x, std::int32_t /* one forgetting mode */)
    {
        estim_b_update(ar, {.n = static_cast<std::int32_t>(x.size()), .lambda = &lambda, .factor = factor.data(),
                            .diag = diag.data(), .sample_count = &count, .data_vector = x.data(),
                            .pivot_row = pivot.data(), .work_row = work.data(), .row_weight = weight.data(),
                            .inv_row_weight = inv.data(), .rot_c = rc.data(), .rot_s = rs.data(),
                            .scaled_factor = scaled.data()});
    }

    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> out;
        for (const std::vector<C>* v : {&scaled, &factor, &diag, &pivot, &inv, &rs, &rc, &work, &weight}) {
            append_bytes(out, v->data(), v->size());
        }
        append_bytes(out, &count, 1);
        return out;
    }
};

template <template <class> class State, class A>
void expect_paths_agree(const A& ar, std::initializer_list<std::int32_t> modes)
{
    // The fixed seed repeats the same data in every run. One generator serves all widths and modes
    // in turn, so adding a width changes the data of those after it.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // Of the 32 equally likely kinds, 0 gives a zero and 1 gives 1e30, so about one element in
    // sixteen is special.
    std::uniform_int_distribution<int> kind(0, 31);
    // The longest row above the diagonal has n - 1 elements: 7 for n = 8, exactly one group of
    // eight for n = 9, and one group with a rest of one for n = 10. Widths 17 and 25 give two and
    // three full groups.
    for (const int n : {2, 3, 5, 8, 9, 10, 16, 17, 25, 32}) {
        for (const std::int32_t mode : modes) {
            State<A> vector_state(ar, n), scalar_state(ar, n);
            std::vector<CarriedOf<A>> z(static_cast<std::size_t>(n));
            for (int t = 0; t < 150; ++t) {
                for (auto& x : z) {
                    const int k = kind(rng);
                    x = ar.store(ar.from_double(k == 0 ? 0.0 : k == 1 ? 1e30 : value(rng)));
                }
                // The path is a setting outside both states, so it has to be switched before each
                // of the two steps. Without either call both states would take the same path and
                // the comparison would prove nothing.
                lns_set_row_path(LnsRowPath::avx2);
                vector_state.step(ar, z, mode);
                lns_set_row_path(LnsRowPath::scalar);
                scalar_state.step(ar, z, mode);
                // States carry over from step to step, so a first difference would spread; the
                // assertion stops there and names the step.
                ASSERT_EQ(vector_state.bytes(), scalar_state.bytes()) << "n = " << n << ", mode " << mode << ", step " << t;
            }
        }
    }
    lns_set_row_path(LnsRowPath::avx2);
}

TEST(RowPath, EstimAGivesTheScalarPathsWordsOnWordsAndInDoubles)
{
    // The skip must come before the first lns_set_row_path(LnsRowPath::avx2), and it is reported
    // as skipped, not passed.
    if (!lns_rows_avx2_available()) GTEST_SKIP() << "no AVX2 on this CPU or in this build";
    expect_paths_agree<EstimAState>(ValuesCarried<LnsArithmetic>{}, {1, 0, -1});
    expect_paths_agree<EstimAState>(LnsArithmetic{}, {1, 0, -1});
}

TEST(RowPath, EstimBGivesTheScalarPathsWordsOnWordsAndInDoubles)
{
    if (!lns_rows_avx2_available()) GTEST_SKIP() << "no AVX2 on this CPU or in this build";
    // The mode list has one element only to run the loop once; step ignores its value.
    expect_paths_agree<EstimBState>(ValuesCarried<LnsArithmetic>{}, {0});
    expect_paths_agree<EstimBState>(LnsArithmetic{}, {0});
}

}  // namespace
