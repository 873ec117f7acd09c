// One estim_b step on the common skeleton: the data vector and the estimator arrays go to
// LNS words, the rotations (and, when the countdown expires, the back substitution) run on
// words, and the prediction errors and the noise variance are formed from the doubles.
#include "estim_b/estim_b_step.h"

#include <cstdint>

#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "gateway/call_check.h"
#include "gateway/step.h"
#include "gateway/step_conversions.h"
#include "lns/lns_convert.h"

namespace {

// 1-based argument positions of an estim_b call.
enum EstimBArg : int {
    ARG_PRIOR_ERROR = 4,
    ARG_POSTERIOR_ERROR = 5,
    ARG_THETA = 14,
    ARG_NOISE_VARIANCE = 15,
    ARG_SAMPLE_COUNT = 16,
    ARG_LAMBDA = 17,
    ARG_SCALED_FACTOR = 18,
    ARG_DIAG = 19,
    ARG_DATA_VECTOR = 20,
    ARG_PIVOT_ROW = 21,
    ARG_INV_ROW_WEIGHT = 22,
    ARG_STATE_VECTOR = 23,
    ARG_REGRESSOR_WORK = 24,
    ARG_SPARE_SCALAR = 25,
    ARG_FACTOR = 26,
    ARG_SPARE_VECTOR = 27,
    ARG_ROT_S = 28,
    ARG_ROT_C = 29,
    ARG_WORK_ROW = 30,
    ARG_ROW_WEIGHT = 31,
};

constexpr int STATE_COUNT = 24;
constexpr int REGRESSOR_BLOCKS = REGRESSOR_COMMON_BLOCKS;  // estim_b keeps no blocks of its own

// StateVector elements 22 and 23, the estimator's own fields.
constexpr int EXTRACT_PERIOD_ELEMENT = 22;
constexpr int EXTRACT_COUNTDOWN_ELEMENT = 23;
std::int32_t& extract_period(StateFields& f) noexcept
{
    return f.estimator[EXTRACT_PERIOD_ELEMENT - STATE_COMMON_FIELDS];
}
std::int32_t& extract_countdown(StateFields& f) noexcept
{
    return f.estimator[EXTRACT_COUNTDOWN_ELEMENT - STATE_COMMON_FIELDS];
}
constexpr const char* ESTIMATOR_FIELD_NAMES[] = {"extract_period", "extract_countdown"};  // elements 22, 23

constexpr const char* ARG_NAMES[ESTIM_B_ARRAY_COUNT] = {
    "u_new", "y_new", "w_new", "prior_error", "posterior_error", "u_prev", "y_prev", "w_prev",
    "e_prev", "u_line", "y_line", "w_line", "e_line", "theta", "noise_variance", "sample_count",
    "lambda", "scaled_factor", "diag", "data_vector", "pivot_row", "inv_row_weight", "StateVector",
    "RegressorWork", "spare_scalar", "factor", "spare_vector", "rot_s", "rot_c", "work_row", "row_weight",
};

double* arg(double* const* data, int position) noexcept
{
    return data[position - 1];
}

// The arrays that are LNS words during the estimator and doubles outside it.
constexpr int SQUARE_ARGS[] = {ARG_SCALED_FACTOR, ARG_FACTOR};
constexpr int VECTOR_ARGS[] = {ARG_PIVOT_ROW, ARG_INV_ROW_WEIGHT, ARG_DIAG, ARG_THETA, ARG_SPARE_VECTOR,
                               ARG_ROT_S, ARG_ROT_C, ARG_WORK_ROW, ARG_ROW_WEIGHT};
constexpr int SCALAR_ARGS[] = {ARG_SAMPLE_COUNT, ARG_LAMBDA, ARG_NOISE_VARIANCE, ARG_SPARE_SCALAR};

// Converts every estimator array in place, S6 with step_to_words, S8 with step_to_doubles.
template <void (*Convert)(ConversionMemo*, double*, std::int64_t)>
void convert_estimator_arrays(double* const* data, std::int32_t n, ConversionMemo* memo) noexcept
{
    const std::int64_t square = static_cast<std::int64_t>(n) * n;
    for (const int a : SQUARE_ARGS) {
        Convert(memo, arg(data, a), square);
    }
    for (const int a : VECTOR_ARGS) {
        Convert(memo, arg(data, a), n);
    }
    for (const int a : SCALAR_ARGS) {
        Convert(memo, arg(data, a), 1);
    }
}

// The regressor with its first entry, the newest output sample, moved to the end, as words.
void fill_data_vector(const double* normalized, std::int32_t n, double* data_vector) noexcept
{
    lns_from_double(normalized + 1, n - 1, data_vector, nullptr);
    lns_from_double(normalized, 1, data_vector + (n - 1), nullptr);
}

struct EstimB {
    double* const* data;
    ConversionMemo* memo;  // null for a single step

