// Monitored and traced batch runs of estim_a: forced saturation, flush to zero, an invalid
// parameter and a failed excitation test each noted at their step and kind; a trace that holds
// every operation of its steps, in order, with results the LNS operations give again; the
// monitor and the trace through the batch entry as the host calls it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "batch_entry_call.h"
#include "batch_reference.h"
#include "gateway/mex_gateway.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"
#include "mex_layer.h"
#include "tests/estim_a/estim_a_fixture.h"

namespace {

constexpr int K = ESTIM_A_ARRAY_COUNT;

ArraySet set_of(const EstimASetup& s) { return estim_a_arrays(s); }

TEST(BatchObserve, MonitoredAndTracedRunsGiveTheBitsOfTheOrdinaryRun)
{
    EstimASetup s;
    s.forgetting_mode = 1;
    expect_observed_runs_keep_the_bits(estim_a_batch, set_of(s), make_record(60, 1, 1, 0, 3));
    expect_trace_accepted(estim_a_batch, set_of(s), make_record(12, 1, 1, 0, 5));
}

// The first step (1-based) from step 2 on at which a health column is 1, 0 when never. Step 1
// fails the excitation test in every case: the regressor holds no sample yet, so zeta is zero.
std::int64_t first_flagged(const MonitoredResult& m, int column, std::int64_t samples)
{
    for (std::int64_t t = 1; t < samples; ++t) {
        if (m.health[static_cast<std::size_t>(t + column * samples)] == 1.0) {
            return t + 1;
        }
    }
    return 0;
}

struct ForcedCase {
    const char* why;
    std::function<void(EstimASetup&, Record&)> force;
    OpKind kind;            // where the status must first come
    LnsStatus status;
    std::int64_t first_step;  // 0: the status never comes in any kind
    int health_column;      // -1: no step flagged in either column
    std::int64_t first_flagged_step;
};

TEST(BatchObserve, ForcedCasesAreNotedAtTheirStepAndKind)
{
    constexpr std::int64_t T = 60;
    const ForcedCase cases[] = {
        {"an ordinary run: nothing saturates, flushes or goes invalid", [](EstimASetup&, Record&) {}, OpKind::mul,
         LnsStatus::pos_overflow, 0, -1, 0},
        // D = 2^127: a product with D saturates as soon as the regressor holds a sample, on step 2.
        {"a prior so large that the first steps saturate",
         [](EstimASetup& s, Record&) { s.d_parameter = 1.5e38; }, OpKind::mul, LnsStatus::pos_overflow, 2, -1, 0},
        // A passed-through input entry takes the samples as they are: below 2^-128 they flush
        // as the regressor is converted, first at the step whose regressor holds u(t-1) = u(20).
        {"an input record that flushes to zero from sample 20",
         [](EstimASetup& s, Record& r) {
             s.u_scale = 0.0;
             for (std::int64_t t = 19; t < T; ++t) r.u[static_cast<std::size_t>(t)] = 1e-40;
         },
         OpKind::from_double, LnsStatus::pos_underflow, 21, -1, 0},
        // ud_diag(1) / lambda on the first step; the remainder so made stops the full update.
        {"a forgetting factor of zero", [](EstimASetup& s, Record&) { s.lambda = 0.0; }, OpKind::div,
         LnsStatus::invalid, 1, BATCH_HEALTH_EXCITATION_LOW, 6},
        // u(t-1), u(t-2), y(t-1), y(t-2) and y(t) are all zero from step 33 on: zeta is zero.
        {"a record that stops exciting the estimator after sample 30",
         [](EstimASetup& s, Record& r) {
             s.zeta_threshold = 1e-6;
             for (std::int64_t t = 30; t < T; ++t) r.u[static_cast<std::size_t>(t)] = r.y[static_cast<std::size_t>(t)] = 0.0;
         },
         OpKind::mul, LnsStatus::pos_overflow, 0, BATCH_HEALTH_EXCITATION_LOW, 33},
    };
    for (const ForcedCase& c : cases) {
        EstimASetup s;
        Record r = make_record(T, 1, 1, 0, 9);
        c.force(s, r);
        ArraySet set = set_of(s);
        const MonitoredResult m = run_batch_monitored(estim_a_batch, set, r, LnsArithmetic{});
        const KindRecord& k = m.record.kinds[static_cast<int>(c.kind)];
        const auto status = static_cast<std::size_t>(c.status);
        if (c.first_step > 0) {
            EXPECT_GT(k.count[status], 0) << c.why;
            EXPECT_EQ(k.first_step[status], c.first_step) << c.why;
        } else {
            for (const KindRecord& any : m.record.kinds) {
                for (int bad = static_cast<int>(LnsStatus::invalid); bad < LNS_STATUS_COUNT; ++bad) {
                    EXPECT_EQ(any.count[bad], 0) << c.why << ": status " << bad;
                }
            }
        }
        for (int column = 0; column < BATCH_HEALTH_COLUMNS; ++column) {
            EXPECT_EQ(first_flagged(m, column, T), column == c.health_column ? c.first_flagged_step : 0)
                << c.why << ": health column " << column;
        }
        EXPECT_EQ(m.health[BATCH_HEALTH_EXCITATION_LOW * T], 1.0) << c.why << ": step 1";
        if (c.health_column == BATCH_HEALTH_EXCITATION_LOW) {  // and every step after it
            EXPECT_EQ(m.health[static_cast<std::size_t>(T - 1 + c.health_column * T)], 1.0) << c.why;
        }
    }
}

// theta is checked as its words go back to doubles, where an invalid word would become 0.0;
// any other array is not, and a monitored run in double checks for values not finite.
TEST(BatchObserve, ThetaIsFlaggedWhenItHoldsAnInvalidValue)
{
    MonitorRecord record;
    std::vector<double> theta = {0.0, 1024.0, static_cast<double>(LNS_INVALID), 0.0};
    std::vector<double> other = theta;
    record.watched = theta.data();
    record.watched_count = 3;
    const MonitoringArithmetic<LnsArithmetic> lns(LnsArithmetic{}, record);
    step_to_doubles(lns, nullptr, other.data(), 4);
    EXPECT_FALSE(record.watched_invalid) << "an array that is not watched";
    step_to_doubles(lns, nullptr, theta.data(), 4);
    EXPECT_TRUE(record.watched_invalid);
    EXPECT_EQ(theta[2], 0.0);

    record.watched_invalid = false;
    theta = {0.0, 1.0, 2.0, static_cast<double>(LNS_INVALID)};
    step_to_doubles(lns, nullptr, theta.data(), 4);
    EXPECT_FALSE(record.watched_invalid) << "past the watched count: theta's last entry is no parameter";

    std::vector<double> in_double = {1.0, std::numeric_limits<double>::infinity(), 0.0};
    record.watched = in_double.data();
    const MonitoringArithmetic<DoubleArithmetic> dbl(DoubleArithmetic{}, record);
    step_to_doubles(dbl, nullptr, in_double.data(), 3);
    EXPECT_TRUE(record.watched_invalid);
}

// A NaN in an array the estimator converts runs as the LNS converts it (the word of -1.0, a
// status that says nothing wrong), but the monitor reads the double and notes it invalid at the
// step it came in, in every arithmetic, without changing a bit of the run.
TEST(BatchObserve, ANaNInAConvertedArrayIsNotedInvalidInEveryArithmetic)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const IdealLnsArithmetic ideal(8);
    const AnyArithmetic ariths[] = {LnsArithmetic{}, DoubleArithmetic{}, ideal};
    struct NanCase {
        const char* why;
        int position;
        std::size_t element;
    };
    const NanCase cases[] = {{"lambda, a scalar that each step reads", ESTIM_A_LAMBDA, 0},
                             {"the first parameter of theta", ESTIM_A_THETA, 0}};
    const Record r = make_record(20, 1, 1, 0, 4);
    for (const AnyArithmetic& a : ariths) {
        for (const NanCase& c : cases) {
            const std::string why = std::string(c.why) + " in " + arithmetic_name(a);
            ArraySet set = set_of(EstimASetup{});
            set[static_cast<std::size_t>(c.position - 1)][c.element] = nan;
            const MonitoredResult m = run_batch_monitored(estim_a_batch, set, r, a);
            const KindRecord& k = m.record.kinds[static_cast<int>(OpKind::from_double)];
            const auto invalid = static_cast<std::size_t>(LnsStatus::invalid);
            EXPECT_GT(k.count[invalid], 0) << why;
            EXPECT_EQ(k.first_step[invalid], 1) << why;
            expect_same_bits(run_batch_in(estim_a_batch, set, r, a), m.run, why);
        }
    }
    // The word the conversion gives is kept, only its note differs.
    MonitorRecord record;
    const MonitoringArithmetic<LnsArithmetic> lns(LnsArithmetic{}, record);
    EXPECT_EQ(lns.from_double(nan), lns_word_from_double(nan).word);
    EXPECT_EQ(lns.from_double_with_status(nan).status, lns_word_from_double(nan).status);
    EXPECT_EQ(record.kinds[static_cast<int>(OpKind::from_double)].count[static_cast<int>(LnsStatus::invalid)], 2);
}

