// estim_copy: the gateway's part of a call and nothing else. It takes any number of arrays,
// copies each into a new output as a plug-in call does, checks nothing beyond the array class
// and runs no step: the reference against which the Octave benchmark sets one plug-in call.
#include "mex.h"

#include "gateway/mex_gateway.h"

namespace {

void no_step(double* const*) {}

// No arrays of its own: every argument counts as an extra one, copied like the others.
const PluginSpec copy_only{"estim_copy", 0, nullptr, nullptr, no_step};

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    gateway_copy_and_step(nlhs, plhs, nrhs, prhs, copy_only);
}
