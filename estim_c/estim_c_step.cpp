// Estimator C step driver: data vector, normalization by running energies, core update,
// periodic extraction, error outputs and noise variance in doubles.
#include "estim_c/estim_c_step.h"

#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_index.h"
#include "estim_c/estim_c_update.h"
#include "gateway/call_check.h"
#include "gateway/step.h"
#include "gateway/step_conversions.h"
#include "lns/lns_arith.h"
#include "lns/lns_convert.h"

namespace {

const char* const estim_c_arg_names[ESTIM_C_ARRAYS] = {
    "u_new", "y_new", "w_new", "prior_error", "posterior_error", "u_prev", "y_prev", "w_prev", "e_prev",
    "u_line", "y_line", "w_line", "e_line", "theta", "noise_variance", "sample_count", "lambda", "rho",
    "data_vector", "energy", "rho_comp", "energy_root", "residual_root", "gamma_root", "StateVector",
    "RegressorWork"};

// The arrays of estim_c beyond the common ones.
struct EstimCArrays {
    double *prior_error, *posterior_error, *theta, *noise_variance, *sample_count, *lambda, *rho, *data_vector,
        *energy, *rho_comp, *energy_root, *residual_root, *gamma_root;
};

EstimCArrays estim_c_arrays(double* const* data) noexcept
{
    EstimCArrays a{};
    a.prior_error = data[ESTIM_C_PRIOR_ERROR - 1];
    a.posterior_error = data[ESTIM_C_POSTERIOR_ERROR - 1];
    a.theta = data[ESTIM_C_THETA - 1];
    a.noise_variance = data[ESTIM_C_NOISE_VARIANCE - 1];
    a.sample_count = data[ESTIM_C_SAMPLE_COUNT - 1];
    a.lambda = data[ESTIM_C_LAMBDA - 1];
    a.rho = data[ESTIM_C_RHO - 1];
    a.data_vector = data[ESTIM_C_DATA_VECTOR - 1];
    a.energy = data[ESTIM_C_ENERGY - 1];
    a.rho_comp = data[ESTIM_C_RHO_COMP - 1];
    a.energy_root = data[ESTIM_C_ENERGY_ROOT - 1];
    a.residual_root = data[ESTIM_C_RESIDUAL_ROOT - 1];
    a.gamma_root = data[ESTIM_C_GAMMA_ROOT - 1];
    return a;
}

// The arrays that the estimator works on as LNS words: the same list both ways.
template <class Convert>
void convert_estimator_arrays(const EstimCArrays& a, std::int32_t n, Convert convert) noexcept
{
    const std::int64_t square = static_cast<std::int64_t>(n) * n;
    convert(a.rho, square);
    convert(a.rho_comp, square);
    convert(a.residual_root, square);
    convert(a.data_vector, n);
    convert(a.energy, n);
    convert(a.energy_root, n);
    convert(a.gamma_root, n);
    convert(a.theta, n);
    convert(a.lambda, 1);
}

// The newest output sample moves from the head of the regressor to the end of the data vector.
void fill_data_vector(double* data_vector, const double* normalized, std::int32_t n) noexcept
{
    for (std::int32_t k = 1; k <= n - 1; ++k) {
        data_vector[k - 1] = normalized[k];
    }
    data_vector[n - 1] = normalized[0];
}

// Row 1 of rho: each data entry over the root of its energy including this sample; the energy
// is then forgotten by lambda, ready for the next step.
void normalize_data_vector(const EstimCArrays& a, std::int32_t n) noexcept
{
    const double* x = a.data_vector;
    const double lambda = a.lambda[0];
    for (std::int32_t j = 1; j <= n; ++j) {
        a.energy[j - 1] = lns_add(a.energy[j - 1], lns_mul(x[j - 1], x[j - 1]));
        a.energy_root[j - 1] = lns_sqrt(a.energy[j - 1]);
        a.rho[estim_c_at(n, 1, j)] = lns_div(x[j - 1], a.energy_root[j - 1]);
        a.energy[j - 1] = lns_mul(lambda, a.energy[j - 1]);
    }
}

class EstimCEstimator {
public:
    EstimCEstimator(const EstimCArrays& a, ConversionMemo* memo) noexcept : a_(a), memo_(memo) {}

    double* estimate(StateFields& f, const RegressorWork& w) noexcept
    {
        const std::int32_t n = f.regressor_length;
        // With lambda as passed in: on the first step that is the caller's value, not its word.
        a_.sample_count[0] = (a_.sample_count[0] + 1.0) * a_.lambda[0];
        fill_data_vector(a_.data_vector, w.normalized, n);
        convert_estimator_arrays(a_, n, [this](double* a, std::int64_t count) { step_to_words(memo_, a, count); });
        normalize_data_vector(a_, n);
        estim_c_update(n, a_.rho, a_.rho_comp, a_.gamma_root);
        const bool extracted = extraction_due(extract_period(f), extract_countdown(f));
        if (extracted) {
            estim_c_extract(n, a_.rho, a_.theta, a_.rho_comp, a_.energy_root, a_.residual_root);
        }
        convert_estimator_arrays(a_, n, [this](double* a, std::int64_t count) { step_to_doubles(memo_, a, count); });

        const double output_residual = a_.rho[estim_c_at(n, n, n)];
        error_sample_ = 0.0;
        if (extracted && extract_period(f) == 1) {
            const double t = a_.residual_root[estim_c_at(n, n, n)] * output_residual;
            a_.posterior_error[0] = t * a_.gamma_root[n - 1];
            a_.prior_error[0] = t / a_.gamma_root[n - 1];
            error_sample_ = a_.posterior_error[0];
        }
        // Depends on rho(n, n) only, so it can come before the auxiliary push.
        if (error_select(f) == 1) {
            error_sample_ = output_residual;
        }
        return &error_sample_;
    }

