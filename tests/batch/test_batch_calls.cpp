// The batch entry as the host calls it, through our MEX layer: the record against batch_run,
// histories of the requested outputs only, and every rejection before anything is created.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "batch_reference.h"
#include "gateway/mex_gateway.h"
#include "lns/lns_convert.h"
#include "mex_layer.h"
#include "tests/estim_a/estim_a_fixture.h"

namespace {

// 25 for this plug-in. The rejection messages further down write out numbers that follow from it,
// such as argument 27 = K + 2 for u and 30 = K + 5 for the first option name, so a change in the
// array count means changing those texts too.
constexpr int K = ESTIM_A_ARRAY_COUNT;
// The literal 20 x 1, 19 x 1 and 20 x 2 shapes in the rejection cases are built around this value
// and must change with it.
constexpr std::int64_t T = 20;

// The arguments of one batch call, owned here: T, the array set, u, y, w.
struct BatchCall {
    // Owns each argument in call order: in[0] is T, in[1] to in[K] are the arrays, in[K + 1] to
    // in[K + 3] are u, y and w, and options follow. The entry's messages count from 1, so in[i] is
    // argument i + 1 there.
    std::vector<MexArrayPtr> in;

    // Builds a call without options, which is 29 arguments. Array k of the set lands at in[k + 1]
    // because T comes first, and that is why the tests index `in` with IX_... + 1 but the outputs
    // with IX_... alone.
    BatchCall(const ArraySet& set, const Record& r)
    {
        in.emplace_back(mex_layer_real(1, 1, {static_cast<double>(r.samples)}));
        for (const ShapedArray& a : set.arrays) {
            in.emplace_back(mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
        }
        // A signal without channels still gets its rows, so w is a 20 x 0 array when r.nw is 0.
        const auto rows = static_cast<mwSize>(r.samples);
        in.emplace_back(mex_layer_real(rows, r.nu, r.u));
        in.emplace_back(mex_layer_real(rows, r.ny, r.y));
        in.emplace_back(mex_layer_real(rows, r.nw, r.w));
    }

    // s is 0 for u, 1 for y and 2 for w, so signal(1) is in[27], argument 28. The reference lets a
    // test swap the array with reset(); it must not be kept across option(), since appending can
    // move the vector's elements.
    MexArrayPtr& signal(int s) { return in[static_cast<std::size_t>(K + 1 + s)]; }

    // Appends an option's name and value after w.
    BatchCall& option(const std::string& name, mxArray* value)
    {
        // One option takes two argument places, and the call takes ownership of the value.
        // Returning the call lets options be chained, and their order in the chain fixes the
        // argument numbers that an error text quotes. A test that passes its own nrhs must add 2
        // for each option.
        in.emplace_back(mex_layer_string(name));
        in.emplace_back(value);
        return *this;
    }

    // Runs the entry with nlhs outputs; returns them, or the error text in `error`.
    std::vector<MexArrayPtr> run(int nlhs, std::string& error, int nrhs = -1)
    {
        // These pointers are only borrowed from `in`, which keeps the arrays alive during the call
        // and afterwards, so a test can still read its inputs.
        std::vector<const mxArray*> prhs;
        for (const MexArrayPtr& a : in) prhs.push_back(a.get());
        // There is room for the arrays, all eight histories and one slot more, 34 in all, each
        // null until the entry fills it. The extra slot covers the case that asks for K + 9
        // outputs.
        std::vector<mxArray*> plhs(static_cast<std::size_t>(K + BATCH_HISTORY_COUNT + 1), nullptr);
        std::vector<MexArrayPtr> out;
        try {
            // A negative nrhs stands for all the arguments held. An explicit count can be smaller,
            // which is how a call with w left off is made without touching `in`.
            gateway_batch_run(nlhs, plhs.data(), nrhs < 0 ? static_cast<int>(prhs.size()) : nrhs, prhs.data(),
                              estim_a_batch);
        } catch (const MexError& e) {
            // `error` is written only here, so a successful run leaves the caller's string as it
            // was. The returned list is then empty, and a test must check the error before it
            // indexes the outputs.
            error = e.what();
            return out;
        }
        // Ownership of the outputs is taken only after the entry has returned normally. Arrays
        // that it created and left behind before throwing would stay in the layer's live count,
        // which the rejection test relies on.
        for (int k = 0; k < nlhs; ++k) out.emplace_back(plhs[static_cast<std::size_t>(k)]);
        return out;
    }
};

// The starting point of each test here. Being built anew on each call, it lets a test alter its
// copy without affecting another.
ArraySet first_set()
{
    EstimASetup s;
    s.forgetting_mode = 1;
    return estim_a_arrays(s);
}

TEST(BatchCalls, TheEntryReturnsTheArraysOfBatchRunAndTheRequestedHistories)
{
    const ArraySet set = first_set();
    const Record r = make_record(T, 1, 1, 0, 21);
    const RunResult expected = run_batch(estim_a_batch, set, r);
    // The widths of some histories depend on the regressor length, so it is read from the set and
    // handed to batch_history_width for the expected column counts.
    const auto n = static_cast<std::int32_t>(set[IX_STATE_VECTOR][SV_REGRESSOR_LENGTH]);

    // All histories, the first three, and none: nlhs is 33, 28 and 25. With 25 the history loop
    // below does not run, and the arrays must still match a run that recorded everything.
    for (const int histories : {static_cast<int>(BATCH_HISTORY_COUNT), 3, 0}) {
        BatchCall call(set, r);
        std::string error;
        const std::vector<MexArrayPtr> out = call.run(K + histories, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(out.size(), static_cast<std::size_t>(K + histories));
        for (int k = 0; k < K; ++k) {
            const std::vector<double> got = mex_layer_values(out[static_cast<std::size_t>(k)].get());
            const std::vector<double>& want = expected.last[static_cast<std::size_t>(k)];
            ASSERT_EQ(got.size(), want.size());
            // memcmp compares bits, so it tells -0.0 from 0.0 and accepts a NaN equal to itself,
            // neither of which == would do. The empty check comes first because data() of an empty
            // vector may be null, which memcmp must not be given.
            EXPECT_TRUE(got.empty() || std::memcmp(got.data(), want.data(), got.size() * sizeof(double)) == 0)
                << "argument " << k + 1;
            // The entry gets its inputs as const arrays and must return new ones. Comparing each
            // input with the original set after the run shows a step that worked in place.
            EXPECT_EQ(mex_layer_values(call.in[static_cast<std::size_t>(k + 1)].get()), set[static_cast<std::size_t>(k)])
                << "input " << k + 2 << " was written";
        }
        for (int h = 0; h < histories; ++h) {
            const mxArray* a = out[static_cast<std::size_t>(K + h)].get();
            EXPECT_EQ(mxGetM(a), static_cast<std::size_t>(T)) << "history " << h + 1;
            EXPECT_EQ(mxGetN(a), static_cast<std::size_t>(batch_history_width(h, n))) << "history " << h + 1;
            const std::vector<double> got = mex_layer_values(a);
            const std::vector<double>& want = expected.histories[static_cast<std::size_t>(h)];
            ASSERT_EQ(got.size(), want.size());
            EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0) << "history " << h + 1;
        }
    }
}

// 'histories' records only the histories named, with their bits; the other outputs are empty,
// and the arrays are those of a run that records all.
TEST(BatchCalls, TheHistoriesOptionRecordsOnlyTheHistoriesNamed)
{
    const ArraySet set = first_set();
    const Record r = make_record(T, 1, 1, 0, 21);
    const RunResult expected = run_batch(estim_a_batch, set, r);
    BatchCall call(set, r);
    // The option counts histories from 1, hence the + 1 on the zero-based constants. They are
    // named here with the later one first, while the checks below look for each at its usual
    // output, so the order in the list must not move them.
    call.option("histories", mex_layer_real(1, 2, {static_cast<double>(BATCH_CODES + 1), static_cast<double>(BATCH_THETA + 1)}));
    std::string error;
    const std::vector<MexArrayPtr> out = call.run(K + BATCH_HISTORY_COUNT, error);
    ASSERT_EQ(error, "");
    for (int k = 0; k < K; ++k) {
        EXPECT_EQ(mex_layer_values(out[static_cast<std::size_t>(k)].get()), expected.last[static_cast<std::size_t>(k)])
            << "argument " << k + 1;
    }
    // A history that was not named keeps its output place but has no elements. The outputs
    // therefore do not close up, and K + h means the same history with or without the option.
    for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
        const std::vector<double> got = mex_layer_values(out[static_cast<std::size_t>(K + h)].get());
        if (h == BATCH_THETA || h == BATCH_CODES) {
            const std::vector<double>& want = expected.histories[static_cast<std::size_t>(h)];
            ASSERT_EQ(got.size(), want.size()) << "history " << h + 1;
            EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0) << "history " << h + 1;
        } else {
            EXPECT_TRUE(got.empty()) << "history " << h + 1 << " was recorded";
        }
    }
}

