// Estimator C step driver: one sample of the normalized square-root lattice RLS on 26 arrays.
#pragma once

#include <cstdint>

#include "gateway/batch.h"
#include "gateway/plugin.h"
#include "gateway/state.h"

inline constexpr int ESTIM_C_ARRAYS = 26;
inline constexpr int ESTIM_C_STATE_FIELDS = 25;

// 1-based argument positions of estim_c.
enum EstimCArg : int {
    ESTIM_C_U_NEW = 1,
    ESTIM_C_Y_NEW,
    ESTIM_C_W_NEW,
    ESTIM_C_PRIOR_ERROR,
    ESTIM_C_POSTERIOR_ERROR,
    ESTIM_C_U_PREV,
    ESTIM_C_Y_PREV,
    ESTIM_C_W_PREV,
    ESTIM_C_E_PREV,
    ESTIM_C_U_LINE,
    ESTIM_C_Y_LINE,
    ESTIM_C_W_LINE,
    ESTIM_C_E_LINE,
    ESTIM_C_THETA,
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
    ESTIM_C_REGRESSOR_WORK
};

// StateVector elements 22 .. 24 of estim_c.
inline constexpr int ESTIM_C_EXTRACT_PERIOD = 22;     // extraction every extract_period steps; <= 0: never
inline constexpr int ESTIM_C_EXTRACT_COUNTDOWN = 23;  // steps left until the next extraction
inline constexpr int ESTIM_C_ERROR_SELECT = 24;       // 1: e_line receives rho(n, n)

inline std::int32_t& extract_period(StateFields& f) noexcept { return f.estimator[ESTIM_C_EXTRACT_PERIOD - STATE_COMMON_FIELDS]; }
inline std::int32_t& extract_countdown(StateFields& f) noexcept { return f.estimator[ESTIM_C_EXTRACT_COUNTDOWN - STATE_COMMON_FIELDS]; }
inline std::int32_t& error_select(StateFields& f) noexcept { return f.estimator[ESTIM_C_ERROR_SELECT - STATE_COMMON_FIELDS]; }

// data: the 26 arrays in argument order, each holding at least the elements estim_c_check asks for.
void estim_c_step(double* const* data);

// The same step, converting through the memo of a run of steps (null: as estim_c_step).
void estim_c_step_with_memo(double* const* data, ConversionMemo* memo);

// Rejects a call whose arrays or StateVector would make the step read or write outside them.
bool estim_c_check(const double* const* data, const std::int64_t* counts, CheckMessage& message);

extern const PluginSpec estim_c_plugin;

// The whole-record entry estim_c_run on the same step.
extern const BatchSpec estim_c_batch;