TEST(BatchObserve, TheLogRangeHoldsTheLogsOfTheResultsAndSaturationReachesTheLargestWord)
{
    EstimASetup s;
    s.d_parameter = 1.5e38;
    const MonitoredResult m = run_batch_monitored(estim_a_batch, set_of(s), make_record(20, 1, 1, 0, 9),
                                                  LnsArithmetic{});
    const double largest = static_cast<double>(LNS_LOG_MAX) / 1024;
    EXPECT_EQ(m.record.kinds[static_cast<int>(OpKind::mul)].log_max, largest);
    std::vector<double> tables(3 * OP_KIND_COUNT * LNS_STATUS_COUNT);
    double* counts = tables.data();
    double* logs = counts + 2 * OP_KIND_COUNT * LNS_STATUS_COUNT;
    batch_monitor_tables(m.record, counts, counts + OP_KIND_COUNT * LNS_STATUS_COUNT, logs);
    EXPECT_TRUE(std::isnan(logs[static_cast<int>(OpKind::sqrt)])) << "estim_a takes no square root";
    EXPECT_EQ(logs[static_cast<int>(OpKind::mul) + OP_KIND_COUNT], largest);
    EXPECT_EQ(counts[static_cast<int>(OpKind::mul) + static_cast<int>(LnsStatus::pos_overflow) * OP_KIND_COUNT],
              static_cast<double>(m.record.kinds[static_cast<int>(OpKind::mul)].count[4]));
}

