// The estim_c step on the shared skeleton, over an arithmetic (the plug-in's: the 19-bit LNS):
// the data vector normalized by running energies, the lattice update and the periodic
// extraction in its values, the error outputs and the noise variance in doubles.
#include "estim_c/estim_c_step.h"

#include <cstdint>
#include <iterator>

#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_index.h"
#include "estim_c/estim_c_normalize.h"
#include "estim_c/estim_c_update.h"
#include "gateway/call_check.h"
#include "gateway/regressor.h"
#include "gateway/lane_steps.h"
#include "gateway/step.h"
#include "gateway/step_conversions.h"

namespace {

constexpr int WORK_BLOCKS = REGRESSOR_COMMON_BLOCKS;  // estim_c keeps no blocks of its own

// One row per argument: the conversions, the element checks and the messages all read it.
constexpr ArgumentRow ARGUMENTS[] = {
    {ARG_PRIOR_ERROR, "prior_error", Carries::values, Extent::scalar},
    {ARG_POSTERIOR_ERROR, "posterior_error", Carries::values, Extent::scalar},
    {ESTIM_C_THETA, "theta", Carries::words, Extent::n},
    {ESTIM_C_NOISE_VARIANCE, "noise_variance", Carries::values, Extent::scalar},
    {ESTIM_C_SAMPLE_COUNT, "sample_count", Carries::values, Extent::scalar},
    {ESTIM_C_LAMBDA, "lambda", Carries::words, Extent::scalar},
    {ESTIM_C_RHO, "rho", Carries::words, Extent::square},
    {ESTIM_C_DATA_VECTOR, "data_vector", Carries::words, Extent::n},
    {ESTIM_C_ENERGY, "energy", Carries::words, Extent::n},
    {ESTIM_C_RHO_COMP, "rho_comp", Carries::words, Extent::square},
    {ESTIM_C_ENERGY_ROOT, "energy_root", Carries::words, Extent::n},
    {ESTIM_C_RESIDUAL_ROOT, "residual_root", Carries::words, Extent::square},
    {ESTIM_C_GAMMA_ROOT, "gamma_root", Carries::words, Extent::n},
    {ESTIM_C_STATE_VECTOR, "StateVector", Carries::state_vector, Extent::state_vector},
    {ESTIM_C_REGRESSOR_WORK, "RegressorWork", Carries::regressor_work, Extent::work_blocks},
};
constexpr int ROWS = static_cast<int>(std::size(ARGUMENTS));
static_assert(table_is_complete<ESTIM_C_ARRAY_COUNT>(ARGUMENTS, ROWS));

constexpr auto ARG_NAMES = argument_names<ESTIM_C_ARRAY_COUNT>(ARGUMENTS, ROWS);

constexpr const char* FIELD_NAMES[estimator_field_count(ESTIM_C_STATE_COUNT)] = {"extract_period",
                                                                                "extract_countdown", "error_select"};

// One residual sample per step goes into e_line.
bool check_fields(const CallCheckContext& c, const StateFields& f)
{
    if (f.y_channels == 1) {
        return true;
    }
    return check_fail(c, ESTIM_C_STATE_VECTOR,
                      "element %d (%s) = %ld must be 1: estim_c produces one residual sample per step",
                      STATE_Y_CHANNELS, state_field_name(STATE_Y_CHANNELS), static_cast<long>(f.y_channels));
}

// The newest output sample moves from the head of the regressor to the end of the data vector.
void fill_data_vector(const double* normalized, std::int32_t n, double* data_vector) noexcept
{
    for (std::int32_t k = 1; k <= n - 1; ++k) {
        data_vector[k - 1] = normalized[k];
    }
    data_vector[n - 1] = normalized[0];
}

constexpr int R_LAMBDA = row_of(ARGUMENTS, ESTIM_C_LAMBDA);
constexpr int R_RHO = row_of(ARGUMENTS, ESTIM_C_RHO);
constexpr int R_DATA_VECTOR = row_of(ARGUMENTS, ESTIM_C_DATA_VECTOR);
constexpr int R_ENERGY = row_of(ARGUMENTS, ESTIM_C_ENERGY);
constexpr int R_ENERGY_ROOT = row_of(ARGUMENTS, ESTIM_C_ENERGY_ROOT);
constexpr int R_RESIDUAL_ROOT = row_of(ARGUMENTS, ESTIM_C_RESIDUAL_ROOT);
constexpr int R_GAMMA_ROOT = row_of(ARGUMENTS, ESTIM_C_GAMMA_ROOT);

// The table as the step arrays read it. In a whole record the data vector is written in
// doubles (from the regressor) before every step.
struct EstimCTable {
    static constexpr const auto& rows = ARGUMENTS;
    static constexpr const PluginLayout* layout = &estim_c_layout;
    static constexpr ResidenceRule residence[] = {{ESTIM_C_DATA_VECTOR, -1, Residence::refilled}};
};

template <class A>
struct EstimC {
    using Table = EstimCTable;
    template <class B>
    using CoreArrays = EstimCArrays<B>;
    static void update_in_lanes(const EstimCArrays<LnsLanesScalar>& a) noexcept { estim_c_update_lanes(a); }
    // What prepare writes of the core's arrays: nothing, its normalization runs in the lanes
    // (prelude_in_lanes); and what finish, after_push and the histories read of what the update
    // writes.
    template <class B, class Visit>
    static void plumbing_writes(const EstimCArrays<B>&, Visit) noexcept
    {
    }
    template <class B, class Visit>
    static void plumbing_reads(const EstimCArrays<B>& a, Visit visit) noexcept
    {
        visit(a.rho + estim_c_at(a.n, a.n, a.n), 1);
        visit(a.gamma_root + (a.n - 1), 1);
    }
    // What finish, after_push and the histories read of what only the extraction writes.
    template <class B, class Visit>
    static void extraction_reads(const EstimCArrays<B>& a, Visit visit) noexcept
    {
        visit(a.residual_root + estim_c_at(a.n, a.n, a.n), 1);
        visit(a.theta, a.n);
    }
    StepArrays<Table, A> s;
    double error_sample = 0.0;  // the one residual sample pushed into e_line

