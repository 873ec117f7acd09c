// The estim_a_run MEX entry: a whole record of estim_a steps in one call.
#include "mex.h"

#include "estim_a/estim_a_step.h"
#include "gateway/mex_gateway.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_batch_run(nlhs, plhs, nrhs, prhs, estim_a_batch);
}
