// The estim_b step on the shared skeleton, over an arithmetic (the plug-in's: the 19-bit LNS):
// the data vector and the estimator arrays go to its values, the rotations (and, when the
// countdown expires, the back substitution) run on them, and the prediction errors and the
// noise variance are formed from the doubles.
#include "estim_b/estim_b_step.h"

#include <cstdint>
#include <iterator>

#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "gateway/call_check.h"
#include "gateway/regressor.h"
#include "gateway/lane_steps.h"
#include "gateway/step.h"
#include "gateway/step_conversions.h"

namespace {

constexpr int WORK_BLOCKS = REGRESSOR_COMMON_BLOCKS;  // estim_b keeps no blocks of its own

// One row per argument: the conversions, the element checks and the messages all read it.
constexpr ArgumentRow ARGUMENTS[] = {
    {ARG_PRIOR_ERROR, "prior_error", Carries::values, Extent::scalar},
    // Entry 1 is written even though only y_channels >= 1 of it are pushed.
    {ARG_POSTERIOR_ERROR, "posterior_error", Carries::values, Extent::y_channels},
    {ESTIM_B_THETA, "theta", Carries::words, Extent::n},
    {ESTIM_B_NOISE_VARIANCE, "noise_variance", Carries::words, Extent::scalar},
    {ESTIM_B_SAMPLE_COUNT, "sample_count", Carries::words, Extent::scalar},
    {ESTIM_B_LAMBDA, "lambda", Carries::words, Extent::scalar},
    {ESTIM_B_SCALED_FACTOR, "scaled_factor", Carries::words, Extent::square},
    {ESTIM_B_DIAG, "diag", Carries::words, Extent::n},
    {ESTIM_B_DATA_VECTOR, "data_vector", Carries::words_written, Extent::n},
    {ESTIM_B_PIVOT_ROW, "pivot_row", Carries::words, Extent::n},
    {ESTIM_B_INV_ROW_WEIGHT, "inv_row_weight", Carries::words, Extent::n},
    {ESTIM_B_STATE_VECTOR, "StateVector", Carries::state_vector, Extent::state_vector},
    {ESTIM_B_REGRESSOR_WORK, "RegressorWork", Carries::regressor_work, Extent::work_blocks},
    // The spare arrays: no step reads them, but a call gives them back as the doubles of their
    // words, as every word array, so a single step converts them; a whole record keeps them as
    // words like the others, their round trip inside the one pass over the kept words.
    {ESTIM_B_SPARE_SCALAR, "spare_scalar", Carries::words, Extent::scalar},
    {ESTIM_B_FACTOR, "factor", Carries::words, Extent::square},
    {ESTIM_B_SPARE_VECTOR, "spare_vector", Carries::words, Extent::n},
    {ESTIM_B_ROT_S, "rot_s", Carries::words, Extent::n},
    {ESTIM_B_ROT_C, "rot_c", Carries::words, Extent::n},
    {ESTIM_B_WORK_ROW, "work_row", Carries::words, Extent::n},
    {ESTIM_B_ROW_WEIGHT, "row_weight", Carries::words, Extent::n},
};
constexpr int ROWS = static_cast<int>(std::size(ARGUMENTS));
static_assert(table_is_complete<ESTIM_B_ARRAY_COUNT>(ARGUMENTS, ROWS));

constexpr auto ARG_NAMES = argument_names<ESTIM_B_ARRAY_COUNT>(ARGUMENTS, ROWS);

constexpr const char* FIELD_NAMES[estimator_field_count(ESTIM_B_STATE_COUNT)] = {"extract_period",
                                                                                "extract_countdown"};

// The data vector is the regressor with its first entry, the newest output sample, moved to
// the end: visit(first entry of the data vector, first entry of the regressor, count) for each
// of its two runs.
template <class Visit>
void data_vector_runs(std::int32_t n, Visit visit) noexcept
{
    visit(0, 1, n - 1);
    visit(n - 1, 0, 1);
}

// The data vector in the arithmetic's values.
template <class A>
void fill_data_vector(const A& ar, const double* normalized, std::int32_t n, CarriedOf<A>* data_vector) noexcept
{
    data_vector_runs(n, [&](std::int32_t to, std::int32_t from, std::int32_t count) {
        for (std::int32_t k = 0; k < count; ++k) {
            data_vector[to + k] = ar.store(ar.from_double(normalized[from + k]));
        }
    });
}

constexpr int R_SAMPLE_COUNT = row_of(ARGUMENTS, ESTIM_B_SAMPLE_COUNT);
constexpr int R_DIAG = row_of(ARGUMENTS, ESTIM_B_DIAG);
constexpr int R_DATA_VECTOR = row_of(ARGUMENTS, ESTIM_B_DATA_VECTOR);
constexpr int R_PIVOT_ROW = row_of(ARGUMENTS, ESTIM_B_PIVOT_ROW);
constexpr int R_INV_ROW_WEIGHT = row_of(ARGUMENTS, ESTIM_B_INV_ROW_WEIGHT);

// The table as the step arrays read it. The update never reads noise_variance, which the step
// writes in doubles after it: in a whole record it takes its round trip in doubles.
struct EstimBTable {
    static constexpr const auto& rows = ARGUMENTS;
    static constexpr const PluginLayout* layout = &estim_b_layout;
    static constexpr ResidenceRule residence[] = {{ESTIM_B_NOISE_VARIANCE, -1, Residence::in_doubles}};
};

template <class A>
struct EstimB {
    using Table = EstimBTable;
    template <class B>
    using CoreArrays = EstimBArrays<B>;
    static void update_in_lanes(const EstimBArrays<LnsLanesScalar>& a) noexcept { estim_b_update_lanes(a); }
    // What prepare writes of the core's arrays: the data vector, which records side by side
    // convert from the regressor's doubles straight into their lanes (lanes_filled); and what
    // finish, after_push and the histories read of them (theta and the count; lambda is the
    // core's to read only).
    template <class B, class Visit>
    static void lanes_filled(const EstimBArrays<B>& a, Visit visit) noexcept
    {
        data_vector_runs(a.n, [&](std::int32_t to, std::int32_t from, std::int32_t count) {
            visit(a.data_vector + to, count, ESTIM_B_REGRESSOR_WORK, REGRESSOR_NORMALIZED, from);
        });
    }
    template <class B, class Visit>
    static void plumbing_writes(const EstimBArrays<B>&, Visit) noexcept
    {
    }
    template <class B, class Visit>
    static void plumbing_reads(const EstimBArrays<B>& a, Visit visit) noexcept
    {
        visit(a.pivot_row + (a.n - 1), 1);
        visit(a.inv_row_weight + (a.n - 1), 1);
        visit(a.diag + (a.n - 1), 1);
        visit(a.sample_count, 1);
    }
    // What the histories read of what only the extraction writes (theta).
    template <class B, class Visit>
    static void extraction_reads(const EstimBArrays<B>& a, Visit visit) noexcept
    {
        visit(a.theta, a.n);
    }
    StepArrays<Table, A> s;

