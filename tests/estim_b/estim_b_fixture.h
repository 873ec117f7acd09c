// A valid estim_b array set: one input, one output and one auxiliary channel, grouped layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "array_set.h"
#include "estim_b/estim_b_step.h"

// 1-based argument positions of an estim_b call, stated here independently of the driver.
enum EstimBFixtureArg : int {
    B_U_NEW = 1, B_Y_NEW, B_W_NEW, B_PRIOR_ERROR, B_POSTERIOR_ERROR,
    B_U_PREV, B_Y_PREV, B_W_PREV, B_E_PREV,
    B_U_LINE, B_Y_LINE, B_W_LINE, B_E_LINE,
    B_THETA, B_NOISE_VARIANCE, B_SAMPLE_COUNT, B_LAMBDA, B_SCALED_FACTOR, B_DIAG, B_DATA_VECTOR,
    B_PIVOT_ROW, B_INV_ROW_WEIGHT, B_STATE_VECTOR, B_REGRESSOR_WORK, B_SPARE_SCALAR, B_FACTOR,
    B_SPARE_VECTOR, B_ROT_S, B_ROT_C, B_WORK_ROW, B_ROW_WEIGHT,
};

inline constexpr int B_REGRESSOR_LENGTH = 21;  // StateVector elements
inline constexpr int B_EXTRACT_PERIOD = 22;
inline constexpr int B_EXTRACT_COUNTDOWN = 23;

struct EstimBConfig {
    int u_lags = 2, y_lags = 1;  // n = 1 + u_lags + y_lags
    int extract_period = 1, extract_countdown = 1;
    double lambda = 0.99;
    double diag = 1.0 / 128;  // every pivot starts filled; 0.0 starts the pivot filling
    double sample_count = 0.0;
    double scale = 4.0;  // clip level of every regressor entry
    double width = 14.0;
};

inline int estim_b_dimension(const EstimBConfig& c) { return 1 + c.u_lags + c.y_lags; }

inline std::vector<double>& arg(ArraySet& a, int position) { return a[static_cast<std::size_t>(position - 1)]; }
inline const std::vector<double>& arg(const ArraySet& a, int position)
{
    return a[static_cast<std::size_t>(position - 1)];
}

// Every line is just long enough and every position starts at 0: the first step writes element 0
// of each line and reads element k >= 1 as the sample k steps before it.
inline ArraySet estim_b_fixture(const EstimBConfig& c)
{
    const int n = estim_b_dimension(c);
    const auto un = static_cast<std::size_t>(n);
    const int u_length = c.u_lags > 0 ? c.u_lags : 1;
    const int y_length = 1 + c.y_lags;
    const int w_length = 1, e_length = 2;
    const std::vector<double> state = {
        1, 1, 1,                                   // u, y, w channels
        double(u_length), 0, double(y_length), 0,  // u, y lengths and positions
        double(w_length), 0, double(e_length), 0,  // w, e lengths and positions
        double(c.u_lags), double(c.y_lags), 0, 0,  // lags
        0, 0,                                      // no dead time, grouped layout
        0, 0, 0, 0,                                // no differencing
        double(n), double(c.extract_period), double(c.extract_countdown)};
    std::vector<double> work(5 * un, 0.0);
    for (std::size_t i = 0; i < un; ++i) {
        work[3 * un + i] = c.scale;
        work[4 * un + i] = c.width;
    }
    ArraySet a;
    for (int k = B_U_NEW; k <= B_E_PREV; ++k) {
        a.add({0.0});
    }
    a.add(std::vector<double>(static_cast<std::size_t>(u_length), 0.0));
    a.add(std::vector<double>(static_cast<std::size_t>(y_length), 0.0));
    a.add(std::vector<double>(static_cast<std::size_t>(w_length), 0.0));
    a.add(std::vector<double>(static_cast<std::size_t>(e_length), 0.0));
    a.add(std::vector<double>(un, 0.0));           // theta
    a.add({0.0});                                  // noise_variance
    a.add({c.sample_count});
    a.add({c.lambda});
    a.add(n, n, std::vector<double>(un * un, 0.0));  // scaled_factor
    a.add(std::vector<double>(un, c.diag));
    for (int k = B_DATA_VECTOR; k <= B_INV_ROW_WEIGHT; ++k) {
        a.add(std::vector<double>(un, 0.0));
    }
    a.add(state);
    a.add(n, 5, work);
    a.add({0.0});                                  // spare scalar
    a.add(n, n, std::vector<double>(un * un, 0.0));  // factor
    for (int k = B_SPARE_VECTOR; k <= B_ROW_WEIGHT; ++k) {
        a.add(std::vector<double>(un, 0.0));
    }
    return a;
}

// The call check, then one step in place, as the gateway runs it on its copies. Returns the
// check's message, empty when the call was accepted and the step ran.
inline std::string estim_b_run(ArraySet& a)
{
    std::vector<double*> data;
    std::vector<std::int64_t> counts;
    for (std::size_t k = 0; k < a.size(); ++k) {
        data.push_back(a[k].data());
        counts.push_back(static_cast<std::int64_t>(a[k].size()));
    }
    CheckMessage message{};
    if (!estim_b_plugin.check(data.data(), counts.data(), message)) {
        return message.text;
    }
    estim_b_plugin.step(data.data());
    return {};
}

// One sample into the arrays: the input and output samples of this step.
inline void estim_b_sample(ArraySet& a, double u, double y)
{
    arg(a, B_U_NEW)[0] = u;
    arg(a, B_Y_NEW)[0] = y;
}
