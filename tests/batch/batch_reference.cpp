// The per-sample reference loop and the bitwise comparison of a batch run with it.
#include "batch_reference.h"

#include "gateway/arguments.h"
#include "gateway/batch_layout.h"
#include "gateway/step_arrays.h"
#include "gateway/trace_check.h"

#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace {

// The index is zero-based, as regressor_length applies it directly to the values of the state
// argument.
constexpr int STATE_REGRESSOR_LENGTH = 21;  // StateVector element

// Comparing the bits instead of the values lets a NaN equal an identical NaN and tells -0.0 from
// 0.0, neither of which == on doubles would do.
std::uint64_t bits_of(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Compares a and b bit for bit; returns false after one failure naming the first difference.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b, const std::string& what)
{
    // The sizes must agree before the loop, which indexes b by the length of a.
    if (a.size() != b.size()) {
        ADD_FAILURE() << what << ": " << a.size() << " elements per sample, " << b.size() << " in the batch";
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (bits_of(a[i]) != bits_of(b[i])) {
            ADD_FAILURE() << what << " element " << i << ": per sample " << a[i] << ", batch " << b[i];
            return false;
        }
    }
    return true;
}

// state_vector is a 1-based argument number, hence the - 1. The length is stored as a double and
// converted to an integer here.
std::int32_t regressor_length(const ArraySet& set, int state_vector)
{
    return static_cast<std::int32_t>(set[static_cast<std::size_t>(state_vector - 1)][STATE_REGRESSOR_LENGTH]);
}

}  // namespace

// Signals are stored channel after channel: sample t of channel c is at t + c * samples. The draws
// come in a fixed order (u, then w, then y) from one generator, so the same seed and sizes repeat
// the same record, while changing nu or nw also changes the noise in y.
Record make_record(std::int64_t samples, int nu, int ny, int nw, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Record r;
    r.samples = samples;
    r.nu = nu;
    r.ny = ny;
    r.nw = nw;
    const auto size = [samples](int channels) { return static_cast<std::size_t>(samples * channels); };
    r.u.resize(size(nu));
    r.y.resize(size(ny));
    r.w.resize(size(nw));
    for (double& x : r.u) x = uniform(rng);
    for (double& x : r.w) x = 2.0 * uniform(rng);
    for (int c = 0; c < ny; ++c) {
        double y1 = 0.0, y2 = 0.0, u1 = 0.0;
        for (std::int64_t t = 0; t < samples; ++t) {
            // A second-order recursion whose poles have magnitude sqrt(0.7), about 0.84, so y
            // stays bounded however long the record is. The 0.1 * c term gives each output channel
            // its own offset.
            const double yt = 1.5 * y1 - 0.7 * y2 + u1 + 0.05 * uniform(rng) + 0.1 * c;
            r.y[static_cast<std::size_t>(t + c * samples)] = yt;
            y2 = y1;
            y1 = yt;
            // u1 is set after its use, so the input acts one sample later. Each output is driven
            // by the first input channel, or by noise and offset alone when there are no inputs.
            u1 = nu > 0 ? r.u[static_cast<std::size_t>(t)] : 0.0;
        }
    }
    return r;
}

// Works on its own copy of the record, so the caller's clean one remains available for comparison.
Record with_non_finite_samples(Record r)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Writes to the last channel of a signal. An absent signal or a time beyond the end is
    // skipped: a record of 20 samples gets the values at 7 to 13 but not those at 23, 40 and 41.
    // Times are zero-based, so t = 7 is seen by the eighth step.
    const auto put = [&r](std::vector<double>& signal, int channels, std::int64_t t, double x) {
        if (channels > 0 && t < r.samples) {
            signal[static_cast<std::size_t>(t + (channels - 1) * r.samples)] = x;
        }
    };
    put(r.u, r.nu, 7, nan);
    put(r.y, r.ny, 9, inf);
    put(r.u, r.nu, 10, -inf);
    put(r.y, r.ny, 23, nan);
    put(r.w, r.nw, 12, nan);
    put(r.w, r.nw, 13, inf);
    put(r.y, r.ny, 40, -inf);
    put(r.u, r.nu, 41, inf);
    return r;
}

