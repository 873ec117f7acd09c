// Array sets for the skeleton probe plug-in, sized exactly as a configuration needs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "array_set.h"
#include "gateway/state.h"
#include "skeleton_probe.h"

inline constexpr double PROBE_SENTINEL = -777.0;  // initial content of every buffer and work entry

// A valid probe call for fields f: every array exactly as long as the checks require.
inline ArraySet probe_inputs(const StateFields& f)
{
    const auto len = [](std::int32_t n) { return static_cast<std::size_t>(std::max<std::int32_t>(n, 0)); };
    ArraySet s;
    s.add(std::vector<double>(len(f.u_channels), 0.0));      // 1 u_new
    s.add(std::vector<double>(len(f.y_channels), 0.0));      // 2 y_new
    s.add(std::vector<double>(len(f.w_channels), 0.0));      // 3 w_new
    s.add(std::vector<double>(1, 0.0));                      // 4 probe_out
    s.add(std::vector<double>(len(f.y_channels), 0.0));      // 5 residual
    s.add(std::vector<double>(len(f.u_channels), 0.0));      // 6 u_prev
    s.add(std::vector<double>(len(f.y_channels), 0.0));      // 7 y_prev
    s.add(std::vector<double>(len(f.w_channels), 0.0));      // 8 w_prev
    s.add(std::vector<double>(len(f.y_channels), 0.0));      // 9 e_prev
    s.add(std::vector<double>(len(f.u_length), PROBE_SENTINEL));  // 10 .. 13 lines
    s.add(std::vector<double>(len(f.y_length), PROBE_SENTINEL));
    s.add(std::vector<double>(len(f.w_length), PROBE_SENTINEL));
    s.add(std::vector<double>(len(f.e_length), PROBE_SENTINEL));
    s.add(std::vector<double>(1, 0.0));                      // 14 theta
    std::vector<double> sv(PROBE_STATE_COUNT, 0.0);
    pack_state(f, sv.data(), PROBE_STATE_COUNT);
    s.add(sv);                                               // 15 StateVector
    const std::size_t n = len(f.regressor_length);
    std::vector<double> work(5 * n, PROBE_SENTINEL);
    std::fill(work.begin() + static_cast<std::ptrdiff_t>(3 * n), work.begin() + static_cast<std::ptrdiff_t>(4 * n), 0.0);
    s.add(work);                                             // 16 RegressorWork: scales 0 pass raw through
    return s;
}

// Fields with one channel per line, every line long enough for its lags.
inline StateFields probe_fields(std::int32_t u_lags, std::int32_t y_lags, std::int32_t w_lags, std::int32_t e_lags)
{
    StateFields f{};
    f.u_channels = f.y_channels = f.w_channels = 1;
    f.u_lags = u_lags;
    f.y_lags = y_lags;
    f.w_lags = w_lags;
    f.e_lags = e_lags;
    f.u_length = std::max(u_lags, 1);
    f.y_length = 1 + y_lags;
    f.w_length = std::max(w_lags, 1);
    f.e_length = std::max(e_lags, 1);
    f.regressor_length = 1 + u_lags + y_lags + w_lags + e_lags;
    return f;
}
