// The MEX entry shared by the plug-ins. Only this header and the gateway source see mex.h.
#pragma once

#include "mex.h"

#include "gateway/plugin.h"

// Count check, input checks, a bit-exact copy of every input into a new output, one step.
void gateway_copy_and_step(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const PluginSpec& spec);
