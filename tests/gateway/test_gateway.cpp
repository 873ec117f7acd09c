// mexFunction's work through our MEX layer: the count error, the argument checks, exact copies.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "array_set.h"
#include "gateway/mex_gateway.h"
#include "mex_layer.h"
#include "probe_calls.h"
#include "skeleton_probe.h"

namespace {

// Compares doubles as integers, because == takes -0.0 and 0.0 for equal and finds a NaN different
// from itself. Only the bits can show that a copy is exact, including the sign of zero and the
// payload of a NaN.
std::vector<std::uint64_t> bit_patterns(const std::vector<double>& v)
{
    std::vector<std::uint64_t> b;
    for (const double x : v) {
        b.push_back(std::bit_cast<std::uint64_t>(x));
    }
    return b;
}

// The inputs of one call, owned; outputs are collected after the call.
struct Call {
    // MexArrayPtr owns the inputs, which live as long as the Call, so a test can still look at
    // them after run.
    std::vector<MexArrayPtr> inputs;
    // Plain pointers, since the gateway writes them through a C array. The destructor gives them
    // back.
    std::vector<mxArray*> outputs;
    std::string identifier;  // of the last error raised

    void add(mxArray* a) { inputs.emplace_back(a); }
    void add_column(const std::vector<double>& v) { add(mex_layer_real(static_cast<mwSize>(v.size()), 1, v)); }

    // Runs the gateway; returns the error text, or "" when the call succeeded.
    std::string run(const PluginSpec& entry, int nlhs)
    {
        // Borrowed pointers in argument order; ownership stays with inputs.
        std::vector<const mxArray*> prhs;
        for (const MexArrayPtr& a : inputs) {
            prhs.push_back(a.get());
        }
        // There is at least one slot even for nlhs = 0, as MEX lets a function set plhs[0] when no
        // output is asked for. The null start value lets a test see that nothing was created. Run
        // a Call once only, since assign drops earlier pointers without destroying their arrays.
        outputs.assign(static_cast<std::size_t>(std::max(nlhs, 1)), nullptr);
        // The layer raises a MEX error as a C++ exception, so a rejected call comes back here and
        // its text is copied out before the exception ends.
        try {
            gateway_copy_and_step(nlhs, outputs.data(), static_cast<int>(prhs.size()), prhs.data(), entry);
        } catch (const MexError& e) {
            identifier = e.identifier;
            return e.what();
        }
        return "";
    }
    // The regular call asks for as many outputs as there are inputs.
    std::string run(const PluginSpec& entry) { return run(entry, static_cast<int>(inputs.size())); }

