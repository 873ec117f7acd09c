// The MEX entry shared by the plug-ins. Only this header and the gateway source see mex.h.
#pragma once

#include "mex.h"

#include "gateway/batch.h"
#include "gateway/plugin.h"

// Count check, input checks, a bit-exact copy of every input into a new output, one step.
void gateway_copy_and_step(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const PluginSpec& entry);

// A whole record in one call: [c{1..K}, histories...] = NAME(T, c{1..K}, u, y, w). The same
// checks as one call of the plug-in, and those of T and the signals, all before any output is
// created; then T steps on copies of the arrays, recording the histories requested (K to K + 8
// outputs, in BatchHistory order). With the option 'monitor', 1 up to 4 more outputs follow, the
// monitor's tables (gateway/batch_observe.h); with 'trace', steps up to 3, the trace's tables and
// the golden-vector file's text (gateway/trace_check.h). The form [ok, line, message] =
// NAME('check_trace', bytes) checks such a file instead of running a record.
void gateway_batch_run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], const BatchSpec& entry);
