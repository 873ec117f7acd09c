// The estim_b_run MEX entry: a whole record of estim_b steps in one call.
#include "mex.h"

#include "estim_b/estim_b_step.h"
#include "gateway/mex_gateway.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_batch_run(nlhs, plhs, nrhs, prhs, estim_b_batch);
}
