// The estim_a step on the shared skeleton, over an arithmetic (the plug-in's: the 19-bit LNS):
// the estimator arrays converted to its values around the update, the errors in doubles.
#include "estim_a/estim_a_step.h"

#include <cstdint>
#include <iterator>

#include "estim_a/estim_a_update.h"
#include "gateway/call_check.h"
#include "gateway/regressor.h"
#include "gateway/lane_steps.h"
#include "gateway/step.h"
#include "gateway/step_conversions.h"

namespace {

// RegressorWork: the common blocks, then the update's scratch.
enum EstimABlock : int {
    BLOCK_ROW_ERRORS = REGRESSOR_COMMON_BLOCKS,
    BLOCK_WEIGHTED_ERRORS,
    BLOCK_PARTIAL_SUMS,
    WORK_BLOCKS
};

// One row per argument: the conversions, the element checks and the messages all read it.
constexpr ArgumentRow ARGUMENTS[] = {
    {ARG_PRIOR_ERROR, "prior_error", Carries::words, Extent::scalar},
    // Entry 1 is always written and the first y_channels (at least 1) are pushed into e_line,
    // also when e_line is not in use and the common checks pass over this argument.
    {ARG_POSTERIOR_ERROR, "posterior_error", Carries::values, Extent::y_channels},
    {ESTIM_A_THETA, "theta", Carries::words, Extent::n},
    {ESTIM_A_UD_DIAG, "ud_diag", Carries::words, Extent::n},
    {ESTIM_A_UD_UPPER, "ud_upper", Carries::words, Extent::packed_factor},
    {ESTIM_A_NOISE_VARIANCE, "noise_variance", Carries::values, Extent::scalar},
    {ESTIM_A_SAMPLE_COUNT, "sample_count", Carries::words, Extent::scalar},
    {ESTIM_A_LAMBDA, "lambda", Carries::words, Extent::scalar},
    {ESTIM_A_LAMBDA_MIN, "lambda_min", Carries::words, Extent::scalar},
    {ESTIM_A_FORGETTING_SCALE, "forgetting_scale", Carries::words, Extent::scalar},
    {ESTIM_A_ZETA, "zeta", Carries::words, Extent::scalar},
    {ESTIM_A_ZETA_THRESHOLD, "zeta_threshold", Carries::words, Extent::scalar},
    {ESTIM_A_STATE_VECTOR, "StateVector", Carries::state_vector, Extent::state_vector},
    {ESTIM_A_REGRESSOR_WORK, "RegressorWork", Carries::regressor_work, Extent::work_blocks},
    {ESTIM_A_REGRESSOR_WORK, "normalized", Carries::words, Extent::n, REGRESSOR_NORMALIZED},
    {ESTIM_A_REGRESSOR_WORK, "row_errors", Carries::words, Extent::n, BLOCK_ROW_ERRORS},
    {ESTIM_A_REGRESSOR_WORK, "weighted_errors", Carries::words, Extent::n, BLOCK_WEIGHTED_ERRORS},
    {ESTIM_A_REGRESSOR_WORK, "partial_sums", Carries::words, Extent::n, BLOCK_PARTIAL_SUMS},
};
constexpr int ROWS = static_cast<int>(std::size(ARGUMENTS));
static_assert(table_is_complete<ESTIM_A_ARRAY_COUNT>(ARGUMENTS, ROWS));

constexpr auto ARG_NAMES = argument_names<ESTIM_A_ARRAY_COUNT>(ARGUMENTS, ROWS);

constexpr const char* FIELD_NAMES[estimator_field_count(ESTIM_A_STATE_COUNT)] = {"factor_length", "forgetting_mode"};

// ud_upper is as long as the StateVector says, and that must be the packed factor of N.
bool check_fields(const CallCheckContext& c, const StateFields& f)
{
    const std::int64_t n = f.regressor_length;
    const std::int64_t packed = n * (n - 1) / 2;
    if (estimator_field(f, ESTIM_A_FACTOR_LENGTH) == packed) {
        return true;
    }
    return check_fail(c, ESTIM_A_STATE_VECTOR, "element %d (%s) is %d: it must be N(N-1)/2 = %lld for N = %lld",
                      ESTIM_A_FACTOR_LENGTH, FIELD_NAMES[estimator_field_index(ESTIM_A_FACTOR_LENGTH)],
                      static_cast<int>(estimator_field(f, ESTIM_A_FACTOR_LENGTH)), static_cast<long long>(packed),
                      static_cast<long long>(n));
}

constexpr int R_PRIOR_ERROR = row_of(ARGUMENTS, ARG_PRIOR_ERROR);
constexpr int R_UD_DIAG = row_of(ARGUMENTS, ESTIM_A_UD_DIAG);
constexpr int R_SAMPLE_COUNT = row_of(ARGUMENTS, ESTIM_A_SAMPLE_COUNT);
constexpr int R_ZETA = row_of(ARGUMENTS, ESTIM_A_ZETA);
constexpr int R_ZETA_THRESHOLD = row_of(ARGUMENTS, ESTIM_A_ZETA_THRESHOLD);

// The table as the step arrays read it. In a whole record the quantizer writes the regressor
// in doubles before every step.
struct EstimATable {
    static constexpr const auto& rows = ARGUMENTS;
    static constexpr const PluginLayout* layout = &estim_a_layout;
    static constexpr ResidenceRule residence[] = {
        {ESTIM_A_REGRESSOR_WORK, REGRESSOR_NORMALIZED, Residence::refilled}};
};

template <class A>
struct EstimA {
    using Table = EstimATable;
    template <class B>
    using CoreArrays = EstimAArrays<B>;
    static void update_in_lanes(const EstimAArrays<LnsLanesScalar>& a) noexcept { estim_a_update_lanes(a); }
    // What prepare writes of the core's arrays (the regressor, refilled), and what conclude,
    // after_push and the histories read of them (the prior error, zeta, the count, the first
    // diagonal entry, lambda and theta).
    template <class B, class Visit>
    static void plumbing_writes(const EstimAArrays<B>& a, Visit visit) noexcept
    {
        visit(a.normalized, a.n);
    }
    template <class B, class Visit>
    static void plumbing_reads(const EstimAArrays<B>& a, Visit visit) noexcept
    {
        visit(a.prior_error, 1);
        visit(a.zeta, 1);
        visit(a.sample_count, 1);
        visit(a.ud_diag, 1);
        visit(a.lambda, 1);
        visit(a.theta, a.n);
    }
    StepArrays<Table, A> s;

