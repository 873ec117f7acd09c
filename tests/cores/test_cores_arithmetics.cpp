// The three cores with their extractions in the arithmetics of the seam: each converges on a
// simulated ARX system in ideal_lns at every width from 8 to 16 fraction bits; the counting
// arithmetic counts the operations the loops perform; arrays of words give the carried doubles'
// words bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "estim_a/estim_a_update.h"
#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_update.h"
#include "lns/counting_arithmetic.h"
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/values_carried.h"

namespace {

// y(t) = b1 u(t-1) + b2 u(t-2) + a1 y(t-1) + a2 y(t-2) + noise; poles 0.5 +- 0.5i.
constexpr double THETA_TRUE[4] = {1.0, 0.5, 1.0, -0.5};
constexpr int N = 5;  // the data vector: four regressor entries and the output
constexpr auto UN = static_cast<std::size_t>(N);

struct Arx {
    std::mt19937 rng{31337};
    std::uniform_real_distribution<double> input{-1.0, 1.0};
    std::normal_distribution<double> noise{0.0, 0.02};
    double u1 = 0, u2 = 0, y1 = 0, y2 = 0;

    // The regressor u(t-1), u(t-2), y(t-1), y(t-2), then y(t).
    std::vector<double> next()
    {
        const double y = THETA_TRUE[0] * u1 + THETA_TRUE[1] * u2 + THETA_TRUE[2] * y1 + THETA_TRUE[3] * y2 + noise(rng);
        std::vector<double> x = {u1, u2, y1, y2, y};
        u2 = u1, u1 = input(rng), y2 = y1, y1 = y;
        return x;
    }
};

template <class A>
std::vector<double> carried(const A& ar, std::size_t count, double x)
{
    return std::vector<double>(count, ar.store(ar.from_double(x)));
}

// Each runner feeds `samples` data vectors to a core and its extraction; returns theta as numbers.
template <class A>
std::vector<double> run_estim_a(const A& ar, int samples, std::int32_t mode)
{
    std::vector<double> theta = carried(ar, UN, 0.0), upper = carried(ar, UN * (UN - 1) / 2, 0.0);
    std::vector<double> diag = carried(ar, UN, 100.0), z(UN), e(UN), g(UN), s(UN);
    diag[0] = ar.store(ar.from_double(1.0));
    double count = ar.store(ar.from_double(0.0)), zeta = count, prior = count, lambda = ar.store(ar.from_double(0.99));
    const double lambda_min = ar.store(ar.from_double(0.9)), scale = ar.store(ar.from_double(1000.0));
    const double threshold = ar.store(ar.from_double(1e-6));
    Arx arx;
    for (int t = 0; t < samples; ++t) {
        const std::vector<double> x = arx.next();
        z[0] = ar.store(ar.from_double(x[4]));  // the output first, then the regressor
        for (std::size_t k = 0; k < 4; ++k) z[k + 1] = ar.store(ar.from_double(x[k]));
        estim_a_update(ar, {.n = N, .forgetting_mode = mode, .theta = theta.data(), .ud_upper = upper.data(),
                            .ud_diag = diag.data(), .normalized = z.data(), .sample_count = &count, .zeta = &zeta,
                            .zeta_threshold = &threshold, .prior_error = &prior, .lambda = &lambda,
                            .lambda_min = &lambda_min, .forgetting_scale = &scale, .row_errors = e.data(),
                            .weighted_errors = g.data(), .partial_sums = s.data()});
    }
    std::vector<double> out;
    for (std::size_t k = 0; k < 4; ++k) out.push_back(ar.to_double(ar.load(theta[k])));
    return out;
}

template <class A>
std::vector<double> run_estim_b(const A& ar, int samples)
{
    std::vector<double> scaled = carried(ar, UN * UN, 0.0), factor = scaled, diag = carried(ar, UN, 1.0 / 128);
    std::vector<double> theta = carried(ar, UN, 0.0), x(UN), pivot(UN), inv(UN), rs(UN), rc(UN), work(UN), weight(UN);
    double count = ar.store(ar.from_double(0.0));
    const double lambda = ar.store(ar.from_double(0.99));
    Arx arx;
    for (int t = 0; t < samples; ++t) {
        const std::vector<double> v = arx.next();
        for (std::size_t k = 0; k < UN; ++k) x[k] = ar.store(ar.from_double(v[k]));
        const EstimBArrays<A> arrays{.n = N, .lambda = &lambda, .factor = factor.data(), .diag = diag.data(),
                                     .sample_count = &count, .data_vector = x.data(), .pivot_row = pivot.data(),
                                     .work_row = work.data(), .row_weight = weight.data(), .inv_row_weight = inv.data(),
                                     .rot_c = rc.data(), .rot_s = rs.data(), .scaled_factor = scaled.data(),
                                     .theta = theta.data()};
        estim_b_update(ar, arrays);
        estim_b_extract(ar, arrays);
    }
    std::vector<double> out;
    for (std::size_t k = 0; k < 4; ++k) out.push_back(ar.to_double(ar.load(theta[k])));
    return out;
}

// The data entries are normalized by their running energies here, as the plug-in's step does.
template <class A>
std::vector<double> run_estim_c(const A& ar, int samples)
{
    std::vector<double> rho = carried(ar, UN * UN, 0.0), comp = carried(ar, UN * UN, 1.0), gamma = carried(ar, UN, 1.0);
    std::vector<double> energy = carried(ar, UN, 1e-3), root = carried(ar, UN, 0.0), residual = rho;
    std::vector<double> theta = carried(ar, UN, 0.0);
    const auto lambda = ar.from_double(0.99);
    Arx arx;
    for (int t = 0; t < samples; ++t) {
        const std::vector<double> v = arx.next();
        for (std::size_t j = 0; j < UN; ++j) {
            const auto x = ar.from_double(v[j]);
            const auto en = ar.add(ar.load(energy[j]), ar.mul(x, x));
            root[j] = ar.store(ar.sqrt(en));
            rho[j * UN] = ar.store(ar.div(x, ar.load(root[j])));
            energy[j] = ar.store(ar.mul(lambda, en));
        }
        const EstimCArrays<A> arrays{.n = N, .rho = rho.data(), .rho_comp = comp.data(), .gamma_root = gamma.data(),
                                     .energy_root = root.data(), .residual_root = residual.data(),
                                     .theta = theta.data()};
        estim_c_update(ar, arrays);
        estim_c_extract(ar, arrays);
    }
    std::vector<double> out;
    for (std::size_t k = 0; k < 4; ++k) out.push_back(ar.to_double(ar.load(theta[k])));
    return out;
}

double largest_error(const std::vector<double>& theta)
{
    double worst = 0.0;
    for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(theta[k] - THETA_TRUE[k]));
    return worst;
}

