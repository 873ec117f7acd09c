// estim_b on a simulated ARX system against two references of its own: the exponentially
// weighted least-squares solution from the same quantized data vectors, and a model of the
// rotations and the back substitution in doubles that bounds, operation by operation, how far
// the LNS words may lie from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cores/double_rounding.h"
#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "estim_b_fixture.h"
#include "lns/lns_convert.h"

namespace {

// One LNS sum or difference: the log rounded to 1/1024 (a relative error of at most
// 2^(0.5/1024) - 1) after the Gaussian-log interpolation (less than another half step).
// Products and quotients are exact on the logs.
const double LNS_SUM_ERROR = std::exp2(1.0 / 1024) - 1;

// A value in doubles with a bound on how far the LNS result of the same operations can be.
struct Bounded {
    double v = 0, e = 0;
};
// A product or quotient of words is exact on the logs; of their doubles it is not quite, since
// each double of a word carries the rounding of pow: a few units in the last place.
const double DOUBLE_OF_WORD_ERROR = 4 * 0x1p-52;

Bounded operator*(Bounded a, Bounded b)
{
    const double v = a.v * b.v;
    return {v, std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e + DOUBLE_OF_WORD_ERROR * std::fabs(v)};
}
Bounded operator/(Bounded a, Bounded b)
{
    const double q = a.v / b.v;
    const double room = std::fabs(b.v) - b.e;
    return {q, room > 0 ? (a.e + std::fabs(q) * b.e) / room + DOUBLE_OF_WORD_ERROR * std::fabs(q) : INFINITY};
}
Bounded rounded_sum(double v, double operand_error)
{
    return {v, operand_error + LNS_SUM_ERROR * (std::fabs(v) + operand_error)};
}
Bounded operator+(Bounded a, Bounded b) { return rounded_sum(a.v + b.v, a.e + b.e); }
Bounded operator-(Bounded a, Bounded b) { return rounded_sum(a.v - b.v, a.e + b.e); }

// Estimator B in doubles, 0-based; L(j, k) for k < j is the factor entry of pivot k, column j.
struct DoubleModel {
    int n;
    std::vector<Bounded> L, d, S, c, s, w, t, delta, g, theta;
    Bounded N, lambda;

    DoubleModel(int size, const std::vector<double>& factor, const std::vector<double>& diag, double count,
                double lambda_value)
        : n(size), L(sq()), d(vec()), S(sq()), c(vec()), s(vec()), w(vec()), t(vec()), delta(vec()), g(vec()),
          theta(vec()), N{count, 0}, lambda{lambda_value, 0}
    {
        for (std::size_t i = 0; i < sq(); ++i) {
            L[i] = {factor[i], 0};
        }
        for (std::size_t i = 0; i < vec(); ++i) {
            d[i] = {diag[i], 0};
        }
    }
    std::size_t vec() const { return static_cast<std::size_t>(n); }
    std::size_t sq() const { return vec() * vec(); }
    static std::size_t at(int n, int j, int k) { return static_cast<std::size_t>(j + k * n); }
    std::size_t u(int j) const { return static_cast<std::size_t>(j); }

    void update(const std::vector<double>& x)
    {
        const Bounded one{1.0, 0};
        for (int j = 0; j < n; ++j) {
            w[u(j)] = {x[u(j)], 0};
            for (int k = 0; k < j; ++k) {
                const Bounded r = L[at(n, j, k)];
                L[at(n, j, k)] = c[u(k)] * r + s[u(k)] * w[u(j)];
                w[u(j)] = w[u(j)] - t[u(k)] * r;
            }
            delta[u(j)] = j == 0 ? one : c[u(j - 1)] * delta[u(j - 1)];
            const Bounded grown = d[u(j)] + delta[u(j)] * (w[u(j)] * w[u(j)]);
            c[u(j)] = d[u(j)] / grown;
            s[u(j)] = delta[u(j)] * w[u(j)] / grown;
            d[u(j)] = lambda * grown;
            t[u(j)] = w[u(j)];
        }
        N = lambda * (N + one);
        g[0] = one;
        for (int j = 1; j < n; ++j) {
            for (int k = 0; k < j; ++k) {
                S[at(n, j, k)] = L[at(n, j, k)] * d[u(k)];
            }
            g[u(j)] = one / delta[u(j)];
        }
    }

