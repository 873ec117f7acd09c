% ESTIM_C  One step of normalized square-root lattice recursive least squares in 19-bit LNS.
%
%   [c{:}] = estim_c(c{:})   with c the 1x26 cell array of the call (see ESTIM_SETUP)
%
%   Advances the estimator by one sample. All 26 arguments are real double arrays and
%   are returned as 26 results, each the copy of its input as the step left it: pass
%   every result back as the same argument of the next call. The plug-in keeps nothing
%   between calls. A call whose arrays are inconsistent raises an error that names the
%   argument and changes nothing. estim_c takes one output channel (ny = 1).
%
%   The regressor (entry 1 the newest output y(t)) is assembled from the delay lines,
%   quantized per entry, normalized by the running energy of each entry and passed
%   through a triangular array of normalized lattice sections with LNS square roots,
%   in a bit-exact model of a 19-bit logarithmic number system. theta is solved by back
%   substitution every extract_period steps and predicts y(t) from entries 2 .. N.
%
%   Arguments (n = regressor_length, nu, nw = channels; sizes are element counts):
%    1 u_new  2 y_new  3 w_new          newest samples (nu, 1, nw)
%    4 prior_error      1       a priori prediction error; written on extraction steps
%                               when extract_period = 1
%    5 posterior_error  1       a posteriori prediction error, as prior_error
%    6 u_prev  7 y_prev  8 w_prev  9 e_prev   last raw samples, for differencing
%   10 u_line 11 y_line 12 w_line 13 e_line   delay lines (u_length ... e_length)
%   14 theta            n       parameters in entries 1 .. n-1, updated on extraction
%   15 noise_variance   1       noise variance estimate (doubles)
%   16 sample_count     1       weighted number of samples (doubles, state)
%   17 lambda           1       forgetting factor, run as its LNS word (0.99 runs as
%                               0.98990; cfg.lambda_effective of ESTIM_SETUP)
%   18 rho              n x n   row 1 normalized data, upper triangle residuals, strictly
%                               lower triangle the lattice coefficients (state)
%   19 data_vector      n       this step's data vector (entries 2 .. n, then y(t))
%   20 energy           n       weighted energy of each data entry (state, > 0 at start)
%   21 rho_comp         n x n   complements sqrt(1 - rho^2)
%   22 energy_root      n       square roots of the energies of this step
%   23 residual_root    n x n   root residual energies, lower triangle (extraction)
%   24 gamma_root       n       products of the diagonal complements
%   25 StateVector      25      integer state: elements 0 .. 21 as for estim_a;
%                               22 extract_period (<= 0: no extraction),
%                               23 extract_countdown, 24 error_select (1: the residual
%                               line receives rho(n, n), else the a posteriori error)
%   26 RegressorWork    5n      column blocks of n: raw, codes, normalized, scales,
%                               widths (set by the caller)
%
%   Example:
%     c = estim_setup('estim_c', 'u_lags', 2, 'y_lags', 2, 'scale', 4, 'width', 12, ...
%                     'lambda', 0.99);
%     [h, c] = estim_run('estim_c', c, u, y, []);
%     h.parameters(end, :)
%
%   See also ESTIM_SETUP, ESTIM_RUN, ESTIM_TO_STRUCT, ESTIM_A, ESTIM_B, ESTIM_DEMO.
