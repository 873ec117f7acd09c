% ESTIM_A_RUN  A whole record of U-D factorized recursive least squares in one call.
%
%   [c{:}] = estim_a_run(T, c{:}, u, y, w)
%   [c{:}] = estim_a_run(T, c{:}, u, y, w, 'arithmetic', A)
%   [out{1:25+8}] = estim_a_run(T, c{:}, u, y, w)
%
%   Runs T steps of ESTIM_A on the 1x25 array set c (see ESTIM_SETUP) and returns the
%   array set as the last step left it, bit for bit what T calls [c{:}] = estim_a(c{:}) give.
%   Before step t the first nu, ny and nw elements of u_new, y_new and w_new (arguments 1 to 3
%   of the array set) take row t of U, Y and W, as a per-sample loop assigns them.
%
%   T  the number of samples: a whole number >= 0.
%   U  T x nu, Y  T x ny, W  T x nw: samples by channels, the channel counts from the
%      StateVector (a signal of one channel may also be a row); a signal without channels
%      is [] (any empty array).
%
%   Outputs 1 to 25 are the array set. Outputs 25+1 to 25+8, where requested, are histories with
%   one row per sample, taken after each step:
%     25+1  theta            T x (N-1)  entries 1 .. N-1 of theta
%     25+2  prior_error      T x 1      entry 1 of prior_error
%     25+3  posterior_error  T x 1      entry 1 of posterior_error
%     25+4  noise_variance   T x 1
%     25+5  lambda           T x 1
%     25+6  sample_count     T x 1
%     25+7  codes            T x N      block codes of RegressorWork (units of 2^-14)
%     25+8  raw              T x N      block raw of RegressorWork, the regressor as assembled
%   ESTIM_RUN calls this entry when it is on the path and turns the histories into its record.
%
%   [...] = estim_a_run(T, c{:}, u, y, w, 'arithmetic', A, 'fraction_bits', F) runs the
%   same steps in another arithmetic: A = 'lns' (the default, the plug-in's), 'double' or
%   'ideal_lns' with F fraction bits of log (4 to 20, default 10; for 'ideal_lns' only).
%   Every step converts the arrays that the plug-in carries as the doubles of its words into
%   that arithmetic's values and back, so c comes back holding the numbers of those values.
%
%   The arrays are checked once, as one call of estim_a checks them, and T, U, Y and W against
%   the StateVector, all before anything is created: a call that fails raises an error that
%   names the argument by its position in this call (the array set starts at argument 2).
%
%   Example:
%     c = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'scale', 4, 'width', 12);
%     out = cell(1, 25 + 8);
%     [out{:}] = estim_a_run(numel(y), c{:}, u(:), y(:), []);
%     c = out(1:25);  theta = out{25 + 1};
%
%   See also ESTIM_A, ESTIM_RUN, ESTIM_SETUP.