// What the LNS gives for a traced operation's operands.
LnsResult replayed(OpKind kind, double a, LnsWord b)
{
    const auto w = static_cast<LnsWord>(a);
    switch (kind) {
    case OpKind::mul: return lns_mul_with_status(w, b);
    case OpKind::div: return lns_div_with_status(w, b);
    case OpKind::sqrt: return lns_sqrt_with_status(w);
    case OpKind::add: return lns_add_with_status(w, b);
    case OpKind::sub: return lns_sub_with_status(w, b);
    default: return lns_word_from_double(a);
    }
}

TEST(BatchObserve, ATraceHoldsEveryOperationOfItsStepsWithTheResultsTheLnsGives)
{
    EstimASetup s;
    s.forgetting_mode = 1;
    const ArraySet set = set_of(s);
    const Record r = make_record(6, 1, 1, 0, 5);
    const TracedResult trace = run_batch_traced(estim_a_batch, set, r, {2, 5});
    ASSERT_GT(trace.op_count, 0);

    // Operations per kind and status of step 5: those that a monitored run notes in step 5 alone.
    Record first4 = r, first5 = r;
    const auto cut = [](Record& c, std::int64_t t) {
        c.u.resize(static_cast<std::size_t>(t));
        c.y.resize(static_cast<std::size_t>(t));
        c.samples = t;
    };
    cut(first4, 4);
    cut(first5, 5);
    const MonitoredResult m4 = run_batch_monitored(estim_a_batch, set, first4, LnsArithmetic{});
    const MonitoredResult m5 = run_batch_monitored(estim_a_batch, set, first5, LnsArithmetic{});
    std::int64_t recounted[OP_KIND_COUNT][LNS_STATUS_COUNT] = {};
    double last_step = 0;
    for (std::int64_t i = 0; i < trace.op_count; ++i) {
        const double step = trace.op(i, 0);
        ASSERT_TRUE(step == 2 || step == 5) << "row " << i;
        ASSERT_GE(step, last_step) << "row " << i << ": steps out of order";
        last_step = step;
        const auto kind = static_cast<OpKind>(static_cast<int>(trace.op(i, 1)));
        const LnsResult want = replayed(kind, trace.op(i, 2), static_cast<LnsWord>(trace.op(i, 3)));
        ASSERT_EQ(trace.op(i, 4), want.word) << "row " << i << " (" << OP_KIND_NAMES[static_cast<int>(kind)] << ")";
        ASSERT_EQ(trace.op(i, 5), static_cast<double>(want.status)) << "row " << i;
        recounted[static_cast<int>(kind)][static_cast<int>(want.status)] += step == 5 ? 1 : 0;
    }
    for (int k = 0; k < OP_KIND_COUNT; ++k) {
        for (int st = 0; st < LNS_STATUS_COUNT; ++st) {
            EXPECT_EQ(recounted[k][st], m5.record.kinds[k].count[st] - m4.record.kinds[k].count[st])
                << OP_KIND_NAMES[k] << " operations of step 5 with status " << st;
        }
    }

    // theta's output words of a step are the parameters the history records for it.
    const std::vector<double>& theta = trace.run.histories[BATCH_THETA];
    int theta_words = 0;
    for (std::int64_t i = 0; i < trace.word_count; ++i) {
        if (trace.word(i, 1) == 1 && trace.word(i, 2) == static_cast<double>(ESTIM_A_THETA) && trace.word(i, 3) < 4) {
            const auto t = static_cast<std::size_t>(trace.word(i, 0)) - 1;
            const auto j = static_cast<std::size_t>(trace.word(i, 3));
            EXPECT_EQ(lns_word_to_double(static_cast<LnsWord>(trace.word(i, 4))), theta[t + j * 6]) << "row " << i;
            ++theta_words;
        }
    }
    EXPECT_EQ(theta_words, 2 * 4) << "theta's four parameters in each of the two steps";
}

