// libFuzzer target: one plug-in's mexFunction (or, with FUZZ_BATCH, its batch entry's), through
// our MEX layer, on any decoded call.
//
// A call must either run or raise our layer's MexError with a message that names the argument, and
// never touch memory outside its arrays (every array is its own heap block of exactly its
// size, so AddressSanitizer sees one element past the end). Beyond that, a call that runs
// must leave its inputs unchanged, give the same bits when repeated, and produce outputs that
// the plug-in accepts as the inputs of the next call, as a script's loop passes them back.
// And a NaN in an array the estimator converts, which runs as the word of -1.0, must not run
// unreported: the monitor must count it as an invalid conversion at the first step (the batch
// entry run again with 'monitor', a single step monitored beside the call).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_call.h"
#include "fuzz_input.h"
#include "gateway/batch.h"
#include "gateway/batch_layout.h"
#include "gateway/batch_observe.h"
#include "mex.h"
#include "mex_layer.h"

#ifndef FUZZ_PLUGIN_NAME
#error "FUZZ_PLUGIN_NAME names the plug-in linked into this target"
#endif
#ifndef FUZZ_BATCH_ENTRY
#error "FUZZ_BATCH_ENTRY names the BatchSpec of the plug-in linked into this target"
#endif

extern const BatchSpec FUZZ_BATCH_ENTRY;

namespace {

constexpr const char* COUNT_MISMATCH = "Define same output arguments as input arg.";

[[noreturn]] void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "%s: %s %s\n", FUZZ_PLUGIN_NAME, what, detail.c_str());
    std::abort();
}

mxArray* make_array(const FuzzArray& a)
{
    const auto m = static_cast<mwSize>(a.rows);
    const auto n = static_cast<mwSize>(a.cols);
    switch (a.kind) {
    case FuzzArrayKind::complex: return mex_layer_complex(m, n, a.values, a.values);
    case FuzzArrayKind::sparse: return mex_layer_sparse(m, n);
    case FuzzArrayKind::non_double: return mex_layer_non_double(m, n);
    case FuzzArrayKind::real: break;
    }
    return mex_layer_real(m, n, a.values);
}

// The count error, the short call, or "argument <k> (<name>) ..." with k one of the call's.
bool names_what_is_wrong(const std::string& text, std::size_t input_count)
{
    if (text == COUNT_MISMATCH || text.rfind("expected ", 0) == 0) {
        return true;
    }
    unsigned long k = 0;
    char name[64] = {};
    if (std::sscanf(text.c_str(), "argument %lu (%63[^)])", &k, name) != 2) {
        return false;
    }
    return k >= 1 && k <= input_count && name[0] != '\0' && text.size() > std::strlen("argument 1 () ") + std::strlen(name);
}

struct Arrays {
    std::vector<MexArrayPtr> owned;
    std::vector<const mxArray*> handles;
};

