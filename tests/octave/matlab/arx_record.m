function [u, y, theta] = arx_record(T, sigma, seed)
% A record of the stable ARX system
%   y(t) = 1.5 y(t-1) - 0.7 y(t-2) + 1.0 u(t-1) + 0.5 u(t-2) + e(t)
% driven by uniform input in [-1, 1] with white noise of standard deviation sigma.
% theta = [b1 b2 -a1 -a2] in the order of the default grouped regressor.
rand('state', seed);
randn('state', seed);
u = 2 * rand(T, 1) - 1;
e = sigma * randn(T, 1);
y = filter([0 1.0 0.5], [1 -1.5 0.7], u) + filter(1, [1 -1.5 0.7], e);
theta = [1.0 0.5 1.5 -0.7];
end
