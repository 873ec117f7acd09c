// The common part of one step: unpack, push inputs and outputs, assemble and quantize; push the tail.
#include "gateway/step.h"

#include "gateway/delay_line.h"
#include "gateway/quantizer.h"

CommonArrays common_arrays(double* const* data, int state_arg, int work_arg, int state_count) noexcept
{
    CommonArrays a{};
    a.u_new = data[0];
    a.y_new = data[1];
    a.w_new = data[2];
    a.u_prev = data[5];
    a.y_prev = data[6];
    a.w_prev = data[7];
    a.e_prev = data[8];
    a.u_line = data[9];
    a.y_line = data[10];
    a.w_line = data[11];
    a.e_line = data[12];
    a.state_vector = data[state_arg - 1];
    a.regressor_work = data[work_arg - 1];
    a.state_count = state_count;
    return a;
}

void step_begin(const CommonArrays& a, StateFields& f, RegressorWork& w) noexcept
{
    f = unpack_state(a.state_vector, a.state_count);                                         // S1
    delay_push(a.u_line, f.u_length, a.u_new, a.u_prev, f.u_channels, f.u_position, f.u_difference);  // S2
    delay_push(a.y_line, f.y_length, a.y_new, a.y_prev, f.y_channels, f.y_position, f.y_difference);  // S3
    const std::int32_t n = f.regressor_length;
    w = regressor_work(a.regressor_work, n);
    build_regressor(w, n, a.u_line, a.y_line, a.w_line, a.e_line, f);                         // S4
    quantize_signal(w.raw, n, w.normalized, w.codes, w.widths, w.scales);                    // S5
}

void step_push_tail(const CommonArrays& a, StateFields& f, double* residual_samples) noexcept
{
    delay_push(a.w_line, f.w_length, a.w_new, a.w_prev, f.w_channels, f.w_position, f.w_difference);  // S10
    delay_push(a.e_line, f.e_length, residual_samples, a.e_prev, f.y_channels, f.e_position,
               f.e_difference);                                                              // S11
}

bool extraction_due(std::int32_t period, std::int32_t& countdown) noexcept
{
    if (period <= 0) {
        return false;
    }
    const std::int64_t left = static_cast<std::int64_t>(countdown) - 1;
    if (left > 0) {
        countdown = static_cast<std::int32_t>(left);
        return false;
    }
    countdown = period;
    return true;
}
