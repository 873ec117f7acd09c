// The estim_c plug-in: one step of the normalized lattice estimator on its 26 arrays, and the
// checks of a call.
#pragma once

#include <cstdint>

#include "estim_c/estim_c_arrays.h"
#include "gateway/arguments.h"
#include "gateway/batch.h"
#include "gateway/plugin.h"
#include "gateway/state.h"
#include "lns/lns_arithmetic.h"

// 1-based positions of estim_c's own arguments, after the common ones.
enum EstimCArg : int {
    ESTIM_C_THETA = COMMON_ARG_COUNT + 1,
    ESTIM_C_NOISE_VARIANCE,
    ESTIM_C_SAMPLE_COUNT,
    ESTIM_C_LAMBDA,
    ESTIM_C_RHO,
    ESTIM_C_DATA_VECTOR,
    ESTIM_C_ENERGY,
    ESTIM_C_RHO_COMP,
    ESTIM_C_ENERGY_ROOT,
    ESTIM_C_RESIDUAL_ROOT,
    ESTIM_C_GAMMA_ROOT,
    ESTIM_C_STATE_VECTOR,
    ESTIM_C_REGRESSOR_WORK,
    ESTIM_C_ARRAY_COUNT = ESTIM_C_REGRESSOR_WORK
};

// estim_c's own StateVector elements (0-based), after the common ones.
enum EstimCField : int {
    ESTIM_C_EXTRACT_PERIOD = STATE_COMMON_FIELDS,  // extraction every extract_period steps; <= 0: never
    ESTIM_C_EXTRACT_COUNTDOWN,                     // steps left until the next extraction
    ESTIM_C_ERROR_SELECT,                          // 1: e_line receives rho(n, n)
    ESTIM_C_STATE_COUNT
};

// The arrays that a step of the plug-in hands to its core for the call's data: each bound to
// the argument (or block of RegressorWork) of its name in the argument table.
EstimCArrays<LnsArithmetic> estim_c_core_arrays(double* const* data) noexcept;

// data: the 26 arrays in argument order, worked on in place.
void estim_c_step(double* const* data) noexcept;

// The same step in any arithmetic of a run, under any observer (gateway/step.h).
extern const EstimatorSteps estim_c_steps;

// Rejects a call whose StateVector or arrays would make the step read or write outside them.
bool estim_c_check(const double* const* data, const std::int64_t* counts, CheckMessage& message);

extern const PluginLayout estim_c_layout;
extern const PluginSpec estim_c_plugin;

// The whole-record entry estim_c_run on the same step.
extern const BatchSpec estim_c_batch;
