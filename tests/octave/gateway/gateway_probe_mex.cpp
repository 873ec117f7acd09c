// The skeleton probe plug-in as a MEX file, so that the gateway runs in a real host.
#include "gateway/mex_gateway.h"
#include "tests/gateway/skeleton_probe.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_copy_and_step(nlhs, plhs, nrhs, prhs, skeleton_probe_spec);
}
