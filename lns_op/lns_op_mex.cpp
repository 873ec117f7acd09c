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

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // The name is read at whatever length the array has: into a fixed buffer a longer text would
    // not be written at all by some hosts. The host frees the copy if the call is left by an error.
    char* op_name = nrhs >= 1 && mxIsChar(prhs[0]) ? mxArrayToString(prhs[0]) : nullptr;
    std::size_t dims[2][LNS_OP_MAX_DIMS] = {};
    LnsOpOperand operands[2] = {};
    for (int i = 0; i < 2 && i + 1 < nrhs; ++i) operands[i] = describe_operand(prhs[i + 1], dims[i]);

    LnsOpCall call{};
    char message[LNS_OP_MESSAGE_SIZE];
    const bool accepted = lns_op_check(nlhs, nrhs, op_name, operands, call, message);
    mxFree(op_name);
    if (!accepted) {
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
    const double* b = call.operand_count == 2 ? mxGetPr(prhs[2]) : nullptr;
    lns_op_run(call, mxGetPr(prhs[1]), b, mxGetPr(plhs[0]), s);
}
