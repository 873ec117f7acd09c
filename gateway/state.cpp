// StateVector <-> StateFields: truncation toward zero on the way in, exact doubles on the way out.
#include "gateway/state.h"

#include "lns/lns_int.h"

namespace {

// Element k of the StateVector, in element order; the estimator's fields follow the common ones.
std::int32_t* field_address(StateFields& f, int k) noexcept
{
    std::int32_t* const common[STATE_COMMON_FIELDS] = {
        &f.u_channels, &f.y_channels, &f.w_channels,
        &f.u_length,   &f.u_position, &f.y_length,   &f.y_position,
        &f.w_length,   &f.w_position, &f.e_length,   &f.e_position,
        &f.u_lags,     &f.y_lags,     &f.w_lags,     &f.e_lags,
        &f.u_delay,    &f.interleave,
        &f.u_difference, &f.y_difference, &f.w_difference, &f.e_difference,
        &f.regressor_length};
    if (k < STATE_COMMON_FIELDS) {
        return common[k];
    }
    return &f.estimator[k - STATE_COMMON_FIELDS];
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
        *field_address(f, k) = trunc_to_int32(state_vector[k]);
    }
    return f;
}

void pack_state(const StateFields& f, double* state_vector, int count) noexcept
{
    const int n = clamp_count(count);
    for (int k = 0; k < n; ++k) {
        state_vector[k] = static_cast<double>(state_field(f, k));
    }
}

std::int32_t state_field(const StateFields& f, int k) noexcept
{
    if (k < 0 || k >= STATE_MAX_FIELDS) {
        return 0;
    }
    return *field_address(const_cast<StateFields&>(f), k);
}

const char* state_field_name(int k) noexcept
{
    return (k >= 0 && k < STATE_COMMON_FIELDS) ? common_field_names[k] : nullptr;
}