// Makes one call per sample and feeds the outputs of each call to the next as its arguments, so
// the state travels through set. The histories are collected from the outputs after each call. The
// result is the reference that the batch forms are compared with.
RunResult run_per_sample(const PluginSpec& entry, const RecordedArgs& args, ArraySet set, const Record& r)
{
    // Read from the initial state and used for the whole run, because it fixes the history widths
    // and where the codes start in the work array.
    const std::int32_t n = regressor_length(set, args.state_vector);
    RunResult out;
    out.histories.resize(BATCH_HISTORY_COUNT);
    for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
        out.histories[static_cast<std::size_t>(h)].assign(
            static_cast<std::size_t>(r.samples * batch_history_width(h, n)), 0.0);
    }
    // Takes a 1-based argument number and looks it up in set at the time of the call, so after set
    // is replaced below it reaches the new arrays.
    const auto array = [&set](int arg) -> std::vector<double>& { return set[static_cast<std::size_t>(arg - 1)]; };
    for (std::int64_t t = 0; t < r.samples; ++t) {
        const std::size_t row = static_cast<std::size_t>(t);
        const auto sample = [&](const std::vector<double>& s, int c) {
            return s[static_cast<std::size_t>(t + c * r.samples)];
        };
        // Arguments 1, 2 and 3 hold the current sample of u, y and w. They are rewritten before
        // each call, since set then holds the previous call's outputs.
        for (int c = 0; c < r.nu; ++c) array(1)[static_cast<std::size_t>(c)] = sample(r.u, c);
        for (int c = 0; c < r.ny; ++c) array(2)[static_cast<std::size_t>(c)] = sample(r.y, c);
        for (int c = 0; c < r.nw; ++c) array(3)[static_cast<std::size_t>(c)] = sample(r.w, c);
        HarnessResult call = harness_call(entry, set);
        if (!call.ok) {
            // The step number in the message is 1-based. An early return leaves last empty and the
            // remaining history rows at zero; expect_same_bits checks the error before it looks at
            // either.
            out.error = "call " + std::to_string(t + 1) + ": " + call.error;
            return out;
        }
        // The outputs must replace set before the histories are recorded, because the recorded
        // values are those after the step.
        set = std::move(call.outputs);
        // Histories are samples x width with a column per element: element j of step t goes to t +
        // j * samples. With 50 samples, element 2 of the step at t = 3 lands at 103.
        const auto record = [&](int h, const double* values) {
            const std::size_t width = static_cast<std::size_t>(batch_history_width(h, n));
            for (std::size_t j = 0; j < width; ++j) {
                out.histories[static_cast<std::size_t>(h)][row + j * static_cast<std::size_t>(r.samples)] = values[j];
            }
        };
        // The pointer is taken anew in each step, because the assignment to set above replaces the
        // arrays it points into.
        const double* work = array(args.regressor_work).data();
        record(BATCH_THETA, array(args.theta).data());
        record(BATCH_PRIOR_ERROR, array(4).data());
        record(BATCH_POSTERIOR_ERROR, array(5).data());
        record(BATCH_NOISE_VARIANCE, array(args.noise_variance).data());
        record(BATCH_LAMBDA, array(args.lambda).data());
        record(BATCH_SAMPLE_COUNT, array(args.sample_count).data());
        // The regressor work array holds the n raw regressor values first and the codes right
        // after them, so both histories are cut from the same array.
        record(BATCH_CODES, work + n);
        record(BATCH_RAW, work);
    }
    out.last = std::move(set);
    return out;
}

