// estim_c on a simulated ARX system: against weighted least squares and a model in doubles.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cores/double_rounding.h"
#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_update.h"
#include "tests/estim_c/estim_c_fixture.h"

namespace {

// y(t) = a1 y(t-1) + a2 y(t-2) + b1 u(t-1) + b2 u(t-2) + noise; poles 0.5 +- 0.39i.
constexpr double B1 = 1.0, B2 = 0.5, A1 = 0.5, A2 = -0.25;
constexpr double NOISE = 0.05;
constexpr int SAMPLES = 400;

// The regressor y(t); u(t-1), u(t-2); y(t-1), y(t-2) in the grouped layout, so the data vector is
// u(t-1), u(t-2), y(t-1), y(t-2), y(t) and theta is b1, b2, a1, a2 (every entry has the same scale).
EstimCConfig arx_config()
{
    EstimCConfig c;
    c.u_lags = 2;
    c.u_delay = 1;
    c.y_lags = 2;
    c.lambda = 0.99;
    c.energy = 1e-3;
    c.scale = 4.0;
    c.extract_period = 1;
    c.extract_countdown = 1;
    return c;
}

ArraySet arx_fixture()
{
    ArraySet a = estim_c_fixture(arx_config());
    const int n = estim_c_dimension(arx_config());
    const double widths[] = {12, 13, 14, 13, 12};
    for (int i = 0; i < n; ++i) {
        arg(a, ESTIM_C_REGRESSOR_WORK)[static_cast<std::size_t>(4 * n + i)] = widths[i];
    }
    return a;
}

struct ArxSignal {
    std::mt19937 random{20260101};
    std::uniform_real_distribution<double> input{-1.0, 1.0};
    std::normal_distribution<double> noise{0.0, NOISE};
    double u1 = 0, u2 = 0, y1 = 0, y2 = 0;

    void next(double& u, double& y)
    {
        y = A1 * y1 + A2 * y2 + B1 * u1 + B2 * u2 + noise(random);
        u = input(random);
        u2 = u1;
        u1 = u;
        y2 = y1;
        y1 = y;
    }
};

// Exponentially weighted least squares in doubles, with the lattice's own weighting: the sums
// include this sample at weight 1, then everything is forgotten by lambda; the start is energy0 * I.
struct WeightedLeastSquares {
    int p;
    std::vector<double> gram, cross;

    WeightedLeastSquares(int parameters, double energy0)
        : p(parameters), gram(static_cast<std::size_t>(parameters * parameters), 0.0),
          cross(static_cast<std::size_t>(parameters), 0.0)
    {
        for (int i = 0; i < p; ++i) {
            gram[static_cast<std::size_t>(i * p + i)] = energy0;
        }
    }

    void add(const std::vector<double>& phi, double y)
    {
        for (int i = 0; i < p; ++i) {
            for (int j = 0; j < p; ++j) {
                gram[static_cast<std::size_t>(i * p + j)] += phi[static_cast<std::size_t>(i)] * phi[static_cast<std::size_t>(j)];
            }
            cross[static_cast<std::size_t>(i)] += phi[static_cast<std::size_t>(i)] * y;
        }
    }

    void forget(double lambda)
    {
        for (double& g : gram) g *= lambda;
        for (double& c : cross) c *= lambda;
    }

    // Gaussian elimination with partial pivoting on a copy.
    std::vector<double> solve() const
    {
        std::vector<double> m = gram, b = cross;
        auto e = [&](int i, int j) -> double& { return m[static_cast<std::size_t>(i * p + j)]; };
        for (int col = 0; col < p; ++col) {
            int pivot = col;
            for (int r = col + 1; r < p; ++r) {
                if (std::fabs(e(r, col)) > std::fabs(e(pivot, col))) pivot = r;
            }
            for (int j = 0; j < p; ++j) std::swap(e(col, j), e(pivot, j));
            std::swap(b[static_cast<std::size_t>(col)], b[static_cast<std::size_t>(pivot)]);
            for (int r = col + 1; r < p; ++r) {
                const double factor = e(r, col) / e(col, col);
                for (int j = col; j < p; ++j) e(r, j) -= factor * e(col, j);
                b[static_cast<std::size_t>(r)] -= factor * b[static_cast<std::size_t>(col)];
            }
        }
        std::vector<double> x(static_cast<std::size_t>(p), 0.0);
        for (int r = p - 1; r >= 0; --r) {
            double s = b[static_cast<std::size_t>(r)];
            for (int j = r + 1; j < p; ++j) s -= e(r, j) * x[static_cast<std::size_t>(j)];
            x[static_cast<std::size_t>(r)] = s / e(r, r);
        }
        return x;
    }
};

// The estimator's arithmetic in doubles, operation for operation in the same order: normalization
// by the running energies, the lattice sections, the scale rebuild and the back substitution.
// 0-based here: R(i, j) is element (i+1, j+1) of the n-by-n arrays.
struct LatticeModel {
    int n;
    std::vector<double> rho, comp, gamma, energy, energy_root, residual_root, theta;