    // The arrays of the update and the extraction, each the table's row of its own name.
#define BOUND_BY_NAME(field) .field = s.carried(row_named(ARGUMENTS, #field))
    EstimBArrays<A> core_arrays(const StateFields& f) const noexcept
    {
        return {.n = f.regressor_length, BOUND_BY_NAME(lambda), BOUND_BY_NAME(factor), BOUND_BY_NAME(diag),
                BOUND_BY_NAME(sample_count), BOUND_BY_NAME(data_vector), BOUND_BY_NAME(pivot_row),
                BOUND_BY_NAME(work_row), BOUND_BY_NAME(row_weight), BOUND_BY_NAME(inv_row_weight), BOUND_BY_NAME(rot_c),
                BOUND_BY_NAME(rot_s), BOUND_BY_NAME(scaled_factor), BOUND_BY_NAME(theta)};
    }
#undef BOUND_BY_NAME

    // The update in the arithmetic's values; returns the residual samples pushed into e_line.
    double* estimate(StateFields& f, const RegressorWork& w) noexcept
    {
        const EstimBArrays<A> arrays = prepare(f, w);
        estim_b_update(s.ar, arrays);
        return conclude(f, arrays);
    }

    // What comes before the update: the arrays in the arithmetic's values, bound for the core.
    EstimBArrays<A> prepare(StateFields& f, const RegressorWork& w) noexcept
    {
        s.to_values(f);  // the data vector is not converted: it is written here
        if (!s.filled_by_caller()) {
            fill_data_vector(s.ar, w.normalized, f.regressor_length, s.carried(R_DATA_VECTOR));
        }
        return core_arrays(f);
    }

