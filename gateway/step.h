// The step skeleton shared by the three plug-ins: unpack the StateVector, push the new input and
// output samples, assemble and quantize the regressor; the estimator's update; push the auxiliary
// and residual samples; the estimator's work after the pushes; pack the StateVector.
#pragma once

#include "gateway/arguments.h"
#include "gateway/regressor.h"
#include "gateway/state.h"
#include "gateway/step_arrays.h"
#include "gateway/step_conversions.h"
#include "gateway/step_observers.h"
#include "lns/counting_arithmetic.h"
#include "lns/double_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_arithmetic.h"
#include "lns/monitoring_arithmetic.h"
#include "lns/tracing_arithmetic.h"

// Data pointers of the arguments that every plug-in has at the same positions.
struct CommonArrays {
    double *u_new, *y_new, *w_new;                // arguments 1 .. 3
    double *u_prev, *y_prev, *w_prev, *e_prev;    // 6 .. 9
    double *u_line, *y_line, *w_line, *e_line;    // 10 .. 13
    double* state_vector;
    double* regressor_work;
    int state_count;                              // StateVector elements: 24 or 25
};

// data: the K pointers in argument order.
CommonArrays common_arrays(double* const* data, const PluginLayout& layout) noexcept;

// Pushes u_new and y_new into the lines of the unpacked fields f, assembles the regressor into
// raw and quantizes it.
void step_begin(const CommonArrays& a, StateFields& f, RegressorWork& w) noexcept;

// Pushes w_new, then the y_channels residual samples (changed and restored by differencing).
void step_push_tail(const CommonArrays& a, StateFields& f, double* residual_samples) noexcept;

// The countdown of a periodic parameter extraction: counts one step down and says whether the
// extraction is due, the countdown then starting again at the period. A period <= 0 switches the
// extraction off and leaves the countdown as it is. Counted in 64 bits, so that a countdown of
// INT32_MIN does not wrap around.
bool extraction_due(std::int32_t period, std::int32_t& countdown) noexcept;

// One whole step. Estimator provides:
//   double* estimate(StateFields&, const RegressorWork&)  the update; returns the residual samples
//   void after_push(const StateFields&)                   what follows the pushes (the noise variance)
// This form takes the fields f that a whole record keeps from step to step: after a step the
// StateVector holds the exact doubles of f, which unpack to f again, so a record unpacks it
// before its first step and packs it after its last.
template <class Estimator>
void run_step(const CommonArrays& a, Estimator& estimator, StateFields& f)
{
    RegressorWork w;  // set by step_begin
    step_begin(a, f, w);
    double* residual_samples = estimator.estimate(f, w);
    step_push_tail(a, f, residual_samples);
    estimator.after_push(f);
}

// The step of a single call, between unpacking the StateVector and packing it.
template <class Estimator>
void run_step(const CommonArrays& a, Estimator& estimator)
{
    StateFields f = unpack_state(a.state_vector, a.state_count);
    run_step(a, estimator, f);
    pack_state(f, a.state_vector, a.state_count);
}

// What a monitored step tells of the estimator itself: estim_a's excitation test failed, so
// that only the remainder learned from the sample (false for an estimator without the test).
struct StepHealth {
    bool excitation_low = false;
};

// One step of an estimator in each arithmetic a run may take. lns is the plug-in's own step
// (memo may be null); the others convert every element on every step, with no memo.
struct EstimatorSteps {
    void (*lns)(double* const* data, ConversionMemo* memo);
    void (*in_double)(double* const* data);
    void (*in_ideal_lns)(const IdealLnsArithmetic& ar, double* const* data);
    void (*counted)(double* const* data, OpCounts& counts);  // lns, every operation counted
    // Every operation's status noted in record (MonitoringArithmetic), in lns, double, ideal_lns.
    StepHealth (*monitored)(double* const* data, MonitorRecord& record);
    StepHealth (*monitored_in_double)(double* const* data, MonitorRecord& record);
    StepHealth (*monitored_in_ideal_lns)(const IdealLnsArithmetic& ar, double* const* data, MonitorRecord& record);
    void (*traced)(double* const* data, TraceBuffer& trace);  // lns, every operation written down
    // A whole record in lns with the word arrays kept as words from step to step.
    const ResidentSteps* resident = nullptr;
    // Whether the step fills the whole argument at a 1-based position in doubles before it
    // converts it (Residence::refilled), so that the caller's values of it are never read.
    bool (*refilled)(int position) noexcept = nullptr;
};

// The steps of Estimator<A>, which is made as {{ar, data, memo, words}} (its StepArrays) and
// names its Table, which holds the layout (see gateway/step_arrays.h).
template <template <class> class Estimator>
struct StepsOf {
    template <class A>
    static void run(const A& ar, double* const* data, ConversionMemo* memo, ResidentWords* words = nullptr) noexcept
    {
        Estimator<A> estimator{{ar, data, memo, words}};
        const CommonArrays common = common_arrays(data, *Estimator<A>::Table::layout);
        if (words != nullptr) {
            run_step(common, estimator, words->fields);
        } else {
            run_step(common, estimator);
        }
    }
    // An estimator that has an excitation test says after the step whether it failed.
    template <class A>
    static StepHealth run_monitored(const A& ar, double* const* data, MonitorRecord& record) noexcept
    {
        const MonitoringArithmetic<A> monitoring(ar, record);
        Estimator<MonitoringArithmetic<A>> estimator{{monitoring, data, nullptr, nullptr}};
        run_step(common_arrays(data, *Estimator<MonitoringArithmetic<A>>::Table::layout), estimator);
        StepHealth health;
        if constexpr (requires { estimator.excitation_low(); }) {
            health.excitation_low = estimator.excitation_low();
        }
        return health;
    }
    using Table = typename Estimator<LnsArithmetic>::Table;
    static constexpr bool refilled(int position) noexcept
    {
        const int r = row_of(Table::rows, position);
        return r >= 0 && residence_of<Table>(r) == Residence::refilled;
    }
    static constexpr ResidentSteps resident{
        ResidentStepsOf<Table>::words_needed,
        ResidentStepsOf<Table>::start,
        [](ResidentWords& words, double* const* data) noexcept { run(ResidentLns{}, data, nullptr, &words); },
        ResidentStepsOf<Table>::finish,
    };
    static constexpr EstimatorSteps steps{
        [](double* const* data, ConversionMemo* memo) noexcept { run(LnsArithmetic{}, data, memo); },
        [](double* const* data) noexcept { run(DoubleArithmetic{}, data, nullptr); },
        [](const IdealLnsArithmetic& ar, double* const* data) noexcept { run(ar, data, nullptr); },
        [](double* const* data, OpCounts& counts) noexcept {
            run(CountingArithmetic<LnsArithmetic>(LnsArithmetic{}, counts), data, nullptr);
        },
        [](double* const* data, MonitorRecord& record) noexcept { return run_monitored(LnsArithmetic{}, data, record); },
        [](double* const* data, MonitorRecord& record) noexcept {
            return run_monitored(DoubleArithmetic{}, data, record);
        },
        [](const IdealLnsArithmetic& ar, double* const* data, MonitorRecord& record) noexcept {
            return run_monitored(ar, data, record);
        },
        [](double* const* data, TraceBuffer& trace) noexcept { run(TracingArithmetic(trace), data, nullptr); },
        &resident,
        &refilled,
    };
};