    double& R(int i, int j) { return rho[static_cast<std::size_t>(i + j * n)]; }
    double& C(int i, int j) { return comp[static_cast<std::size_t>(i + j * n)]; }
    double& Q(int i, int j) { return residual_root[static_cast<std::size_t>(i + j * n)]; }
    static double complement(double v) { return std::sqrt(1.0 - v * v); }

    void step(const std::vector<double>& x, double lambda, bool extract)
    {
        for (int j = 0; j < n; ++j) {
            double& en = energy[static_cast<std::size_t>(j)];
            en = en + x[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)];
            energy_root[static_cast<std::size_t>(j)] = std::sqrt(en);
            R(0, j) = x[static_cast<std::size_t>(j)] / energy_root[static_cast<std::size_t>(j)];
            en = lambda * en;
        }
        gamma[0] = 1.0;
        C(0, 0) = complement(R(0, 0));
        for (int col = 1; col < n; ++col) {
            gamma[static_cast<std::size_t>(col)] = gamma[static_cast<std::size_t>(col - 1)] * C(col - 1, col - 1);
            double eps = R(0, col);
            C(0, col) = complement(eps);
            for (int s = 0; s < col; ++s) {
                const double beta = R(s, s), beta_comp = C(s, s);
                const double updated = C(s, col) * (R(col, s) * beta_comp) + eps * beta;
                R(col, s) = updated;
                C(col, s) = complement(updated);
                eps = (eps - updated * beta) / (beta_comp * C(col, s));
                R(s + 1, col) = eps;
                C(s + 1, col) = complement(eps);
            }
        }
        if (!extract) return;
        for (int row = 0; row < n; ++row) {
            Q(row, 0) = energy_root[static_cast<std::size_t>(row)];
            for (int s = 0; s < row; ++s) Q(row, s + 1) = Q(row, s) * C(row, s);
        }
        for (int s = n - 2; s >= 0; --s) {
            double t = Q(n - 1, s) * R(n - 1, s);
            for (int row = s + 1; row <= n - 2; ++row) t = t - theta[static_cast<std::size_t>(row)] * (Q(row, s) * R(row, s));
            theta[static_cast<std::size_t>(s)] = t / Q(s, s);
        }
    }

    static LatticeModel from(const ArraySet& a, int n)
    {
        return {n,
                arg(a, ESTIM_C_RHO),
                arg(a, ESTIM_C_RHO_COMP),
                arg(a, ESTIM_C_GAMMA_ROOT),
                arg(a, ESTIM_C_ENERGY),
                arg(a, ESTIM_C_ENERGY_ROOT),
                arg(a, ESTIM_C_RESIDUAL_ROOT),
                arg(a, ESTIM_C_THETA)};
    }
};

std::vector<double> moved_data_vector(const ArraySet& a, int n)
{
    const double* normalized = arg(a, ESTIM_C_REGRESSOR_WORK).data() + 2 * n;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int k = 0; k + 1 < n; ++k) x[static_cast<std::size_t>(k)] = normalized[k + 1];
    x[static_cast<std::size_t>(n - 1)] = normalized[0];
    return x;
}

// One word step: neighbouring LNS magnitudes differ by the factor 2^(1/1024).
const double WORD_STEP = std::exp2(1.0 / 1024.0) - 1.0;