    void extract()
    {
        for (int k = n - 2; k >= 0; --k) {
            Bounded sum = S[at(n, n - 1, k)];
            for (int j = k + 1; j < n - 1; ++j) {
                sum = sum - theta[u(j)] * S[at(n, j, k)];
            }
            theta[u(k)] = sum / d[u(k)];
        }
    }
};

// Solves A theta = b, A the leading (n-1)-square block of M and b the first n-1 entries of its
// last column, by Gaussian elimination with partial pivoting.
std::vector<double> least_squares(const std::vector<double>& M, int n)
{
    const int m = n - 1;
    std::vector<double> a(static_cast<std::size_t>(m * (m + 1)));
    auto A = [&](int r, int col) -> double& { return a[static_cast<std::size_t>(r * (m + 1) + col)]; };
    for (int r = 0; r < m; ++r) {
        for (int col = 0; col < m; ++col) {
            A(r, col) = M[static_cast<std::size_t>(r + col * n)];
        }
        A(r, m) = M[static_cast<std::size_t>(r + (n - 1) * n)];
    }
    for (int p = 0; p < m; ++p) {
        int best = p;
        for (int r = p + 1; r < m; ++r) {
            if (std::fabs(A(r, p)) > std::fabs(A(best, p))) {
                best = r;
            }
        }
        for (int col = 0; col <= m; ++col) {
            std::swap(A(p, col), A(best, col));
        }
        for (int r = p + 1; r < m; ++r) {
            const double f = A(r, p) / A(p, p);
            for (int col = p; col <= m; ++col) {
                A(r, col) -= f * A(p, col);
            }
        }
    }
    std::vector<double> theta(static_cast<std::size_t>(m));
    for (int r = m - 1; r >= 0; --r) {
        double v = A(r, m);
        for (int col = r + 1; col < m; ++col) {
            v -= A(r, col) * theta[static_cast<std::size_t>(col)];
        }
        theta[static_cast<std::size_t>(r)] = v / A(r, r);
    }
    return theta;
}

struct Tracked {
    const char* name;
    const std::vector<double>* lns;
    const std::vector<Bounded>* model;
    bool lower_triangle;
};

// The first element of the LNS run outside the model's bound, as a message; empty if none.
std::string first_drift(const std::vector<Tracked>& arrays, int n)
{
    for (const Tracked& a : arrays) {
        for (int i = 0; i < static_cast<int>(a.model->size()); ++i) {
            if (a.lower_triangle && i % n <= i / n) {
                continue;
            }
            const double lns = (*a.lns)[static_cast<std::size_t>(i)];
            const Bounded m = (*a.model)[static_cast<std::size_t>(i)];
            const double allowed = m.e * (1 + 1e-9) + 1e-12 * std::fabs(m.v) + 1e-300;
            if (!(std::fabs(lns - m.v) <= allowed)) {
                char text[200];
                std::snprintf(text, sizeof text, "%s element %d: LNS %.9g, model %.9g, bound %.3g", a.name, i, lns,
                              m.v, m.e);
                return text;
            }
        }
    }
    return {};
}

// y(t) = b(0) u(t) + b(1) u(t-1) + ... + a(0) y(t-1) + a(1) y(t-2) + ... + noise; the
// regressor has exactly these lags, so theta = (b, a).
struct ArxCase {
    std::vector<double> b, a;
    int period, steps;
    double lambda;
};

// How far theta may lie from least squares on the same data vectors. Every LNS sum rounds its
// log to the nearest 1/1024, a relative error of up to EPS; the factorisation remembers about
// 1 / (1 - lambda) steps, over which the roundings of successive steps add like a random walk,
// so the parameters carry a relative error of about EPS * sqrt(1 / (1 - lambda)). These runs stay
// within 1.5 times that; four times it, relative to the largest parameter, is allowed.
double theta_tolerance(double lambda, const std::vector<double>& ls)
{
    const double EPS = std::exp2(0.5 / 1024) - 1;
    double largest = 0;
    for (double v : ls) largest = std::max(largest, std::fabs(v));
    return 4 * EPS * std::sqrt(1 / (1 - lambda)) * largest;
}

// Printed in test listings; the default would print the vectors' raw bytes, pointers included.
void PrintTo(const ArxCase& c, std::ostream* os)
{
    *os << (c.b.size() + c.a.size()) << " parameters, lambda " << c.lambda;
}

class EstimBArx : public ::testing::TestWithParam<ArxCase> {};

TEST_P(EstimBArx, TracksTheDoubleModelAndApproachesLeastSquares)
{
    const ArxCase p = GetParam();
    EstimBConfig config;
    config.u_lags = static_cast<int>(p.b.size());
    config.y_lags = static_cast<int>(p.a.size());
    config.lambda = p.lambda;
    config.extract_period = p.period;
    ArraySet a = estim_b_fixture(config);
    const int n = estim_b_dimension(config);
    const auto un = static_cast<std::size_t>(n);
    // Regressor y(t), u(t) ..., y(t-1) ...: inputs (within +-1) clipped at 2, outputs at 8.
    constexpr double U_SCALE = 2.0, Y_SCALE = 8.0;
    std::vector<double>& work = arg(a, B_REGRESSOR_WORK);
    for (std::size_t i = 0; i < un; ++i) {
        const bool input = i >= 1 && i <= p.b.size();
        work[3 * un + i] = input ? U_SCALE : Y_SCALE;
        work[4 * un + i] = 12.0 + static_cast<double>(i % 3);  // 12, 13, 14 bits
    }

    // In normalized units the input coefficients carry the ratio of the clip levels.
    std::vector<double> theta_true;
    for (double b : p.b) theta_true.push_back(b * U_SCALE / Y_SCALE);
    theta_true.insert(theta_true.end(), p.a.begin(), p.a.end());
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> input(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::vector<double> u_hist(p.b.size(), 0.0), y_hist(p.a.size() + 1, 0.0);  // newest first

    // The exponentially weighted information matrix of the data vectors, with the same prior.
    const double lambda = lns_word_to_double(lns_word_from_double(p.lambda).word);
    std::vector<double> M(un * un, 0.0);
    for (std::size_t i = 0; i < un; ++i) M[i + i * un] = config.diag;
    DoubleModel free_run(n, arg(a, B_FACTOR), arg(a, B_DIAG), arg(a, B_SAMPLE_COUNT)[0], lambda);

    double worst = 0, allowed = 0;
    for (int step = 1; step <= p.steps; ++step) {
        u_hist.insert(u_hist.begin(), input(rng));
        u_hist.pop_back();
        double y = noise(rng);
        for (std::size_t k = 0; k < p.b.size(); ++k) y += p.b[k] * u_hist[k];
        for (std::size_t k = 0; k < p.a.size(); ++k) y += p.a[k] * y_hist[k];
        y_hist.insert(y_hist.begin(), y);
        y_hist.pop_back();
        estim_b_sample(a, u_hist[0], y);

        DoubleModel model(n, arg(a, B_FACTOR), arg(a, B_DIAG), arg(a, B_SAMPLE_COUNT)[0], lambda);
        model.theta = free_run.theta;
        for (std::size_t i = 0; i < un; ++i) model.theta[i] = {arg(a, B_THETA)[i], 0};
        const std::vector<double> theta_before = arg(a, B_THETA);
        const std::string error = estim_b_run(a);
        ASSERT_TRUE(error.empty()) << error;

        std::vector<double> x = arg(a, B_DATA_VECTOR);
        lns_to_double(x.data(), n, x.data());
        model.update(x);
        free_run.update(x);
        const bool extracts = (step - 1) % p.period == 0;
        if (extracts) {
            model.extract();
            free_run.extract();
        }
        const Bounded prior = model.t[un - 1];
        const std::vector<Bounded> errors = {prior, prior / model.g[un - 1]};
        const std::vector<double> lns_errors = {arg(a, B_PRIOR_ERROR)[0], arg(a, B_POSTERIOR_ERROR)[0]};
        const std::vector<Bounded> count = {model.N};
        std::vector<Tracked> tracked = {
            {"factor", &arg(a, B_FACTOR), &model.L, true},
            {"diag", &arg(a, B_DIAG), &model.d, false},
            {"sample_count", &arg(a, B_SAMPLE_COUNT), &count, false},
            {"rot_c", &arg(a, B_ROT_C), &model.c, false},
            {"rot_s", &arg(a, B_ROT_S), &model.s, false},
            {"work_row", &arg(a, B_WORK_ROW), &model.w, false},
            {"pivot_row", &arg(a, B_PIVOT_ROW), &model.t, false},
            {"row_weight", &arg(a, B_ROW_WEIGHT), &model.delta, false},
            {"inv_row_weight", &arg(a, B_INV_ROW_WEIGHT), &model.g, false},
            {"scaled_factor", &arg(a, B_SCALED_FACTOR), &model.S, true},
            {"prior_error, posterior_error", &lns_errors, &errors, false},
        };
        std::vector<Bounded> model_theta(model.theta.begin(), model.theta.end() - 1);
        std::vector<double> lns_theta(arg(a, B_THETA).begin(), arg(a, B_THETA).end() - 1);
        if (extracts) {
            tracked.push_back({"theta", &lns_theta, &model_theta, false});
        } else {
            ASSERT_EQ(arg(a, B_THETA), theta_before) << "theta moved without an extraction at step " << step;
        }
        const std::string drift = first_drift(tracked, n);
        ASSERT_TRUE(drift.empty()) << "step " << step << ": " << drift;

        for (std::size_t r = 0; r < un; ++r) {
            for (std::size_t col = 0; col < un; ++col) {
                M[r + col * un] = lambda * (M[r + col * un] + x[r] * x[col]);
            }
        }
        if (extracts && step > p.steps / 2) {
            const std::vector<double> ls = least_squares(M, n);
            const double tolerance = theta_tolerance(lambda, ls);
            allowed = std::max(allowed, tolerance);
            for (std::size_t k = 0; k + 1 < un; ++k) {
                ASSERT_NEAR(free_run.theta[k].v, ls[k], 1e-9) << "the double model is least squares, step " << step;
                worst = std::max(worst, std::fabs(arg(a, B_THETA)[k] - ls[k]));
                EXPECT_NEAR(arg(a, B_THETA)[k], ls[k], tolerance) << "theta(" << k + 1 << ") step " << step;
                if (step == p.steps) {
                    // The quantizer cuts toward zero, which biases least squares on the cut data a little.
                    EXPECT_NEAR(ls[k], theta_true[k], 0.05) << "least squares against the system";
                }
            }
        }
    }
    std::printf("n = %d: largest |theta - least squares| over the second half: %.3g (allowed up to %.3g)\n", n,
                worst, allowed);
}

INSTANTIATE_TEST_SUITE_P(Systems, EstimBArx,
                         ::testing::Values(
                             // poles 0.6 +- 0.37i; four parameters, extraction every third step
                             ArxCase{{0.8, 0.3}, {1.2, -0.5}, 3, 400, 0.99},
                             // one parameter, n = 2
                             ArxCase{{0.8}, {}, 1, 200, 0.98},
                             // poles 0.5 and 0.2 +- 0.4i, zeros far from them; six parameters
                             ArxCase{{0.5, 0.6, 0.3}, {0.9, -0.4, 0.1}, 5, 500, 0.995}),
                         // Named by the size of the regressor, so that the test names stay the same run to run.
                         [](const ::testing::TestParamInfo<ArxCase>& c) {
                             std::string name("n");
                             name.append(std::to_string(c.param.b.size() + c.param.a.size() + 1));
                             return name;
                         });

}  // namespace

// The core and the extraction instantiated in IEEE double against the model's values, on the
// data vectors of an ARX system, every array after every step.
TEST(EstimBDouble, CoreInDoublesFollowsTheDoubleModel)
{
    constexpr int n = 5;
    constexpr auto un = static_cast<std::size_t>(n);
    constexpr double lambda = 0.98;
    std::vector<double> factor(un * un, 0.0), diag(un, 1.0 / 128), scaled(un * un, 0.0), theta(un, 0.0);
    std::vector<double> pivot(un), inv_weight(un), rot_s(un), rot_c(un), work(un), weight(un);
    double count = 0.0;
    DoubleModel model(n, factor, diag, count, lambda);
    std::mt19937 rng(424242);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> x(un, 0.0);  // u(t), u(t-1), y(t-1), y(t-2), then y(t)
    for (int step = 1; step <= 300; ++step) {
        const double u = noise(rng);
        const double y = 0.5 * u + 0.25 * x[0] + 0.6 * x[4] - 0.3 * x[2] + 0.01 * noise(rng);
        x = {u, x[0], x[4], x[2], y};
        const EstimBArrays<DoubleArithmetic> arrays{.n = n, .lambda = &lambda, .factor = factor.data(),
                                                    .diag = diag.data(), .sample_count = &count,
                                                    .data_vector = x.data(), .pivot_row = pivot.data(),
                                                    .work_row = work.data(), .row_weight = weight.data(),
                                                    .inv_row_weight = inv_weight.data(), .rot_c = rot_c.data(),
                                                    .rot_s = rot_s.data(), .scaled_factor = scaled.data(),
                                                    .theta = theta.data()};
        estim_b_update(DoubleArithmetic{}, arrays);
        estim_b_extract(DoubleArithmetic{}, arrays);
        model.update(x);
        model.extract();
        ASSERT_TRUE(same_to_double_rounding("sample_count", 0, count, model.N.v)) << "step " << step;
        for (std::size_t k = 0; k < un; ++k) {
            ASSERT_TRUE(same_to_double_rounding("diag", k, diag[k], model.d[k].v)) << "step " << step;
            ASSERT_TRUE(same_to_double_rounding("pivot_row", k, pivot[k], model.t[k].v)) << "step " << step;
            ASSERT_TRUE(same_to_double_rounding("inv_row_weight", k, inv_weight[k], model.g[k].v)) << "step " << step;
            if (k + 1 < un) {
                ASSERT_TRUE(same_to_double_rounding("theta", k, theta[k], model.theta[k].v)) << "step " << step;
            }
            for (std::size_t j = k + 1; j < un; ++j) {
                const std::size_t at = j + k * un;
                ASSERT_TRUE(same_to_double_rounding("factor", at, factor[at], model.L[at].v)) << "step " << step;
                ASSERT_TRUE(same_to_double_rounding("scaled_factor", at, scaled[at], model.S[at].v)) << "step " << step;
            }
        }
    }
    EXPECT_NEAR(theta[0], 0.5, 0.02);  // and the estimates are the system's
    EXPECT_NEAR(theta[2], 0.6, 0.02);
}
