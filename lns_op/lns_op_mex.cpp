// MEX entry of lns_op: describes the arguments to lns_op_check, creates the results, runs the loop.
#include <cstddef>

#include "mex.h"

#include "lns_op/lns_op.h"

namespace {

// Operand i (0: a, 1: b) as lns_op_check sees it; dims receives the dimensions.
LnsOpOperand describe_operand(const mxArray* x, std::size_t (&dims)[LNS_OP_MAX_DIMS])
{
    const std::size_t dim_count = static_cast<std::size_t>(mxGetNumberOfDimensions(x));
    const mwSize* d = mxGetDimensions(x);
    for (std::size_t i = 0; i < dim_count && i < LNS_OP_MAX_DIMS; ++i) dims[i] = static_cast<std::size_t>(d[i]);
    const bool real_double = mxIsDouble(x) && !mxIsComplex(x) && !mxIsSparse(x);
    return {real_double, static_cast<std::size_t>(mxGetNumberOfElements(x)), dim_count, dims};
}

// Argument 1 as lns_op_check sees it: text only for a character row (or ''). The NUL is found in
// the array itself, since the C string would end at it.
LnsOpName describe_name(int nrhs, const mxArray* const prhs[], char*& text)
{
    text = nullptr;
    if (nrhs < 1 || !mxIsChar(prhs[0]) || mxGetNumberOfDimensions(prhs[0]) != 2 || mxGetM(prhs[0]) > 1) {
        return {nullptr, 0};
    }
    // The name is read at whatever length the array has: into a fixed buffer a longer text would
    // not be written at all by some hosts. The host frees the copy if the call is left by an error.
    text = mxArrayToString(prhs[0]);
    const mxChar* chars = mxGetChars(prhs[0]);
    const std::size_t n = static_cast<std::size_t>(mxGetNumberOfElements(prhs[0]));
    std::size_t nul_position = 0;
    for (std::size_t i = 0; i < n && nul_position == 0; ++i) {
        if (chars[i] == 0) nul_position = i + 1;
    }
    return {text, nul_position};
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    char* op_text = nullptr;
    const LnsOpName op_name = describe_name(nrhs, prhs, op_text);
    std::size_t dims[2][LNS_OP_MAX_DIMS] = {};
    LnsOpOperand operands[2] = {};
    for (int i = 0; i < 2 && i + 1 < nrhs; ++i) operands[i] = describe_operand(prhs[i + 1], dims[i]);

    LnsOpCall call{};
    char message[LNS_OP_MESSAGE_SIZE];
    const bool accepted = lns_op_check(nlhs, nrhs, op_name, operands, call, message);
    mxFree(op_text);
    const double* b = accepted && call.operand_count == 2 ? mxGetPr(prhs[2]) : nullptr;
    if (!accepted || !lns_op_check_values(call, mxGetPr(prhs[1]), b, message)) {
        mexErrMsgIdAndTxt("lns_op:argument", "%s", message);
        return;
    }

    const mxArray* shape = prhs[1 + call.shape_from];
    const mwSize dim_count = mxGetNumberOfDimensions(shape);
    const mwSize* shape_dims = mxGetDimensions(shape);
    plhs[0] = mxCreateNumericArray(dim_count, shape_dims, mxDOUBLE_CLASS, mxREAL);
    double* s = nullptr;
    if (nlhs == 2) {
        plhs[1] = mxCreateNumericArray(dim_count, shape_dims, mxDOUBLE_CLASS, mxREAL);
        s = mxGetPr(plhs[1]);
    }
    lns_op_run(call, mxGetPr(prhs[1]), b, mxGetPr(plhs[0]), s);
}
