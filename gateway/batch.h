// Whole records in one call: T steps of a plug-in on one array set, recording after every step
// what a script collects from a per-sample loop. Host-free; the MEX entry is in mex_gateway.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gateway/arguments.h"
#include "gateway/plugin.h"
#include "gateway/regressor.h"
#include "gateway/state.h"
#include "gateway/step.h"
#include "gateway/step_conversions.h"
#include "lns/arithmetics.h"

// The histories, in output order. Each is T x width, column-major (sample t of column j at
// t + j * T): theta entries 1 .. N-1; the first entry of prior_error, posterior_error,
// noise_variance, lambda and sample_count; blocks codes and raw of RegressorWork (N each).
enum BatchHistory : int {
    BATCH_THETA,
    BATCH_PRIOR_ERROR,
    BATCH_POSTERIOR_ERROR,
    BATCH_NOISE_VARIANCE,
    BATCH_LAMBDA,
    BATCH_SAMPLE_COUNT,
    BATCH_CODES,
    BATCH_RAW,
    BATCH_HISTORY_COUNT
};

// Columns of history h for regressor length n.
std::int64_t batch_history_width(int h, std::int32_t n) noexcept;

// Where a plug-in keeps the arrays the batch entry records (1-based argument positions of the
// plug-in's own call); prior_error, posterior_error, the StateVector and RegressorWork are
// where its layout says.
struct LaneSteps;  // gateway/lane_steps.h
struct BatchSpec {
    const PluginSpec* plugin;  // an estimator: plugin->layout is set
    const EstimatorSteps* steps;  // its step in any listed arithmetic, under any observer
    const char* name;  // of the batch entry, "estim_a_run"
    int theta_arg, noise_variance_arg, sample_count_arg, lambda_arg;
    const LaneSteps* lanes = nullptr;  // its steps with records side by side
};

// The signals of a record: samples x channels, column-major (sample t of channel c at
// t + c * samples), channels from the StateVector. A signal without channels may be null.
struct BatchSignals {
    std::int64_t samples;
    const double *u, *y, *w;
};

// Rows and columns of an argument as the host gives them.
struct ArgumentShape {
    std::int64_t rows, cols;
};

// Argument positions of a batch call: T, then the K arrays, then u, y, w.
inline constexpr int BATCH_SAMPLES_ARG = 1;
inline constexpr const char* BATCH_SAMPLES_NAME = "T";
inline constexpr int BATCH_SIGNAL_COUNT = 3;
inline constexpr const char* BATCH_SIGNAL_NAMES[BATCH_SIGNAL_COUNT] = {"u", "y", "w"};
inline int batch_signal_arg(const BatchSpec& entry, int signal) noexcept  // signal 0, 1, 2: u, y, w
{
    return entry.plugin->array_count + 2 + signal;
}

// T: one finite whole number >= 0 (at most 2^53). count: elements of the argument.
bool batch_check_samples(const double* value, std::int64_t count, std::int64_t& samples, CheckMessage& message);

// u, y, w against the channel counts of f: T x channels each; a one-channel signal may also be a
// row of T, and a signal without channels any empty array.
bool batch_check_signals(const BatchSpec& entry, const StateFields& f, std::int64_t samples,
                         const ArgumentShape shapes[3], CheckMessage& message);

// u_new, y_new and w_new (counts: elements of the K arrays) hold the channels that every step of
// a record writes into them, also where the plug-in itself never reads them (a line that is
// not pushed). Argument numbers in the message are those of the batch call.
bool batch_check_new_samples(const BatchSpec& entry, const StateFields& f, std::int64_t samples,
                             const std::int64_t* counts, CheckMessage& message);

// The StateVector of a set that passed the plug-in's check.
StateFields batch_state_fields(const BatchSpec& entry, const double* const* data) noexcept;

// The settings of a run: its arithmetic (an index into the list of lns/arithmetics.h, 0 the
// plug-in's own lns) with the values of the arithmetics' parameters, and its observers.
struct RunSettings {
    int arithmetic = 0;
    ArithmeticParameterValues parameters = arithmetic_parameter_defaults();
    int arithmetic_arg = 0;  // the position of the arithmetic's value in the call, 0 when not given
    bool monitor = false;  // note every operation's status (gateway/batch_observe.h)
    // The steps to trace (1-based, increasing), pointing into the option's value; none: no trace.
    const double* trace_steps = nullptr;
    std::int64_t trace_step_count = 0;
    // Bit h: history h is recorded when its output is requested (all by default); the others
    // come back empty, so that a run holds only the histories its caller keeps.
    unsigned histories = (1U << BATCH_HISTORY_COUNT) - 1;
};

