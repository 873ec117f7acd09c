// The MEX entry shared by the plug-ins: checks, a bit-exact copy of every input, one step in place.
// Uses only calls that every host provides; compiled against the host's own mex.h.
#include "gateway/mex_gateway.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* COUNT_MISMATCH = "Define same output arguments as input arg.";

// The K pointers and counts live on the stack: a call allocates nothing but its outputs, and
// holds nothing that a host unwinding the error by a long jump would have to destroy.
constexpr int GATEWAY_MAX_ARRAYS = 64;

// Doubles a batch run's memo may hold: two per converted element, 16 GiB at most; the memo
// converts what it finds no room for.
constexpr std::int64_t BATCH_MEMO_BUDGET = std::int64_t{1} << 31;

const char* arg_name(const PluginSpec& entry, int k)  // k: 0-based
{
    return k < entry.array_count ? entry.arg_names[k] : "extra";
}

std::int64_t element_count(const mxArray* a)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(mxGetM(a)) * static_cast<std::uint64_t>(mxGetN(a)));
}

// Why an argument is not a full double array (real or complex), or null when it is one.
const char* array_class_problem(const mxArray* a)
{
    if (!mxIsDouble(a)) {
        return "is not a double array";
    }
    if (mxIsSparse(a)) {
        return "is a sparse array";
    }
    return nullptr;
}

bool fail_array_class(int arg, const char* name, const char* problem, CheckMessage& message)
{
    std::snprintf(message.text, sizeof message.text, "argument %d (%s) %s; expected a full double array", arg, name,
                  problem);
    return false;
}

// Fills message and returns false when an argument is not a full double array.
bool check_array_class(const PluginSpec& entry, int nrhs, const mxArray* prhs[], CheckMessage& message)
{
    for (int k = 0; k < nrhs; ++k) {
        if (const char* problem = array_class_problem(prhs[k])) {
            return fail_array_class(k + 1, arg_name(entry, k), problem, message);
        }
    }
    return true;
}

// A new real array of the shape of a, holding a bit-exact copy of its real data.
mxArray* copy_of(const mxArray* a)
{
    const std::size_t m = mxGetM(a);
    const std::size_t n = mxGetN(a);
    mxArray* out = mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), mxREAL);
    const std::size_t elements = m * n;
    if (elements > 0) {
        std::memcpy(mxGetPr(out), mxGetPr(a), elements * sizeof(double));
    }
    return out;
}

// Names of the arguments of a batch call: T, the plug-in's arrays, u, y, w. k: 0-based.
const char* batch_arg_name(const BatchSpec& entry, int k)
{
    constexpr const char* signal_names[3] = {"u", "y", "w"};
    const int arrays = entry.plugin->array_count;
    if (k == 0) {
        return "T";
    }
    return k <= arrays ? entry.plugin->arg_names[k - 1] : signal_names[k - arrays - 1];
}

// Every check of a batch call, in the order of its arguments; fills the record's length and
// StateVector fields. Nothing is created before all have passed.
bool check_batch_call(int nlhs, int nrhs, const mxArray* prhs[], const BatchSpec& entry, std::int64_t& samples,
                      CheckMessage& message)
{
    const int arrays = entry.plugin->array_count;
    const int inputs = arrays + 4;
    if (arrays < 0 || arrays > GATEWAY_MAX_ARRAYS) {
        std::snprintf(message.text, sizeof message.text, "the plug-in declares %d arrays, at most %d are supported",
                      arrays, GATEWAY_MAX_ARRAYS);
        return false;
    }
    if (nrhs != inputs) {
        std::snprintf(message.text, sizeof message.text,
                      "expected %d input arguments (T, the %d arrays of %s, u, y, w), got %d", inputs, arrays,
                      entry.plugin->name, nrhs);
        return false;
    }
    if (nlhs < arrays || nlhs > arrays + BATCH_HISTORY_COUNT) {
        std::snprintf(message.text, sizeof message.text,
                      "expected %d to %d outputs (the %d arrays, then up to %d histories), got %d", arrays,
                      arrays + BATCH_HISTORY_COUNT, arrays, BATCH_HISTORY_COUNT, nlhs);
        return false;
    }
    for (int k = 0; k < nrhs; ++k) {
        if (const char* problem = array_class_problem(prhs[k])) {
            return fail_array_class(k + 1, batch_arg_name(entry, k), problem, message);
        }
    }
    if (!batch_check_samples(mxGetPr(prhs[0]), element_count(prhs[0]), samples, message)) {
        return false;
    }
    const double* data[GATEWAY_MAX_ARRAYS] = {};
    std::int64_t counts[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < arrays; ++k) {
        data[k] = mxGetPr(prhs[k + 1]);
        counts[k] = element_count(prhs[k + 1]);
    }
    message.argument_offset = 1;  // the plug-in numbers its arrays from 1; here T comes first
    if (entry.plugin->check != nullptr && !entry.plugin->check(data, counts, message)) {
        return false;
    }
    ArgumentShape shapes[3] = {};
    for (int s = 0; s < 3; ++s) {
        const mxArray* a = prhs[arrays + 1 + s];
        shapes[s] = {static_cast<std::int64_t>(mxGetM(a)), static_cast<std::int64_t>(mxGetN(a))};
    }
    const StateFields f = batch_state_fields(entry, data);
    return batch_check_new_samples(entry, f, samples, counts, message) &&
           batch_check_signals(entry, f, samples, shapes, message);
}

}  // namespace

