// The StateVector: integer configuration and positions, unpacked into StateFields for one step.
#pragma once

#include <cstdint>

inline constexpr int STATE_COMMON_FIELDS = 22;  // elements 0 .. 21, the same in every plug-in
inline constexpr int STATE_MAX_FIELDS = 25;

struct StateFields {
    std::int32_t u_channels, y_channels, w_channels;
    std::int32_t u_length, u_position;
    std::int32_t y_length, y_position;
    std::int32_t w_length, w_position;
    std::int32_t e_length, e_position;
    std::int32_t u_lags, y_lags, w_lags, e_lags;
    std::int32_t u_delay;
    std::int32_t interleave;
    std::int32_t u_difference, y_difference, w_difference, e_difference;
    std::int32_t regressor_length;
    // Elements 22 .. 24 belong to the estimator; each driver names its own.
    std::int32_t estimator[STATE_MAX_FIELDS - STATE_COMMON_FIELDS];
};

// Every element truncated toward zero to a 32-bit integer (NaN and out of range give INT32_MIN).
// count is the plug-in's StateVector length, 22 .. 25; missing estimator fields are zero.
StateFields unpack_state(const double* state_vector, int count) noexcept;

// Writes every one of the count fields back as an exact double.
void pack_state(const StateFields& f, double* state_vector, int count) noexcept;

// Field k (0-based StateVector element) by index, for checks and messages.
std::int32_t state_field(const StateFields& f, int k) noexcept;
const char* state_field_name(int k) noexcept;  // common fields only; null for k >= 22
