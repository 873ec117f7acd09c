// A test plug-in that runs the common step with a trivial estimator, so the skeleton is tested alone.
//
// Arguments: 1 u_new, 2 y_new, 3 w_new, 4 probe_out, 5 residual, 6 .. 9 u_prev .. e_prev,
// 10 .. 13 u_line .. e_line, 14 theta, 15 StateVector (24 elements), 16 RegressorWork (5 * N).
// The estimator writes probe_out(1) = normalized(1) and residual(i) = 0.5 * raw(i) - 1 for the
// ny samples it pushes into e_line; after the pushes it writes theta(1) = e_position.
#pragma once

#include "gateway/plugin.h"

inline constexpr int PROBE_ARRAYS = 16;
inline constexpr int PROBE_STATE_ARG = 15;
inline constexpr int PROBE_WORK_ARG = 16;
inline constexpr int PROBE_RESIDUAL_ARG = 5;
inline constexpr int PROBE_STATE_COUNT = 24;

extern const PluginSpec skeleton_probe_spec;

// Three arrays (alpha, beta, gamma); alpha needs one element; the step doubles alpha(1) and
// adds 1, and leaves the others alone.
extern const PluginSpec three_array_probe_spec;