    ~Call()
    {
        for (mxArray* a : outputs) {
            mxDestroyArray(a);
        }
    }
};

TEST(Gateway, OutputCountDifferentFromInputCountRaisesTheErrorAndCreatesNothing)
{
    // Gives 2, 4 and 0 outputs against three inputs: too few, too many and none.
    for (const int extra_outputs : {-1, 1, -3}) {
        Call call;
        call.add_column({1.0});
        call.add_column({2.0});
        call.add_column({3.0});
        // Counted after the inputs are made, so that equality after the call speaks for the
        // gateway alone.
        const std::int64_t live = mex_layer_live_arrays();
        EXPECT_EQ(call.run(three_array_probe_spec, 3 + extra_outputs), "Define same output arguments as input arg.");
        EXPECT_EQ(call.identifier, "probe3:outputCount") << "the text callers match, under an identifier of its own";
        EXPECT_EQ(mex_layer_live_arrays(), live) << "no output array was created";
        for (mxArray* out : call.outputs) {
            EXPECT_EQ(out, nullptr);
        }
        // A step on this value would have left 2 * 1 + 1 = 3.
        EXPECT_EQ(mex_layer_values(call.inputs[0].get()), std::vector<double>{1.0}) << "the step did not run";
    }
}

TEST(Gateway, RejectedCallsNameTheArgumentAndCreateNothing)
{
    // One call with a single bad array, built by make at the given position among valid ones.
    struct Case {
        int bad_position;  // 1-based; 0: leave the call short by one array
        // A plain function pointer, which the lambdas without captures convert to. It is null for
        // position 0 and is then not called, as k starts at 1.
        mxArray* (*make)();
        const char* message;
    };
    // Position 4 lies beyond the plug-in's three names, which is why the message calls it extra:
    // additional arrays are allowed, but their type is still checked. The 0 x 5 array is a valid
    // double array and fails only in the plug-in's own check.
    const Case cases[] = {
        {0, nullptr, "expected 3 input arrays, got 2"},
        {2, [] { return mex_layer_non_double(1, 1); },
         "argument 2 (beta) is not a double array; expected a full double array"},
        {3, [] { return mex_layer_sparse(2, 2); },
         "argument 3 (gamma) is a sparse array; expected a full double array"},
        {4, [] { return mex_layer_non_double(0, 0); },
         "argument 4 (extra) is not a double array; expected a full double array"},
        {1, [] { return mex_layer_real(0, 5, {}); }, "argument 1 (alpha) has 0 elements, needs one sample = 1"},
    };
    for (const Case& c : cases) {
        Call call;
        // Two arrays for the short call, otherwise three, or four when the bad one is the fourth.
        const int arrays = c.bad_position == 0 ? 2 : std::max(3, c.bad_position);
        for (int k = 1; k <= arrays; ++k) {
            call.add(k == c.bad_position ? c.make() : mex_layer_real(1, 1, {double(k)}));
        }
        const std::int64_t live = mex_layer_live_arrays();
        EXPECT_EQ(call.run(three_array_probe_spec), c.message);
        // The count error and the plug-in's rejection share this identifier with the type errors.
        EXPECT_EQ(call.identifier, "probe3:argument") << c.message;
        EXPECT_EQ(mex_layer_live_arrays(), live) << c.message;
    }
}

TEST(Gateway, CopiesEveryArrayBitForBitAndNeverWritesTheInputs)
{
    // NaNs that differ only in their bits: a quiet one with a payload, a signalling one and a
    // negative one. Arithmetic on the way could change them, while a plain copy of the bytes does
    // not.
    const double qnan_payload = std::bit_cast<double>(0x7FF8000000001234ULL);
    const double snan = std::bit_cast<double>(0x7FF0000000000001ULL);
    const double neg_nan = std::bit_cast<double>(0xFFF80000DEADBEEFULL);
    const std::vector<double> alpha{-0.0, 4.0}, beta{0.0, -0.0, qnan_payload, snan, neg_nan, 5e-324},
        extra{std::numeric_limits<double>::infinity(), -0.0};
    Call call;
    call.add(mex_layer_real(1, 2, alpha));
    call.add(mex_layer_real(2, 3, beta));
    call.add(mex_layer_real(0, 3, {}));  // gamma: empty, 0 x 3
    call.add(mex_layer_real(1, 2, extra));
    call.add(mex_layer_real(4, 0, {}));  // an empty extra array
    ASSERT_EQ(call.run(three_array_probe_spec), "");
    ASSERT_EQ(call.outputs.size(), 5U);
    // The empty arrays are 0 x 3 and 4 x 0, so an output that kept only the element count would
    // fail here.
    const std::size_t rows[] = {1, 2, 0, 1, 4}, cols[] = {2, 3, 3, 2, 0};
    for (std::size_t k = 0; k < 5; ++k) {
        ASSERT_NE(call.outputs[k], nullptr);
        EXPECT_EQ(mxGetM(call.outputs[k]), rows[k]) << "output " << k + 1;
        EXPECT_EQ(mxGetN(call.outputs[k]), cols[k]) << "output " << k + 1;
        EXPECT_EQ(mex_layer_imag(call.outputs[k]), nullptr) << "outputs are real";
        // A separate array, because the step works in place and must not reach the caller's data.
        EXPECT_NE(call.outputs[k], call.inputs[k].get());
    }
    EXPECT_EQ(bit_patterns(mex_layer_values(call.outputs[0])), bit_patterns({1.0, 4.0})) << "the step: 2 * -0 + 1";
    EXPECT_EQ(bit_patterns(mex_layer_values(call.outputs[1])), bit_patterns(beta));
    EXPECT_EQ(bit_patterns(mex_layer_values(call.outputs[3])), bit_patterns(extra));
    // Still -0.0 by its bits, although the step turned the copy into 1.0.
    EXPECT_EQ(bit_patterns(mex_layer_values(call.inputs[0].get())), bit_patterns(alpha)) << "input untouched";
    EXPECT_EQ(bit_patterns(mex_layer_values(call.inputs[1].get())), bit_patterns(beta));
}

TEST(Gateway, ComplexArgumentsAreAcceptedWithOnlyTheRealPartCopied)
{
    Call call;
    call.add(mex_layer_complex(1, 2, {3.0, -0.0}, {7.0, 8.0}));
    call.add(mex_layer_complex(1, 1, {5.0}, {-1.0}));
    call.add_column({6.0});
    ASSERT_EQ(call.run(three_array_probe_spec), "");
    // 2 * 3 + 1 = 7 in the first element; the second is outside the step and keeps its negative
    // zero.
    EXPECT_EQ(bit_patterns(mex_layer_values(call.outputs[0])), bit_patterns({7.0, -0.0}));
    EXPECT_EQ(mex_layer_values(call.outputs[1]), std::vector<double>{5.0});
    EXPECT_EQ(mex_layer_imag(call.outputs[1]), nullptr);
    // The input still has its imaginary part, so the real copy was not made by stripping the
    // input.
    EXPECT_EQ(mex_layer_imag(call.inputs[1].get())[0], -1.0);
}

TEST(Gateway, AStepThroughTheGatewayEqualsTheHarnessBitForBit)
{
    StateFields f = probe_fields(2, 1, 1, 1);
    f.y_difference = 1;
    f.interleave = 1;
    ArraySet in = probe_inputs(f);
    // Replaces the zero samples by values that show a loss: a rounded fraction, a negative zero
    // and a NaN with a payload.
    in[0] = {0.1};
    in[1] = {-0.0};
    in[2] = {std::bit_cast<double>(0x7FF800000000ABCDULL)};
    // Two elements to match u_length = 2, in place of the sentinels.
    in[9] = {1.5, 2.5};
    in.add({42.0, -0.0});  // an extra array comes back as it went in
    // The harness runs the same plug-in without the MEX layer, and its outputs serve as the
    // reference.
    const HarnessResult expected = harness_call(skeleton_probe_spec, in);
    ASSERT_TRUE(expected.ok) << expected.error;

    Call call;
    for (const ShapedArray& given : in.arrays) {
        const ShapedArray a = array_shape(given);
        call.add(mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
    }
    ASSERT_EQ(call.run(skeleton_probe_spec), "");
    for (std::size_t k = 0; k < in.size(); ++k) {
        EXPECT_EQ(bit_patterns(mex_layer_values(call.outputs[k])), bit_patterns(expected.outputs[k])) << "array " << k + 1;
    }
    // Index 16 is the 17th array, one past the plug-in's own, and both paths have to carry it
    // through.
    EXPECT_EQ(bit_patterns(expected.outputs[16]), bit_patterns({42.0, -0.0}));
}

TEST(Gateway, ARejectionOfThePluginsCheckReachesTheCallerUnchanged)
{
    StateFields f = probe_fields(2, 0, 0, 0);
    ArraySet in = probe_inputs(f);
    // The fields stay valid and only the array is too short, so it is the plug-in's check that
    // refuses the call.
    in[9] = {1.0};  // u_line shorter than u_length = 2
    const HarnessResult expected = harness_call(skeleton_probe_spec, in);
    ASSERT_FALSE(expected.ok);
    EXPECT_EQ(expected.error, "argument 10 (u_line) has 1 elements, needs u_length = 2 (StateVector element 3)");

    Call call;
    for (const ShapedArray& given : in.arrays) {
        const ShapedArray a = array_shape(given);
        call.add(mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
    }
    const std::int64_t live = mex_layer_live_arrays();
    // Both routes must give the same text, with nothing added or cut by the gateway.
    EXPECT_EQ(call.run(skeleton_probe_spec), expected.error);
    EXPECT_EQ(mex_layer_live_arrays(), live);
}

TEST(Harness, ArraySetFilesKeepShapesAndBits)
{
    ArraySet s;
    // The signalling NaN and the negative zero would not survive a detour through text or
    // arithmetic, and the 0 x 4 array has a shape but no data.
    s.add(2, 3, {1, -0.0, std::bit_cast<double>(0x7FF0000000000001ULL), 4, 5, 6});
    s.add(0, 4, {});
    s.add({std::bit_cast<double>(0xFFF8000000000042ULL)});
    const std::string path = ::testing::TempDir() + "array_set_roundtrip.bin";
    std::string error;
    ASSERT_TRUE(write_array_set_file(path, s, error)) << error;
    ArraySet back;
    ASSERT_TRUE(read_array_set_file(path, back, error)) << error;
    ASSERT_EQ(back.size(), s.size());
    for (std::size_t k = 0; k < s.size(); ++k) {
        EXPECT_EQ(back.arrays[k].rows, s.arrays[k].rows);
        EXPECT_EQ(back.arrays[k].cols, s.arrays[k].cols);
        EXPECT_EQ(bit_patterns(back[k]), bit_patterns(s[k]));
    }
    // A file that cannot be opened is reported by the return value.
    EXPECT_FALSE(read_array_set_file(path + ".missing", back, error));
}

}  // namespace
