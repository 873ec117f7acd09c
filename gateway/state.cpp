// StateVector <-> StateFields: truncation toward zero on the way in, exact doubles on the way out.
#include "gateway/state.h"

#include "lns/lns_int.h"

namespace {

// The common fields in StateVector element order, elements 0 .. 21.
constexpr std::int32_t StateFields::*common_fields[STATE_COMMON_FIELDS] = {
    &StateFields::u_channels,   &StateFields::y_channels,   &StateFields::w_channels,
    &StateFields::u_length,     &StateFields::u_position,   &StateFields::y_length,
    &StateFields::y_position,   &StateFields::w_length,     &StateFields::w_position,
    &StateFields::e_length,     &StateFields::e_position,   &StateFields::u_lags,
    &StateFields::y_lags,       &StateFields::w_lags,       &StateFields::e_lags,
    &StateFields::u_delay,      &StateFields::interleave,   &StateFields::u_difference,
    &StateFields::y_difference, &StateFields::w_difference, &StateFields::e_difference,
    &StateFields::regressor_length};

// Element k of the StateVector, 0 <= k < STATE_MAX_FIELDS; the estimator's fields follow the common ones.
std::int32_t& field_at(StateFields& f, int k) noexcept
{
    return k < STATE_COMMON_FIELDS ? f.*common_fields[k] : f.estimator[k - STATE_COMMON_FIELDS];
}

const std::int32_t& field_at(const StateFields& f, int k) noexcept
{
    return k < STATE_COMMON_FIELDS ? f.*common_fields[k] : f.estimator[k - STATE_COMMON_FIELDS];
}

constexpr const char* common_field_names[STATE_COMMON_FIELDS] = {
    "u_channels", "y_channels", "w_channels",
    "u_length",   "u_position", "y_length",   "y_position",
    "w_length",   "w_position", "e_length",   "e_position",
    "u_lags",     "y_lags",     "w_lags",     "e_lags",
    "u_delay",    "interleave",
    "u_difference", "y_difference", "w_difference", "e_difference",
    "regressor_length"};

int clamp_count(int count) noexcept
{
    return count < 0 ? 0 : (count > STATE_MAX_FIELDS ? STATE_MAX_FIELDS : count);
}

}  // namespace

StateFields unpack_state(const double* state_vector, int count) noexcept
{
    StateFields f{};
    const int n = clamp_count(count);
    for (int k = 0; k < n; ++k) {
        field_at(f, k) = trunc_to_int32(state_vector[k]);
    }
    return f;
}

void pack_state(const StateFields& f, double* state_vector, int count) noexcept
{
    const int n = clamp_count(count);
    for (int k = 0; k < n; ++k) {
        state_vector[k] = static_cast<double>(field_at(f, k));
    }
}

std::int32_t state_field(const StateFields& f, int k) noexcept
{
    if (k < 0 || k >= STATE_MAX_FIELDS) {
        return 0;
    }
    return field_at(f, k);
}

const char* state_field_name(int k) noexcept
{
    return (k >= 0 && k < STATE_COMMON_FIELDS) ? common_field_names[k] : nullptr;
}
