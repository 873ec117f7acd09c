function bench_calls(rounds)
%BENCH_CALLS  Times plug-in calls in Octave beside their references, in one session.
%   BENCH_CALLS(ROUNDS) prints CSV lines "figure,plugin,n,microseconds", each the median
%   over ROUNDS (default 7) rounds:
%     call      one call [c{:}] = estim_x(c{:})
%     copy      the same call of estim_copy, which copies the same arrays and runs no step
%     step      one step in process, from estim_x_run: (time of T steps - time of 0) / T
%     loop      one sample of estim_run with one call per sample ('batch', false)
%     batch     one sample of estim_run through the batch entry
%     entry     one sample of estim_x_run with every history, as estim_run calls it:
%               (time of T samples - time of 0) / T; estim_run's own work is batch - entry
%     rls       one sample of rls_reference (this folder): a plain exponentially weighted RLS
%               in double precision with a P matrix, in m-code with a loop per sample, on the
%               same record and model (u_lags = n/2, y_lags = n/2 - 1)
%   at n = 8 and 16 regressor entries (loop, batch and rls at n = 8, over a record of 4000
%   samples). Needs build/mex, matlab/ and this folder on the path.
if nargin < 1
    rounds = 7;
end
names = {'estim_a', 'estim_b', 'estim_c'};
T = 4000;
[u, y] = test_signals(T + 200);
printf('figure,plugin,n,microseconds\n');
for k = 1:numel(names)
    name = names{k};
    for n = [8 16]
        c = estim_setup(name, 'u_lags', n / 2, 'y_lags', n / 2 - 1, 'scale', 4, 'width', 12);
        c = warm(name, c, u(1:200), y(1:200));
        % Each round times the call and its references back to back, so that a burst of load
        % from elsewhere on the machine falls on all of them.
        times = zeros(rounds, 3);
        for r = 1:rounds
            times(r, :) = [time_calls(name, c, 300), time_calls('estim_copy', c, 300), ...
                           time_steps(name, c, u(201:end), y(201:end))];
        end
        report('call', name, n, median(times(:, 1)));
        report('copy', name, n, median(times(:, 2)));
        report('step', name, n, median(times(:, 3)));
        if n == 8
            times = zeros(rounds, 4);
            for r = 1:rounds
                times(r, :) = [time_run(name, c, u(201:end), y(201:end), false), ...
                               time_run(name, c, u(201:end), y(201:end), true), ...
                               time_rls(u(201:end), y(201:end), n), ...
                               time_steps(name, c, u(201:end), y(201:end), 8) * T] / T;
            end
            report('loop', name, n, median(times(:, 1)));
            report('batch', name, n, median(times(:, 2)));
            report('rls', name, n, median(times(:, 3)));
            report('entry', name, n, median(times(:, 4)));
        end
    end
end
end

function report(figure, name, n, seconds)
printf('%s,%s,%d,%.4f\n', figure, name, n, 1e6 * seconds);
end

function [u, y] = test_signals(T)
rand('state', 1);
u = 2 * rand(T, 1) - 1;
y = filter([0 1.0 0.5], [1 -1.5 0.7], u) + 0.05 * (2 * rand(T, 1) - 1);
end

% Runs the samples given, so that the timed calls see a settled estimator, and makes the
% first calls of each function before any is timed.
function c = warm(name, c, u, y)
out = cell(1, numel(c));
[out{:}] = feval([name '_run'], numel(y), c{:}, u, y, []);
c = out;
time_calls(name, c, 20);
time_calls('estim_copy', c, 20);
end

function s = time_calls(name, c, calls)
f = str2func(name);
tic;
for t = 1:calls
    [c{:}] = f(c{:});
end
s = toc / calls;
end

function s = time_steps(name, c, u, y, histories)
% histories: how many of the entry's histories to ask for (none unless given).
if nargin < 5
    histories = 0;
end
f = str2func([name '_run']);
out = cell(1, numel(c) + histories);
T = numel(y);
tic;
[out{:}] = f(0, c{:}, u(1:0), y(1:0), []);
t0 = toc;
tic;
[out{:}] = f(T, c{:}, u, y, []);
s = max(toc - t0, 0) / T;
end

function s = time_rls(u, y, n)
tic;
rls_reference(u, y, n / 2, n / 2 - 1, 0.99);
s = toc;
end

function s = time_run(name, c, u, y, batch)
tic;
estim_run(name, c, u, y, [], 'batch', batch, 'progress', false);
s = toc;
end