// The options of a batch call after u, y, w: name-value pairs, each a text or a number.
struct OptionArgument {
    const char* text;     // the text of a char argument, null for any other
    const double* value;  // the elements of a real double argument, null for any other
    std::int64_t count;   // its elements
};
// The option names: 'arithmetic', the parameter names of the listed arithmetics (each once, a
// shared name meaning the chosen arithmetic's parameter), then the observers and the histories.
inline constexpr int BATCH_OPTION_ARITHMETIC = 0;
inline constexpr int BATCH_OPTION_FIRST_PARAMETER = 1;  // + n: ARITHMETIC_PARAMETER_NAMES[n]
inline constexpr int BATCH_OPTION_MONITOR = BATCH_OPTION_FIRST_PARAMETER + ARITHMETIC_PARAMETER_NAME_COUNT;
inline constexpr int BATCH_OPTION_TRACE = BATCH_OPTION_MONITOR + 1;
inline constexpr int BATCH_OPTION_HISTORIES = BATCH_OPTION_TRACE + 1;
inline constexpr int BATCH_OPTION_COUNT = BATCH_OPTION_HISTORIES + 1;
inline constexpr std::array<const char*, BATCH_OPTION_COUNT> BATCH_OPTION_NAMES = [] {
    std::array<const char*, BATCH_OPTION_COUNT> names{};
    names[BATCH_OPTION_ARITHMETIC] = "arithmetic";
    for (int n = 0; n < ARITHMETIC_PARAMETER_NAME_COUNT; ++n) {
        names[static_cast<std::size_t>(BATCH_OPTION_FIRST_PARAMETER + n)] = ARITHMETIC_PARAMETER_NAMES[static_cast<std::size_t>(n)];
    }
    names[BATCH_OPTION_MONITOR] = "monitor";
    names[BATCH_OPTION_TRACE] = "trace";
    names[BATCH_OPTION_HISTORIES] = "histories";
    return names;
}();
// The names 'arithmetic' takes besides ARITHMETIC_NAMES: the presets of an arithmetic of the list,
// each a pair of values of two of its whole-number parameters ('half' runs as 'float' with
// exponent_bits 5 and fraction_bits 10). A preset set again by its parameters is refused.
struct BatchPresets {
    const char* arithmetic;              // of ARITHMETIC_NAMES
    std::array<const char*, 2> sets;     // the parameters, in ArithmeticPreset's order
    std::span<const ArithmeticPreset> presets;
};
inline constexpr BatchPresets BATCH_PRESETS[] = {
    {FloatArithmetic::name, {FLOAT_SETTINGS[FLOAT_EXPONENT_BITS].name, FLOAT_SETTINGS[FLOAT_FRACTION_BITS].name},
     FLOAT_PRESETS},
};
// The values a preset sets, in the order of BatchPresets::sets.
constexpr std::array<int, 2> batch_preset_values(const ArithmeticPreset& p) noexcept
{
    return {p.exponent_bits, p.fraction_bits};
}
inline constexpr int BATCH_MAX_OPTION_ARGS = 16;  // name-value arguments a call may pass

// Reads the options (first_arg: the 1-based position of the first, for messages); a name
// may come more than once, the last one holds. arithmetic is one of ARITHMETIC_NAMES or a
// preset of BATCH_PRESETS; a parameter name means the chosen arithmetic's parameter of that
// name (whatever the order of the options) and is refused when it has none: an integer is a
// whole number in its range, a choice one of its names or its number among them (1-based), a
// logical true or false (1 or 0).
// The values are checked together as the arithmetic's constructor checks them. monitor is
// 1 or 0; trace is one or more steps, whole numbers from 1 up in increasing order, in any
// arithmetic but without monitor; histories is one or more history numbers, 1 .. BATCH_HISTORY_COUNT in
// output order.
bool batch_read_options(const OptionArgument* options, int count, int first_arg, RunSettings& settings,
                        CheckMessage& message);

// Runs s.samples steps in place on the K arrays of data, which passed the plug-in's check (a
// step leaves a valid StateVector valid, so one check covers the record). Before step t the
// first channels of u_new, y_new and w_new take sample t of the signals, as a script assigns
// them; after it, row t of every history whose pointer is not null is written. In lns with a
// memo (started by the caller with conversion_memo_start or conversion_memo_start_reserving)
// the steps keep the word arrays as LnsWord in room from the memo and make the doubles only of
// what the caller receives (gateway/step_arrays.h); with too little room they convert through
// the memo, and without a memo as single steps; the bits are the same. Another arithmetic that
// keeps words (ideal_lns) keeps them so too with a memo; one that does not (double), or one
// without a memo, converts on every step as the plug-in's does, with that arithmetic's
// conversions, so the arrays hold its values as doubles between the steps and at the end. Allocates nothing but what a
// reserving memo takes as the first step converts.
void batch_run(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
               ConversionMemo* memo, const AnyArithmetic& arithmetic = AnyArithmetic{}) noexcept;

// The record loop of batch_run around any step: step(context, t) runs step t (0-based) after
// the samples are put in, and the histories are written after it.
using BatchStep = void (*)(void* context, std::int64_t t);
void batch_run_each(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
                    BatchStep step, void* context) noexcept;

