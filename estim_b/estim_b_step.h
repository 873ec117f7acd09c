// The estim_b plug-in: one step of the QR estimator on its 31 arrays, and the checks of a call.
#pragma once

#include <cstdint>

#include "estim_b/estim_b_arrays.h"
#include "gateway/arguments.h"
#include "gateway/batch.h"
#include "gateway/plugin.h"
#include "gateway/state.h"
#include "lns/lns_arithmetic.h"

// 1-based positions of estim_b's own arguments, after the common ones.
enum EstimBArg : int {
    ESTIM_B_THETA = COMMON_ARG_COUNT + 1,
    ESTIM_B_NOISE_VARIANCE,
    ESTIM_B_SAMPLE_COUNT,
    ESTIM_B_LAMBDA,
    ESTIM_B_SCALED_FACTOR,
    ESTIM_B_DIAG,
    ESTIM_B_DATA_VECTOR,
    ESTIM_B_PIVOT_ROW,
    ESTIM_B_INV_ROW_WEIGHT,
    ESTIM_B_STATE_VECTOR,
    ESTIM_B_REGRESSOR_WORK,
    ESTIM_B_SPARE_SCALAR,
    ESTIM_B_FACTOR,
    ESTIM_B_SPARE_VECTOR,
    ESTIM_B_ROT_S,
    ESTIM_B_ROT_C,
    ESTIM_B_WORK_ROW,
    ESTIM_B_ROW_WEIGHT,
    ESTIM_B_ARRAY_COUNT = ESTIM_B_ROW_WEIGHT
};

// estim_b's own StateVector elements (0-based), after the common ones.
enum EstimBField : int {
    ESTIM_B_EXTRACT_PERIOD = STATE_COMMON_FIELDS,  // extraction every extract_period steps; <= 0: never
    ESTIM_B_EXTRACT_COUNTDOWN,                     // steps left until the next extraction
    ESTIM_B_STATE_COUNT
};

// The arrays that a step of the plug-in hands to its core for the call's data: each bound to
// the argument (or block of RegressorWork) of its name in the argument table.
EstimBArrays<LnsArithmetic> estim_b_core_arrays(double* const* data) noexcept;

// data: the 31 arrays in argument order, worked on in place.
void estim_b_step(double* const* data) noexcept;

// The same step in any arithmetic of a run, under any observer (gateway/step.h).
extern const EstimatorSteps estim_b_steps;

// Rejects a call whose StateVector or arrays would make the step read or write outside them.
bool estim_b_check(const double* const* data, const std::int64_t* counts, CheckMessage& message);

extern const PluginLayout estim_b_layout;
extern const PluginSpec estim_b_plugin;

// The whole-record entry estim_b_run on the same step.
extern const BatchSpec estim_b_batch;