    // The normalization's arrays (estim_c/estim_c_normalize.h); made after to_values.
    EstimCNormalizeArrays<A> normalize_arrays(const StateFields& f) const noexcept
    {
        return {.n = f.regressor_length,
                .data_vector = s.carried(R_DATA_VECTOR),
                .lambda = s.carried(R_LAMBDA),
                .energy = s.carried(R_ENERGY),
                .energy_root = s.carried(R_ENERGY_ROOT),
                .rho = s.carried(R_RHO)};
    }

    // The arrays of the update and the extraction, each the table's row of its own name.
#define BOUND_BY_NAME(field) .field = s.carried(row_named(ARGUMENTS, #field))
    EstimCArrays<A> core_arrays(const StateFields& f) const noexcept
    {
        return {.n = f.regressor_length, BOUND_BY_NAME(rho), BOUND_BY_NAME(rho_comp), BOUND_BY_NAME(gamma_root),
                BOUND_BY_NAME(energy_root), BOUND_BY_NAME(residual_root), BOUND_BY_NAME(theta)};
    }
#undef BOUND_BY_NAME

    // The update in the arithmetic's values; returns the residual sample pushed into e_line.
    double* estimate(StateFields& f, const RegressorWork& w) noexcept
    {
        const EstimCArrays<A> arrays = prepare(f, w);
        estim_c_update(s.ar, arrays);
        return conclude(f, arrays);
    }

    // What comes before the update: the arrays in the arithmetic's values, bound for the core.
    EstimCArrays<A> prepare(StateFields& f, const RegressorWork& w) noexcept
    {
        const EstimCArrays<A> arrays = prepare_before_prelude(f, w);
        estim_c_normalize(s.ar, normalize_arrays(f));
        return arrays;
    }

    // prepare but its last part, the normalization, which records side by side run in lanes.
    using PreludeArrays = EstimCNormalizeArrays<LnsLanesScalar>;
    static void prelude_in_lanes(const PreludeArrays& a) noexcept { estim_c_normalize_lanes(a); }
    EstimCNormalizeArrays<A> prelude_arrays(const StateFields& f) const noexcept { return normalize_arrays(f); }
    EstimCArrays<A> prepare_before_prelude(StateFields& f, const RegressorWork& w) noexcept
    {
        const std::int32_t n = f.regressor_length;
        double* sample_count = s.at(ESTIM_C_SAMPLE_COUNT);
        // With lambda as passed in: on the first step that is the caller's value, not its word.
        sample_count[0] = (sample_count[0] + 1.0) * s.number(R_LAMBDA, 0);
        fill_data_vector(w.normalized, n, s.at(ESTIM_C_DATA_VECTOR));
        s.to_values(f);
        return core_arrays(f);
    }

