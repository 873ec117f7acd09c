// estim_a on a simulated ARX system, through the full step: against an exact least-squares
// solution of the same quantized data, and step by step against the update modelled in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lns/lns_convert.h"
#include "tests/estim_a/estim_a_fixture.h"
#include "tests/estim_a/ud_model.h"

namespace {

// y(t) = a1 y(t-1) + a2 y(t-2) + b1 u(t-1) + b2 u(t-2) + noise; poles of modulus sqrt(0.7).
struct ArxSystem {
    double a1 = 1.5, a2 = -0.7, b1 = 0.5, b2 = 0.3, noise = 0.02;
    double y1 = 0.0, y2 = 0.0, u1 = 0.0, u2 = 0.0;
    std::mt19937 rng{20240611};
    std::uniform_real_distribution<double> input{-1.0, 1.0};
    std::normal_distribution<double> disturbance{0.0, 1.0};

    // Advances one sample: returns (u(t), y(t)).
    std::pair<double, double> next()
    {
        const double u = input(rng);
        const double y = a1 * y1 + a2 * y2 + b1 * u1 + b2 * u2 + noise * disturbance(rng);
        y2 = y1;
        y1 = y;
        u2 = u1;
        u1 = u;
        return {u, y};
    }
};

// Regressor y(t); u(t-1), u(t-2); y(t-1), y(t-2): N = 5, four parameters, widths 12 to 14.
EstimASetup arx_setup(int mode, double lambda)
{
    EstimASetup s;
    s.u_lags = 2;
    s.y_lags = 2;
    s.u_delay = 1;
    s.y_scale = 8.0;
    s.u_scale = 1.0;
    s.forgetting_mode = mode;
    s.lambda = lambda;
    s.lambda_min = 0.95;
    s.forgetting_scale = 100.0;
    s.d_output = 1.0;
    s.d_parameter = 1024.0;
    return s;
}

ArraySet arx_arrays(const EstimASetup& s)
{
    ArraySet set = estim_a_arrays(s);
    const int n = estim_a_n(s);
    const double widths[] = {14.0, 12.0, 13.0, 12.0, 14.0};
    for (int i = 0; i < n; ++i) set[IX_REGRESSOR_WORK][static_cast<std::size_t>(4 * n + i)] = widths[i];
    return set;
}

constexpr int BLOCK_NORMALIZED = 2, BLOCK_ROW_ERRORS = 5, BLOCK_WEIGHTED_ERRORS = 6, BLOCK_PARTIAL_SUMS = 7;

// ----- exact least squares of the same data --------------------------------------------------

using Matrix = std::vector<std::vector<double>>;

std::vector<double> solve(Matrix a, std::vector<double> b)
{
    const std::size_t m = b.size();
    for (std::size_t k = 0; k < m; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < m; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
        std::swap(a[k], a[pivot]);
        std::swap(b[k], b[pivot]);
        for (std::size_t i = k + 1; i < m; ++i) {
            const double f = a[i][k] / a[k][k];
            for (std::size_t j = k; j < m; ++j) a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(m);
    for (std::size_t k = m; k-- > 0;) {
        double t = b[k];
        for (std::size_t j = k + 1; j < m; ++j) t -= a[k][j] * x[j];
        x[k] = t / a[k][k];
    }
    return x;
}

// Least squares in information form: info is the inverse parameter covariance. Each sample adds
// phi phi' to it for the parameter update (weight one); afterwards the information kept is
// lambda (info + phi phi') under exponential forgetting, or info + g phi phi' under directional
// forgetting, g = lambda - (1 - lambda) / zeta. With lambda = 1 both are plain least squares, and
// under exponential forgetting theta is the exponentially weighted least-squares solution.
// A sample whose zeta is not above the threshold changes neither theta nor the information,
// except for the exponential factor.
struct InformationLs {
    Matrix info;
    std::vector<double> theta;

    InformationLs(std::size_t m, double prior_variance) : info(m, std::vector<double>(m, 0.0)), theta(m, 0.0)
    {
        for (std::size_t i = 0; i < m; ++i) info[i][i] = 1.0 / prior_variance;
    }

    void add(const std::vector<double>& phi, double y, int mode, double lambda, double zeta_threshold)
    {
        const std::size_t m = phi.size();
        const std::vector<double> p_phi = solve(info, phi);
        double zeta = 0.0;
        for (std::size_t i = 0; i < m; ++i) zeta += phi[i] * p_phi[i];
        if (!(zeta_threshold < zeta)) {
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = 0; j < m; ++j) info[i][j] *= mode < 0 ? lambda : 1.0;
            return;
        }
        Matrix updated = info;
        std::vector<double> rhs(m, 0.0);
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = 0; j < m; ++j) {
                rhs[i] += info[i][j] * theta[j];
                updated[i][j] += phi[i] * phi[j];
            }
            rhs[i] += phi[i] * y;
        }
        theta = solve(updated, rhs);
        const double g = mode < 0 ? 1.0 : lambda - (1.0 - lambda) / zeta;
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < m; ++j)
                info[i][j] = mode < 0 ? lambda * updated[i][j] : info[i][j] + g * phi[i] * phi[j];
    }
};

