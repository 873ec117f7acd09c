// The StateVector: integer configuration and positions, unpacked into StateFields for one step.
#pragma once

#include <cstdint>

// StateVector elements (0-based) of the fields every plug-in has, in their order.
enum StateElement : int {
    STATE_U_CHANNELS,
    STATE_Y_CHANNELS,
    STATE_W_CHANNELS,
    STATE_U_LENGTH,
    STATE_U_POSITION,
    STATE_Y_LENGTH,
    STATE_Y_POSITION,
    STATE_W_LENGTH,
    STATE_W_POSITION,
    STATE_E_LENGTH,
    STATE_E_POSITION,
    STATE_U_LAGS,
    STATE_Y_LAGS,
    STATE_W_LAGS,
    STATE_E_LAGS,
    STATE_U_DELAY,
    STATE_INTERLEAVE,
    STATE_U_DIFFERENCE,
    STATE_Y_DIFFERENCE,
    STATE_W_DIFFERENCE,
    STATE_E_DIFFERENCE,
    STATE_REGRESSOR_LENGTH,
    STATE_COMMON_FIELDS  // 22; the estimator's own fields follow
};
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

// Index of element k >= STATE_COMMON_FIELDS among the estimator's own fields, and their number
// in a StateVector of count elements.
constexpr int estimator_field_index(int k) noexcept { return k - STATE_COMMON_FIELDS; }
constexpr int estimator_field_count(int count) noexcept { return count - STATE_COMMON_FIELDS; }

// The estimator's own field at element k >= STATE_COMMON_FIELDS.
constexpr std::int32_t& estimator_field(StateFields& f, int k) noexcept { return f.estimator[k - STATE_COMMON_FIELDS]; }
constexpr std::int32_t estimator_field(const StateFields& f, int k) noexcept
{
    return f.estimator[k - STATE_COMMON_FIELDS];
}
