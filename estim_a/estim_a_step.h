// The estim_a plug-in: one step of the U-D estimator on its 25 arrays, and the checks of a call.
#pragma once

#include <cstdint>

#include "estim_a/estim_a_arrays.h"
#include "gateway/arguments.h"
#include "gateway/batch.h"
#include "gateway/plugin.h"
#include "gateway/state.h"
#include "lns/lns_arithmetic.h"

// 1-based positions of estim_a's own arguments, after the common ones.
enum EstimAArg : int {
    ESTIM_A_THETA = COMMON_ARG_COUNT + 1,
    ESTIM_A_UD_DIAG,
    ESTIM_A_UD_UPPER,
    ESTIM_A_NOISE_VARIANCE,
    ESTIM_A_SAMPLE_COUNT,
    ESTIM_A_LAMBDA,
    ESTIM_A_LAMBDA_MIN,
    ESTIM_A_FORGETTING_SCALE,
    ESTIM_A_ZETA,
    ESTIM_A_ZETA_THRESHOLD,
    ESTIM_A_STATE_VECTOR,
    ESTIM_A_REGRESSOR_WORK,
    ESTIM_A_ARRAY_COUNT = ESTIM_A_REGRESSOR_WORK
};

// estim_a's own StateVector elements (0-based), after the common ones.
enum EstimAField : int {
    ESTIM_A_FACTOR_LENGTH = STATE_COMMON_FIELDS,  // N(N-1)/2, the length of ud_upper
    ESTIM_A_FORGETTING_MODE,                      // > 0 computed, 0 fixed directional, < 0 exponential
    ESTIM_A_STATE_COUNT
};

// The arrays that a step of the plug-in hands to its core for the call's data: each bound to
// the argument (or block of RegressorWork) of its name in the argument table.
EstimAArrays<LnsArithmetic> estim_a_core_arrays(double* const* data) noexcept;

// data: the 25 arrays in argument order, worked on in place.
void estim_a_step(double* const* data) noexcept;

// The same step in any arithmetic of a run, under any observer (gateway/step.h).
extern const EstimatorSteps estim_a_steps;

// Rejects a call whose StateVector or arrays would make the step read or write outside them.
bool estim_a_check(const double* const* data, const std::int64_t* counts, CheckMessage& message);

extern const PluginLayout estim_a_layout;
extern const PluginSpec estim_a_plugin;

// The whole-record entry estim_a_run on the same step.
extern const BatchSpec estim_a_batch;
