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
#include <type_traits>
#include <variant>

#include "lns/arithmetics.h"
#include "lns/counting_arithmetic.h"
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

// What watches a step without changing a bit of it: nothing, a count of every operation, the
// status of every operation (MonitoringArithmetic) or every operation written down
// (TracingArithmetic). Each wraps whichever arithmetic of the list the step runs in.
using StepObserver = std::variant<std::monostate, OpCounts*, MonitorRecord*, TraceBuffer*>;

// One step of an estimator, in any arithmetic of the list (lns/arithmetics.h) and under any
// observer. memo (may be null) serves the unobserved 19-bit LNS; every other step converts every
// element on every step, so that each conversion is an operation of its arithmetic.
struct EstimatorSteps {
    StepHealth (*step)(const AnyArithmetic& ar, const StepObserver& observer, double* const* data,
                       ConversionMemo* memo) noexcept;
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
    // One step in A. An estimator that has an excitation test says after the step whether it failed.
    template <class A>
    static StepHealth run(const A& ar, double* const* data, ConversionMemo* memo, ResidentWords* words = nullptr) noexcept
    {
        Estimator<A> estimator{{ar, data, memo, words}};
        const CommonArrays common = common_arrays(data, *Estimator<A>::Table::layout);
        if (words != nullptr) {
            run_step(common, estimator, words->fields);
        } else {
            run_step(common, estimator);
        }
        StepHealth health;
        if constexpr (requires { estimator.excitation_low(); }) {
            health.excitation_low = estimator.excitation_low();
        }
        return health;
    }
    template <class A>
    static StepHealth observed(const A& ar, const StepObserver& observer, double* const* data, ConversionMemo* memo) noexcept
    {
        switch (observer.index()) {
        case 1:
            return run(CountingArithmetic<A>(ar, *std::get<1>(observer)), data, nullptr);
        case 2:
            return run(MonitoringArithmetic<A>(ar, *std::get<2>(observer)), data, nullptr);
        case 3:
            return run(TracingArithmetic<A>(ar, *std::get<3>(observer)), data, nullptr);
        default:
            return run(ar, data, memo);
        }
    }
    static StepHealth step(const AnyArithmetic& ar, const StepObserver& observer, double* const* data,
                           ConversionMemo* memo) noexcept
    {
        return std::visit([&](const auto& a) { return observed(a, observer, data, memo); }, ar);
    }
    using Table = typename Estimator<LnsArithmetic>::Table;
    static constexpr bool refilled(int position) noexcept
    {
        const int r = row_of(Table::rows, position);
        return r >= 0 && residence_of<Table>(r) == Residence::refilled;
    }
    // Calls kept(ValuesCarried<A>) for the run's arithmetic A when it keeps words; the list's
    // others never reach a whole record on words (batch_run).
    template <class Kept>
    static void on_words(const AnyArithmetic& ar, Kept kept) noexcept
    {
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (kept_in_record<A>) {
                    kept(ValuesCarried<A>(a));
                }
            },
            ar);
    }
    static constexpr ResidentSteps resident{
        ResidentStepsOf<Table>::words_needed,
        ResidentStepsOf<Table>::start,
        [](ResidentWords& words, const AnyArithmetic& ar, double* const* data) noexcept {
            on_words(ar, [&](const auto& kept) { run(kept, data, nullptr, &words); });
        },
        [](const ResidentWords& words, const AnyArithmetic& ar, double* const* data) noexcept {
            on_words(ar, [&](const auto& kept) { ResidentStepsOf<Table>::finish(words, kept, data); });
        },
    };
    static constexpr EstimatorSteps steps{&step, &resident, &refilled};

    // The core's arrays of a call in the 19-bit LNS, bound as a step binds them (n set as
    // to_values sets it, without converting the arrays): what the binding tests look at.
    static auto core_arrays(double* const* data) noexcept
    {
        const PluginLayout& layout = *Table::layout;
        const StateFields f = unpack_state(arg(data, layout.state_arg), layout.state_count);
        return Estimator<LnsArithmetic>{{LnsArithmetic{}, data, nullptr, nullptr, f.regressor_length}}.core_arrays(f);
    }
};