TEST(BatchCalls, NoSamplesGiveTheArraysBackAndEmptyHistories)
{
    const ArraySet set = first_set();
    // A record of 0 samples makes T = 0 and signals of 0 rows. This is a valid call, not an error:
    // no step runs, so the arrays must come back with the values they went in with.
    BatchCall call(set, make_record(0, 1, 1, 0, 1));
    std::string error;
    const std::vector<MexArrayPtr> out = call.run(K + BATCH_HISTORY_COUNT, error);
    ASSERT_EQ(error, "");
    for (int k = 0; k < K; ++k) {
        EXPECT_EQ(mex_layer_values(out[static_cast<std::size_t>(k)].get()), set[static_cast<std::size_t>(k)]);
    }
    // An empty history is 0 x 4, not 0 x 0: it keeps its column count, so a script can append it
    // to another run's history.
    EXPECT_EQ(mxGetM(out[K + BATCH_THETA].get()), 0U);
    EXPECT_EQ(mxGetN(out[K + BATCH_THETA].get()), 4U);
}

TEST(BatchCalls, ASignalOfOneChannelMayBeARow)
{
    const ArraySet set = first_set();
    const Record r = make_record(T, 1, 1, 0, 5);
    BatchCall column(set, r);
    BatchCall row(set, r);
    // The 20 samples of u go in as 1 x 20 where the other call has 20 x 1. With one channel both
    // layouts hold the samples in the same order, so the two runs must give equal arrays.
    row.signal(0).reset(mex_layer_real(1, static_cast<mwSize>(T), r.u));
    row.signal(2).reset(mex_layer_real(1, 0, {}));  // any empty array for no channels
    std::string error;
    // Both runs share one error string. As a success does not clear it, the single check below
    // catches a failure of either call before a or b is indexed.
    const std::vector<MexArrayPtr> a = column.run(K, error);
    const std::vector<MexArrayPtr> b = row.run(K, error);
    ASSERT_EQ(error, "");
    for (int k = 0; k < K; ++k) {
        EXPECT_EQ(mex_layer_values(a[static_cast<std::size_t>(k)].get()), mex_layer_values(b[static_cast<std::size_t>(k)].get()));
    }
}

