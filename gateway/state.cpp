// StateVector <-> StateFields: truncation toward zero on the way in, exact doubles on the way out.
#include "gateway/state.h"

#include <array>
#include <bit>

#include "lns/lns_int.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// The common fields, one row per StateVector element in element order.
struct CommonField {
    StateElement element;
    std::int32_t StateFields::*field;
    const char* name;
};

constexpr CommonField COMMON_FIELDS[STATE_COMMON_FIELDS] = {
    {STATE_U_CHANNELS, &StateFields::u_channels, "u_channels"},
    {STATE_Y_CHANNELS, &StateFields::y_channels, "y_channels"},
    {STATE_W_CHANNELS, &StateFields::w_channels, "w_channels"},
    {STATE_U_LENGTH, &StateFields::u_length, "u_length"},
    {STATE_U_POSITION, &StateFields::u_position, "u_position"},
    {STATE_Y_LENGTH, &StateFields::y_length, "y_length"},
    {STATE_Y_POSITION, &StateFields::y_position, "y_position"},
    {STATE_W_LENGTH, &StateFields::w_length, "w_length"},
    {STATE_W_POSITION, &StateFields::w_position, "w_position"},
    {STATE_E_LENGTH, &StateFields::e_length, "e_length"},
    {STATE_E_POSITION, &StateFields::e_position, "e_position"},
    {STATE_U_LAGS, &StateFields::u_lags, "u_lags"},
    {STATE_Y_LAGS, &StateFields::y_lags, "y_lags"},
    {STATE_W_LAGS, &StateFields::w_lags, "w_lags"},
    {STATE_E_LAGS, &StateFields::e_lags, "e_lags"},
    {STATE_U_DELAY, &StateFields::u_delay, "u_delay"},
    {STATE_INTERLEAVE, &StateFields::interleave, "interleave"},
    {STATE_U_DIFFERENCE, &StateFields::u_difference, "u_difference"},
    {STATE_Y_DIFFERENCE, &StateFields::y_difference, "y_difference"},
    {STATE_W_DIFFERENCE, &StateFields::w_difference, "w_difference"},
    {STATE_E_DIFFERENCE, &StateFields::e_difference, "e_difference"},
    {STATE_REGRESSOR_LENGTH, &StateFields::regressor_length, "regressor_length"},
};

constexpr bool rows_in_element_order()
{
    for (int k = 0; k < STATE_COMMON_FIELDS; ++k) {
        if (COMMON_FIELDS[k].element != k) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_element_order());

// StateFields holds the elements as 32-bit integers in element order, the estimator's after the
// common ones, so a StateVector converts as one array, two elements an instruction: a step
// unpacks and packs it whole, which element by element weighed on a double batch step at small n.
using Elements = std::array<std::int32_t, STATE_MAX_FIELDS>;
constexpr bool fields_in_element_order()
{
    StateFields f{};
    for (int k = 0; k < STATE_COMMON_FIELDS; ++k) {
        f.*COMMON_FIELDS[k].field = k + 1;
    }
    for (int k = STATE_COMMON_FIELDS; k < STATE_MAX_FIELDS; ++k) {
        f.estimator[k - STATE_COMMON_FIELDS] = k + 1;
    }
    const auto e = std::bit_cast<Elements>(f);
    for (int k = 0; k < STATE_MAX_FIELDS; ++k) {
        if (e[k] != k + 1) {
            return false;
        }
    }
    return true;
}
static_assert(sizeof(StateFields) == sizeof(Elements) && fields_in_element_order());

// Element k of the StateVector, 0 <= k < STATE_MAX_FIELDS; the estimator's fields follow the common ones.
const std::int32_t& field_at(const StateFields& f, int k) noexcept
{
    return k < STATE_COMMON_FIELDS ? f.*COMMON_FIELDS[k].field : f.estimator[k - STATE_COMMON_FIELDS];
}

int clamp_count(int count) noexcept
{
    return count < 0 ? 0 : (count > STATE_MAX_FIELDS ? STATE_MAX_FIELDS : count);
}

}  // namespace

// The packed truncation gives what trunc_to_int32 gives: INT32_MIN for a NaN or a value
// outside int32, as the scalar instruction does. Nothing past count is read or written.
StateFields unpack_state(const double* state_vector, int count) noexcept
{
    Elements e{};
    const int n = clamp_count(count);
    int k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; k + 2 <= n; k += 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&e[k]), _mm_cvttpd_epi32(_mm_loadu_pd(state_vector + k)));
    }
#endif
    for (; k < n; ++k) {
        e[k] = trunc_to_int32(state_vector[k]);
    }
    return std::bit_cast<StateFields>(e);
}

void pack_state(const StateFields& f, double* state_vector, int count) noexcept
{
    const auto e = std::bit_cast<Elements>(f);
    const int n = clamp_count(count);
    int k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; k + 2 <= n; k += 2) {
        _mm_storeu_pd(state_vector + k, _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&e[k]))));
    }
#endif
    for (; k < n; ++k) {
        state_vector[k] = static_cast<double>(e[k]);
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
    return (k >= 0 && k < STATE_COMMON_FIELDS) ? COMMON_FIELDS[k].name : nullptr;
}
