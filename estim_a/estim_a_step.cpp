// The estim_a step on the shared skeleton: LNS conversions around the update, errors in doubles.
#include "estim_a/estim_a_step.h"

#include <cstdint>
#include <initializer_list>

#include "estim_a/estim_a_update.h"
#include "gateway/call_check.h"
#include "gateway/regressor.h"
#include "gateway/state.h"
#include "gateway/step.h"
#include "gateway/step_conversions.h"
#include "lns/lns_convert.h"

namespace {

// 1-based argument positions.
enum EstimAArg : int {
    ARG_PRIOR_ERROR = 4,
    ARG_POSTERIOR_ERROR = 5,
    ARG_THETA = 14,
    ARG_UD_DIAG = 15,
    ARG_UD_UPPER = 16,
    ARG_NOISE_VARIANCE = 17,
    ARG_SAMPLE_COUNT = 18,
    ARG_LAMBDA = 19,
    ARG_LAMBDA_MIN = 20,
    ARG_FORGETTING_SCALE = 21,
    ARG_ZETA = 22,
    ARG_ZETA_THRESHOLD = 23,
    ARG_STATE_VECTOR = 24,
    ARG_REGRESSOR_WORK = 25,
};

// The estimator's StateVector fields, elements 22 and 23.
constexpr int FIELD_FACTOR_LENGTH = 22;
constexpr int FIELD_FORGETTING_MODE = 23;

constexpr const char* ESTIM_A_FIELD_NAMES[] = {"factor_length", "forgetting_mode"};

const std::int32_t& factor_length(const StateFields& f) noexcept { return f.estimator[FIELD_FACTOR_LENGTH - STATE_COMMON_FIELDS]; }
const std::int32_t& forgetting_mode(const StateFields& f) noexcept { return f.estimator[FIELD_FORGETTING_MODE - STATE_COMMON_FIELDS]; }

// RegressorWork: the five common blocks, then row_errors, weighted_errors and partial_sums.
constexpr int BLOCK_ROW_ERRORS = 5;
constexpr int BLOCK_WEIGHTED_ERRORS = 6;
constexpr int BLOCK_PARTIAL_SUMS = 7;
constexpr int REGRESSOR_WORK_BLOCKS = 8;

std::int64_t packed_factor_length(std::int64_t n) noexcept { return n * (n - 1) / 2; }

double* arg(double* const* data, int position) noexcept { return data[position - 1]; }

struct EstimAEstimator {
    double *prior_error, *posterior_error, *theta, *ud_diag, *ud_upper, *noise_variance, *sample_count;
    double *lambda, *lambda_min, *forgetting_scale, *zeta, *zeta_threshold;
    double* regressor_work;
    ConversionMemo* memo;  // null for a single step

    // Every array the update reads or writes, with its element count; the same list goes to
    // LNS words before the update and back to doubles after it.
    template <class Convert>
    void for_each_converted(const StateFields& f, const RegressorWork& w, Convert convert) const noexcept
    {
        const std::int32_t n = f.regressor_length;
        convert(ud_upper, factor_length(f));
        convert(theta, n);
        convert(ud_diag, n);
        convert(w.normalized, n);
        convert(regressor_block(regressor_work, n, BLOCK_ROW_ERRORS), n);
        convert(regressor_block(regressor_work, n, BLOCK_WEIGHTED_ERRORS), n);
        convert(regressor_block(regressor_work, n, BLOCK_PARTIAL_SUMS), n);
        for (double* scalar : {sample_count, zeta, zeta_threshold, prior_error, lambda, lambda_min, forgetting_scale}) {
            convert(scalar, 1);
        }
    }

    // S6 to S9; returns the residual samples pushed into e_line.
    double* estimate(StateFields& f, const RegressorWork& w) noexcept
    {
        const std::int32_t n = f.regressor_length;
        for_each_converted(f, w, [this](double* a, std::int32_t count) { step_to_words(memo, a, count); });
        estim_a_update(theta, ud_upper, ud_diag, w.normalized, f.regressor_length, sample_count,
                       zeta, zeta_threshold, prior_error, lambda, forgetting_mode(f), lambda_min, forgetting_scale,
                       regressor_block(regressor_work, n, BLOCK_ROW_ERRORS),
                       regressor_block(regressor_work, n, BLOCK_WEIGHTED_ERRORS),
                       regressor_block(regressor_work, n, BLOCK_PARTIAL_SUMS));
        for_each_converted(f, w, [this](double* a, std::int32_t count) { step_to_doubles(memo, a, count); });
        // Entries 2 .. y_channels of posterior_error are pushed as the caller passed them.
        posterior_error[0] = prior_error[0] / (zeta[0] + 1.0);
        return posterior_error;
    }