// A traced row replayed in the traced arithmetic: its result value and status kind.
template <class A>
std::pair<double, LnsStatus> replayed_in(const A& ar, OpKind kind, double a, double b)
{
    const auto value = [&](double x) { return ar.load(x); };  // a row holds values as arrays carry them
    if constexpr (ArithmeticWithStatus<A>) {
        ResultOf<A> r{};
        switch (kind) {
        case OpKind::mul: r = ar.mul_with_status(value(a), value(b)); break;
        case OpKind::div: r = ar.div_with_status(value(a), value(b)); break;
        case OpKind::sqrt: r = ar.sqrt_with_status(value(a)); break;
        case OpKind::add: r = ar.add_with_status(value(a), value(b)); break;
        case OpKind::sub: r = ar.sub_with_status(value(a), value(b)); break;
        default: r = ar.from_double_with_status(a); break;
        }
        return {ar.store(r.word), r.status};
    } else {
        const auto both = [&](ValueOf<A> v) { return std::pair{ar.store(v), ar.status_of(v)}; };
        switch (kind) {
        case OpKind::mul: return both(ar.mul(value(a), value(b)));
        case OpKind::div: return both(ar.div(value(a), value(b)));
        case OpKind::sqrt: return both(ar.sqrt(value(a)));
        case OpKind::add: return both(ar.add(value(a), value(b)));
        case OpKind::sub: return both(ar.sub(value(a), value(b)));
        default: return both(ar.from_double(a));
        }
    }
}

// A trace in another arithmetic than lns holds that arithmetic's operations: each row's result
// and status are what it gives again on the row's operands (the 19-bit LNS would give others).
TEST(BatchObserve, ATraceInAnyArithmeticHoldsTheResultsOfThatArithmetic)
{
    EstimASetup s;
    s.forgetting_mode = 1;
    const Record r = make_record(6, 1, 1, 0, 5);
    const AnyArithmetic arithmetics[] = {IdealLnsArithmetic(12), DoubleArithmetic{}, FixedArithmetic(19, 12),
                                         FloatArithmetic(5, 10)};
    for (const AnyArithmetic& traced_in : arithmetics) {
        const TracedResult trace = run_batch_traced(estim_a_batch, set_of(s), r, {3}, traced_in);
        ASSERT_GT(trace.op_count, 0) << arithmetic_name(traced_in);
        std::visit(
            [&](const auto& ar) {
                for (std::int64_t i = 0; i < trace.op_count; ++i) {
                    const auto kind = static_cast<OpKind>(static_cast<int>(trace.op(i, TRACE_OP_KIND)));
                    const auto [value, status] = replayed_in(ar, kind, trace.op(i, TRACE_OP_A), trace.op(i, TRACE_OP_B));
                    const std::string why = std::string(arithmetic_name(traced_in)) + ", row " + std::to_string(i) +
                                            " (" + OP_KIND_NAMES[static_cast<int>(kind)] + ")";
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(trace.op(i, TRACE_OP_RESULT))) << why;
                    ASSERT_EQ(trace.op(i, TRACE_OP_STATUS), static_cast<double>(status)) << why;
                }
            },
            traced_in);
    }
}

