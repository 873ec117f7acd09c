// The common part of one step: unpack, push inputs and outputs, assemble and quantize; push the tail.
#include "gateway/step.h"

#include "gateway/delay_line.h"
#include "gateway/quantizer.h"

// Does the work common to all estimators on either side of their update. The pointers gathered
// here feed step_begin, which leaves a quantized regressor in the work array; run_step then lets
// the estimator compute residuals from it and hands them to step_push_tail. Both halves work on
// the same StateFields, so they must run in that order.
CommonArrays common_arrays(double* const* data, const PluginLayout& layout) noexcept
{
    CommonArrays a{};
    a.u_new = arg(data, ARG_U_NEW);
    a.y_new = arg(data, ARG_Y_NEW);
    a.w_new = arg(data, ARG_W_NEW);
    a.u_prev = arg(data, ARG_U_PREV);
    a.y_prev = arg(data, ARG_Y_PREV);
    a.w_prev = arg(data, ARG_W_PREV);
    a.e_prev = arg(data, ARG_E_PREV);
    a.u_line = arg(data, ARG_U_LINE);
    a.y_line = arg(data, ARG_Y_LINE);
    a.w_line = arg(data, ARG_W_LINE);
    a.e_line = arg(data, ARG_E_LINE);
    a.state_vector = arg(data, layout.state_arg);
    a.regressor_work = arg(data, layout.work_arg);
    a.state_count = layout.state_count;
    return a;
}

void step_begin(const CommonArrays& a, StateFields& f, RegressorWork& w) noexcept
{
    delay_push(a.u_line, f.u_length, a.u_new, a.u_prev, f.u_channels, f.u_position, f.u_difference);
    delay_push(a.y_line, f.y_length, a.y_new, a.y_prev, f.y_channels, f.y_position, f.y_difference);
    const std::int32_t n = f.regressor_length;
    w = regressor_work(a.regressor_work, n);
    // Assembled after the u and y pushes so that it sees this step's samples; the w and e lines
    // get theirs only in step_push_tail, once the residuals exist.
    build_regressor(w, a.u_line, a.y_line, a.w_line, a.e_line, f);
    quantize_signal(w.raw, n, w.normalized, w.codes, w.widths, w.scales);
}

void step_push_tail(const CommonArrays& a, StateFields& f, double* residual_samples) noexcept
{
    delay_push(a.w_line, f.w_length, a.w_new, a.w_prev, f.w_channels, f.w_position, f.w_difference);
    delay_push(a.e_line, f.e_length, residual_samples, a.e_prev, f.y_channels, f.e_position,
               f.e_difference);
}

bool extraction_due(std::int32_t period, std::int32_t& countdown) noexcept
{
    if (period <= 0) {
        return false;
    }
    const std::int64_t left = static_cast<std::int64_t>(countdown) - 1;
    // With period 3 and countdown 3, two calls store 2 and 1, and the third reaches 0 and is due.
    // A countdown already at 0 or below is due at once.
    if (left > 0) {
        countdown = static_cast<std::int32_t>(left);
        return false;
    }
    countdown = period;
    return true;
}
