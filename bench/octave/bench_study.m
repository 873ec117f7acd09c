function bench_study(max_workers, runs, rounds)
%BENCH_STUDY  Aggregate throughput of estim_study for 1, 2, 4, ... workers, in one session.
%   BENCH_STUDY(MAX_WORKERS, RUNS, ROUNDS) runs the same study (the five estimator settings
%   of estim_demo x widths 8:2:14 x RUNS runs x 3000 samples, default RUNS = 16 *
%   MAX_WORKERS) with 1, 2, 4, ... workers and with MAX_WORKERS (default nproc), all the
%   worker counts in turn in each of ROUNDS rounds (default 3), since this machine's speed
%   drifts by tens of percent over a minute. It prints CSV lines
%     workers,seconds,estimator_samples_per_second,speedup,efficiency,reference_speedup,start
%   seconds: the median over the rounds; speedup: the one-worker median over it; efficiency:
%   speedup over workers (1 is linear); reference_speedup: that of RUNS tasks of plain
%   arithmetic of about the time of a run (sums of sines) through parcellfun with the same
%   workers right after each study, which is what the machine gives at that moment (medians
%   too); start: the seconds parcellfun took to start that many worker processes before the
%   first round (its pool stays up for the next call with as many workers, so a session pays
%   it once; the rounds start it again for each count). Every study must give the bits of the
%   one-worker study. Last, it times the study of 50 runs with MAX_WORKERS, three times
%   ("study_50_runs,median seconds,min,max"). Needs the parallel package, build/mex and
%   matlab/ on the path.
if nargin < 1 || isempty(max_workers)
    max_workers = nproc();
end
if nargin < 2 || isempty(runs)
    runs = 16 * max_workers;
end
if nargin < 3 || isempty(rounds)
    rounds = 3;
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
seconds = zeros(rounds, numel(counts));
reference = zeros(rounds, numel(counts));
start = zeros(1, numel(counts));
errors = [];
for round = 1:rounds
    for i = 1:numel(counts)
        w = counts(i);
        if w > 1
            started = tic;
            parcellfun(w, @(k) k, num2cell(1:w), 'UniformOutput', false, 'VerboseLevel', 0);
            if round == 1
                start(i) = toc(started);
            end
        end
        started = tic;
        r = estim_study(settings{:}, 'runs', runs, 'workers', w);
        seconds(round, i) = toc(started);
        started = tic;
        if w == 1
            cellfun(@(k) busy(reps), num2cell(1:runs), 'UniformOutput', false);
        else
            parcellfun(w, @(k) busy(reps), num2cell(1:runs), 'UniformOutput', false, 'VerboseLevel', 0);
        end
        reference(round, i) = toc(started);
        if isempty(errors)
            errors = r.parameter_error;
        end
        assert(isequal(r.parameter_error, errors), 'the study with %d workers gave other bits', w);
    end
end
t = median(seconds, 1);
ref = median(reference, 1);
printf('workers,seconds,estimator_samples_per_second,speedup,efficiency,reference_speedup,start\n');
for i = 1:numel(counts)
    w = counts(i);
    printf('%d,%.2f,%.0f,%.2f,%.2f,%.2f,%.2f\n', w, t(i), runs * cells * 3000 / t(i), t(1) / t(i), ...
           t(1) / t(i) / w, ref(1) / ref(i), start(i));
end
s = zeros(1, 3);
for k = 1:3
    started = tic;
    estim_study(settings{:}, 'runs', 50, 'workers', max_workers);
    s(k) = toc(started);
end
printf('study_50_runs,%.2f,%.2f,%.2f\n', median(s), min(s), max(s));
end