namespace {

// The K data pointers of set (null for an empty array), as a call hands them to a step.
std::vector<double*> data_pointers(ArraySet& set)
{
    // The pointers refer to the vectors inside set, so set must outlive their use and its arrays
    // must not be resized meanwhile.
    std::vector<double*> data;
    for (std::size_t k = 0; k < set.size(); ++k) data.push_back(set[k].empty() ? nullptr : set[k].data());
    return data;
}

// The histories of a run, T x width each, and the K data pointers of set.
struct RunPointers {
    std::vector<double*> histories, data;
    // Sizes and zeroes each history before taking its address, since assign may reallocate. The
    // object owns none of the memory: out and set must stay in place until the run is over, which
    // is why the callers move set into the result only afterwards.
    RunPointers(RunResult& out, ArraySet& set, const Record& r, std::int32_t n) : data(data_pointers(set))
    {
        out.histories.resize(BATCH_HISTORY_COUNT);
        for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
            std::vector<double>& history = out.histories[static_cast<std::size_t>(h)];
            history.assign(static_cast<std::size_t>(r.samples * batch_history_width(h, n)), 0.0);
            histories.push_back(history.data());
        }
    }
};

// Passes the addresses of the record's own samples, so r must still exist while the batch runs.
BatchSignals signals_of(const Record& r)
{
    return BatchSignals{r.samples, r.u.data(), r.y.data(), r.w.data()};
}

}  // namespace

// Runs the whole record in one call, updating the arrays of set in place. Without a memo the run
// gets a null pointer; with one, the memo asks batch_memo_reserve for space, limited by
// memo_budget.
RunResult run_batch(const BatchSpec& entry, ArraySet set, const Record& r, bool with_memo, std::int64_t memo_budget,
                    const AnyArithmetic& arithmetic)
{
    RunResult out;
    RunPointers p(out, set, r, regressor_length(set, entry.plugin->layout->state_arg));
    BatchMemoRoom room;
    room.budget = memo_budget;
    ConversionMemo memo;
    // The memo is given the address of room, so room has to stay alive and unmoved until batch_run
    // has returned.
    conversion_memo_start_reserving(memo, batch_memo_reserve, &room);
    batch_run(entry, p.data.data(), signals_of(r), p.histories.data(), with_memo ? &memo : nullptr, arithmetic);
    // What was used is the budget given minus the budget left, and it is read before the room is
    // released. The memory goes back only after the run, when its words are no longer needed.
    out.memo_doubles = memo_budget - room.budget;
    batch_memo_release(room);
    out.last = std::move(set);
    return out;
}

// Passes no memo, which makes this the converting form that the word-keeping runs in other
// arithmetics are compared with.
RunResult run_batch_in(const BatchSpec& entry, ArraySet set, const Record& r, const AnyArithmetic& arithmetic)
{
    RunResult out;
    RunPointers p(out, set, r, regressor_length(set, entry.plugin->layout->state_arg));
    batch_run(entry, p.data.data(), signals_of(r), p.histories.data(), nullptr, arithmetic);
    out.last = std::move(set);
    return out;
}

MonitoredResult run_batch_monitored(const BatchSpec& entry, ArraySet set, const Record& r,
                                    const AnyArithmetic& arithmetic)
{
    MonitoredResult out;
    RunPointers p(out.run, set, r, regressor_length(set, entry.plugin->layout->state_arg));
    // Health starts at -1 in each element, so one that the run does not write keeps that value
    // instead of a plausible zero.
    out.health.assign(static_cast<std::size_t>(r.samples * BATCH_HEALTH_COLUMNS), -1.0);
    batch_run_monitored(entry, p.data.data(), signals_of(r), p.histories.data(), arithmetic, out.record,
                        out.health.data());
    out.run.last = std::move(set);
    return out;
}