    double* estimate(StateFields& f, const RegressorWork& w) noexcept
    {
        const std::int32_t n = f.regressor_length;
        // S6
        fill_data_vector(w.normalized, n, arg(data, ARG_DATA_VECTOR));
        convert_estimator_arrays<step_to_words>(data, n, memo);
        // S7
        estim_b_update(n, arg(data, ARG_SCALED_FACTOR), arg(data, ARG_DATA_VECTOR), arg(data, ARG_PIVOT_ROW),
                       arg(data, ARG_SAMPLE_COUNT), arg(data, ARG_INV_ROW_WEIGHT), arg(data, ARG_LAMBDA),
                       arg(data, ARG_DIAG), arg(data, ARG_FACTOR), arg(data, ARG_ROT_S), arg(data, ARG_ROT_C),
                       arg(data, ARG_WORK_ROW), arg(data, ARG_ROW_WEIGHT));
        if (extraction_due(extract_period(f), extract_countdown(f))) {
            estim_b_extract(n, arg(data, ARG_SCALED_FACTOR), arg(data, ARG_DIAG), arg(data, ARG_THETA));
        }
        // S8: data_vector stays in words for the caller.
        convert_estimator_arrays<step_to_doubles>(data, n, memo);
        // S9: an unfilled pivot leaves inv_row_weight(n) at 0.0, and the quotient is then an
        // infinity or a NaN of double arithmetic, pushed into e_line like any residual.
        const double prior = arg(data, ARG_PIVOT_ROW)[n - 1];
        arg(data, ARG_PRIOR_ERROR)[0] = prior;
        double* residual = arg(data, ARG_POSTERIOR_ERROR);
        residual[0] = prior / arg(data, ARG_INV_ROW_WEIGHT)[n - 1];
        return residual;
    }

    void after_push(const StateFields& f) noexcept
    {
        // S12; a NaN count compares false and keeps the converted noise_variance.
        const double count = arg(data, ARG_SAMPLE_COUNT)[0];
        if (count > 2.0) {
            arg(data, ARG_NOISE_VARIANCE)[0] = arg(data, ARG_DIAG)[f.regressor_length - 1] / (count - 2.0);
        }
    }
};

// The element counts that estim_b needs beyond the common arguments, as functions of n.
bool check_estim_b_arrays(const CallCheckContext& c, const StateFields& f)
{
    const std::int64_t n = f.regressor_length;
    const std::int64_t square = n * n;
    // posterior_error(1) is written even though only y_channels >= 1 of it are pushed.
    if (!check_elements(c, ARG_PRIOR_ERROR, 1, "1") ||
        !check_elements(c, ARG_POSTERIOR_ERROR, f.y_channels, "y_channels") ||
        !check_elements(c, ARG_DATA_VECTOR, n, "regressor_length")) {
        return false;
    }
    for (const int a : SQUARE_ARGS) {
        if (!check_elements(c, a, square, "regressor_length * regressor_length")) {
            return false;
        }
    }
    for (const int a : VECTOR_ARGS) {
        if (!check_elements(c, a, n, "regressor_length")) {
            return false;
        }
    }
    for (const int a : SCALAR_ARGS) {
        if (!check_elements(c, a, 1, "1")) {
            return false;
        }
    }
    return true;
}

bool estim_b_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    const CallCheckContext c{ARG_NAMES, data, counts, &message};
    StateFields f{};
    if (!check_state_vector(c, ARG_STATE_VECTOR, STATE_COUNT, f, ESTIMATOR_FIELD_NAMES) ||
        !check_common_fields(c, f, CommonLayout{ARG_STATE_VECTOR, ARG_REGRESSOR_WORK, REGRESSOR_BLOCKS,
                                                ARG_POSTERIOR_ERROR})) {
        return false;
    }
    if (f.regressor_length < 2) {
        return check_fail(c, ARG_STATE_VECTOR,
                          "element 21 (regressor_length) = %ld is less than 2: the data vector needs at least one "
                          "regressor entry besides the output sample",
                          static_cast<long>(f.regressor_length));
    }
    return check_estim_b_arrays(c, f);
}

}  // namespace

void estim_b_step(double* const* data)
{
    estim_b_step_with_memo(data, nullptr);
}

void estim_b_step_with_memo(double* const* data, ConversionMemo* memo)
{
    EstimB estimator{data, memo};
    run_step(common_arrays(data, ARG_STATE_VECTOR, ARG_REGRESSOR_WORK, STATE_COUNT), estimator);
}

const PluginSpec estim_b_plugin{"estim_b", ESTIM_B_ARRAY_COUNT, ARG_NAMES, estim_b_check, estim_b_step};

const BatchSpec estim_b_batch{&estim_b_plugin,    estim_b_step_with_memo, "estim_b_run",
                              ARG_STATE_VECTOR,   STATE_COUNT,            ARG_REGRESSOR_WORK,
                              ARG_THETA,          ARG_NOISE_VARIANCE,     ARG_SAMPLE_COUNT,
                              ARG_LAMBDA};
