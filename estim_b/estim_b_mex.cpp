// The estim_b MEX entry: 31 arrays in, 31 out.
#include "mex.h"

#include "estim_b/estim_b_step.h"
#include "gateway/mex_gateway.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_copy_and_step(nlhs, plhs, nrhs, prhs, estim_b_plugin);
}