// Runs the batch twice: a sizing pass that only counts the trace rows, then the real pass that
// writes them into storage of exactly that size. Both passes must see the same initial state and
// the same steps.
TracedResult run_batch_traced(const BatchSpec& entry, ArraySet set, const Record& r, std::vector<double> steps,
                              const AnyArithmetic& arithmetic)
{
    TracedResult out;
    // Only refers to steps, which is taken by value and so lives until both passes are done.
    const TraceSteps chosen{steps.data(), static_cast<std::int64_t>(steps.size())};
    std::vector<std::int64_t> counts;
    for (const ShapedArray& a : set.arrays) {
        counts.push_back(static_cast<std::int64_t>(a.values.size()));
    }
    TraceBuffer sizes;
    {
        // The run changes its arrays in place, so the sizing pass works on a copy; otherwise the
        // second pass would start from the final state of the first. Its histories are passed as
        // null pointers and its results are dropped.
        ArraySet first = set;
        RunResult ignored;
        RunPointers p(ignored, first, r, regressor_length(first, entry.plugin->layout->state_arg));
        std::vector<double*> none(BATCH_HISTORY_COUNT, nullptr);
        sizes.counts = counts.data();
        batch_run_traced(entry, p.data.data(), signals_of(r), none.data(), chosen, sizes, true, arithmetic);
        out.op_count = sizes.op_count;
        out.word_count = sizes.word_count;
        out.call_count = sizes.call_count;
    }
    TraceStore store;
    // Storage must be sized from the first pass before give_to hands it to the trace buffer. The
    // element counts are set separately, as in the sizing pass.
    store.size_for(sizes);
    TraceBuffer trace;
    store.give_to(trace);
    trace.counts = counts.data();
    RunPointers p(out.run, set, r, regressor_length(set, entry.plugin->layout->state_arg));
    batch_run_traced(entry, p.data.data(), signals_of(r), p.histories.data(), chosen, trace, false, arithmetic);
    // The storage was sized by the first pass, so both passes have to count alike. The totals
    // returned in out are those of the sizing pass.
    EXPECT_EQ(trace.op_count, out.op_count) << "the sizing pass counted another number of operations";
    EXPECT_EQ(trace.word_count, out.word_count) << "the sizing pass counted another number of words";
    EXPECT_EQ(trace.call_count, out.call_count) << "the sizing pass counted another number of call elements";
    out.operations = std::move(store.operations);
    out.words = std::move(store.words);
    out.calls = std::move(store.calls);
    out.run.last = std::move(set);
    return out;
}

std::string traced_text(const BatchSpec& entry, const ArraySet& set, const Record& r, std::vector<double> steps,
                        const AnyArithmetic& arithmetic)
{
    const TracedResult t = run_batch_traced(entry, set, r, steps, arithmetic);
    const TraceTables tables{t.operations.data(), t.op_count, t.words.data(), t.word_count, t.calls.data(), t.call_count};
    return trace_text(*entry.plugin, steps.data(), static_cast<std::int64_t>(steps.size()), r.samples, tables,
                      arithmetic);
}

void expect_trace_accepted(const BatchSpec& entry, const ArraySet& set, const Record& r)
{
    // One arithmetic of each family, so that the text form and its replay are tried with each kind
    // of stored value.
    const AnyArithmetic arithmetics[] = {LnsArithmetic{}, DoubleArithmetic{}, IdealLnsArithmetic(12),
                                         FixedArithmetic(19, 12), FloatArithmetic(6, 12)};
    for (const AnyArithmetic& a : arithmetics) {
        const std::string name = std::string(entry.name) + " in " + arithmetic_name(a);
        // The steps are 1-based and end with the last sample. The record needs at least 3 samples
        // for them to be three different steps, as the message checked below expects.
        const std::string text = traced_text(entry, set, r, {1, 2, static_cast<double>(r.samples)}, a);
        std::string replay;
        const TraceCheck c =
            trace_check(entry, reinterpret_cast<const unsigned char*>(text.data()), text.size(), &replay);
        EXPECT_TRUE(c.ok) << name << ": " << c.message;
        EXPECT_EQ(c.line, 0) << name;
        // Acceptance alone would not show that the replay recomputed the same values, so the text
        // it writes must equal the original character for character.
        EXPECT_EQ(replay, text) << name << ": the replay wrote another text";
        EXPECT_NE(c.message.find("replay of the 3 step(s)"), std::string::npos) << c.message;
    }
}

// Checks the final arrays first and then the histories, and stops at the first difference, since
// one wrong step usually spoils those after it. A failed assertion here leaves only this function;
// the caller goes on with its next comparison.
void expect_same_bits(const RunResult& per_sample, const RunResult& batch, const std::string& why)
{
    ASSERT_EQ(per_sample.error, "") << why;
    ASSERT_EQ(per_sample.last.size(), batch.last.size()) << why;
    for (std::size_t k = 0; k < batch.last.size(); ++k) {
        if (!same_bits(per_sample.last[k], batch.last[k], why + ", argument " + std::to_string(k + 1))) {
            return;
        }
    }
    for (std::size_t h = 0; h < batch.histories.size(); ++h) {
        if (!same_bits(per_sample.histories[h], batch.histories[h], why + ", history " + std::to_string(h + 1))) {
            return;
        }
    }
}