void gateway_copy_and_step(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const PluginSpec& entry)
{
    // The host copies the text when it raises the error; the buffer need not outlive the call.
    // Messages do not repeat the plug-in's name: the host shows it with the error.
    CheckMessage message{};
    if (nlhs != nrhs) {
        mexErrMsgTxt(COUNT_MISMATCH);
        return;
    }
    if (entry.array_count < 0 || entry.array_count > GATEWAY_MAX_ARRAYS) {
        std::snprintf(message.text, sizeof message.text, "the plug-in declares %d arrays, at most %d are supported",
                      entry.array_count, GATEWAY_MAX_ARRAYS);
        mexErrMsgTxt(message.text);
        return;
    }
    if (nrhs < entry.array_count) {
        std::snprintf(message.text, sizeof message.text, "expected %d input arrays, got %d",
                      entry.array_count, nrhs);
        mexErrMsgTxt(message.text);
        return;
    }
    if (!check_array_class(entry, nrhs, prhs, message)) {
        mexErrMsgTxt(message.text);
        return;
    }

    const int k_count = entry.array_count;
    const double* inputs[GATEWAY_MAX_ARRAYS] = {};
    std::int64_t counts[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < k_count; ++k) {
        inputs[k] = mxGetPr(prhs[k]);
        counts[k] = element_count(prhs[k]);
    }
    if (entry.check != nullptr && !entry.check(inputs, counts, message)) {
        mexErrMsgTxt(message.text);
        return;
    }

    for (int k = 0; k < nrhs; ++k) {
        plhs[k] = copy_of(prhs[k]);
    }
    double* outputs[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < k_count; ++k) {
        outputs[k] = mxGetPr(plhs[k]);
    }
    entry.step(outputs);
}

void gateway_batch_run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const BatchSpec& entry)
{
    CheckMessage message{};
    std::int64_t samples = 0;
    if (!check_batch_call(nlhs, nrhs, prhs, entry, samples, message)) {
        mexErrMsgTxt(message.text);
        return;
    }
    const int arrays = entry.plugin->array_count;
    double* data[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < arrays; ++k) {
        plhs[k] = copy_of(prhs[k + 1]);
        data[k] = mxGetPr(plhs[k]);
    }
    const std::int32_t n = batch_state_fields(entry, data).regressor_length;
    double* histories[BATCH_HISTORY_COUNT] = {};
    for (int h = 0; h < nlhs - arrays; ++h) {
        plhs[arrays + h] = mxCreateDoubleMatrix(static_cast<mwSize>(samples),
                                                static_cast<mwSize>(batch_history_width(h, n)), mxREAL);
        histories[h] = mxGetPr(plhs[arrays + h]);
    }
    const BatchSignals signals{samples, mxGetPr(prhs[arrays + 1]), mxGetPr(prhs[arrays + 2]),
                               mxGetPr(prhs[arrays + 3])};
    // The memo takes room for the arrays the steps convert, as the first step converts them. No
    // host call comes between the reservations and their release.
    BatchMemoRoom room;
    room.budget = BATCH_MEMO_BUDGET;
    ConversionMemo memo;
    conversion_memo_start_reserving(memo, batch_memo_reserve, &room);
    batch_run(entry, data, signals, histories, &memo);
    batch_memo_release(room);
}
