% ESTIM_B_RUN  A whole record of QR recursive least squares by Givens rotations in one call.
%
%   [c{:}] = estim_b_run(T, c{:}, u, y, w)
%   [c{:}] = estim_b_run(T, c{:}, u, y, w, 'arithmetic', A)
%   [out{1:31+8}] = estim_b_run(T, c{:}, u, y, w)
%   L = estim_b_run('layout')
%
%   Runs T steps of ESTIM_B on the 1x31 array set c (see ESTIM_SETUP) and returns the
%   array set as the last step left it, bit for bit what T calls [c{:}] = estim_b(c{:}) give.
%   Before step t the first nu, ny and nw elements of u_new, y_new and w_new (arguments 1 to 3
%   of the array set) take row t of U, Y and W, as a per-sample loop assigns them.
%
%   T  the number of samples: a whole number >= 0.
%   U  T x nu, Y  T x ny, W  T x nw: samples by channels, the channel counts from the
%      StateVector (a signal of one channel may also be a row); a signal without channels
%      is [] (any empty array).
%
%   Outputs 1 to 31 are the array set. Outputs 31+1 to 31+8, where requested, are histories with
%   one row per sample, taken after each step:
%     31+1  theta            T x (N-1)  entries 1 .. N-1 of theta
%     31+2  prior_error      T x 1      entry 1 of prior_error
%     31+3  posterior_error  T x 1      entry 1 of posterior_error
%     31+4  noise_variance   T x 1
%     31+5  lambda           T x 1
%     31+6  sample_count     T x 1
%     31+7  codes            T x N      block codes of RegressorWork (units of 2^-14)
%     31+8  raw              T x N      block raw of RegressorWork, the regressor as assembled
%   ESTIM_RUN calls this entry when it is on the path and turns the histories into its record.
%   [...] = estim_b_run(..., 'histories', H) records only the histories numbered in H (1 to 8,
%   in the order above); the other history outputs come back empty (0 x 0).
%
%   [...] = estim_b_run(T, c{:}, u, y, w, 'arithmetic', A, 'fraction_bits', F) runs the
%   same steps in another arithmetic: A = 'lns' (the default, the plug-in's), 'double' or
%   'ideal_lns' with F fraction bits of log (4 to 20, default 10; for 'ideal_lns' only).
%   Every step converts the arrays that the plug-in carries as the doubles of its words into
%   that arithmetic's values and back, so c comes back holding the numbers of those values.
%
%   [out{1:31+12}] = estim_b_run(T, c{:}, u, y, w, 'monitor', 1) runs the same steps (in any
%   arithmetic) with the status of every result noted; outputs 31+9 to 31+12, after the
%   histories, are the monitor (rows: mul, div, sqrt, add, sub, from_double):
%     31+9   count       6 x 8  results per status 0 .. 7 (as LNS_OP numbers them)
%     31+10  first_step  6 x 8  the first step with that status, 0 when never
%     31+11  log_range   6 x 2  smallest and largest log2 |result| of the results that are
%                               numbers, NaN when none
%     31+12  health      T x 2  column 1: theta held an invalid value after the step;
%                               column 2: 0 (estim_b has no excitation test)
%   A NaN read from the arrays counts as an invalid from_double in every arithmetic, though
%   the run converts it as the plug-in does. In 'double' a NaN result counts as invalid and an
%   infinity as an overflow. The value of
%   'monitor' is true or false (or 1 or 0). ESTIM_RUN(..., 'monitor', true) builds h.monitor from them.
%
%   [out{1:31+11}] = estim_b_run(T, c{:}, u, y, w, 'trace', STEPS), in 'lns' only, traces the
%   steps STEPS (whole numbers from 1 up, increasing; one past T gives no rows): output 31+9 has one row per LNS operation
%   of those steps, in order: step, kind (0 mul, 1 div, 2 sqrt, 3 add, 4 sub, 5 from_double),
%   a, b, result word, status (a is the double converted for from_double, b 0 for sqrt and
%   from_double); output 31+10 one row per word of the step's arrays: step, 0 input or 1
%   output, argument, element (0-based), word; output 31+11 the text of the file that
%   ESTIM_TRACE writes. [OK, LINE, MESSAGE] = estim_b_run('check_trace', BYTES) checks such a
%   file's bytes by a replay of its steps, as ESTIM_TRACE_CHECK does. The arrays and histories
%   are the run's as without either option.
%
%   L = estim_b_run('layout') describes the call of estim_b from the plug-in's own argument
%   table, for scripts that must not write it again. L.arguments (1 x 31 cell) holds the
%   argument names in call order; L.converted (1 x 31 logical) is true for each argument whose
%   values the estimator converts to words before every step and back after it (theta,
%   scaled_factor, diag, lambda ...; not data_vector, which the step writes first). A NaN in one
%   of those runs as the word of -1.0: the monitor counts it as an invalid from_double, and
%   ESTIM_RUN warns of it.
%
%   The arrays are checked once, as one call of estim_b checks them, and T, U, Y and W against
%   the StateVector, all before anything is created: a call that fails raises an error that
%   names the argument by its position in this call (the array set starts at argument 2).
%
%   Example:
%     c = estim_setup('estim_b', 'u_lags', 2, 'y_lags', 2, 'scale', 4, 'width', 12);
%     out = cell(1, 31 + 8);
%     [out{:}] = estim_b_run(numel(y), c{:}, u(:), y(:), []);
%     c = out(1:31);  theta = out{31 + 1};
%
%   See also ESTIM_B, ESTIM_RUN, ESTIM_SETUP.