// With a memory of 100 samples and noise 0.02 the estimates in doubles lie within about 0.01
// of the system's; F fraction bits add a rounding of 2^-F per operation, which the estimators
// accumulate over their memory. estim_a and estim_b stay within 0.015 from F = 8 on; estim_c's
// chain of normalized sections carries its roundings into the parameters, about 36 * 2^-F here
// (0.14 at F = 8, halving with every bit): it is allowed twice that.
TEST(CoresInIdealLns, ConvergeOnAnArxSystemAtEveryWidthFromEightToSixteen)
{
    constexpr int samples = 1500;
    EXPECT_LT(largest_error(run_estim_a(DoubleArithmetic{}, samples, -1)), 0.02);
    EXPECT_LT(largest_error(run_estim_b(DoubleArithmetic{}, samples)), 0.02);
    EXPECT_LT(largest_error(run_estim_c(DoubleArithmetic{}, samples)), 0.02);
    for (int f = 8; f <= 16; ++f) {
        const IdealLnsArithmetic ar(f);
        const double allowed = 0.02 + 0.08 * std::ldexp(1.0, 8 - f);
        const double allowed_c = 0.01 + 72 * std::ldexp(1.0, -f);
        const double errors[] = {largest_error(run_estim_a(ar, samples, -1)), largest_error(run_estim_a(ar, samples, 1)),
                                 largest_error(run_estim_b(ar, samples)), largest_error(run_estim_c(ar, samples))};
        const char* names[] = {"estim_a exponential", "estim_a computed", "estim_b", "estim_c"};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_LT(errors[i], i == 3 ? allowed_c : allowed) << names[i] << " at F = " << f;
            std::printf("F = %d %s: largest parameter error %.4f\n", f, names[i], errors[i]);
        }
    }
}

