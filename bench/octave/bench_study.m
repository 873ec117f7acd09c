function bench_study(max_workers, runs, rounds, part)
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
%   ("study_50_runs,median seconds,min,max").
%   Then it runs the runs in groups and one at a time: the study with 'lanes' 1 (one record
%   per call of a batch entry), 8 and 16 (each cell's records of eight or sixteen runs in one
%   call; 16, the default, fills the batch entries' lanes), on one worker (this process,
%   RUNS / MAX_WORKERS runs, at least 16) and on MAX_WORKERS (RUNS runs), the six in turn in
%   each round, and prints after the line
%   "many_record_form,yes" (or no: the batch entries run each record of a group alone)
%     lanes,workers,runs,seconds,estimator_samples_per_second,gain
%   gain: the median time with 'lanes' 1 over that of the line, at the same workers. Each
%   study must give the bits of the study of as many runs with 'lanes' 1.
%   BENCH_STUDY(MAX_WORKERS, RUNS, ROUNDS, 'lanes') runs only the groups' part, 'workers'
%   only the rest. Needs the parallel package, build/mex and matlab/ on the path.
if nargin < 1 || isempty(max_workers)
    max_workers = nproc();
end
if nargin < 2 || isempty(runs)
    runs = 16 * max_workers;
end
if nargin < 3 || isempty(rounds)
    rounds = 3;
end
if nargin < 4 || isempty(part)
    part = 'all';
end
pkg load parallel
estimators = {'estim_a', {'forgetting_mode', 'computed'}; 'estim_a', {'forgetting_mode', 'directional'}; ...
              'estim_a', {'forgetting_mode', 'exponential'}; 'estim_b', {}; 'estim_c', {}};
settings = {'estimators', estimators, 'widths', 8:2:14, 'samples', 3000, 'progress', false};
cells = size(estimators, 1) * 4;
if any(strcmp(part, {'all', 'workers'}))
    bench_workers(settings, cells, max_workers, runs, rounds);
end
if any(strcmp(part, {'all', 'lanes'}))
    bench_lanes(settings, cells, max_workers, runs, rounds);
end
end

function bench_workers(settings, cells, max_workers, runs, rounds)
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

function bench_lanes(settings, cells, max_workers, runs, rounds)
% The study with its runs one at a time and in groups of eight and sixteen, on one worker and
% on all.
here = pwd();
cd(fullfile(fileparts(which('estim_study')), 'private'));
run_records = @estim_run_records;  % the study's own helper says what the entries answer
cd(here);
answers = {'no', 'yes'};
printf('many_record_form,%s\n', answers{1 + run_records('answers', 'estim_b_run')});
lanes = [1 8 16];
workers = unique([1 max_workers]);
study_runs = [max(16, round(runs / max_workers)), runs];
study_runs = study_runs(1:numel(workers));
seconds = zeros(rounds, numel(lanes), numel(workers));
reference = {};
for round = 1:rounds
    for i = 1:numel(workers)
        if workers(i) > 1  % the worker processes' start is not the study's
            parcellfun(workers(i), @(k) k, num2cell(1:workers(i)), 'UniformOutput', false, 'VerboseLevel', 0);
        end
        for l = 1:numel(lanes)
            started = tic;
            r = estim_study(settings{:}, 'runs', study_runs(i), 'workers', workers(i), 'lanes', lanes(l));
            seconds(round, l, i) = toc(started);
            if numel(reference) < i
                reference{i} = r.parameter_error; %#ok<AGROW>
            end
            assert(isequal(r.parameter_error, reference{i}), 'the study with lanes %d and %d workers gave other bits', ...
                   lanes(l), workers(i));
        end
    end
end
t = median(seconds, 1);
printf('lanes,workers,runs,seconds,estimator_samples_per_second,gain\n');
for i = 1:numel(workers)
    for l = 1:numel(lanes)
        printf('%d,%d,%d,%.2f,%.0f,%.2f\n', lanes(l), workers(i), study_runs(i), t(1, l, i), ...
               study_runs(i) * cells * 3000 / t(1, l, i), t(1, 1, i) / t(1, l, i));
    end
end
end