Arrays make_inputs(const FuzzCall& call)
{
    Arrays in;
    for (const FuzzArray& a : call.arrays) {
        in.owned.emplace_back(make_array(a));
        in.handles.push_back(in.owned.back().get());
    }
    return in;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// One call. ok: outputs filled (owned); otherwise error holds the text and no output exists.
Outcome call_plugin(int nlhs, const std::vector<const mxArray*>& inputs)
{
    Outcome out = fuzz_call(nlhs, inputs);
    if (!out.foreign.empty()) {
        fail("raised something other than a MEX error:", out.foreign);
    }
    if (!out.ok) {
        if (out.left_behind) {
            fail("left arrays behind after the error", out.error);
        }
        if (!names_what_is_wrong(out.error, inputs.size())) {
            fail("raised a message that names no argument:", out.error);
        }
    }
    return out;
}

// Where output k comes from: input k of a plug-in call; input k + 1 of a batch call, whose
// first argument is the record length and whose outputs after the K arrays are histories.
#ifdef FUZZ_BATCH
constexpr std::size_t SOURCE_OFFSET = 1;
#else
constexpr std::size_t SOURCE_OFFSET = 0;
#endif

std::size_t arrays_passed_back(const std::vector<const mxArray*>& inputs)
{
#ifdef FUZZ_BATCH
    static_cast<void>(inputs);
    return FUZZ_ARRAY_COUNT;
#else
    return inputs.size();
#endif
}

void expect_outputs(const Outcome& out, const std::vector<const mxArray*>& inputs)
{
    for (std::size_t k = 0; k < out.outputs.size(); ++k) {
        if (out.outputs[k] == nullptr && !(k == 0 && inputs.empty())) {
            fail("ran but left output", std::to_string(k + 1) + " unset");
        }
    }
    for (std::size_t k = 0; k < arrays_passed_back(inputs); ++k) {
        const mxArray* o = out.outputs[k].get();
        const mxArray* i = inputs[k + SOURCE_OFFSET];
        if (mxGetM(o) != mxGetM(i) || mxGetN(o) != mxGetN(i)) {
            fail("output does not have the shape of its input, output", std::to_string(k + 1));
        }
    }
}

// The call a script makes next: the same arguments with the arrays replaced by the outputs.
std::vector<const mxArray*> next_call(const Outcome& out, std::vector<const mxArray*> inputs)
{
    for (std::size_t k = 0; k < arrays_passed_back(inputs); ++k) {
        inputs[k + SOURCE_OFFSET] = out.outputs[k].get();
    }
    return inputs;
}

// The first converted argument (0-based position in the plug-in's call) with a NaN among the
// elements the estimator converts, or -1. arrays: the K arrays of a call that ran.
int first_converted_nan(const std::vector<std::vector<double>>& arrays)
{
    const PluginLayout& layout = *FUZZ_BATCH_ENTRY.plugin->layout;
    const std::vector<double>& sv = arrays[static_cast<std::size_t>(layout.state_arg - 1)];
    const StateFields f = unpack_state(sv.data(), static_cast<int>(sv.size()));
    for (int p = 1; p <= layout.array_count; ++p) {
        if (!batch_argument_is_converted(FUZZ_BATCH_ENTRY, p)) {
            continue;
        }
        const std::vector<double>& a = arrays[static_cast<std::size_t>(p - 1)];
        const std::int64_t converted = extent_elements(layout, argument_row(layout, p)->extent, f);
        for (std::int64_t i = 0; i < converted && i < static_cast<std::int64_t>(a.size()); ++i) {
            if (std::isnan(a[static_cast<std::size_t>(i)])) {
                return p - 1;
            }
        }
    }
    return -1;
}

// Invalid conversions from doubles and the step of the first, as a monitored run counted them.
struct InvalidConversions {
    double count = 0, first_step = 0;
};

#ifdef FUZZ_BATCH
// The batch call run again with 'monitor', 1: its count and first-step tables.
InvalidConversions monitored_conversions(std::vector<const mxArray*> inputs)
{
    const MexArrayPtr name(mex_layer_string(BATCH_OPTION_NAMES[BATCH_OPTION_MONITOR]));
    const MexArrayPtr on(mxCreateDoubleScalar(1.0));
    inputs.push_back(name.get());
    inputs.push_back(on.get());
    const Outcome out = call_plugin(FUZZ_ARRAY_COUNT + BATCH_HISTORY_COUNT + 2, inputs);
    if (!out.ok) {
        fail("rejected its own call with 'monitor', 1:", out.error);
    }
    const int at = static_cast<int>(OpKind::from_double) + static_cast<int>(LnsStatus::invalid) * OP_KIND_COUNT;
    return {mex_layer_values(out.outputs[FUZZ_ARRAY_COUNT + BATCH_HISTORY_COUNT].get())[static_cast<std::size_t>(at)],
            mex_layer_values(out.outputs[FUZZ_ARRAY_COUNT + BATCH_HISTORY_COUNT + 1].get())[static_cast<std::size_t>(at)]};
}
#else
// The step monitored on copies of the arrays, each its own heap block of its size.
InvalidConversions monitored_conversions(std::vector<std::vector<double>> arrays)
{
    std::vector<double*> data;
    for (std::vector<double>& a : arrays) {
        data.push_back(a.empty() ? nullptr : a.data());
    }
    MonitorRecord record;
    FUZZ_BATCH_ENTRY.steps->step(LnsArithmetic{}, &record, data.data(), nullptr);
    const KindRecord& k = record.kinds[static_cast<int>(OpKind::from_double)];
    const auto invalid = static_cast<std::size_t>(LnsStatus::invalid);
    return {static_cast<double>(k.count[invalid]), static_cast<double>(k.first_step[invalid])};
}
#endif

// A call that ran with a NaN in a converted array: the monitor must say so at step 1.
void expect_nan_reported(const std::vector<const mxArray*>& inputs)
{
    const PluginLayout& layout = *FUZZ_BATCH_ENTRY.plugin->layout;
    std::vector<std::vector<double>> arrays;
    for (int k = 0; k < layout.array_count; ++k) {
        arrays.push_back(mex_layer_values(inputs[static_cast<std::size_t>(k) + SOURCE_OFFSET]));
    }
#ifdef FUZZ_BATCH
    if (mxGetPr(inputs[0])[0] < 1) {
        return;  // no step runs, nothing is converted
    }
#endif
    const int nan_at = first_converted_nan(arrays);
    if (nan_at < 0) {
        return;
    }
#ifdef FUZZ_BATCH
    const InvalidConversions seen = monitored_conversions(inputs);
#else
    const InvalidConversions seen = monitored_conversions(arrays);
#endif
    if (seen.count < 1 || seen.first_step != 1) {
        fail("ran a NaN in a converted array unreported, argument",
             std::to_string(nan_at + 1) + " (" + FUZZ_BATCH_ENTRY.plugin->arg_names[nan_at] + ")");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzCall call = decode_fuzz_call(data, size);
    const Arrays in = make_inputs(call);

    const Outcome first = call_plugin(call.output_count, in.handles);
    for (std::size_t k = 0; k < call.arrays.size(); ++k) {
        if (call.arrays[k].kind != FuzzArrayKind::sparse && call.arrays[k].kind != FuzzArrayKind::non_double &&
            !same_bits(mex_layer_values(in.handles[k]), call.arrays[k].values)) {
            fail("wrote into input argument", std::to_string(k + 1));
        }
    }
    if (!first.ok) {
        return 0;
    }
    expect_outputs(first, in.handles);
    expect_nan_reported(in.handles);

    // Nothing carries over between calls: the same inputs give the same bits.
    const Outcome again = call_plugin(call.output_count, in.handles);
    if (!again.ok) {
        fail("rejected a call it had just run:", again.error);
    }
    expect_outputs(again, in.handles);
    for (std::size_t k = 0; k < first.outputs.size() && first.outputs[k] != nullptr; ++k) {
        if (!same_bits(mex_layer_values(first.outputs[k].get()), mex_layer_values(again.outputs[k].get()))) {
            fail("gave other bits on a repeated call, output", std::to_string(k + 1));
        }
    }

    // A script passes the arrays back as the next call: the plug-in must take them.
    const Outcome next = call_plugin(call.output_count, next_call(first, in.handles));
    if (!next.ok) {
        fail("rejected the outputs of its own step as the next call:", next.error);
    }
    return 0;
}
