function [u, y, A, B] = arx2_record(T, sigma, seed)
% A record of the stable ARX system with two inputs
%   y(t) = 1.5 y(t-1) - 0.7 y(t-2) + u1(t-1) + 0.5 u1(t-2) - 0.8 u2(t-1) + 0.3 u2(t-2) + e(t)
% driven by uniform inputs in [-1, 1], with white noise e of standard deviation sigma.
% A and B are the true polynomials in the form estim_arx gives them (orders [2 2 2 1 1]).
A = [1 -1.5 0.7];
B = [0 1 0.5; 0 -0.8 0.3];
rand('state', seed);
randn('state', seed);
u = 2 * rand(T, 2) - 1;
y = filter(B(1, :), A, u(:, 1)) + filter(B(2, :), A, u(:, 2)) + filter(1, A, sigma * randn(T, 1));
end
