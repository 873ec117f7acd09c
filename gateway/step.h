// The step skeleton shared by the three plug-ins: S1 to S5 and S10, S11, S13 are common; the
// estimator fills S6 to S9 (estimate) and S12 (after_push).
#pragma once

#include "gateway/regressor.h"
#include "gateway/state.h"

// Data pointers of the arguments that every plug-in has at the same positions.
struct CommonArrays {
    double *u_new, *y_new, *w_new;                // arguments 1 .. 3
    double *u_prev, *y_prev, *w_prev, *e_prev;    // 6 .. 9
    double *u_line, *y_line, *w_line, *e_line;    // 10 .. 13
    double* state_vector;
    double* regressor_work;
    int state_count;                              // StateVector elements: 24 or 25
};

// data: the K pointers in argument order; state_arg and work_arg are 1-based argument positions.
CommonArrays common_arrays(double* const* data, int state_arg, int work_arg, int state_count) noexcept;

// S1 unpack, S2 and S3 push u_new and y_new, S4 assemble into raw, S5 quantize.
void step_begin(const CommonArrays& a, StateFields& f, RegressorWork& w) noexcept;

// S10 push w_new, S11 push the y_channels residual samples (changed and restored by differencing).
void step_push_tail(const CommonArrays& a, StateFields& f, double* residual_samples) noexcept;

// The countdown of a periodic parameter extraction: counts one step down and says whether the
// extraction is due, the countdown then starting again at the period. A period <= 0 switches the
// extraction off and leaves the countdown as it is. Counted in 64 bits, so that a countdown of
// INT32_MIN does not wrap around.
bool extraction_due(std::int32_t period, std::int32_t& countdown) noexcept;

// One whole step. Estimator provides:
//   double* estimate(StateFields&, const RegressorWork&)  S6 to S9; returns the residual samples
//   void after_push(const StateFields&)                   S12
template <class Estimator>
void run_step(const CommonArrays& a, Estimator& estimator)
{
    StateFields f{};
    RegressorWork w{};
    step_begin(a, f, w);
    double* residual_samples = estimator.estimate(f, w);
    step_push_tail(a, f, residual_samples);
    estimator.after_push(f);
    pack_state(f, a.state_vector, a.state_count);  // S13
}