// Checks that watching a run does not change it: the monitored and the traced run must end with
// the same arrays and histories as the plain one, in several arithmetics and rounding modes.
void expect_observed_runs_keep_the_bits(const BatchSpec& entry, const ArraySet& set, const Record& r)
{
    const AnyArithmetic arithmetics[] = {LnsArithmetic{},         DoubleArithmetic{},
                                         IdealLnsArithmetic(8),   FixedArithmetic(19, 12, FixedRounding::convergent),
                                         FloatArithmetic(5, 10),  FloatArithmetic(4, 3, false, FloatOverflow::saturate)};
    for (const AnyArithmetic& a : arithmetics) {
        const std::string name = std::string(entry.name) + " in " + arithmetic_name(a);
        // In lns the plain run keeps its words from step to step; the observed ones convert.
        const RunResult plain = a.index() == 0 ? run_batch(entry, set, r) : run_batch_in(entry, set, r, a);
        expect_same_bits(plain, run_batch_monitored(entry, set, r, a).run, name + ", monitored");
        const TracedResult traced = run_batch_traced(entry, set, r, {1, 3, static_cast<double>(r.samples)}, a);
        expect_same_bits(plain, traced.run, name + ", traced");
        // Equal bits would also result if the trace recorded nothing, so at least one operation
        // must have been written.
        EXPECT_GT(traced.op_count, 0) << name << ": the traced steps wrote no operation";
    }
}

// Places a NaN in the first element of one converted argument at a time, each time in a fresh copy
// of set, and expects the monitor to report the first invalid conversion from double in step 1. A
// converted argument therefore needs at least one element.
void expect_converted_nans_noted(const BatchSpec& entry, const ArraySet& set, const Record& r)
{
    for (int p = 1; p <= entry.plugin->array_count; ++p) {
        if (!batch_argument_is_converted(entry, p)) {
            continue;
        }
        ArraySet with_nan = set;
        with_nan[static_cast<std::size_t>(p - 1)][0] = std::numeric_limits<double>::quiet_NaN();
        const MonitoredResult m = run_batch_monitored(entry, with_nan, r, LnsArithmetic{});
        EXPECT_EQ(m.record.kinds[static_cast<int>(OpKind::from_double)].first_step[static_cast<int>(LnsStatus::invalid)], 1)
            << entry.name << ": a NaN in " << entry.plugin->arg_names[p - 1];
    }
}

