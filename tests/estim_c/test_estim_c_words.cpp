// estim_c on the simulated ARX system against a word-level model of its own: the slow LNS
// reference model for every sum, difference, product and quotient, the estimator's operation
// order written out again, and every array compared bit for bit on every step.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lns/lns_convert.h"
#include "tests/estim_c/estim_c_fixture.h"
#include "tests/lns/lns_model.h"

namespace {

using Word = std::int32_t;

// These four keep just the word of the model's result. Any status that comes with it is dropped,
// so a bad operand shows up later as the invalid word.
Word mul(Word a, Word b) { return model_mul_div(a, b, false).word; }
Word div(Word a, Word b) { return model_mul_div(a, b, true).word; }
Word add(Word a, Word b) { return model_add_sub(a, b, false).word; }
Word sub(Word a, Word b) { return model_add_sub(a, b, true).word; }
// Halves the logarithm, rounding towards minus infinity for either sign: a log_q10 of 3 gives 1,
// and -3 gives -((3 + 1) / 2) = -2, where plain integer division would give -1. Zero and invalid
// words return unchanged before decoding, and a negative operand gives the invalid word.
Word root(Word a)
{
    if (a == model_zero || a == model_invalid) return a;
    const ModelNumber x = model_decode(a);
    if (x.sign == 1) return model_invalid;
    return model_carried(0, x.log_q10 >= 0 ? x.log_q10 / 2 : -((-x.log_q10 + 1) / 2));
}

constexpr Word UNIT = 0;  // the word of 1.0
// The square root of 1 - v * v, rounded after each operation. If v * v exceeds one, the difference
// is negative and root turns it into the invalid word.
Word complement(Word v) { return root(sub(UNIT, mul(v, v))); }

// Reads count elements without a bounds check, so v must hold at least that many.
std::vector<Word> words(const std::vector<double>& v, std::size_t count)
{
    std::vector<Word> w(count);
    for (std::size_t k = 0; k < count; ++k) w[k] = lns_word_from_double(v[k]).word;
    return w;
}

std::vector<double> values(const std::vector<Word>& w)
{
    std::vector<double> v(w.size());
    for (std::size_t k = 0; k < w.size(); ++k) v[k] = lns_word_to_double(w[k]);
    return v;
}

// One step's estimator arrays, from the step's inputs and the quantized regressor it built.
struct WordStep {
    int n;
    std::vector<Word> rho, comp, residual, energy, energy_root, gamma, theta, x;
    Word lambda;

    // The matrices are stored column by column: with n = 3, R(2, 1) is rho[5].
    Word& R(int i, int j) { return rho[static_cast<std::size_t>(i + j * n)]; }
    Word& C(int i, int j) { return comp[static_cast<std::size_t>(i + j * n)]; }
    Word& Q(int i, int j) { return residual[static_cast<std::size_t>(i + j * n)]; }
    Word& e(int j) { return energy[static_cast<std::size_t>(j)]; }
    Word& q(int j) { return energy_root[static_cast<std::size_t>(j)]; }

    // Starts from the arrays as they stood before the step. Whatever run() leaves unwritten
    // therefore keeps its input value, and the comparison then demands that the estimator left it
    // alone too.
    WordStep(const ArraySet& in, const std::vector<double>& normalized, int size) : n(size)
    {
        const auto nn = static_cast<std::size_t>(n * n), un = static_cast<std::size_t>(n);
        rho = words(arg(in, ESTIM_C_RHO), nn);
        comp = words(arg(in, ESTIM_C_RHO_COMP), nn);
        residual = words(arg(in, ESTIM_C_RESIDUAL_ROOT), nn);
        energy = words(arg(in, ESTIM_C_ENERGY), un);
        energy_root = words(arg(in, ESTIM_C_ENERGY_ROOT), un);
        gamma = words(arg(in, ESTIM_C_GAMMA_ROOT), un);
        theta = words(arg(in, ESTIM_C_THETA), un);
        lambda = lns_word_from_double(arg(in, ESTIM_C_LAMBDA)[0]).word;
        std::vector<double> moved(un);
        // Rotates left by one, so the first element becomes the last: for n = 4 the order is 1, 2,
        // 3, 0.
        for (std::size_t k = 0; k < un; ++k) moved[k] = normalized[(k + 1) % un];
        x = words(moved, un);
    }