// The batch entry as the host calls it, with the monitor's and the trace's outputs after the histories.
std::vector<MexArrayPtr> call_entry(const ArraySet& set, const Record& r, int nlhs, mxArray* name, mxArray* value,
                                    std::string& error)
{
    std::vector<MexArrayPtr> in;
    in.emplace_back(mex_layer_real(1, 1, {static_cast<double>(r.samples)}));
    for (const ShapedArray& a : set.arrays) {
        in.emplace_back(mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
    }
    in.emplace_back(mex_layer_real(static_cast<mwSize>(r.samples), 1, r.u));
    in.emplace_back(mex_layer_real(static_cast<mwSize>(r.samples), 1, r.y));
    in.emplace_back(mex_layer_real(static_cast<mwSize>(r.samples), 0, {}));
    in.emplace_back(name);
    in.emplace_back(value);
    return call_batch_entry(estim_a_batch, in, nlhs, error);
}

TEST(BatchObserve, TheEntryReturnsTheMonitorAndTheTraceAfterTheHistories)
{
    EstimASetup s;
    s.d_parameter = 1.5e38;
    const ArraySet set = set_of(s);
    const Record r = make_record(12, 1, 1, 0, 2);
    const RunResult plain = run_batch(estim_a_batch, set, r);

    std::string error;
    const std::vector<MexArrayPtr> monitored =
        call_entry(set, r, K + BATCH_HISTORY_COUNT + 4, mex_layer_string("monitor"), mex_layer_logical(true), error);
    ASSERT_EQ(error, "");
    const MonitoredResult m = run_batch_monitored(estim_a_batch, set, r, LnsArithmetic{});
    std::vector<double> tables(2 * OP_KIND_COUNT * LNS_STATUS_COUNT + 2 * OP_KIND_COUNT);
    batch_monitor_tables(m.record, tables.data(), tables.data() + OP_KIND_COUNT * LNS_STATUS_COUNT,
                         tables.data() + 2 * OP_KIND_COUNT * LNS_STATUS_COUNT);
    const std::size_t sizes[4][2] = {{6, 8}, {6, 8}, {6, 2}, {12, 2}};
    std::vector<double> got;
    for (int o = 0; o < 4; ++o) {
        const mxArray* a = monitored[static_cast<std::size_t>(K + BATCH_HISTORY_COUNT + o)].get();
        EXPECT_EQ(mxGetM(a), sizes[o][0]) << "monitor output " << o + 1;
        EXPECT_EQ(mxGetN(a), sizes[o][1]) << "monitor output " << o + 1;
        if (o < 3) {
            const std::vector<double> v = mex_layer_values(a);
            got.insert(got.end(), v.begin(), v.end());
        } else {
            EXPECT_EQ(mex_layer_values(a), m.health);
        }
    }
    EXPECT_EQ(std::memcmp(got.data(), tables.data(), got.size() * sizeof(double)), 0) << "the monitor's tables";
    for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
        EXPECT_EQ(mex_layer_values(monitored[static_cast<std::size_t>(K + h)].get()), plain.histories[static_cast<std::size_t>(h)]);
    }

    const std::vector<MexArrayPtr> traced = call_entry(set, r, K + BATCH_HISTORY_COUNT + 3, mex_layer_string("trace"),
                                                       mex_layer_real(1, 2, {3.0, 12.0}), error);
    ASSERT_EQ(error, "");
    const TracedResult want = run_batch_traced(estim_a_batch, set, r, {3, 12});
    EXPECT_EQ(mex_layer_values(traced[K + BATCH_HISTORY_COUNT].get()), want.operations);
    EXPECT_EQ(mex_layer_values(traced[K + BATCH_HISTORY_COUNT + 1].get()), want.words);
    char* text = mxArrayToString(traced[K + BATCH_HISTORY_COUNT + 2].get());
    ASSERT_NE(text, nullptr) << "the trace's text is a char array";
    EXPECT_EQ(std::string(text), traced_text(estim_a_batch, set, r, {3, 12}));
    mxFree(text);
    for (int k = 0; k < K; ++k) {
        EXPECT_EQ(mex_layer_values(traced[static_cast<std::size_t>(k)].get()), plain.last[static_cast<std::size_t>(k)])
            << "argument " << k + 1 << " after the traced run's second pass";
    }
}

}  // namespace