    void after_push(const StateFields& f) noexcept
    {
        const std::int32_t n = f.regressor_length;
        const double sample_count = a_.sample_count[0];
        if (sample_count <= 2.0) {
            return;  // a NaN count falls through and computes
        }
        const double root = a_.residual_root[estim_c_at(n, n, n)];
        a_.noise_variance[0] = ((root * root) * a_.lambda[0]) / (sample_count - 2.0);
    }

private:
    EstimCArrays a_;
    ConversionMemo* memo_;      // null for a single step
    double error_sample_ = 0.0;  // the one residual sample pushed into e_line
};

bool check_scalar(const CallCheckContext& c, int arg)
{
    return c.counts[arg - 1] >= 1 ||
           check_fail(c, arg, "has %lld elements, needs 1", static_cast<long long>(c.counts[arg - 1]));
}

}  // namespace

void estim_c_step(double* const* data)
{
    estim_c_step_with_memo(data, nullptr);
}

void estim_c_step_with_memo(double* const* data, ConversionMemo* memo)
{
    const CommonArrays common = common_arrays(data, ESTIM_C_STATE_VECTOR, ESTIM_C_REGRESSOR_WORK, ESTIM_C_STATE_FIELDS);
    EstimCEstimator estimator(estim_c_arrays(data), memo);
    run_step(common, estimator);
}

bool estim_c_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    const CallCheckContext c{estim_c_arg_names, data, counts, &message};
    StateFields f{};
    if (!check_state_vector(c, ESTIM_C_STATE_VECTOR, ESTIM_C_STATE_FIELDS, f) ||
        !check_common_fields(c, f, CommonLayout{ESTIM_C_STATE_VECTOR, ESTIM_C_REGRESSOR_WORK, REGRESSOR_COMMON_BLOCKS, 0})) {
        return false;
    }
    if (f.y_channels != 1) {
        return check_fail(c, ESTIM_C_STATE_VECTOR,
                          "element 1 (y_channels) = %ld must be 1: estim_c produces one residual sample per step",
                          static_cast<long>(f.y_channels));
    }
    const std::int32_t n = f.regressor_length;
    if (n < 1) {
        return check_fail(c, ESTIM_C_STATE_VECTOR, "element 21 (regressor_length) = %ld must be at least 1",
                          static_cast<long>(n));
    }
    const std::int64_t square = static_cast<std::int64_t>(n) * n;
    const bool e_prev_read = f.e_length > 0 && f.e_difference != 0;
    return check_scalar(c, ESTIM_C_PRIOR_ERROR) && check_scalar(c, ESTIM_C_POSTERIOR_ERROR) &&
           (!e_prev_read || check_scalar(c, ESTIM_C_E_PREV)) &&
           check_elements(c, ESTIM_C_THETA, n, "regressor_length") &&
           check_scalar(c, ESTIM_C_NOISE_VARIANCE) && check_scalar(c, ESTIM_C_SAMPLE_COUNT) &&
           check_scalar(c, ESTIM_C_LAMBDA) &&
           check_elements(c, ESTIM_C_RHO, square, "regressor_length^2") &&
           check_elements(c, ESTIM_C_DATA_VECTOR, n, "regressor_length") &&
           check_elements(c, ESTIM_C_ENERGY, n, "regressor_length") &&
           check_elements(c, ESTIM_C_RHO_COMP, square, "regressor_length^2") &&
           check_elements(c, ESTIM_C_ENERGY_ROOT, n, "regressor_length") &&
           check_elements(c, ESTIM_C_RESIDUAL_ROOT, square, "regressor_length^2") &&
           check_elements(c, ESTIM_C_GAMMA_ROOT, n, "regressor_length");
}

const PluginSpec estim_c_plugin{"estim_c", ESTIM_C_ARRAYS, estim_c_arg_names, estim_c_check, estim_c_step};

const BatchSpec estim_c_batch{&estim_c_plugin,        estim_c_step_with_memo, "estim_c_run",
                              ESTIM_C_STATE_VECTOR,   ESTIM_C_STATE_FIELDS,   ESTIM_C_REGRESSOR_WORK,
                              ESTIM_C_THETA,          ESTIM_C_NOISE_VARIANCE, ESTIM_C_SAMPLE_COUNT,
                              ESTIM_C_LAMBDA};