// One bad call: a change applied to a call that is valid until then, and the text its rejection
// must begin with. The counts are passed by reference because some cases are wrong only in how
// many arguments or outputs they state.
struct Rejection {
    std::function<void(BatchCall&, int& nlhs, int& nrhs)> change;
    const char* message;  // the start of the error text
};

// A call in an arithmetic with one setting after it (a number, or a text where text is set), the
// two options after w.
std::function<void(BatchCall&, int&, int&)> in_arithmetic(const char* arithmetic, const char* name, double number,
                                                          const char* text = nullptr)
{
    // The arguments become 30 'arithmetic', 31 its value, 32 the setting's name and 33 the
    // setting's value. A refused value is therefore reported as argument 33, and a setting that
    // does not belong to the arithmetic as argument 32.
    return [=](BatchCall& c, int&, int& nrhs) {
        c.option("arithmetic", mex_layer_string(arithmetic))
            .option(name, text != nullptr ? mex_layer_string(text) : mex_layer_real(1, 1, {number}));
        // Two name-value pairs are four arguments. The test passes nrhs explicitly, so without
        // this the entry would not be told of the options.
        nrhs += 4;
    };
}

void set_samples(BatchCall& c, std::vector<double> values)
{
    // The values form a row, so one value gives the usual 1 x 1 argument and two give the array
    // that must be refused for its element count.
    c.in[0].reset(mex_layer_real(1, static_cast<mwSize>(values.size()), values));
}