namespace {

// A label for messages: the format's own where it has one.
template <class A>
std::string label_of(const A& ar)
{
    // The order of the branches matters: a type with both label() and fraction_bits() uses its own
    // label. The choice is made at compile time, so a type needs only the members of the branch it
    // takes.
    if constexpr (requires { ar.label(); }) {
        return ar.label();
    } else if constexpr (requires { ar.fraction_bits(); }) {
        return std::string(A::name) + " of " + std::to_string(ar.fraction_bits()) + " bits";
    } else {
        return A::name;
    }
}

// Compares the lns batch forms with the per-sample reference, then repeats the comparison in other
// arithmetics. There the reference is the converting batch run, because per_sample holds the
// results of one arithmetic only.
void expect_batch_forms_match(const BatchSpec& entry, const RunResult& per_sample, const ArraySet& set,
                              const Record& r, const std::string& why)
{
    // set is const, but data_pointers needs arrays it may point into for writing, so the word
    // count is taken on a copy.
    ArraySet copy = set;
    const std::int64_t words = entry.steps->resident->words_needed(data_pointers(copy).data());
    expect_same_bits(per_sample, run_batch(entry, set, r, true), why + ", words kept");
    // The budget is counted in doubles, two words to each. For 101 words, (101 + 1) / 2 = 51
    // doubles would do, and the run gets 50: one short, so it must manage without keeping them and
    // still give the same bits.
    expect_same_bits(per_sample, run_batch(entry, set, r, true, (words + 1) / 2 - 1), why + ", a memo too small for the words");
    expect_same_bits(per_sample, run_batch(entry, set, r, false), why + ", converted as single steps");
    // An ideal LNS and fixed point keep their words as lns does (an ideal LNS at a width whose
    // sums are tabulated and at one whose sums are computed), a float format its values in the
    // arrays themselves: the same bits as steps that run the core in that arithmetic on every
    // element converted. A float of 4 fraction bits rounds the regressor's doubles, which
    // float<e6,m12> holds exactly.
    const AnyArithmetic kept[] = {IdealLnsArithmetic(8), IdealLnsArithmetic(16), FixedArithmetic(19, 12),
                                  FixedArithmetic(12, 6, FixedRounding::floor, FixedOverflow::wrap), FloatArithmetic(6, 12),
                                  FloatArithmetic(5, 4)};
    for (const AnyArithmetic& a : kept) {
        const std::string in = why + ", " + std::visit([](const auto& ar) { return label_of(ar); }, a);
        const RunResult converted = run_batch_in(entry, set, r, a);
        // INT64_MAX removes the limit in practice, so this run can keep its words and the next one
        // cannot.
        expect_same_bits(converted, run_batch(entry, set, r, true, INT64_MAX, a), in + ", words kept");
        expect_same_bits(converted, run_batch(entry, set, r, true, (words + 1) / 2 - 1, a),
                         in + ", a memo too small for the words");
    }
}

// Steps through the record with the words kept between steps and tells whether one of them becomes
// LNS_INVALID. set is taken by value because the steps write into its arrays.
bool leaves_invalid_words(const BatchSpec& entry, ArraySet set, const Record& r)
{
    const std::vector<double*> data = data_pointers(set);
    const ResidentSteps& steps = *entry.steps->resident;
    // room provides the storage for the kept words and must outlive the loop. start has to come
    // before the first step, as it sets up words from the initial arrays.
    std::vector<LnsWord> room(static_cast<std::size_t>(steps.words_needed(data.data())));
    ResidentWords words;
    steps.start(words, room.data(), data.data());
    bool invalid = false;
    for (std::int64_t t = 0; t < r.samples && !invalid; ++t) {
        // Samples go straight into the first three arrays. A signal without channels has no loop
        // turns, so its pointer, which may be null, is not followed.
        for (int c = 0; c < r.nu; ++c) data[0][c] = r.u[static_cast<std::size_t>(t + c * r.samples)];
        for (int c = 0; c < r.ny; ++c) data[1][c] = r.y[static_cast<std::size_t>(t + c * r.samples)];
        for (int c = 0; c < r.nw; ++c) data[2][c] = r.w[static_cast<std::size_t>(t + c * r.samples)];
        steps.step(words, AnyArithmetic{}, data.data());
        // The scan follows each step instead of waiting for the end, so an invalid word that a
        // later step overwrites is still noticed.
        for (std::int64_t i = 0; i < words.kept_count; ++i) {
            invalid = invalid || words.kept[i] == LNS_INVALID;
        }
    }
    return invalid;
}

}  // namespace

void expect_batch_case(const PluginSpec& plugin, const RecordedArgs& args, const BatchSpec& entry,
                       const ArraySet& set, const Record& clean, const std::string& why, bool invalid_words)
{
    // Each record gets its own per-sample reference, so the non-finite samples are compared with a
    // reference run that received the same ones.
    for (const Record& r : {clean, with_non_finite_samples(clean)}) {
        const std::string what = why + (&r == &clean ? "" : ", NaN and Inf samples");
        expect_batch_forms_match(entry, run_per_sample(plugin, args, set, r), set, r, what);
    }
    // Uses the clean record, so the invalid words must arise from the computation or the initial
    // arrays and not from NaN samples. When invalid_words is false nothing is asserted about their
    // absence.
    if (invalid_words) {
        EXPECT_TRUE(leaves_invalid_words(entry, set, clean)) << why;
    }
}
