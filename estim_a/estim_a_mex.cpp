// The estim_a MEX entry: 25 arrays in, 25 out.
#include "mex.h"

#include "estim_a/estim_a_step.h"
#include "gateway/mex_gateway.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_copy_and_step(nlhs, plhs, nrhs, prhs, estim_a_plugin);
}