    // What follows the update; returns the residual sample.
    double* conclude(StateFields& f, const EstimCArrays<A>& arrays) noexcept
    {
        const bool due = extraction_is_due(f);
        if (due) {
            estim_c_extract(s.ar, arrays);
        }
        return finish(f, arrays, due);
    }

    // The countdown of the extraction, one step down; whether it is due at this step.
    static bool extraction_is_due(StateFields& f) noexcept
    {
        return extraction_due(estimator_field(f, ESTIM_C_EXTRACT_PERIOD), estimator_field(f, ESTIM_C_EXTRACT_COUNTDOWN));
    }
    static void extract_in_lanes(const EstimCArrays<LnsLanesScalar>& a) noexcept { estim_c_extract_lanes(a); }
    void extract(const EstimCArrays<A>& arrays) noexcept { estim_c_extract(s.ar, arrays); }

    // What follows the extraction (extracted: it ran at this step); returns the residual sample.
    double* finish(StateFields& f, const EstimCArrays<A>&, bool extracted) noexcept
    {
        const std::int32_t n = f.regressor_length;
        s.to_doubles(f);

        const double output_residual = s.number(R_RHO, estim_c_at(n, n, n));
        const double gamma_root = s.number(R_GAMMA_ROOT, n - 1);
        error_sample = 0.0;
        if (extracted && estimator_field(f, ESTIM_C_EXTRACT_PERIOD) == 1) {
            const double t = s.number(R_RESIDUAL_ROOT, estim_c_at(n, n, n)) * output_residual;
            s.at(ARG_POSTERIOR_ERROR)[0] = t * gamma_root;
            s.at(ARG_PRIOR_ERROR)[0] = t / gamma_root;
            error_sample = s.at(ARG_POSTERIOR_ERROR)[0];
        }
        // Depends on rho(n, n) only, so it can come before the auxiliary push.
        if (estimator_field(f, ESTIM_C_ERROR_SELECT) == 1) {
            error_sample = output_residual;
        }
        return &error_sample;
    }

    // The noise variance from the output's residual root; a NaN count falls through and computes.
    void after_push(const StateFields& f) noexcept
    {
        const std::int32_t n = f.regressor_length;
        const double sample_count = s.at(ESTIM_C_SAMPLE_COUNT)[0];
        if (sample_count <= 2.0) {
            return;
        }
        const double root = s.number(R_RESIDUAL_ROOT, estim_c_at(n, n, n));
        s.at(ESTIM_C_NOISE_VARIANCE)[0] = ((root * root) * s.number(R_LAMBDA, 0)) / (sample_count - 2.0);
    }
};

}  // namespace

const PluginLayout estim_c_layout{
    .rows = ARGUMENTS,
    .row_count = ROWS,
    .array_count = ESTIM_C_ARRAY_COUNT,
    .state_arg = ESTIM_C_STATE_VECTOR,
    .state_count = ESTIM_C_STATE_COUNT,
    .estimator_field_names = FIELD_NAMES,
    .work_arg = ESTIM_C_REGRESSOR_WORK,
    .work_blocks = WORK_BLOCKS,
    .residual_arg = 0,  // e_line receives the step's one error sample, not an argument
    .min_regressor_length = 1,
    .min_regressor_reason = "estim_c needs at least the output sample",
    .check_fields = check_fields,
};

const EstimatorSteps estim_c_steps = StepsOf<EstimC>::steps;

namespace {
constexpr const LaneSteps& LANE_STEPS = LaneStepsOf<EstimC>::steps;
}  // namespace

EstimCArrays<LnsArithmetic> estim_c_core_arrays(double* const* data) noexcept
{
    return StepsOf<EstimC>::core_arrays(data);
}

void estim_c_step(double* const* data) noexcept
{
    StepsOf<EstimC>::run(LnsArithmetic{}, data, nullptr);
}

bool estim_c_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    return check_plugin_call(estim_c_layout, ARG_NAMES.data(), data, counts, message);
}

const PluginSpec estim_c_plugin{"estim_c", ESTIM_C_ARRAY_COUNT, ARG_NAMES.data(), estim_c_check, estim_c_step,
                                &estim_c_layout};

const BatchSpec estim_c_batch{
    .plugin = &estim_c_plugin,
    .steps = &estim_c_steps,
    .name = "estim_c_run",
    .theta_arg = ESTIM_C_THETA,
    .noise_variance_arg = ESTIM_C_NOISE_VARIANCE,
    .sample_count_arg = ESTIM_C_SAMPLE_COUNT,
    .lambda_arg = ESTIM_C_LAMBDA,
    .lanes = &LANE_STEPS,
};