    // S12: the remainder per sample, two samples taken off the count; kept as passed unless positive.
    void after_push(const StateFields&) noexcept
    {
        const double v = (sample_count[0] - 2.0) * ud_diag[0];
        if (v > 0.0) {
            noise_variance[0] = 1.0 / v;
        }
    }
};

constexpr const char* ESTIM_A_ARG_NAMES[ESTIM_A_ARRAY_COUNT] = {
    "u_new",  "y_new",  "w_new",  "prior_error", "posterior_error", "u_prev", "y_prev",
    "w_prev", "e_prev", "u_line", "y_line",      "w_line",          "e_line", "theta",
    "ud_diag", "ud_upper", "noise_variance", "sample_count", "lambda", "lambda_min",
    "forgetting_scale", "zeta", "zeta_threshold", "StateVector", "RegressorWork",
};

struct ElementNeed {
    int arg;
    std::int64_t needed;
    const char* why;
};

}  // namespace

void estim_a_step(double* const* data) noexcept
{
    estim_a_step_with_memo(data, nullptr);
}

void estim_a_step_with_memo(double* const* data, ConversionMemo* memo) noexcept
{
    const CommonArrays common = common_arrays(data, ARG_STATE_VECTOR, ARG_REGRESSOR_WORK, ESTIM_A_STATE_COUNT);
    EstimAEstimator estimator{
        arg(data, ARG_PRIOR_ERROR),  arg(data, ARG_POSTERIOR_ERROR), arg(data, ARG_THETA),
        arg(data, ARG_UD_DIAG),      arg(data, ARG_UD_UPPER),        arg(data, ARG_NOISE_VARIANCE),
        arg(data, ARG_SAMPLE_COUNT), arg(data, ARG_LAMBDA),          arg(data, ARG_LAMBDA_MIN),
        arg(data, ARG_FORGETTING_SCALE), arg(data, ARG_ZETA),        arg(data, ARG_ZETA_THRESHOLD),
        arg(data, ARG_REGRESSOR_WORK),   memo,
    };
    run_step(common, estimator);
}

bool estim_a_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    const CallCheckContext c{ESTIM_A_ARG_NAMES, data, counts, &message};
    StateFields f{};
    if (!check_state_vector(c, ARG_STATE_VECTOR, ESTIM_A_STATE_COUNT, f, ESTIM_A_FIELD_NAMES)) {
        return false;
    }
    if (!check_common_fields(c, f, CommonLayout{ARG_STATE_VECTOR, ARG_REGRESSOR_WORK, REGRESSOR_WORK_BLOCKS,
                                                ARG_POSTERIOR_ERROR})) {
        return false;
    }
    const std::int64_t n = f.regressor_length;
    if (n < 2) {
        return check_fail(c, ARG_STATE_VECTOR,
                          "element 21 (regressor_length) is %lld: estim_a needs at least 2 regressor entries, "
                          "the output sample and one regressor",
                          static_cast<long long>(n));
    }
    if (factor_length(f) != packed_factor_length(n)) {
        return check_fail(c, ARG_STATE_VECTOR,
                          "element %d (%s) is %d: it must be N(N-1)/2 = %lld for N = %lld", FIELD_FACTOR_LENGTH,
                          ESTIM_A_FIELD_NAMES[FIELD_FACTOR_LENGTH - STATE_COMMON_FIELDS], static_cast<int>(factor_length(f)), static_cast<long long>(packed_factor_length(n)),
                          static_cast<long long>(n));
    }
    const ElementNeed needs[] = {
        {ARG_PRIOR_ERROR, 1, "one a priori error"},
        // Entry 1 is always written and the first y_channels (at least 1) are pushed into e_line,
        // also when e_line is not in use and the common checks pass over this argument.
        {ARG_POSTERIOR_ERROR, f.y_channels, "y_channels"},
        {ARG_THETA, n, "N = regressor_length"},
        {ARG_UD_DIAG, n, "N = regressor_length"},
        {ARG_UD_UPPER, packed_factor_length(n), "N(N-1)/2 = factor_length"},
        {ARG_NOISE_VARIANCE, 1, "a scalar"},
        {ARG_SAMPLE_COUNT, 1, "a scalar"},
        {ARG_LAMBDA, 1, "a scalar"},
        {ARG_LAMBDA_MIN, 1, "a scalar"},
        {ARG_FORGETTING_SCALE, 1, "a scalar"},
        {ARG_ZETA, 1, "a scalar"},
        {ARG_ZETA_THRESHOLD, 1, "a scalar"},
        {ARG_REGRESSOR_WORK, REGRESSOR_WORK_BLOCKS * n, "8 blocks of N = regressor_length"},
    };
    for (const ElementNeed& need : needs) {
        if (!check_elements(c, need.arg, need.needed, need.why)) {
            return false;
        }
    }
    return true;
}

const PluginSpec estim_a_plugin{"estim_a", ESTIM_A_ARRAY_COUNT, ESTIM_A_ARG_NAMES, estim_a_check, estim_a_step};

const BatchSpec estim_a_batch{&estim_a_plugin,     estim_a_step_with_memo, "estim_a_run",
                              ARG_STATE_VECTOR,    ESTIM_A_STATE_COUNT,    ARG_REGRESSOR_WORK,
                              ARG_THETA,           ARG_NOISE_VARIANCE,     ARG_SAMPLE_COUNT,
                              ARG_LAMBDA};
