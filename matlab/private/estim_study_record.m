function [u, y, theta] = estim_study_record(plan, k)
%ESTIM_STUDY_RECORD  The record of run K of a study plan: input, output, true parameters.
%   [U, Y, THETA] = ESTIM_STUDY_RECORD(PLAN, K) simulates the ARX system of PLAN.system
%   (a struct) from the seed PLAN.run_seeds(K) with the study's own generator, or calls
%   the user's function PLAN.system(seed) (or (seed, samples) when it takes two arguments;
%   its error comes back naming the run and the seed, and ESTIM_STUDY_RECORD_CHECK checks
%   what it returns).
%   THETA is in the order of the grouped regressor after its first entry: the input block
%   (channels interleaved within each lag, lags from the newest), then -a(2:end).
seed = plan.run_seeds(k);
sys = plan.system;
if ~isstruct(sys)
    try
        if nargin(sys) == 1
            [u, y, theta] = sys(seed);
        else
            [u, y, theta] = sys(seed, plan.samples);
        end
    catch err
        error('estim:study:system', 'estim_study: the data function of ''system'' failed for %s: %s', ...
              estim_study_run_name(plan, k), err.message);
    end
    return
end
T = plan.samples;
nu = size(sys.b, 1);
switch sys.input
    case 'gaussian'
        draws = 2 * ceil(T * nu / 2);
    case 'prbs'
        draws = nu;
    otherwise
        draws = T * nu;
end
r = estim_study_random(seed, draws + 2 * ceil(T / 2));
switch sys.input
    case 'uniform'
        u = sys.amplitude * (2 * reshape(r(1:draws), T, nu) - 1);
    case 'gaussian'
        g = gaussian(r(1:draws));
        u = sys.amplitude * reshape(g(1:T * nu), T, nu);
    case 'prbs'
        u = zeros(T, nu);
        seq = prbs15();
        P = numel(seq);
        for i = 1:nu
            start = floor(r(i) * P);  % each channel its own phase of the sequence
            u(:, i) = sys.amplitude * seq(mod(start + (0:T - 1), P) + 1);
        end
end
g = gaussian(r(draws + 1:end));
e = sys.noise * g(1:T);
y = filter(1, sys.a, e);
for i = 1:nu
    y = y + filter(sys.b(i, :), sys.a, u(:, i));
end
theta = sys.theta;
end

function g = gaussian(r)
% Box-Muller on consecutive pairs of uniform numbers in (0, 1).
r1 = r(1:2:end);
r2 = r(2:2:end);
radius = sqrt(-2 * log(r1));
g = [radius .* cos(2 * pi * r2), radius .* sin(2 * pi * r2)].';
g = g(:);
end

function seq = prbs15()
% The maximal-length binary sequence of x^15 + x^14 + 1 (period 32767) as -1 and +1,
% computed once: the recurrence b(t) = b(t - 15) xor b(t - 14) in blocks of 14.
persistent s
if isempty(s)
    P = 2 ^ 15 - 1;
    b = zeros(P + 14, 1);
    b(1:15) = 1;
    t = 16;
    while t <= P
        last = min(t + 13, P);
        b(t:last) = xor(b((t:last) - 15), b((t:last) - 14));
        t = last + 1;
    end
    s = 2 * b(1:P) - 1;
end
seq = s;
end