// Each case spoils one thing in a valid call and checks two results: the start of the message,
// including the argument number as the host counts it, and that no output array is left behind.
TEST(BatchCalls, BadCallsAreRejectedBeforeAnythingIsCreated)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rejection cases[] = {
        {[](BatchCall&, int&, int& nrhs) { nrhs = K + 3; },
         "expected 29 input arguments (T, the 25 arrays of estim_a, u, y, w) and options, got 28"},
        {[](BatchCall&, int& nlhs, int&) { nlhs = K - 1; }, "expected 25 to 33 outputs (the 25 arrays, then up to 8 histories), got 24"},
        {[](BatchCall&, int& nlhs, int&) { nlhs = K + 9; }, "expected 25 to 33 outputs"},
        {[](BatchCall& c, int&, int&) { set_samples(c, {2.5}); }, "argument 1 (T) is 2.5; expected a whole number of samples"},
        {[](BatchCall& c, int&, int&) { set_samples(c, {-1.0}); }, "argument 1 (T) is -1;"},
        {[nan](BatchCall& c, int&, int&) { set_samples(c, {nan}); }, "argument 1 (T) is nan;"},
        {[](BatchCall& c, int&, int&) { set_samples(c, {20.0, 20.0}); }, "argument 1 (T) has 2 elements; expected one whole number"},
        {[](BatchCall& c, int&, int&) { c.in[0].reset(mex_layer_non_double(1, 1)); }, "argument 1 (T) is not a double array"},
        {[](BatchCall& c, int&, int&) { c.signal(0).reset(mex_layer_real(19, 1, std::vector<double>(19, 0.0))); },
         "argument 27 (u) is 19 x 1; expected samples by channels, T x u_channels = 20 x 1"},
        {[](BatchCall& c, int&, int&) { c.signal(1).reset(mex_layer_real(20, 2, std::vector<double>(40, 0.0))); },
         "argument 28 (y) is 20 x 2; expected samples by channels, T x y_channels = 20 x 1"},
        {[](BatchCall& c, int&, int&) { c.signal(2).reset(mex_layer_real(20, 1, std::vector<double>(20, 0.0))); },
         "argument 29 (w) is 20 x 1; expected an empty array: StateVector element 2 (w_channels) is 0"},
        {[](BatchCall& c, int&, int&) { c.signal(0).reset(mex_layer_sparse(20, 1)); }, "argument 27 (u) is a sparse array"},
        // The plug-in's own checks, with the numbers of this call: T is argument 1.
        {[](BatchCall& c, int&, int&) {
             // The StateVector is read out, changed in one element and put back whole. The message
             // must say argument 25, which counts T, although the check belongs to the plug-in and
             // its own argument table has no T.
             std::vector<double> sv = mex_layer_values(c.in[IX_STATE_VECTOR + 1].get());
             sv[SV_FACTOR_LENGTH] = 9.0;
             c.in[IX_STATE_VECTOR + 1].reset(mex_layer_real(24, 1, sv));
         },
         "argument 25 (StateVector) element 22 (factor_length) is 9"},
        {[](BatchCall& c, int&, int&) { c.in[IX_THETA + 1].reset(mex_layer_real(4, 1, std::vector<double>(4, 0.0))); },
         "argument 15 (theta) has 4 elements, needs N = regressor_length = 5"},
        {[](BatchCall& c, int&, int&) {
             // Elements are counted from 0 in these messages while arguments are counted from 1:
             // sv[4] is reported as element 4, and in[IX_STATE_VECTOR + 1] as argument 25. With
             // one channel the accepted positions are 0, 1 and 2, so 3 is the first one past the
             // end.
             std::vector<double> sv = mex_layer_values(c.in[IX_STATE_VECTOR + 1].get());
             sv[4] = 3.0;  // u_position past the last block of u_line
             c.in[IX_STATE_VECTOR + 1].reset(mex_layer_real(24, 1, sv));
         },
         "argument 25 (StateVector) element 4 (u_position) = 3 is not a multiple of u_channels = 1 in 0 .. 2 "
         "(line u_line, argument 11)"},
        // Options after w: name-value pairs.
        {[](BatchCall& c, int&, int& nrhs) { c.option("arithmetc", mex_layer_string("double")); nrhs += 2; },
         "argument 30 (option name) must be 'arithmetic', 'fraction_bits', 'word_bits', 'rounding', 'overflow', "
         "'exponent_bits', 'subnormals', 'monitor', 'trace' or 'histories'"},
        {[](BatchCall& c, int&, int& nrhs) { c.in.emplace_back(mex_layer_real(1, 1, {1.0})); nrhs += 1; },
         "argument 30 (option name) must be"},
        {[](BatchCall& c, int&, int& nrhs) { c.in.emplace_back(mex_layer_string("arithmetic")); nrhs += 1; },
         "argument 30 (arithmetic) has no value after it"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("arithmetic", mex_layer_string("quad")); nrhs += 2; },
         "argument 31 (the value of arithmetic) must be 'lns', 'double', 'ideal_lns', 'fixed' or 'float', or a "
         "preset of 'float': 'half', 'bfloat16', 'tf32' or 'single'"},
        {in_arithmetic("half", "fraction_bits", 12.0),
         "argument 32 (fraction_bits) cannot change the preset 'half' (argument 31), which sets it to 10; give the "
         "arithmetic 'float' to choose it"},
        {in_arithmetic("bfloat16", "word_bits", 16.0),
         "argument 32 (word_bits) applies to the arithmetic 'fixed' only; the run is in 'float'"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("arithmetic", mex_layer_real(1, 1, {1.0})); nrhs += 2; },
         "argument 31 (the value of arithmetic) must be"},
        {[](BatchCall& c, int&, int& nrhs) {
             // 21 is one above the upper limit of 20 for this arithmetic, so the case pins the
             // edge of the range.
             c.option("arithmetic", mex_layer_string("ideal_lns")).option("fraction_bits", mex_layer_real(1, 1, {21.0}));
             nrhs += 4;
         },
         "argument 33 (the value of fraction_bits) must be one whole number from 4 to 20"},
        {[](BatchCall& c, int&, int& nrhs) {
             // 9.5 lies within 4 to 20, so only the whole-number rule can refuse it.
             c.option("arithmetic", mex_layer_string("ideal_lns")).option("fraction_bits", mex_layer_real(1, 1, {9.5}));
             nrhs += 4;
         },
         "argument 33 (the value of fraction_bits) must be one whole number"},
        {[](BatchCall& c, int&, int& nrhs) {
             // Each 8 would do alone; the fault is that there are two. The setting precedes the
             // arithmetic here, so its value is argument 31 and not 33: the number follows the
             // place in the call.
             c.option("fraction_bits", mex_layer_real(1, 2, {8.0, 8.0})).option("arithmetic", mex_layer_string("ideal_lns"));
             nrhs += 4;
         },
         "argument 31 (the value of fraction_bits) must be one whole number"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("fraction_bits", mex_layer_real(1, 1, {12.0})); nrhs += 2; },
         "argument 30 (fraction_bits) applies to the arithmetic 'ideal_lns', 'fixed' or 'float' only; the run is in 'lns'"},
        // The settings of fixed and float: each refused naming it, a bound set by another too.
        {in_arithmetic("fixed", "word_bits", 33.0),
         "argument 33 (the value of word_bits) must be one whole number from 4 to 32"},
        {[](BatchCall& c, int&, int& nrhs) {
             // 16 fraction bits are too many only because word_bits is 16, which leaves 0 to 15.
             // The arithmetic is named last, so the entry has to read all the options before it
             // can judge this bound, and still report the value at its own place, argument 33.
             c.option("word_bits", mex_layer_real(1, 1, {16.0}))
                 .option("fraction_bits", mex_layer_real(1, 1, {16.0}))
                 .option("arithmetic", mex_layer_string("fixed"));
             nrhs += 6;
         },
         "argument 33: fixed: fraction_bits is 16, expected 0 to 15 (word_bits - 1)"},
        {in_arithmetic("fixed", "rounding", 0, "up"),
         "argument 33 (the value of rounding) must be 'nearest', 'floor', 'zero' or 'convergent' (or its number, 1 to 4)"},
        {in_arithmetic("fixed", "overflow", 0, "infinity"),
         "argument 33 (the value of overflow) must be 'saturate' or 'wrap' (or its number, 1 to 2)"},
        {[](BatchCall& c, int&, int& nrhs) {
             // Which overflow names are valid depends on the arithmetic: 'saturate' or 'wrap' for
             // fixed, 'infinity' or 'saturate' for float. The message must list those of float
             // even though that option comes after the setting.
             c.option("overflow", mex_layer_real(1, 1, {3.0})).option("arithmetic", mex_layer_string("float"));
             nrhs += 4;
         },
         "argument 31 (the value of overflow) must be 'infinity' or 'saturate' (or its number, 1 to 2)"},
        {in_arithmetic("float", "exponent_bits", 12.0),
         "argument 33 (the value of exponent_bits) must be one whole number from 2 to 11"},
        {in_arithmetic("float", "fraction_bits", 53.0),
         "argument 33 (the value of fraction_bits) must be one whole number from 1 to 52"},
        {in_arithmetic("float", "subnormals", 2.0),
         "argument 33 (the value of subnormals) must be true or false (or 1 or 0)"},
        {in_arithmetic("float", "word_bits", 16.0),
         "argument 32 (word_bits) applies to the arithmetic 'fixed' only; the run is in 'float'"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("monitor", mex_layer_real(1, 1, {2.0})); nrhs += 2; },
         "argument 31 (the value of monitor) must be true or false (or 1 or 0)"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("monitor", mex_layer_string("on")); nrhs += 2; },
         "argument 31 (the value of monitor) must be true or false"},
        {[](BatchCall& c, int& nlhs, int& nrhs) { c.option("monitor", mex_layer_real(1, 1, {1.0})); nrhs += 2; nlhs = K + 13; },
         "expected 25 to 37 outputs (the 25 arrays, then up to 8 histories, then the 4 of the monitor), got 38"},
        {[](BatchCall& c, int& nlhs, int& nrhs) { c.option("trace", mex_layer_real(1, 1, {2.0})); nrhs += 2; nlhs = K + 12; },
         "expected 25 to 36 outputs (the 25 arrays, then up to 8 histories, then the 3 of the trace), got 37"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("trace", mex_layer_real(1, 2, {3.0, 2.0})); nrhs += 2; },
         "argument 31 (the value of trace) must be the steps to trace: one or more whole numbers from 1 up, in "
         "increasing order"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("trace", mex_layer_real(1, 1, {0.0})); nrhs += 2; },
         "argument 31 (the value of trace) must be the steps to trace"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("trace", mex_layer_real(1, 0, {})); nrhs += 2; },
         "argument 31 (the value of trace) must be the steps to trace"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("histories", mex_layer_real(1, 2, {1.0, 9.0})); nrhs += 2; },
         "argument 31 (the value of histories) must be the histories to record: one or more whole numbers from 1 "
         "to 8, in the order of the outputs after the arrays"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("histories", mex_layer_real(1, 1, {1.5})); nrhs += 2; },
         "argument 31 (the value of histories) must be the histories to record"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("histories", mex_layer_real(1, 0, {})); nrhs += 2; },
         "argument 31 (the value of histories) must be the histories to record"},
        {[](BatchCall& c, int&, int& nrhs) { c.option("histories", mex_layer_string("theta")); nrhs += 2; },
         "argument 31 (the value of histories) must be the histories to record"},
        {[](BatchCall& c, int&, int& nrhs) {
             // Both values are valid alone, so the refusal can only come from the pair. The
             // message names the two option names, arguments 30 and 32, not their values.
             c.option("trace", mex_layer_real(1, 1, {1.0})).option("monitor", mex_layer_real(1, 1, {1.0}));
             nrhs += 4;
         },
         "argument 30 (trace) and argument 32 (monitor) are separate runs; ask for one of them"},
    };
    for (const Rejection& r : cases) {
        // A fresh call for each case, so a replaced argument or an added option cannot carry over
        // to the next one.
        BatchCall call(first_set(), make_record(T, 1, 1, 0, 3));
        // 33 outputs, the most for a run without monitor or trace. Monitoring raises the limit by
        // 4 to 37 and tracing by 3 to 36, and their cases ask for 38 and 37, one too many each.
        int nlhs = K + BATCH_HISTORY_COUNT;
        // T, the 25 arrays, u, y and w make 29, the smallest count the entry accepts.
        int nrhs = K + 4;  // options add to it
        r.change(call, nlhs, nrhs);
        // Counted after the change, because the replaced arguments and the option arrays are live
        // arrays too. From here on only the entry itself can alter the number.
        const std::int64_t live = mex_layer_live_arrays();
        std::string error;
        call.run(nlhs, error, nrhs);
        // rfind with position 0 tests whether the error begins with the message, so a case may
        // give just the first part of a long text. A call that was wrongly accepted leaves the
        // error empty and fails here as well.
        EXPECT_EQ(error.rfind(r.message, 0), 0U) << "expected: " << r.message << "\n     got: " << error;
        EXPECT_EQ(mex_layer_live_arrays(), live) << r.message << ": a rejected call created outputs";
    }
}