    void run(bool extract)
    {
        for (int j = 0; j < n; ++j) {
            const Word xj = x[static_cast<std::size_t>(j)];
            e(j) = add(e(j), mul(xj, xj));
            q(j) = root(e(j));
            R(0, j) = div(xj, q(j));
            // Scaling comes last because the root and the quotient above need the unscaled energy;
            // the scaled value is what the next step starts from.
            e(j) = mul(lambda, e(j));
        }
        gamma[0] = UNIT;
        // Must precede the loop, since column 1 reads C(0, 0) for its gamma and its first
        // coefficient.
        C(0, 0) = complement(R(0, 0));
        // Each column needs the diagonal entries R(s, s) and C(s, s) of the columns before it, so
        // columns run in ascending order. The last pass of the inner loop writes this column's own
        // diagonal entry.
        for (int col = 1; col < n; ++col) {
            gamma[static_cast<std::size_t>(col)] = mul(gamma[static_cast<std::size_t>(col - 1)], C(col - 1, col - 1));
            Word eps = R(0, col);
            C(0, col) = complement(eps);
            for (int s = 0; s < col; ++s) {
                // R(col, s) still holds the previous step's coefficient here and is overwritten
                // just below. Each operation rounds, so regrouping the products could change the
                // last bits.
                const Word coefficient = add(mul(C(s, col), mul(R(col, s), C(s, s))), mul(eps, R(s, s)));
                R(col, s) = coefficient;
                C(col, s) = complement(coefficient);
                // Divides by the complement of the new coefficient, so C(col, s) has to be updated
                // first.
                eps = div(sub(eps, mul(coefficient, R(s, s))), mul(C(s, s), C(col, s)));
                R(s + 1, col) = eps;
                C(s + 1, col) = complement(eps);
            }
        }
        // Without extraction, residual and theta stay as they came in.
        if (!extract) return;
        for (int i = 0; i < n; ++i) {
            Q(i, 0) = q(i);
            // Builds row i up to its diagonal as running products; entries right of the diagonal
            // keep their input values.
            for (int s = 0; s < i; ++s) Q(i, s + 1) = mul(Q(i, s), C(i, s));
        }
        // Back substitution with the last row as right-hand side. For n = 3, theta[1] = Q(2, 1) *
        // R(2, 1) / Q(1, 1) comes first, then theta[0] uses it. theta[n - 1] is never written.
        for (int s = n - 2; s >= 0; --s) {
            Word t = mul(Q(n - 1, s), R(n - 1, s));
            for (int i = s + 1; i < n - 1; ++i) t = sub(t, mul(theta[static_cast<std::size_t>(i)], mul(Q(i, s), R(i, s))));
            theta[static_cast<std::size_t>(s)] = div(t, Q(s, s));
        }
    }
};

std::string first_difference(const std::vector<double>& lns, const std::vector<Word>& model, const char* name)
{
    const std::vector<double> expected = values(model);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // Comparing bytes tells -0.0 from 0.0 and lets identical NaNs match, which == would not
        // do.
        if (std::memcmp(&lns[k], &expected[k], sizeof(double)) != 0) {
            char text[160];
            std::snprintf(text, sizeof text, "%s[%zu]: LNS %.17g, word model %.17g", name, k, lns[k], expected[k]);
            return text;
        }
    }
    return {};
}

struct WordCase {
    int extract_period, error_select, e_lags;
    double lambda;
};

TEST(EstimCWords, EveryArrayMatchesTheWordModelBitForBit)
{
    // Extraction on every step and every third one; residual feedback into the regressor.
    const WordCase cases[] = {{1, 0, 0, 0.99}, {3, 1, 1, 0.95}, {1, 0, 2, 0.9}};
    for (const WordCase& c : cases) {
        EstimCConfig config;
        config.extract_period = c.extract_period;
        config.error_select = c.error_select;
        config.e_lags = c.e_lags;
        config.lambda = c.lambda;
        const int n = estim_c_dimension(config);
        ArraySet a = estim_c_fixture(config);
        double y1 = 0, y2 = 0, u1 = 0, u2 = 0;
        for (int t = 1; t <= 300; ++t) {
            const double u = std::sin(0.37 * t) + 0.5 * std::cos(1.3 * t);
            const double y = 0.5 * y1 - 0.25 * y2 + u1 + 0.5 * u2 + 0.05 * std::sin(7.1 * t);
            // The older values shift first; assigning u1 or y1 earlier would lose the delayed
            // sample.
            u2 = u1, u1 = u, y2 = y1, y1 = y;
            arg(a, ARG_U_NEW)[0] = u;
            arg(a, ARG_Y_NEW)[0] = y;
            // Copied before the run, which updates a in place and so carries the state into the
            // next step.
            const ArraySet in = a;
            ASSERT_EQ(estim_c_run(a), "");
            // Period 3 extracts at t = 1, 4, 7 and so on. Period 1 needs its own test because t %
            // 1 is 0.
            const bool extracted = c.extract_period == 1 || t % c.extract_period == 1;
            // The third block of n elements, read after the run because the step itself fills it.
            const std::vector<double> normalized(arg(a, ESTIM_C_REGRESSOR_WORK).begin() + 2 * n,
                                                 arg(a, ESTIM_C_REGRESSOR_WORK).begin() + 3 * n);
            WordStep model(in, normalized, n);
            model.run(extracted);
            const std::string differences[] = {
                first_difference(arg(a, ESTIM_C_RHO), model.rho, "rho"),
                first_difference(arg(a, ESTIM_C_RHO_COMP), model.comp, "rho_comp"),
                first_difference(arg(a, ESTIM_C_RESIDUAL_ROOT), model.residual, "residual_root"),
                first_difference(arg(a, ESTIM_C_ENERGY), model.energy, "energy"),
                first_difference(arg(a, ESTIM_C_ENERGY_ROOT), model.energy_root, "energy_root"),
                first_difference(arg(a, ESTIM_C_GAMMA_ROOT), model.gamma, "gamma_root"),
                first_difference(arg(a, ESTIM_C_THETA), model.theta, "theta"),
                first_difference(arg(a, ESTIM_C_DATA_VECTOR), model.x, "data_vector"),
            };
            for (const std::string& d : differences) {
                ASSERT_EQ(d, "") << "period " << c.extract_period << ", e_lags " << c.e_lags << ", step " << t;
            }
        }
        // Guards against a run in which both sides agree merely because the estimate stayed at
        // zero.
        EXPECT_NE(arg(a, ESTIM_C_THETA)[0], 0.0);
    }
}

}  // namespace