struct ModeCase {
    int mode;
    double lambda;
    const char* why;
};

constexpr ModeCase convergence_cases[] = {
    {0, 1.0, "fixed factor one: plain least squares"},
    {-1, 0.98, "exponential forgetting: exponentially weighted least squares"},
    {1, 0.0, "computed factor, directional forgetting, with the run's own factors"},
};

constexpr int SAMPLES = 400;

// theta is carried in LNS words, 2^(1/1024) - 1 = 6.8e-4 apart relative to their size, and every
// update rounds each parameter to a word; once the least-squares corrections fall below half a
// spacing they no longer move it. The run thus settles a few spacings from the exact solution:
// we allow 8 spacings relative to |theta| over the whole second half of the run (a wrong
// operand or row in the update misses by percents).
const double THETA_TOLERANCE = 8.0 * (std::exp2(1.0 / 1024.0) - 1.0);

TEST(EstimANumbers, ThetaApproachesTheLeastSquaresSolutionOfTheSameData)
{
    for (const ModeCase& mc : convergence_cases) {
        SCOPED_TRACE(mc.why);
        const EstimASetup s = arx_setup(mc.mode, mc.lambda);
        const int n = estim_a_n(s);
        ArraySet set = arx_arrays(s);
        ArxSystem sys;
        InformationLs ls(static_cast<std::size_t>(n - 1), s.d_parameter);
        double worst_late = 0.0;
        for (int t = 0; t < SAMPLES; ++t) {
            const auto [u, y] = sys.next();
            set[IX_U_NEW][0] = u;
            set[IX_Y_NEW][0] = y;
            estim_a_step_in_place(set);
            // The data vector as the update saw it: the normalized block comes back as its words' values.
            const std::vector<double> z = estim_a_block(set, BLOCK_NORMALIZED);
            ls.add(std::vector<double>(z.begin() + 1, z.end()), z[0], mc.mode, set[IX_LAMBDA][0], s.zeta_threshold);
            double dist = 0.0, size = 0.0;
            for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(n); ++k) {
                dist += std::pow(set[IX_THETA][k] - ls.theta[k], 2);
                size += std::pow(ls.theta[k], 2);
            }
            if (t >= SAMPLES / 2) worst_late = std::max(worst_late, std::sqrt(dist / size));
        }
        EXPECT_LE(worst_late, THETA_TOLERANCE);
        // The simulated system itself: the exact solution is near the true parameters, in the
        // units of the normalized entries (inputs scaled by 1, outputs by 8).
        const double truth[] = {sys.b1 / 8.0, sys.b2 / 8.0, sys.a1, sys.a2};
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(ls.theta[k], truth[k], 0.01) << "parameter " << k + 1;
    }
}

// ----- the same operations in doubles, step by step ------------------------------------------

// The first element whose LNS value lies beyond the model's bound, as text; empty if none.
std::string first_drift(const char* array, const std::vector<double>& lns, const std::vector<Tracked>& model,
                        std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const double diff = std::fabs(lns[i] - model[i].v);
        // The slack covers the doubles' own rounding (and pow's) in the model and in the words' values.
        if (!(diff <= model[i].err * 1.001 + 1e-12 * std::fabs(model[i].v))) {
            char text[200];
            std::snprintf(text, sizeof text, "%s[%zu]: LNS %.9g, model %.9g, bound %.3g", array, i, lns[i],
                          model[i].v, model[i].err);
            return text;
        }
    }
    return {};
}