// Room for a memo that holds every element of the arrays once: 2 * capacity doubles.
std::int64_t batch_memo_capacity(const std::int64_t* counts, int array_count) noexcept;

// The room of a run's memo as the batch entry takes it: from the heap, call by call as the first
// step converts (conversion_memo_start_reserving(memo, batch_memo_reserve, &room)), so that it
// holds the converted arrays only, up to budget doubles in all. A reservation the heap refuses
// leaves its call converting as in a single step. batch_memo_release frees it after the run.
struct BatchMemoRoom {
    double* blocks[ConversionMemo::MAX_CALLS] = {};
    int count = 0;
    std::int64_t budget = 0;  // doubles still to give
};
double* batch_memo_reserve(void* room, std::int64_t doubles) noexcept;
void batch_memo_release(BatchMemoRoom& room) noexcept;

// One record's loop as batch_run makes it, a step at a time: put_samples(t) before step t puts
// sample t of the signals into the first channels of u_new, y_new and w_new, as a script
// assigns them; record(t) after it writes row t of every history whose pointer is not null.
// With words (a record whose word arrays stay words, in arithmetic words_in), a history of a
// kept array records the doubles of its words, which are what its array would hold after a
// single step.
template <class WordsIn>
class BatchRecorder {
public:
    BatchRecorder(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
                  const ResidentWords* words, const WordsIn& words_in) noexcept
        : s_(s), words_in_(words_in)
    {
        const StateFields f = batch_state_fields(entry, data);
        const std::int32_t n = f.regressor_length;  // no step changes it
        // What each history records: the first elements of these arrays, in BatchHistory order.
        const RegressorWork w = regressor_work(arg(data, entry.plugin->layout->work_arg), n);
        const double* const sources[BATCH_HISTORY_COUNT] = {
            arg(data, entry.theta_arg),          arg(data, ARG_PRIOR_ERROR), arg(data, ARG_POSTERIOR_ERROR),
            arg(data, entry.noise_variance_arg), arg(data, entry.lambda_arg),  arg(data, entry.sample_count_arg),
            w.codes,                            w.raw};
        const int positions[BATCH_HISTORY_COUNT] = {entry.theta_arg, ARG_PRIOR_ERROR, ARG_POSTERIOR_ERROR,
                                                    entry.noise_variance_arg, entry.lambda_arg, entry.sample_count_arg,
                                                    0, 0};
        for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
            if (histories[h] == nullptr) {
                continue;
            }
            // Values that are doubles stay in the arrays themselves, where a history reads them.
            const LnsWord* kept = words != nullptr && !values_are_doubles<WordsIn> && positions[h] > 0
                                      ? words->by_position[positions[h] - 1]
                                      : nullptr;
            const Recorded r{histories[h], sources[h], kept, batch_history_width(h, n)};
            if (kept != nullptr) {
                from_words_[words_count_++] = r;
            } else {
                from_doubles_[doubles_count_++] = r;
            }
        }
        const double* const signals[3] = {s.u, s.y, s.w};
        const std::int32_t channels[3] = {f.u_channels, f.y_channels, f.w_channels};
        double* const new_samples[3] = {arg(data, ARG_U_NEW), arg(data, ARG_Y_NEW), arg(data, ARG_W_NEW)};
        for (int k = 0; k < 3; ++k) {
            signals_[k] = signals[k];
            channels_[k] = channels[k];
            new_samples_[k] = new_samples[k];
        }
    }

    void put_samples(std::int64_t t) const noexcept
    {
        for (int k = 0; k < 3; ++k) {
            for (std::int32_t c = 0; c < channels_[k]; ++c) {
                new_samples_[k][c] = signals_[k][t + c * s_.samples];
            }
        }
    }

    void record(std::int64_t t) const noexcept
    {
        for (int i = 0; i < doubles_count_; ++i) {
            const Recorded& r = from_doubles_[i];
            for (std::int64_t j = 0; j < r.width; ++j) {
                r.history[t + j * s_.samples] = r.doubles[j];
            }
        }
        for (int i = 0; i < words_count_; ++i) {
            const Recorded& r = from_words_[i];
            for (std::int64_t j = 0; j < r.width; ++j) {
                r.history[t + j * s_.samples] = words_in_.to_double(r.words[j]);
            }
        }
    }

private:
    // The histories asked for, in two lists: those recorded from doubles and those from words.
    struct Recorded {
        double* history;
        const double* doubles;
        const LnsWord* words;
        std::int64_t width;
    };
    BatchSignals s_;
    const WordsIn& words_in_;  // outlives the recorder
    Recorded from_doubles_[BATCH_HISTORY_COUNT] = {}, from_words_[BATCH_HISTORY_COUNT] = {};
    int doubles_count_ = 0, words_count_ = 0;
    const double* signals_[3] = {};
    std::int32_t channels_[3] = {};
    double* new_samples_[3] = {};
};
