% ESTIM_B  One step of QR recursive least squares by Givens rotations in 19-bit LNS.
%
%   [c{:}] = estim_b(c{:})   with c the 1x31 cell array of the call (see ESTIM_SETUP)
%
%   Advances the estimator by one sample. All 31 arguments are real double arrays and
%   are returned as 31 results, each the copy of its input as the step left it: pass
%   every result back as the same argument of the next call. The plug-in keeps nothing
%   between calls. A call whose arrays are inconsistent raises an error that names the
%   argument and changes nothing.
%
%   The regressor (entry 1 the newest output y(t)) is assembled from the delay lines,
%   quantized per entry, and rotated into a square-root-free QR factorization of the
%   exponentially weighted information matrix, in a bit-exact model of a 19-bit
%   logarithmic number system. theta is solved by back substitution every
%   extract_period steps and predicts y(t) from entries 2 .. N.
%
%   Arguments (n = regressor_length, nu, ny, nw = channels; sizes are element counts):
%    1 u_new  2 y_new  3 w_new          newest samples (nu, ny, nw)
%    4 prior_error      1       a priori prediction error, scaled units
%    5 posterior_error  ny      entry 1: a posteriori error; all ny entries are the new
%                               block of the residual line
%    6 u_prev  7 y_prev  8 w_prev  9 e_prev   last raw samples, for differencing
%   10 u_line 11 y_line 12 w_line 13 e_line   delay lines (u_length ... e_length)
%   14 theta            n       parameters in entries 1 .. n-1, updated on extraction
%   15 noise_variance   1       diag(n) / (sample_count - 2) once sample_count > 2
%   16 sample_count     1       weighted number of samples (state)
%   17 lambda           1       forgetting factor, run as its LNS word (0.99 runs as
%                               0.98990; cfg.lambda_effective of ESTIM_SETUP)
%   18 scaled_factor    n x n   factor scaled by diag, strictly lower triangle
%   19 diag             n       diagonal of the factorization (state); diag(n) is the
%                               weighted sum of squared residuals
%   20 data_vector      n       this step's data vector (regressor entries 2 .. n, then
%                               y(t)), returned as LNS words, not values
%   21 pivot_row        n       rotated data vector; pivot_row(n) = prior_error
%   22 inv_row_weight   n       reciprocal row weights
%   23 StateVector      24      integer state: elements 0 .. 21 as for estim_a;
%                               22 extract_period (<= 0: no extraction),
%                               23 extract_countdown (steps to the next extraction)
%   24 RegressorWork    5n      column blocks of n: raw, codes, normalized, scales,
%                               widths (set by the caller)
%   25 spare_scalar     1       read by nothing
%   26 factor           n x n   unit triangular factor, stored transposed in the
%                               strictly lower triangle (state)
%   27 spare_vector     n       read by nothing
%   28 rot_s  29 rot_c  30 work_row  31 row_weight   n each, rotation work arrays
%
%   Example:
%     c = estim_setup('estim_b', 'u_lags', 2, 'y_lags', 2, 'scale', 4, 'width', 12, ...
%                     'lambda', 0.995, 'extract_period', 1);
%     [h, c] = estim_run('estim_b', c, u, y, []);   % or one call per sample:
%     [c{:}] = estim_b(c{:});
%
%   See also ESTIM_SETUP, ESTIM_RUN, ESTIM_TO_STRUCT, ESTIM_A, ESTIM_C, ESTIM_DEMO.