std::vector<double> lns_values(const std::vector<double>& x, std::size_t count)
{
    std::vector<double> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = lns_value(x[i]);
    return v;
}

constexpr ModeCase tracking_cases[] = {
    {1, 0.0, "computed factor, directional forgetting"},
    {0, 0.99, "fixed factor, directional forgetting"},
    {-1, 0.98, "exponential forgetting"},
};

TEST(EstimANumbers, EveryStepStaysWithinLnsPrecisionOfTheUpdateInDoubles)
{
    for (const ModeCase& mc : tracking_cases) {
        SCOPED_TRACE(mc.why);
        const EstimASetup s = arx_setup(mc.mode, mc.lambda);
        const int n = estim_a_n(s);
        const auto un = static_cast<std::size_t>(n);
        ArraySet set = arx_arrays(s);
        ArxSystem sys;
        for (int t = 0; t < SAMPLES; ++t) {
            const auto [u, y] = sys.next();
            set[IX_U_NEW][0] = u;
            set[IX_Y_NEW][0] = y;
            // The model starts each step from the words the update will see.
            UdModel<Tracked> m = ud_model<Tracked>(n);
            const std::vector<double> theta = lns_values(set[IX_THETA], un);
            const std::vector<double> diag = lns_values(set[IX_UD_DIAG], un);
            const std::vector<double> upper = lns_values(set[IX_UD_UPPER], un * (un - 1) / 2);
            for (std::size_t k = 0; k + 1 < un; ++k) m.theta[k] = tracked_exact(theta[k]);
            for (std::size_t k = 0; k < un; ++k) m.d[k] = tracked_exact(diag[k]);
            std::size_t at = 0;
            for (int r = 1; r < n; ++r)
                for (int c = r + 1; c <= n; ++c) m.U(r, c) = tracked_exact(upper[at++]);
            m.nu = tracked_exact(lns_value(set[IX_SAMPLE_COUNT][0]));
            m.lambda = tracked_exact(lns_value(set[IX_LAMBDA][0]));
            const double noise_before = set[IX_NOISE_VARIANCE][0];

            estim_a_step_in_place(set);
            std::vector<Tracked> z;
            for (double x : estim_a_block(set, BLOCK_NORMALIZED)) z.push_back(tracked_exact(x));
            ud_model_update(m, z, mc.mode, tracked_exact(lns_value(s.lambda_min)),
                            tracked_exact(lns_value(s.forgetting_scale)), tracked_exact(lns_value(s.zeta_threshold)));

            std::vector<Tracked> model_upper;
            for (int r = 1; r < n; ++r)
                for (int c = r + 1; c <= n; ++c) model_upper.push_back(m.U(r, c));
            const Tracked posterior = t_div(m.prior_error, {m.zeta.v + 1.0, m.zeta.err});
            const Tracked remainder = t_mul({m.nu.v - 2.0, m.nu.err}, m.D(1));
            const bool noise_written = set[IX_NOISE_VARIANCE][0] != noise_before || remainder.v > remainder.err;
            const Tracked noise = t_div(tracked_exact(1.0), remainder);

            const std::string drift[] = {
                first_drift("prior_error", set[IX_PRIOR_ERROR], {m.prior_error}, 1),
                first_drift("posterior_error", set[IX_POSTERIOR_ERROR], {posterior}, 1),
                first_drift("zeta", set[IX_ZETA], {m.zeta}, 1),
                first_drift("lambda", set[IX_LAMBDA], {m.lambda}, 1),
                first_drift("sample_count", set[IX_SAMPLE_COUNT], {m.nu}, 1),
                first_drift("theta", set[IX_THETA], m.theta, un - 1),
                first_drift("ud_diag", set[IX_UD_DIAG], m.d, un),
                first_drift("ud_upper", set[IX_UD_UPPER], model_upper, model_upper.size()),
                first_drift("row_errors", estim_a_block(set, BLOCK_ROW_ERRORS), m.e, un - 1),
                first_drift("weighted_errors", estim_a_block(set, BLOCK_WEIGHTED_ERRORS), m.g, un),
                first_drift("partial_sums", estim_a_block(set, BLOCK_PARTIAL_SUMS), m.s, un),
                noise_written ? first_drift("noise_variance", set[IX_NOISE_VARIANCE], {noise}, 1) : std::string(),
            };
            for (const std::string& d : drift) {
                ASSERT_TRUE(d.empty()) << "step " << t << ": " << d;
            }
        }
    }
}

