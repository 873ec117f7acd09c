% ESTIM_C_RUN  A whole record of normalized square-root lattice recursive least squares in one call.
%
%   [c{:}] = estim_c_run(T, c{:}, u, y, w)
%   [c{:}] = estim_c_run(T, c{:}, u, y, w, 'arithmetic', A)
%   [out{1:26+8}] = estim_c_run(T, c{:}, u, y, w)
%   L = estim_c_run('layout')
%
%   Runs T steps of ESTIM_C on the 1x26 array set c (see ESTIM_SETUP) and returns the
%   array set as the last step left it, bit for bit what T calls [c{:}] = estim_c(c{:}) give.
%   Before step t the first nu, ny and nw elements of u_new, y_new and w_new (arguments 1 to 3
%   of the array set) take row t of U, Y and W, as a per-sample loop assigns them.
%
%   T  the number of samples: a whole number >= 0.
%   U  T x nu, Y  T x ny, W  T x nw: samples by channels, the channel counts from the
%      StateVector (a signal of one channel may also be a row); a signal without channels
%      is [] (any empty array).
%
%   Outputs 1 to 26 are the array set. Outputs 26+1 to 26+8, where requested, are histories with
%   one row per sample, taken after each step:
%     26+1  theta            T x (N-1)  entries 1 .. N-1 of theta
%     26+2  prior_error      T x 1      entry 1 of prior_error
%     26+3  posterior_error  T x 1      entry 1 of posterior_error
%     26+4  noise_variance   T x 1
%     26+5  lambda           T x 1
%     26+6  sample_count     T x 1
%     26+7  codes            T x N      block codes of RegressorWork (units of 2^-14)
%     26+8  raw              T x N      block raw of RegressorWork, the regressor as assembled
%   ESTIM_RUN calls this entry when it is on the path and turns the histories into its record.
%   [...] = estim_c_run(..., 'histories', H) records only the histories numbered in H (1 to 8,
%   in the order above); the other history outputs come back empty (0 x 0).
%
%   [...] = estim_c_run(T, c{:}, u, y, w, 'arithmetic', A, 'fraction_bits', F) runs the
%   same steps in another arithmetic: A = 'lns' (the default, the plug-in's), 'double' or
%   'ideal_lns' with F fraction bits of log (4 to 20, default 10; for 'ideal_lns' only).
%   Every step converts the arrays that the plug-in carries as the doubles of its words into
%   that arithmetic's values and back, so c comes back holding the numbers of those values.
%
%   [out{1:26+12}] = estim_c_run(T, c{:}, u, y, w, 'monitor', 1) runs the same steps (in any
%   arithmetic) with the status of every result noted; outputs 26+9 to 26+12, after the
%   histories, are the monitor (rows: mul, div, sqrt, add, sub, from_double):
%     26+9   count       6 x 8  results per status 0 .. 7 (as LNS_OP numbers them)
%     26+10  first_step  6 x 8  the first step with that status, 0 when never
%     26+11  log_range   6 x 2  smallest and largest log2 |result| of the results that are
%                               numbers, NaN when none
%     26+12  health      T x 2  column 1: theta held an invalid value after the step;
%                               column 2: 0 (estim_c has no excitation test)
%   A NaN read from the arrays counts as an invalid from_double in every arithmetic, though
%   the run converts it as the plug-in does. In 'double' a NaN result counts as invalid and an
%   infinity as an overflow. The value of
%   'monitor' is true or false (or 1 or 0). ESTIM_RUN(..., 'monitor', true) builds h.monitor from them.
%
%   [out{1:26+11}] = estim_c_run(T, c{:}, u, y, w, 'trace', STEPS), in 'lns' only, traces the
%   steps STEPS (whole numbers from 1 up, increasing; one past T gives no rows): output 26+9 has one row per LNS operation
%   of those steps, in order: step, kind (0 mul, 1 div, 2 sqrt, 3 add, 4 sub, 5 from_double),
%   a, b, result word, status (a is the double converted for from_double, b 0 for sqrt and
%   from_double); output 26+10 one row per word of the step's arrays: step, 0 input or 1
%   output, argument, element (0-based), word; output 26+11 the text of the file that
%   ESTIM_TRACE writes. [OK, LINE, MESSAGE] = estim_c_run('check_trace', BYTES) checks such a
%   file's bytes by a replay of its steps, as ESTIM_TRACE_CHECK does. The arrays and histories
%   are the run's as without either option.
%
%   L = estim_c_run('layout') describes the call of estim_c from the plug-in's own argument
%   table, for scripts that must not write it again. L.arguments (1 x 26 cell) holds the
%   argument names in call order; L.converted (1 x 26 logical) is true for each argument whose
%   values the estimator converts to words before every step and back after it (theta, rho,
%   energy, lambda ...; not noise_variance and sample_count). A NaN in one of those runs as the
%   word of -1.0: the monitor counts it as an invalid from_double, and ESTIM_RUN warns of it.
%
%   The arrays are checked once, as one call of estim_c checks them, and T, U, Y and W against
%   the StateVector, all before anything is created: a call that fails raises an error that
%   names the argument by its position in this call (the array set starts at argument 2).
%
%   Example:
%     c = estim_setup('estim_c', 'u_lags', 2, 'y_lags', 2, 'scale', 4, 'width', 12);
%     out = cell(1, 26 + 8);
%     [out{:}] = estim_c_run(numel(y), c{:}, u(:), y(:), []);
%     c = out(1:26);  theta = out{26 + 1};
%
%   See also ESTIM_C, ESTIM_RUN, ESTIM_SETUP.