// The counting arithmetic on the 19-bit LNS: the results of the plain one, and the operation
// counts derived from the loops (M = n(n-1)/2 sections or factor entries, B = (n-1)(n-2)/2
// back-substitution terms) for the third sample, the difference of runs of three and two;
// estim_a in the computed mode, taking the full update.
OpCounts minus(OpCounts a, const OpCounts& b)
{
    a.mul -= b.mul, a.div -= b.div, a.add -= b.add, a.sub -= b.sub, a.sqrt -= b.sqrt;
    a.from_double -= b.from_double, a.to_double -= b.to_double;
    return a;
}

TEST(CountingArithmetic, CountsTheOperationsOfEachCore)
{
    const LnsArithmetic lns;
    OpCounts a3{}, a2{}, b3{}, b2{}, c3{}, c2{};
    EXPECT_EQ(run_estim_a(CountingArithmetic(lns, a3), 3, 1), run_estim_a(lns, 3, 1));
    EXPECT_EQ(run_estim_b(CountingArithmetic(lns, b3), 3), run_estim_b(lns, 3));
    EXPECT_EQ(run_estim_c(CountingArithmetic(lns, c3), 3), run_estim_c(lns, 3));
    run_estim_a(CountingArithmetic(lns, a2), 2, 1);
    run_estim_b(CountingArithmetic(lns, b2), 2);
    run_estim_c(CountingArithmetic(lns, c2), 2);
    constexpr long long n = N, m = n * (n - 1) / 2, back = (n - 1) * (n - 2) / 2;
    // Beside the core's own: n conversions of the data vector, and for estim_c its
    // normalization by the energies (mul 2n, add n, sqrt n, div n).
    const struct {
        const char* core;
        OpCounts got, want;
    } rows[] = {
        {"estim_a", minus(a3, a2), {2 * m + back + 5 * n + 1, 2 * n + 6, m + 2 * n + 5, m + back + 3, 0, 2 + n, 4}},
        {"estim_b", minus(b3, b2), {2 * n * n + 3 * n + back, 3 * n - 1 + n - 1, m + n + 1, m + back, 0, 1 + n, 0}},
        {"estim_c", minus(c3, c2),
         {2 * n + 2 * n - 1 + 7 * m + m + (n - 1) + 2 * back, n + m + n - 1, n + m, n + 3 * m + back, n + n + 2 * m,
          1 + n, 0}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.got.mul, r.want.mul) << r.core;
        EXPECT_EQ(r.got.div, r.want.div) << r.core;
        EXPECT_EQ(r.got.add, r.want.add) << r.core;
        EXPECT_EQ(r.got.sub, r.want.sub) << r.core;
        EXPECT_EQ(r.got.sqrt, r.want.sqrt) << r.core;
        EXPECT_EQ(r.got.from_double, r.want.from_double) << r.core;
        EXPECT_EQ(r.got.to_double, r.want.to_double) << r.core;
    }
}

