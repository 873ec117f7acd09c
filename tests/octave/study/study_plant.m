function [u, y, theta] = study_plant(seed, samples)
%STUDY_PLANT A plant of the user's own for test_study_systems: one input of Gaussian noise
%   through y(t) = 0.8 y(t-1) + 0.5 u(t-1) + e(t), drawn with rng(seed); counts its calls.
global study_plant_calls
study_plant_calls = study_plant_calls + 1;
state = rng();
rng(seed);
u = randn(samples, 1);
e = 0.01 * randn(samples, 1);
rng(state);
y = filter([0 0.5], [1 -0.8], u) + filter(1, [1 -0.8], e);
theta = [0.5 0.8];
end
