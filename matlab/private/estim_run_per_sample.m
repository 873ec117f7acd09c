function [c, hist] = estim_run_per_sample(name, c, u, y, w, passed, progress, args, clipped)
%ESTIM_RUN_PER_SAMPLE  ESTIM_RUN's record in one call of the plug-in NAME per sample.
%   What a script does, and what the results are defined by. PASSED marks the entries the
%   quantizer passes through, which the regressor history takes raw; PROGRESS prints the
%   progress every tenth of the record; ARGS are the plug-in's argument names (ESTIM_NAMES).
%   CLIPPED, the clipping counted so far (ESTIM_CLIPPED), comes back in HIST.clipped with the
%   record's samples counted from RegressorWork's raw block (the quantizer's input) after each
%   call; only the entries counted are kept until the end.
at = estim_positions(args);
layout = estim_layout(name);
[nu, ny, nw] = deal(size(u, 2), size(y, 2), size(w, 2));
T = size(y, 1);
N = numel(passed);
hist = empty_histories(T, N);
counted = estim_clipped('entries', clipped);
seen = zeros(T, numel(counted));
step = str2func(name);
next_report = 1;
started = tic;
for t = 1:T
    c{1}(1:nu) = u(t, :);
    c{2}(1:ny) = y(t, :);
    c{3}(1:nw) = w(t, :);
    [c{:}] = step(c{:});
    work = c{at.RegressorWork};
    % codes hold the quantized entry in code units exactly; a passed-through entry is raw.
    z = work(N + 1:2 * N) / layout.code_unit;
    z = z(:);
    raw = work(1:N);
    seen(t, :) = raw(counted);
    z(passed) = raw(passed);
    hist.regressor(t, :) = z.';
    th = c{at.theta};
    hist.theta(t, :) = th(1:N - 1).';
    hist.prior_error(t) = c{at.prior_error}(1);
    hist.posterior_error(t) = c{at.posterior_error}(1);
    hist.noise_variance(t) = c{at.noise_variance}(1);
    hist.lambda(t) = c{at.lambda}(1);
    hist.sample_count(t) = c{at.sample_count}(1);
    if progress && t >= next_report * T / 10
        estim_progress_line(name, t, T, 'samples', toc(started));
        next_report = next_report + 1;
    end
end
hist.clipped = estim_clipped('add', clipped, seen, counted);
end

function hist = empty_histories(T, N)
hist = struct();
hist.theta = zeros(T, N - 1);
hist.prior_error = zeros(T, 1);
hist.posterior_error = zeros(T, 1);
hist.noise_variance = zeros(T, 1);
hist.lambda = zeros(T, 1);
hist.sample_count = zeros(T, 1);
hist.regressor = zeros(T, N);
end