    // What follows the update; returns the residual samples.
    double* conclude(StateFields& f, const EstimBArrays<A>& arrays) noexcept
    {
        const bool due = extraction_is_due(f);
        if (due) {
            estim_b_extract(s.ar, arrays);
        }
        return finish(f, arrays, due);
    }

    // The countdown of the extraction, one step down; whether it is due at this step.
    static bool extraction_is_due(StateFields& f) noexcept
    {
        return extraction_due(estimator_field(f, ESTIM_B_EXTRACT_PERIOD), estimator_field(f, ESTIM_B_EXTRACT_COUNTDOWN));
    }
    static void extract_in_lanes(const EstimBArrays<LnsLanesScalar>& a) noexcept { estim_b_extract_lanes(a); }
    void extract(const EstimBArrays<A>& arrays) noexcept { estim_b_extract(s.ar, arrays); }

    // What follows the extraction; returns the residual samples.
    double* finish(StateFields& f, const EstimBArrays<A>&, bool) noexcept
    {
        const std::int32_t n = f.regressor_length;
        s.to_doubles(f);
        // An unfilled pivot leaves inv_row_weight(n) at 0.0, and the quotient is then an
        // infinity or a NaN of double arithmetic, pushed into e_line like any residual.
        const double prior = s.number(R_PIVOT_ROW, n - 1);
        s.at(ARG_PRIOR_ERROR)[0] = prior;
        double* residual = s.at(ARG_POSTERIOR_ERROR);
        residual[0] = prior / s.number(R_INV_ROW_WEIGHT, n - 1);
        return residual;
    }

    // The noise variance from the last diagonal entry; a NaN count compares false and keeps
    // the converted noise_variance.
    void after_push(const StateFields& f) noexcept
    {
        const double count = s.number(R_SAMPLE_COUNT, 0);
        if (count > 2.0) {
            s.at(ESTIM_B_NOISE_VARIANCE)[0] = s.number(R_DIAG, f.regressor_length - 1) / (count - 2.0);
        }
    }
};

}  // namespace

const PluginLayout estim_b_layout{
    .rows = ARGUMENTS,
    .row_count = ROWS,
    .array_count = ESTIM_B_ARRAY_COUNT,
    .state_arg = ESTIM_B_STATE_VECTOR,
    .state_count = ESTIM_B_STATE_COUNT,
    .estimator_field_names = FIELD_NAMES,
    .work_arg = ESTIM_B_REGRESSOR_WORK,
    .work_blocks = WORK_BLOCKS,
    .residual_arg = ARG_POSTERIOR_ERROR,
    .min_regressor_length = 2,
    .min_regressor_reason = "the data vector needs at least one regressor entry besides the output sample",
    .check_fields = nullptr,  // nothing beyond the table
};

const EstimatorSteps estim_b_steps = StepsOf<EstimB>::steps;

namespace {
constexpr const LaneSteps& LANE_STEPS = LaneStepsOf<EstimB>::steps;
}  // namespace

EstimBArrays<LnsArithmetic> estim_b_core_arrays(double* const* data) noexcept
{
    return StepsOf<EstimB>::core_arrays(data);
}

void estim_b_step(double* const* data) noexcept
{
    StepsOf<EstimB>::run(LnsArithmetic{}, data, nullptr);
}

bool estim_b_check(const double* const* data, const std::int64_t* counts, CheckMessage& message)
{
    return check_plugin_call(estim_b_layout, ARG_NAMES.data(), data, counts, message);
}

const PluginSpec estim_b_plugin{"estim_b", ESTIM_B_ARRAY_COUNT, ARG_NAMES.data(), estim_b_check, estim_b_step,
                                &estim_b_layout};

const BatchSpec estim_b_batch{
    .plugin = &estim_b_plugin,
    .steps = &estim_b_steps,
    .name = "estim_b_run",
    .theta_arg = ESTIM_B_THETA,
    .noise_variance_arg = ESTIM_B_NOISE_VARIANCE,
    .sample_count_arg = ESTIM_B_SAMPLE_COUNT,
    .lambda_arg = ESTIM_B_LAMBDA,
    .lanes = &LANE_STEPS,
};
