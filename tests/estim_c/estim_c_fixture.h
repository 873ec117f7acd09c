// A valid estim_c array set for one output channel, one input and one auxiliary channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "array_set.h"
#include "estim_c/estim_c_step.h"

struct EstimCConfig {
    int u_lags = 2, u_delay = 1, y_lags = 2, w_lags = 0, e_lags = 0;
    int e_difference = 0;
    int extract_period = 1, extract_countdown = 1, error_select = 0;
    double lambda = 0.99;
    double sample_count = 0.0;
    double energy = 1e-3;  // every entry starts above zero
    double scale = 4.0;    // clip level of every regressor entry
    double width = 13.0;   // bits of every regressor entry
};

inline int estim_c_dimension(const EstimCConfig& c) { return 1 + c.u_lags + c.y_lags + c.w_lags + c.e_lags; }

inline std::vector<double>& arg(ArraySet& a, int position) { return a[static_cast<std::size_t>(position - 1)]; }
inline const std::vector<double>& arg(const ArraySet& a, int position) { return a[static_cast<std::size_t>(position - 1)]; }

// Lines are just long enough for their groups; every position starts at 0.
inline ArraySet estim_c_fixture(const EstimCConfig& c)
{
    const int n = estim_c_dimension(c);
    const auto un = static_cast<std::size_t>(n);
    const int u_length = c.u_delay + c.u_lags > 0 ? c.u_delay + c.u_lags : 1;
    const int y_length = 1 + c.y_lags;
    const int w_length = c.w_lags > 0 ? c.w_lags : 1;
    const int e_length = c.e_lags > 0 ? c.e_lags : 1;
    ArraySet a;
    a.arrays.resize(ESTIM_C_ARRAY_COUNT);
    arg(a, ARG_U_NEW) = {0.0};
    arg(a, ARG_Y_NEW) = {0.0};
    arg(a, ARG_W_NEW) = {0.0};
    arg(a, ARG_PRIOR_ERROR) = {0.0};
    arg(a, ARG_POSTERIOR_ERROR) = {0.0};
    for (int p : {ARG_U_PREV, ARG_Y_PREV, ARG_W_PREV, ARG_E_PREV}) {
        arg(a, p) = {0.0};
    }
    arg(a, ARG_U_LINE).assign(static_cast<std::size_t>(u_length), 0.0);
    arg(a, ARG_Y_LINE).assign(static_cast<std::size_t>(y_length), 0.0);
    arg(a, ARG_W_LINE).assign(static_cast<std::size_t>(w_length), 0.0);
    arg(a, ARG_E_LINE).assign(static_cast<std::size_t>(e_length), 0.0);
    arg(a, ESTIM_C_THETA).assign(un, 0.0);
    arg(a, ESTIM_C_NOISE_VARIANCE) = {0.0};
    arg(a, ESTIM_C_SAMPLE_COUNT) = {c.sample_count};
    arg(a, ESTIM_C_LAMBDA) = {c.lambda};
    arg(a, ESTIM_C_RHO).assign(un * un, 0.0);
    arg(a, ESTIM_C_DATA_VECTOR).assign(un, 0.0);
    arg(a, ESTIM_C_ENERGY).assign(un, c.energy);
    arg(a, ESTIM_C_RHO_COMP).assign(un * un, 0.0);
    arg(a, ESTIM_C_ENERGY_ROOT).assign(un, 0.0);
    arg(a, ESTIM_C_RESIDUAL_ROOT).assign(un * un, 0.0);
    arg(a, ESTIM_C_GAMMA_ROOT).assign(un, 0.0);
    arg(a, ESTIM_C_STATE_VECTOR) = {
        1, 1, 1,                                          // u, y, w channels
        double(u_length), 0, double(y_length), 0,         // u, y lengths and positions
        double(w_length), 0, double(e_length), 0,         // w, e lengths and positions
        double(c.u_lags), double(c.y_lags), double(c.w_lags), double(c.e_lags),
        double(c.u_delay), 0,                             // dead time, grouped layout
        0, 0, 0, double(c.e_difference),                  // differencing
        double(n),
        double(c.extract_period), double(c.extract_countdown), double(c.error_select)};
    std::vector<double>& work = arg(a, ESTIM_C_REGRESSOR_WORK);
    work.assign(5 * un, 0.0);
    for (std::size_t i = 0; i < un; ++i) {
        work[3 * un + i] = c.scale;
        work[4 * un + i] = c.width;
    }
    for (ShapedArray& s : a.arrays) {
        s.rows = static_cast<std::uint32_t>(s.values.size());
        s.cols = 1;
    }
    return a;
}

// One checked step through the harness; the outputs become the inputs of the next step.
// Returns the error text of a rejected call, empty on success.
inline std::string estim_c_run(ArraySet& a)
{
    HarnessResult r = harness_call(estim_c_plugin, a);
    if (!r.ok) {
        return r.error.empty() ? std::string("rejected without a message") : r.error;
    }
    a = std::move(r.outputs);
    return {};
}

inline double& state_element(ArraySet& a, int k) { return arg(a, ESTIM_C_STATE_VECTOR)[static_cast<std::size_t>(k)]; }

// Element (i, j), 1-based, of an n-by-n argument.
inline double& at(ArraySet& a, int position, int n, int i, int j)
{
    return arg(a, position)[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
}
