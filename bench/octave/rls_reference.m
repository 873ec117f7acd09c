function [theta_history, error_history, theta, P] = rls_reference(u, y, u_lags, y_lags, lambda)
%RLS_REFERENCE  Exponentially weighted recursive least squares in m-code, one sample per pass.
%   [THETA_HISTORY, ERROR_HISTORY, THETA, P] = RLS_REFERENCE(U, Y, U_LAGS, Y_LAGS, LAMBDA)
%   fits y(t) ~ [u(t-1) .. u(t-U_LAGS), y(t-1) .. y(t-Y_LAGS)] * theta over the record with
%   forgetting factor LAMBDA, in plain double precision with the covariance matrix P, as a
%   script would write it: the reference that bench_calls.m times estim_run against. The
%   regressor of N = 1 + U_LAGS + Y_LAGS entries in the plug-ins' terms (entry 1 is y(t))
%   gives U_LAGS + Y_LAGS parameters here. THETA_HISTORY is T x (U_LAGS + Y_LAGS) and
%   ERROR_HISTORY T x 1 (the a priori error), one row per sample.
u = u(:);
y = y(:);
T = numel(y);
m = u_lags + y_lags;
theta = zeros(m, 1);
P = 1e4 * eye(m);
theta_history = zeros(T, m);
error_history = zeros(T, 1);
% Samples before the record are zero: the signals padded once, so that the loop slices them.
up = [zeros(u_lags, 1); u];
yp = [zeros(y_lags, 1); y];
for t = 1:T
    phi = [up(t + u_lags - 1:-1:t); yp(t + y_lags - 1:-1:t)];
    e = y(t) - phi.' * theta;
    Pphi = P * phi;
    k = Pphi / (lambda + phi.' * Pphi);
    theta = theta + k * e;
    P = (P - k * Pphi.') / lambda;
    P = (P + P.') / 2;  % kept symmetric, or rounding lets it drift off over a long record
    theta_history(t, :) = theta.';
    error_history(t) = e;
end
end
