function bench_study(max_workers, runs)
%BENCH_STUDY  Aggregate throughput of estim_study for 1, 2, 4, ... workers, in one session.
%   BENCH_STUDY(MAX_WORKERS, RUNS) runs the same study (the five estimator settings of
%   estim_demo x widths 8:2:14 x RUNS runs x 3000 samples, default RUNS = 8 * MAX_WORKERS)
%   with 1, 2, 4, ... workers and with MAX_WORKERS (default nproc), and prints CSV lines
%     workers,seconds,estimator_samples_per_second,speedup,efficiency,reference_speedup,load
%   speedup: against the one-worker study of the same session; efficiency: speedup over
%   workers (1 is linear); reference_speedup: that of RUNS tasks of plain arithmetic of
%   about the time of a run (sums of sines) through parcellfun with the same workers, right
%   after, which is what the machine gives at that moment; load: the load average before.
%   Every study must give the bits of the one-worker study. Last, it times the study of 50
%   runs with MAX_WORKERS, three times ("study_50_runs,median seconds,min,max"). Needs the
%   parallel package, build/mex and matlab/ on the path.
if nargin < 1 || isempty(max_workers)
    max_workers = nproc();
end
if nargin < 2 || isempty(runs)
    runs = 8 * max_workers;
end
pkg load parallel
estimators = {'estim_a', {'forgetting_mode', 'computed'}; 'estim_a', {'forgetting_mode', 'directional'}; ...
              'estim_a', {'forgetting_mode', 'exponential'}; 'estim_b', {}; 'estim_c', {}};
settings = {'estimators', estimators, 'widths', 8:2:14, 'samples', 3000, 'progress', false};
cells = size(estimators, 1) * 4;
counts = unique([2 .^ (0:floor(log2(max_workers))), max_workers]);
% The reference task: as long as one run of the study in this process.
started = tic;
estim_study(settings{:}, 'runs', 2, 'workers', 1);
run_seconds = toc(started) / 2;
% (an anonymous function of builtins: a subfunction's handle does not reach the workers)
busy = @(m) sum(cellfun(@(j) sum(sin(1:1e4)), num2cell(1:m)));
reps = 200;
started = tic;
busy(reps);
reps = max(1, round(reps * run_seconds / toc(started)));
printf('workers,seconds,estimator_samples_per_second,speedup,efficiency,reference_speedup,load\n');
base = [];
for w = counts
    load = load_average();
    started = tic;
    r = estim_study(settings{:}, 'runs', runs, 'workers', w);
    seconds = toc(started);
    started = tic;
    if w == 1
        cellfun(@(k) busy(reps), num2cell(1:runs), 'UniformOutput', false);
    else
        parcellfun(w, @(k) busy(reps), num2cell(1:runs), 'UniformOutput', false, 'VerboseLevel', 0);
    end
    reference = toc(started);
    if isempty(base)
        base = struct('seconds', seconds, 'reference', reference, 'errors', r.parameter_error);
    end
    assert(isequal(r.parameter_error, base.errors), 'the study with %d workers gave other bits', w);
    printf('%d,%.2f,%.0f,%.2f,%.2f,%.2f,%.1f\n', w, seconds, runs * cells * 3000 / seconds, ...
           base.seconds / seconds, base.seconds / seconds / w, base.reference / reference, load);
end
t = zeros(1, 3);
for k = 1:3
    started = tic;
    estim_study(settings{:}, 'runs', 50, 'workers', max_workers);
    t(k) = toc(started);
end
printf('study_50_runs,%.2f,%.2f,%.2f\n', median(t), min(t), max(t));
end

function v = load_average()
text = fileread('/proc/loadavg');
v = sscanf(text, '%f', 1);
end