// ----- the same operations on words of the slow LNS model, bit for bit -----------------------

ModelWord word_of(double x) { return {lns_word_from_double(x).word}; }

// The first element whose bits differ from the model word's value, as text; empty if none.
std::string first_difference(const char* array, const std::vector<double>& got, const std::vector<ModelWord>& model,
                             std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const double want = t_value(model[i]);
        if (std::memcmp(&got[i], &want, sizeof want) != 0) {
            char text[200];
            std::snprintf(text, sizeof text, "%s[%zu]: step %.17g, model word %d = %.17g", array, i, got[i],
                          static_cast<int>(model[i].w), want);
            return text;
        }
    }
    return {};
}

TEST(EstimANumbers, EveryArrayMatchesTheUpdateOnTheSlowLnsModelBitForBit)
{
    for (const ModeCase& mc : tracking_cases) {
        SCOPED_TRACE(mc.why);
        const EstimASetup s = arx_setup(mc.mode, mc.lambda);
        const int n = estim_a_n(s);
        const auto un = static_cast<std::size_t>(n);
        ArraySet set = arx_arrays(s);
        ArxSystem sys;
        for (int t = 0; t < SAMPLES; ++t) {
            const auto [u, y] = sys.next();
            set[IX_U_NEW][0] = u;
            set[IX_Y_NEW][0] = y;
            UdModel<ModelWord> m = ud_model<ModelWord>(n);
            for (std::size_t k = 0; k + 1 < un; ++k) m.theta[k] = word_of(set[IX_THETA][k]);
            for (std::size_t k = 0; k < un; ++k) m.d[k] = word_of(set[IX_UD_DIAG][k]);
            std::size_t at = 0;
            for (int r = 1; r < n; ++r)
                for (int c = r + 1; c <= n; ++c) m.U(r, c) = word_of(set[IX_UD_UPPER][at++]);
            m.nu = word_of(set[IX_SAMPLE_COUNT][0]);
            m.lambda = word_of(set[IX_LAMBDA][0]);

            estim_a_step_in_place(set);
            std::vector<ModelWord> z;
            for (double x : estim_a_block(set, BLOCK_NORMALIZED)) z.push_back(word_of(x));
            ud_model_update(m, z, mc.mode, word_of(s.lambda_min), word_of(s.forgetting_scale),
                            word_of(s.zeta_threshold));

            std::vector<ModelWord> model_upper;
            for (int r = 1; r < n; ++r)
                for (int c = r + 1; c <= n; ++c) model_upper.push_back(m.U(r, c));
            const std::string difference[] = {
                first_difference("prior_error", set[IX_PRIOR_ERROR], {m.prior_error}, 1),
                first_difference("zeta", set[IX_ZETA], {m.zeta}, 1),
                first_difference("lambda", set[IX_LAMBDA], {m.lambda}, 1),
                first_difference("sample_count", set[IX_SAMPLE_COUNT], {m.nu}, 1),
                first_difference("theta", set[IX_THETA], m.theta, un - 1),
                first_difference("ud_diag", set[IX_UD_DIAG], m.d, un),
                first_difference("ud_upper", set[IX_UD_UPPER], model_upper, model_upper.size()),
                first_difference("row_errors", estim_a_block(set, BLOCK_ROW_ERRORS), m.e, un - 1),
                first_difference("weighted_errors", estim_a_block(set, BLOCK_WEIGHTED_ERRORS), m.g, un),
                first_difference("partial_sums", estim_a_block(set, BLOCK_PARTIAL_SUMS), m.s, un),
            };
            for (const std::string& d : difference) {
                ASSERT_TRUE(d.empty()) << "step " << t << ": " << d;
            }
        }
    }
}

}  // namespace