// The same record in each arithmetic, through the entry's options. Every arithmetic runs the
// same estimator, so the parameters agree to the precision of the coarser one; double and wider
// ideal LNS words come closer to one another than the 19-bit words do.
TEST(BatchCalls, TheArithmeticOptionRunsTheSameEstimatorInThatArithmetic)
{
    const ArraySet set = first_set();
    const Record r = make_record(400, 1, 1, 0, 8);
    // Runs a call with K + 1 outputs, the arrays and the theta history, and returns the last row
    // of that history. On request it also hands out the theta array of the returned set. A
    // rejected call is reported and gives an empty vector, so that the missing outputs are not
    // indexed.
    const auto last_theta = [&](BatchCall& call, std::vector<double>* array_theta = nullptr) {
        std::string error;
        const std::vector<MexArrayPtr> out = call.run(K + 1, error);
        EXPECT_EQ(error, "");
        if (out.empty()) {
            return std::vector<double>{};
        }
        if (array_theta != nullptr) {
            *array_theta = mex_layer_values(out[IX_THETA].get());
        }
        const std::vector<double> h = mex_layer_values(out[K + BATCH_THETA].get());
        std::vector<double> last;
        // The history is column-major with one row per sample, so column j ends at (j + 1) *
        // samples - 1. With 400 samples the last row is at 399, 799 and so on.
        for (std::size_t j = 0; j < h.size() / static_cast<std::size_t>(r.samples); ++j) {
            last.push_back(h[(j + 1) * static_cast<std::size_t>(r.samples) - 1]);
        }
        return last;
    };
    // The Euclidean distance of a from b relative to the length of b: 1.1 against 1.0 gives 0.1.
    // The argument order matters, as b is the reference and must have at least as many elements as
    // a. An empty a gives 0 / 0, a NaN, which fails the comparisons below.
    const auto distance = [](const std::vector<double>& a, const std::vector<double>& b) {
        double d = 0.0, size = 0.0;
        for (std::size_t j = 0; j < a.size(); ++j) {
            d += (a[j] - b[j]) * (a[j] - b[j]);
            size += b[j] * b[j];
        }
        return std::sqrt(d / size);
    };
    const auto ideal = [&](double bits) {
        BatchCall call(set, r);
        call.option("arithmetic", mex_layer_string("ideal_lns")).option("fraction_bits", mex_layer_real(1, 1, {bits}));
        return last_theta(call);
    };

    // Four calls on the same set and record that differ only in their options, so a difference in
    // the results comes from the arithmetic.
    BatchCall plain(set, r), lns(set, r), in_double(set, r), ideal_10(set, r);
    lns.option("arithmetic", mex_layer_string("lns"));
    in_double.option("arithmetic", mex_layer_string("double"));
    ideal_10.option("arithmetic", mex_layer_string("ideal_lns"));  // 10 fraction bits unless set
    std::vector<double> double_array_theta;
    const std::vector<double> theta_lns = last_theta(plain);
    const std::vector<double> theta_double = last_theta(in_double, &double_array_theta);
    ASSERT_EQ(theta_lns.size(), theta_double.size());
    EXPECT_EQ(last_theta(lns), theta_lns) << "'lns' is the plug-in's own arithmetic";

    const double lns_off = distance(theta_lns, theta_double);
    // Were the option accepted but ignored, both runs would be the same and the distance exactly
    // 0. The upper bound of 5 % then shows that it is still the same estimator.
    EXPECT_GT(lns_off, 0.0);
    EXPECT_LT(lns_off, 0.05);
    EXPECT_LT(distance(last_theta(ideal_10), theta_double), 0.05);
    // Both distances are taken to the double run. Eight more fraction bits must bring the ideal
    // LNS result closer to it.
    const double off_8 = distance(ideal(8), theta_double), off_16 = distance(ideal(16), theta_double);
    EXPECT_LT(off_16, off_8);
    // Going from 10 to 16 fraction bits makes the grid 2^6 = 64 times finer, so asking for a
    // factor of only 4 leaves room for how rounding errors happen to add up.
    EXPECT_LT(off_16, lns_off / 4) << "16 fraction bits resolve what 10 cannot";

    // The array set of a double run holds that arithmetic's values: numbers off the word grid.
    int off_grid = 0;
    // A number that a word can hold survives the trip to a word and back, and any other comes back
    // changed and counts as 1. One such element is enough to show that the returned array was not
    // forced through words.
    for (const double x : double_array_theta) {
        off_grid += lns_word_to_double(lns_word_from_double(x).word) != x;
    }
    EXPECT_GT(off_grid, 0);
}

}  // namespace