// Normalized values (|v| <= 1): n - 1 = 4 sections in series, each with two sums or differences
// (one word step each beyond the half steps of their inputs) and a division whose numerator is a
// difference that cancels by up to a factor of about 4 at these correlations: 4 * 2 * 4 steps.
const double NORMALIZED_TOLERANCE = 32 * WORD_STEP;
// Energies: one sum and a halving of the log, relative.
const double ENERGY_TOLERANCE = 2 * WORD_STEP;

// First element of one array where the LNS run and the model differ by more than the tolerance
// (absolute, or relative to the model's value); empty when none.
std::string first_drift(const std::vector<double>& lns, const std::vector<double>& model, std::size_t count,
                        double tolerance, bool relative, const char* name, int step)
{
    for (std::size_t k = 0; k < count; ++k) {
        const double allowed = relative ? tolerance * std::fabs(model[k]) : tolerance;
        if (!(std::fabs(lns[k] - model[k]) <= allowed)) {
            char text[200];
            std::snprintf(text, sizeof text, "%s[%zu] at step %d: LNS %.6g, model %.6g, allowed %.3g", name, k, step,
                          lns[k], model[k], allowed);
            return text;
        }
    }
    return {};
}

// Every step starts the model from the LNS run's own state, so the comparison measures one
// step's rounding and nothing accumulated.
TEST(EstimCNumbers, ModelInDoublesTracksTheLnsRun)
{
    const EstimCConfig config = arx_config();
    const int n = estim_c_dimension(config);
    const auto nn = static_cast<std::size_t>(n * n), un = static_cast<std::size_t>(n);
    ArraySet a = arx_fixture();
    ArxSignal signal;
    for (int t = 1; t <= SAMPLES; ++t) {
        signal.next(arg(a, ARG_U_NEW)[0], arg(a, ARG_Y_NEW)[0]);
        LatticeModel model = LatticeModel::from(a, n);
        ASSERT_EQ(estim_c_run(a), "") << "step " << t;
        model.step(moved_data_vector(a, n), arg(a, ESTIM_C_LAMBDA)[0], true);
        const std::string drift[] = {
            first_drift(arg(a, ESTIM_C_RHO), model.rho, nn, NORMALIZED_TOLERANCE, false, "rho", t),
            first_drift(arg(a, ESTIM_C_RHO_COMP), model.comp, nn, NORMALIZED_TOLERANCE, false, "rho_comp", t),
            first_drift(arg(a, ESTIM_C_GAMMA_ROOT), model.gamma, un, NORMALIZED_TOLERANCE, false, "gamma_root", t),
            first_drift(arg(a, ESTIM_C_ENERGY), model.energy, un, ENERGY_TOLERANCE, true, "energy", t),
            first_drift(arg(a, ESTIM_C_ENERGY_ROOT), model.energy_root, un, ENERGY_TOLERANCE, true, "energy_root", t),
            first_drift(arg(a, ESTIM_C_RESIDUAL_ROOT), model.residual_root, nn, NORMALIZED_TOLERANCE, true,
                        "residual_root", t),
            first_drift(arg(a, ESTIM_C_THETA), model.theta, un - 1, NORMALIZED_TOLERANCE, false, "theta", t),
        };
        for (const std::string& d : drift) {
            ASSERT_EQ(d, "");
        }
    }
}