// State kept as words between steps: the cores on arrays of LnsWord give the words that the
// arrays of carried doubles hold, step after step.
TEST(ValuesCarried, WordArraysGiveTheCarriedDoublesWords)
{
    const LnsArithmetic lns;
    const ValuesCarried<LnsArithmetic> words;
    std::vector<double> scaled(UN * UN, LNS_ZERO), factor = scaled, diag(UN, lns.from_double(1.0 / 128));
    std::vector<double> theta(UN, LNS_ZERO), x(UN), pivot(UN), inv(UN), rs(UN), rc(UN), work(UN), weight(UN);
    std::vector<LnsWord> w_scaled(UN * UN, LNS_ZERO), w_factor = w_scaled, w_diag(UN, lns.from_double(1.0 / 128));
    std::vector<LnsWord> w_theta(UN, LNS_ZERO), w_x(UN), w_pivot(UN), w_inv(UN), w_rs(UN), w_rc(UN), w_work(UN), w_weight(UN);
    double count = LNS_ZERO;
    LnsWord w_count = LNS_ZERO;
    const double lambda = lns.from_double(0.99);
    const LnsWord w_lambda = lns.from_double(0.99);
    Arx arx;
    for (int t = 0; t < 200; ++t) {
        const std::vector<double> v = arx.next();
        for (std::size_t k = 0; k < UN; ++k) x[k] = w_x[k] = lns.from_double(v[k]);
        const EstimBArrays<LnsArithmetic> in_doubles{
            .n = N, .lambda = &lambda, .factor = factor.data(), .diag = diag.data(), .sample_count = &count,
            .data_vector = x.data(), .pivot_row = pivot.data(), .work_row = work.data(), .row_weight = weight.data(),
            .inv_row_weight = inv.data(), .rot_c = rc.data(), .rot_s = rs.data(), .scaled_factor = scaled.data(),
            .theta = theta.data()};
        const EstimBArrays<ValuesCarried<LnsArithmetic>> in_words{
            .n = N, .lambda = &w_lambda, .factor = w_factor.data(), .diag = w_diag.data(), .sample_count = &w_count,
            .data_vector = w_x.data(), .pivot_row = w_pivot.data(), .work_row = w_work.data(),
            .row_weight = w_weight.data(), .inv_row_weight = w_inv.data(), .rot_c = w_rc.data(), .rot_s = w_rs.data(),
            .scaled_factor = w_scaled.data(), .theta = w_theta.data()};
        estim_b_update(lns, in_doubles);
        estim_b_extract(lns, in_doubles);
        estim_b_update(words, in_words);
        estim_b_extract(words, in_words);
        for (const auto& [d, w] : {std::pair{&scaled, &w_scaled}, std::pair{&factor, &w_factor}, std::pair{&diag, &w_diag},
                                   std::pair{&theta, &w_theta}}) {
            for (std::size_t k = 0; k < d->size(); ++k) {
                ASSERT_EQ((*d)[k], static_cast<double>((*w)[k])) << "element " << k << " at step " << t;
            }
        }
    }
}

// The fixed-point and float formats in the cores, with arrays carrying their numbers: single
// stays within 1e-5 of double over the record (its roundings are 2^-24, the parameters near 1),
// and the 19-bit float (13 bits of precision) and a fixed point whose range holds the
// estimators' values converge within what an ideal LNS of 12 fraction bits is allowed.
TEST(CoresInFormats, SingleFollowsDoubleAndNineteenBitFormatsConverge)
{
    constexpr int samples = 1500;
    const auto all = [&](const auto& ar) {
        return std::vector<std::vector<double>>{run_estim_a(ar, samples, -1), run_estim_a(ar, samples, 1),
                                                run_estim_b(ar, samples), run_estim_c(ar, samples)};
    };
    const char* names[] = {"estim_a exponential", "estim_a computed", "estim_b", "estim_c"};
    const auto in_double = all(DoubleArithmetic{});
    const auto in_single = all(FloatArithmetic::preset("single"));
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(in_single[i][k], in_double[i][k], 1e-5 * std::fabs(in_double[i][k])) << names[i] << " theta " << k;
        }
    }
    const struct {
        const char* label;
        std::vector<std::vector<double>> theta;
    } narrow[] = {
        {"float<e6,m12>", all(FloatArithmetic(6, 12))},
        {"fixed<32,16>", all(FixedArithmetic(32, 16))},
    };
    for (const auto& r : narrow) {
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_LT(largest_error(r.theta[i]), 0.025) << r.label << " " << names[i];
        }
    }
}

}  // namespace
