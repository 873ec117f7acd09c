% ESTIM_A  One step of U-D factorized recursive least squares in 19-bit LNS arithmetic.
%
%   [c{:}] = estim_a(c{:})   with c the 1x25 cell array of the call (see ESTIM_SETUP)
%
%   Advances the estimator by one sample. All 25 arguments are real double arrays and
%   are returned as 25 results, each the copy of its input as the step left it: pass
%   every result back as the same argument of the next call. The plug-in keeps nothing
%   between calls. A call whose arrays are inconsistent (too few elements, a StateVector
%   outside its ranges) raises an error that names the argument and changes nothing.
%
%   The regressor is assembled from delay lines of the inputs, outputs, an auxiliary
%   signal and past residuals (entry 1 is the newest output y(t) of channel 1), scaled,
%   clipped and cut to a grid of width(k) bits per entry, and handed to a U-D update
%   whose arithmetic is a bit-exact model of a 19-bit logarithmic number system. The
%   parameters theta predict entry 1 from entries 2 .. N: y(t) ~ theta' * phi(t).
%
%   Arguments (N = regressor_length, nu, ny, nw = channels; sizes are element counts):
%    1 u_new            nu      newest input samples (restored after differencing)
%    2 y_new            ny      newest output samples
%    3 w_new            nw      newest auxiliary samples, pushed at the end of the step
%    4 prior_error      1       a priori prediction error of y(t), scaled units
%    5 posterior_error  ny      entry 1: a posteriori error; all ny entries are the new
%                               block of the residual line
%    6 u_prev           nu      last raw inputs, for differencing
%    7 y_prev           ny      last raw outputs
%    8 w_prev           nw      last raw auxiliary samples
%    9 e_prev           ny      last raw residuals
%   10 u_line           u_length  delay line of inputs (circular, newest block first)
%   11 y_line           y_length  delay line of outputs
%   12 w_line           w_length  delay line of auxiliary samples
%   13 e_line           e_length  delay line of residuals
%   14 theta            N       parameter estimates in entries 1 .. N-1
%   15 ud_diag          N       diagonal factor D: D(1) inverse remainder, D(2..N) the
%                               covariance diagonal in U-D form (state)
%   16 ud_upper         N(N-1)/2  packed upper factor, row 1 = the parameters (state)
%   17 noise_variance   1       noise variance estimate, scaled units squared
%   18 sample_count     1       weighted number of samples (state)
%   19 lambda           1       forgetting factor: output when forgetting_mode > 0,
%                               input otherwise, run as its LNS word (0.99 runs as
%                               0.98990; cfg.lambda_effective of ESTIM_SETUP)
%   20 lambda_min       1       lower bound of the computed forgetting factor
%   21 forgetting_scale 1       parameter of the computed forgetting factor
%   22 zeta             1       weighted norm of the regressor, phi' * P * phi
%   23 zeta_threshold   1       the parameters are updated only when zeta exceeds it
%   24 StateVector      24      integer state: elements 0 .. 21 channels, line lengths
%                               and positions, lags, u_delay, interleave, difference
%                               flags, regressor_length; 22 factor_length = N(N-1)/2;
%                               23 forgetting_mode (> 0 computed directional, 0 fixed
%                               directional, < 0 exponential forgetting)
%   25 RegressorWork    8N      column blocks of N: raw, codes, normalized, scales,
%                               widths (set by the caller), row_errors,
%                               weighted_errors, partial_sums
%   Arguments 4, 14, 15, 16, 18 to 23 and blocks normalized, row_errors,
%   weighted_errors and partial_sums come back as the doubles of their LNS words.
%
%   Example:
%     c = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'scale', 4, 'width', 12, ...
%                     'forgetting_mode', 'computed');
%     for t = 1:numel(u)
%         c{1} = u(t); c{2} = y(t);
%         [c{:}] = estim_a(c{:});
%     end
%     s = estim_to_struct('estim_a', c);
%     s.theta(1:end-1)
%
%   See also ESTIM_SETUP, ESTIM_RUN, ESTIM_TO_STRUCT, ESTIM_B, ESTIM_C, ESTIM_DEMO.