    // The update's arrays, each the table's row of its own name; made after to_values, which
    // places the blocks of RegressorWork.
#define BOUND_BY_NAME(field) .field = s.carried(row_named(ARGUMENTS, #field))
    EstimAArrays<A> core_arrays(const StateFields& f) const noexcept
    {
        return {.n = f.regressor_length, .forgetting_mode = estimator_field(f, ESTIM_A_FORGETTING_MODE),
                BOUND_BY_NAME(theta), BOUND_BY_NAME(ud_upper), BOUND_BY_NAME(ud_diag), BOUND_BY_NAME(normalized),
                BOUND_BY_NAME(sample_count), BOUND_BY_NAME(zeta), BOUND_BY_NAME(zeta_threshold),
                BOUND_BY_NAME(prior_error), BOUND_BY_NAME(lambda), BOUND_BY_NAME(lambda_min),
                BOUND_BY_NAME(forgetting_scale), BOUND_BY_NAME(row_errors), BOUND_BY_NAME(weighted_errors),
                BOUND_BY_NAME(partial_sums)};
    }
#undef BOUND_BY_NAME

    // The update in the arithmetic's values; returns the residual samples pushed into e_line.
    double* estimate(StateFields& f, const RegressorWork& w) noexcept
    {
        const EstimAArrays<A> arrays = prepare(f, w);
        estim_a_update(s.ar, arrays);
        return conclude(f, arrays);
    }

    // What comes before the update: the arrays in the arithmetic's values, bound for the core.
    EstimAArrays<A> prepare(StateFields& f, const RegressorWork&) noexcept
    {
        s.to_values(f);
        return core_arrays(f);
    }

    // What follows the update; returns the residual samples.
    double* conclude(StateFields& f, const EstimAArrays<A>&) noexcept
    {
        s.to_doubles(f);
        // Entries 2 .. y_channels of posterior_error are pushed as the caller passed them.
        double* posterior_error = s.at(ARG_POSTERIOR_ERROR);
        posterior_error[0] = s.number(R_PRIOR_ERROR, 0) / (s.number(R_ZETA, 0) + 1.0);
        return posterior_error;
    }

    // After the step: whether the update's excitation test failed (zeta not above
    // zeta_threshold), the same comparison on the same numbers, now carried as doubles.
    bool excitation_low() const noexcept { return !(s.number(R_ZETA_THRESHOLD, 0) < s.number(R_ZETA, 0)); }

    // The remainder per sample, two samples taken off the count; kept as passed unless positive.
    void after_push(const StateFields&) noexcept
    {
        const double v = (s.number(R_SAMPLE_COUNT, 0) - 2.0) * s.number(R_UD_DIAG, 0);
        if (v > 0.0) {
            s.at(ESTIM_A_NOISE_VARIANCE)[0] = 1.0 / v;
        }
    }
};

}  // namespace

const PluginLayout estim_a_layout{
    .rows = ARGUMENTS,
    .row_count = ROWS,
    .array_count = ESTIM_A_ARRAY_COUNT,
    .state_arg = ESTIM_A_STATE_VECTOR,
    .state_count = ESTIM_A_STATE_COUNT,
    .estimator_field_names = FIELD_NAMES,
    .work_arg = ESTIM_A_REGRESSOR_WORK,
    .work_blocks = WORK_BLOCKS,
    .residual_arg = ARG_POSTERIOR_ERROR,
    .min_regressor_length = 2,
    .min_regressor_reason = "estim_a needs the output sample and at least one regressor entry",
    .check_fields = check_fields,
};

const EstimatorSteps estim_a_steps = StepsOf<EstimA>::steps;

namespace {
constexpr const LaneSteps& LANE_STEPS = LaneStepsOf<EstimA>::steps;
}  // namespace

EstimAArrays<LnsArithmetic> estim_a_core_arrays(double* const* data) noexcept
{
    return StepsOf<EstimA>::core_arrays(data);
}

void estim_a_step(double* const* data) noexcept
{
    StepsOf<EstimA>::run(LnsArithmetic{}, data, nullptr);
}

bool estim_a_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    return check_plugin_call(estim_a_layout, ARG_NAMES.data(), data, counts, message);
}

const PluginSpec estim_a_plugin{"estim_a", ESTIM_A_ARRAY_COUNT, ARG_NAMES.data(), estim_a_check, estim_a_step,
                                &estim_a_layout};

const BatchSpec estim_a_batch{
    .plugin = &estim_a_plugin,
    .steps = &estim_a_steps,
    .name = "estim_a_run",
    .theta_arg = ESTIM_A_THETA,
    .noise_variance_arg = ESTIM_A_NOISE_VARIANCE,
    .sample_count_arg = ESTIM_A_SAMPLE_COUNT,
    .lambda_arg = ESTIM_A_LAMBDA,
    .lanes = &LANE_STEPS,
};
