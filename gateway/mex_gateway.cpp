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

const char* arg_name(const PluginSpec& spec, int k)  // k: 0-based
{
    return k < spec.array_count ? spec.arg_names[k] : "extra";
}

std::int64_t element_count(const mxArray* a)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(mxGetM(a)) * static_cast<std::uint64_t>(mxGetN(a)));
}

// Fills message and returns false when an argument is not a full double array (real or complex).
bool check_array_class(const PluginSpec& spec, int nrhs, const mxArray* prhs[], CheckMessage& message)
{
    for (int k = 0; k < nrhs; ++k) {
        const char* problem = nullptr;
        if (!mxIsDouble(prhs[k])) {
            problem = "is not a double array";
        } else if (mxIsSparse(prhs[k])) {
            problem = "is a sparse array";
        }
        if (problem != nullptr) {
            std::snprintf(message.text, sizeof message.text, "argument %d (%s) %s; expected a full double array",
                          k + 1, arg_name(spec, k), problem);
            return false;
        }
    }
    return true;
}

}  // namespace

void gateway_copy_and_step(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const PluginSpec& spec)
{
    // The host copies the text when it raises the error; the buffer need not outlive the call.
    // Messages do not repeat the plug-in's name: the host shows it with the error.
    CheckMessage message{};
    if (nlhs != nrhs) {
        mexErrMsgTxt(COUNT_MISMATCH);
        return;
    }
    if (spec.array_count < 0 || spec.array_count > GATEWAY_MAX_ARRAYS) {
        std::snprintf(message.text, sizeof message.text, "the plug-in declares %d arrays, at most %d are supported",
                      spec.array_count, GATEWAY_MAX_ARRAYS);
        mexErrMsgTxt(message.text);
        return;
    }
    if (nrhs < spec.array_count) {
        std::snprintf(message.text, sizeof message.text, "expected %d input arrays, got %d",
                      spec.array_count, nrhs);
        mexErrMsgTxt(message.text);
        return;
    }
    if (!check_array_class(spec, nrhs, prhs, message)) {
        mexErrMsgTxt(message.text);
        return;
    }

    const int k_count = spec.array_count;
    const double* inputs[GATEWAY_MAX_ARRAYS] = {};
    std::int64_t counts[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < k_count; ++k) {
        inputs[k] = mxGetPr(prhs[k]);
        counts[k] = element_count(prhs[k]);
    }
    if (spec.check != nullptr && !spec.check(inputs, counts, message)) {
        mexErrMsgTxt(message.text);
        return;
    }

    for (int k = 0; k < nrhs; ++k) {
        const std::size_t m = mxGetM(prhs[k]);
        const std::size_t n = mxGetN(prhs[k]);
        plhs[k] = mxCreateDoubleMatrix(static_cast<mwSize>(m), static_cast<mwSize>(n), mxREAL);
        const std::size_t elements = m * n;
        if (elements > 0) {
            std::memcpy(mxGetPr(plhs[k]), mxGetPr(prhs[k]), elements * sizeof(double));
        }
    }
    double* outputs[GATEWAY_MAX_ARRAYS] = {};
    for (int k = 0; k < k_count; ++k) {
        outputs[k] = mxGetPr(plhs[k]);
    }
    spec.step(outputs);
}