// The model in doubles is the weighted least-squares solution itself (to rounding in doubles).
// The LNS estimates differ from it by what the steps' rounding accumulates: every step may move
// the normalized values by up to NORMALIZED_TOLERANCE, these deviations do not correlate from
// step to step, and the estimates average them over an effective memory of 1 / (1 - lambda)
// samples, so their effect grows like the square root of that memory.
TEST(EstimCNumbers, ThetaApproachesWeightedLeastSquares)
{
    for (const double lambda : {0.9, 0.99}) {
        EstimCConfig config = arx_config();
        const int n = estim_c_dimension(config);
        ArraySet a = arx_fixture();
        arg(a, ESTIM_C_LAMBDA)[0] = lambda;
        ArxSignal signal;
        WeightedLeastSquares ls(n - 1, config.energy);
        LatticeModel model = LatticeModel::from(a, n);
        const double memory = 1.0 / (1.0 - lambda);
        const double tolerance = NORMALIZED_TOLERANCE * std::sqrt(memory);
        std::vector<double> expected;
        for (int t = 1; t <= SAMPLES; ++t) {
            signal.next(arg(a, ARG_U_NEW)[0], arg(a, ARG_Y_NEW)[0]);
            ASSERT_EQ(estim_c_run(a), "") << "step " << t;
            const std::vector<double> x = moved_data_vector(a, n);
            ls.add(std::vector<double>(x.begin(), x.end() - 1), x.back());
            expected = ls.solve();
            ls.forget(arg(a, ESTIM_C_LAMBDA)[0]);  // the value of lambda's word, as the lattice forgets
            model.step(x, arg(a, ESTIM_C_LAMBDA)[0], true);
            for (int k = 0; k + 1 < n; ++k) {
                const auto uk = static_cast<std::size_t>(k);
                ASSERT_NEAR(model.theta[uk], expected[uk], 1e-9) << "the model is least squares; step " << t;
                if (t >= 3 * memory) {  // after the start-up
                    ASSERT_NEAR(arg(a, ESTIM_C_THETA)[uk], expected[uk], tolerance)
                        << "lambda " << lambda << ", theta(" << k + 1 << ") at step " << t;
                }
            }
        }
        if (lambda == 0.99) {
            const double truth[] = {B1, B2, A1, A2};
            for (int k = 0; k + 1 < n; ++k) {
                EXPECT_NEAR(expected[static_cast<std::size_t>(k)], truth[k], 0.05) << "the simulated system, theta(" << k + 1 << ")";
            }
        }
    }
}

}  // namespace

// The core and the extraction instantiated in IEEE double against the model's values on the ARX
// system's data vectors, normalized here as the model normalizes them; every array after every step.
TEST(EstimCDouble, CoreInDoublesFollowsTheModel)
{
    constexpr int n = 5;
    constexpr auto un = static_cast<std::size_t>(n), nn = un * un;
    constexpr double lambda = 0.99;
    std::vector<double> rho(nn, 0.0), comp(nn, 1.0), gamma(un, 1.0), energy(un, 1e-3), energy_root(un, 0.0);
    std::vector<double> residual_root(nn, 0.0), theta(un, 0.0);
    LatticeModel model{n, rho, comp, gamma, energy, energy_root, residual_root, theta};
    ArxSignal signal;
    double u = 0, y = 0, u1 = 0, u2 = 0, y1 = 0, y2 = 0;
    for (int t = 1; t <= SAMPLES; ++t) {
        signal.next(u, y);
        const std::vector<double> x = {u1, u2, y1, y2, y};  // b1, b2, a1, a2, then the output
        u2 = u1, u1 = u, y2 = y1, y1 = y;
        for (std::size_t j = 0; j < un; ++j) {
            energy[j] = energy[j] + x[j] * x[j];
            energy_root[j] = std::sqrt(energy[j]);
            rho[j * un] = x[j] / energy_root[j];
            energy[j] = lambda * energy[j];
        }
        const EstimCArrays<DoubleArithmetic> arrays{.n = n, .rho = rho.data(), .rho_comp = comp.data(),
                                                    .gamma_root = gamma.data(), .energy_root = energy_root.data(),
                                                    .residual_root = residual_root.data(), .theta = theta.data()};
        estim_c_update(DoubleArithmetic{}, arrays);
        estim_c_extract(DoubleArithmetic{}, arrays);
        model.step(x, lambda, true);
        for (std::size_t k = 0; k < nn; ++k) {
            ASSERT_TRUE(same_to_double_rounding("rho", k, rho[k], model.rho[k])) << "step " << t;
            ASSERT_TRUE(same_to_double_rounding("rho_comp", k, comp[k], model.comp[k])) << "step " << t;
            if (k % un >= k / un) {  // the lower triangle with the diagonal
                ASSERT_TRUE(same_to_double_rounding("residual_root", k, residual_root[k], model.residual_root[k]))
                    << "step " << t;
            }
        }
        for (std::size_t k = 0; k < un; ++k) {
            ASSERT_TRUE(same_to_double_rounding("gamma_root", k, gamma[k], model.gamma[k])) << "step " << t;
            if (k + 1 < un) {
                ASSERT_TRUE(same_to_double_rounding("theta", k, theta[k], model.theta[k])) << "step " << t;
            }
        }
    }
    EXPECT_NEAR(theta[0], B1, 0.05);  // and the estimates are the system's
    EXPECT_NEAR(theta[2], A1, 0.05);
}
