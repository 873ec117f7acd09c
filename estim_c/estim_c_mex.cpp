// The estim_c MEX entry: the gateway copies the 26 arrays and runs one step on the copies.
#include "mex.h"

#include "gateway/mex_gateway.h"
#include "estim_c/estim_c_step.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_copy_and_step(nlhs, plhs, nrhs, prhs, estim_c_plugin);
}
