// The array sets the step benchmarks run on: one per estimator and regressor length n, each a
// valid call with n regressor entries from one input and one output channel, and the signals
// that drive it. The same sets serve the benchmarks and the operation count.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "estim_a/estim_a_step.h"
#include "estim_b/estim_b_step.h"
#include "estim_c/estim_c_step.h"

struct StepSet {
    std::vector<std::vector<double>> arrays;
    std::vector<double*> data;  // one pointer per array, in argument order

    void point()
    {
        data.clear();
        for (std::vector<double>& a : arrays) data.push_back(a.data());
    }
    // Sample t of a stable second-order system driven by a square wave with a slow sine on top.
    void put_sample(std::int64_t t)
    {
        const double u = ((t / 7) % 2 == 0 ? 1.0 : -1.0) + 0.3 * std::sin(0.05 * static_cast<double>(t));
        const double y = 0.5 * y1 - 0.25 * y2 + u;
        y2 = y1;
        y1 = y;
        data[0][0] = u;
        data[1][0] = y;
    }
    double y1 = 0.0, y2 = 0.0;
};

// estim_a with the computed forgetting factor (the mode with the most operations):
// y(t); u(t-1) .. u(t-n/2); y(t-1) .. y(t-n/2+1).
inline StepSet estim_a_step_set(int n)
{
    const int u_lags = n / 2, y_lags = n / 2 - 1;
    const int u_length = 1 + u_lags, y_length = 1 + y_lags;
    StepSet s;
    std::vector<std::vector<double>>& a = s.arrays;
    a.assign(ESTIM_A_ARRAY_COUNT, std::vector<double>(1, 0.0));
    a[9].assign(static_cast<std::size_t>(u_length), 0.0);
    a[10].assign(static_cast<std::size_t>(y_length), 0.0);
    a[13].assign(static_cast<std::size_t>(n), 0.0);     // theta
    a[14].assign(static_cast<std::size_t>(n), 1024.0);  // ud_diag
    a[14][0] = 1.0;
    a[15].assign(static_cast<std::size_t>(n * (n - 1) / 2), 0.0);
    a[18] = {0.99};   // lambda (not read with the computed factor)
    a[19] = {0.95};   // lambda_min
    a[20] = {100.0};  // forgetting_scale
    a[23] = {1, 1, 0, double(u_length), 0, double(y_length), 0, 0, 0, 0, 0, double(u_lags), double(y_lags),
             0, 0, 1, 0, 0, 0, 0, 0, double(n), double(n * (n - 1) / 2), 1};
    std::vector<double>& work = a[24];
    work.assign(static_cast<std::size_t>(8 * n), 0.0);
    for (int i = 0; i < n; ++i) {
        work[static_cast<std::size_t>(3 * n + i)] = 8.0;   // scales
        work[static_cast<std::size_t>(4 * n + i)] = 13.0;  // widths
    }
    s.point();
    return s;
}

// estim_b, extraction every extract_period steps (0: off); every pivot starts filled.
inline StepSet estim_b_step_set(int n, int extract_period)
{
    const int u_lags = (n - 1) / 2, y_lags = n - 1 - u_lags;
    const auto un = static_cast<std::size_t>(n);
    StepSet s;
    std::vector<std::vector<double>>& a = s.arrays;
    a.resize(ESTIM_B_ARRAY_COUNT);
    for (int k = 0; k < 9; ++k) a[static_cast<std::size_t>(k)] = {0.0};
    a[9].assign(static_cast<std::size_t>(u_lags), 0.0);
    a[10].assign(static_cast<std::size_t>(y_lags + 1), 0.0);
    a[11] = {0.0};
    a[12] = {0.0, 0.0};
    for (int k : {13, 19, 20, 21, 26, 27, 28, 29, 30}) a[static_cast<std::size_t>(k)].assign(un, 0.0);
    a[18].assign(un, 1.0 / 128);  // diag
    for (int k : {14, 15, 24}) a[static_cast<std::size_t>(k)] = {0.0};
    a[16] = {0.99};
    a[17].assign(un * un, 0.0);
    a[25].assign(un * un, 0.0);
    a[22] = {1, 1, 1, double(u_lags), 0, double(y_lags + 1), 0, 1, 0, 2, 0, double(u_lags), double(y_lags), 0, 0,
             0, 0, 0, 0, 0, 0, double(n), double(extract_period), 1};
    a[23].assign(5 * un, 0.0);
    for (std::size_t i = 0; i < un; ++i) {
        a[23][3 * un + i] = 4.0;
        a[23][4 * un + i] = 13.0;
    }
    s.point();
    return s;
}

// estim_c, extraction every extract_period steps (0: off): u_lags = n/2, y_lags = n/2 - 1.
inline StepSet estim_c_step_set(int n, int extract_period)
{
    const int u_lags = n / 2, y_lags = n / 2 - 1;
    const auto un = static_cast<std::size_t>(n);
    StepSet s;
    std::vector<std::vector<double>>& a = s.arrays;
    a.assign(ESTIM_C_ARRAY_COUNT, std::vector<double>{0.0});
    a[ARG_U_LINE - 1].assign(static_cast<std::size_t>(u_lags), 0.0);
    a[ARG_Y_LINE - 1].assign(static_cast<std::size_t>(1 + y_lags), 0.0);
    a[ESTIM_C_LAMBDA - 1] = {0.99};
    for (int p : {ESTIM_C_THETA, ESTIM_C_DATA_VECTOR, ESTIM_C_ENERGY_ROOT, ESTIM_C_GAMMA_ROOT}) {
        a[static_cast<std::size_t>(p - 1)].assign(un, 0.0);
    }
    a[ESTIM_C_ENERGY - 1].assign(un, 1e-3);
    for (int p : {ESTIM_C_RHO, ESTIM_C_RHO_COMP, ESTIM_C_RESIDUAL_ROOT}) {
        a[static_cast<std::size_t>(p - 1)].assign(un * un, 0.0);
    }
    a[ESTIM_C_STATE_VECTOR - 1] = {1, 1, 1, double(u_lags), 0, double(1 + y_lags), 0, 1, 0, 1, 0,
                                   double(u_lags), double(y_lags), 0, 0, 0, 0, 0, 0, 0, 0, double(n),
                                   double(extract_period), 1, 0};
    std::vector<double>& work = a[ESTIM_C_REGRESSOR_WORK - 1];
    work.assign(5 * un, 0.0);
    for (std::size_t i = 0; i < un; ++i) {
        work[3 * un + i] = 4.0;
        work[4 * un + i] = 13.0;
    }
    s.point();
    return s;
}

// The three plug-ins as the step benchmarks and the operation count see them: extraction every step.
struct StepPlugin {
    const char* name;
    StepSet (*make)(int n);
    StepDriver step;
    const PluginLayout& layout;
    const EstimatorSteps& steps;
    const BatchSpec& batch;  // its whole-record entry (batch.plugin: its plug-in call)
};

inline const StepPlugin STEP_PLUGINS[] = {
    {"estim_a", estim_a_step_set, estim_a_step, estim_a_layout, estim_a_steps, estim_a_batch},
    {"estim_b", [](int n) { return estim_b_step_set(n, 1); }, estim_b_step, estim_b_layout, estim_b_steps,
     estim_b_batch},
    {"estim_c", [](int n) { return estim_c_step_set(n, 1); }, estim_c_step, estim_c_layout, estim_c_steps,
     estim_c_batch},
};

inline constexpr int STEP_SIZES[] = {4, 8, 16, 32};
