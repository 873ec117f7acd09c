// Estimator B step driver: one sample step on the 31 arrays of an estim_b call.
#pragma once

#include "gateway/batch.h"
#include "gateway/plugin.h"

inline constexpr int ESTIM_B_ARRAY_COUNT = 31;

// data[k]: argument k + 1 of the call, already copied; every array holds at least the
// elements that estim_b_plugin.check requires.
void estim_b_step(double* const* data);

// The same step, converting through the memo of a run of steps (null: as estim_b_step).
void estim_b_step_with_memo(double* const* data, ConversionMemo* memo);

// Name, array count, argument names, checks and step of the estim_b plug-in.
extern const PluginSpec estim_b_plugin;

// The whole-record entry estim_b_run on the same step.
extern const BatchSpec estim_b_batch;
