// The estim_a plug-in: one step of the U-D estimator on its 25 arrays, and the checks of a call.
#pragma once

#include "gateway/batch.h"
#include "gateway/plugin.h"

inline constexpr int ESTIM_A_ARRAY_COUNT = 25;
inline constexpr int ESTIM_A_STATE_COUNT = 24;  // StateVector elements

// data: the 25 arrays in argument order, worked on in place.
void estim_a_step(double* const* data) noexcept;

// The same step, converting through the memo of a run of steps (null: as estim_a_step).
void estim_a_step_with_memo(double* const* data, ConversionMemo* memo) noexcept;

// Rejects a call whose StateVector or arrays would make the step read or write outside them.
bool estim_a_check(const double* const* data, const std::int64_t* counts, CheckMessage& message);

extern const PluginSpec estim_a_plugin;

// The whole-record entry estim_a_run on the same step.
extern const BatchSpec estim_a_batch;
