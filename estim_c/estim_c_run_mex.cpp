// The estim_c_run MEX entry: a whole record of estim_c steps in one call.
#include "mex.h"

#include "estim_c/estim_c_step.h"
#include "gateway/mex_gateway.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_batch_run(nlhs, plhs, nrhs, prhs, estim_c_batch);
}
