function part = estim_study_run(plan, runs)
%ESTIM_STUDY_RUN  Runs the given runs of a study: every estimator, width and arithmetic on each record.
%   PART = ESTIM_STUDY_RUN(PLAN, RUNS) simulates the record of each run in RUNS (indices
%   1 .. PLAN.runs) from its own seed, PLAN.run_seeds(k), runs every estimator of the plan
%   at every quantizer width and in every arithmetic over it through ESTIM_RUN, and scores
%   the run. PLAN is the field R.plan of a result of ESTIM_STUDY (the settings resolved
%   and checked); this is the work that ESTIM_STUDY hands to its workers, to parcellfun,
%   parfor or the servers of a cluster, one run per call. It is public so that any engine
%   that can call MATLAB or Octave functions can run a share of a study; ESTIM_STUDY_MERGE
%   puts the shares together.
%
%   PART holds, for E estimators, W widths, A arithmetics and the n runs given:
%     run_index          1 x n, RUNS
%     parameter_error    E x W x A x n: the norm of (parameters - theta_true) over the
%                        norm of theta_true, per sample in the units of the signals
%                        (ESTIM_RUN's hist.parameters), averaged over the last quarter
%                        of the samples
%     residual_variance  E x W x A x n: mean square a priori prediction error in the
%                        units of y over the last quarter
%     diverged           E x W x A x n logical: the run's parameters were not finite at
%                        some sample, or its last parameters read exactly 0 where the
%                        true value is not (the LNS word of an undefined result reads as
%                        0), or a prediction error of the last quarter was not finite
%     status_counts      with PLAN.monitor: E x W x A x n x 8 x 6, the results per status
%                        and operation kind (ESTIM_RUN's monitor; kinds in the order of
%                        ESTIM_STUDY_RUN('status kinds'))
%
%   A run depends only on the plan and its index: the same run gives the same bits in
%   any process, in any order and next to any other runs.
%
%   See also ESTIM_STUDY, ESTIM_STUDY_MERGE, ESTIM_RUN.

if ischar(plan) && strcmp(plan, 'status kinds')  % the kinds of status_counts, in order
    part = {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double'};
    return
end
if ~isstruct(plan) || ~isfield(plan, 'run_seeds') || ~isfield(plan, 'estimators')
    error('estim:study:plan', 'estim_study_run: PLAN must be the field plan of a result of estim_study');
end
if ~isnumeric(runs) || isempty(runs) || any(runs(:) ~= round(runs(:))) || any(runs(:) < 1) || ...
        any(runs(:) > plan.runs)
    error('estim:study:runs', 'estim_study_run: RUNS must be run indices in 1 .. %d', plan.runs);
end
runs = double(runs(:).');
E = numel(plan.estimators);
W = numel(plan.widths);
A = numel(plan.arithmetics);
n = numel(runs);
part = struct('run_index', runs, ...
              'parameter_error', zeros(E, W, A, n), ...
              'residual_variance', zeros(E, W, A, n), ...
              'diverged', false(E, W, A, n));
monitored = isfield(plan, 'monitor') && plan.monitor;
if monitored
    part.status_counts = zeros(E, W, A, n, 8, 6);
end
for i = 1:n
    [pe, rv, dv, sc] = one_run(plan, runs(i), monitored);
    part.parameter_error(:, :, :, i) = pe;
    part.residual_variance(:, :, :, i) = rv;
    part.diverged(:, :, :, i) = dv;
    if monitored
        part.status_counts(:, :, :, i, :, :) = reshape(sc, E, W, A, 1, 8, 6);
    end
end
end

% ---------------------------------------------------------------------------------------

function [pe, rv, dv, sc] = one_run(plan, k, monitored)
[u, y, theta] = estim_study_record(plan, k);
T = size(y, 1);
last = (T - floor(T / 4) + 1):T;
common = [record_settings(plan, u, y), plan.setup, scale_settings(plan, u, y)];
E = numel(plan.estimators);
W = numel(plan.widths);
A = numel(plan.arithmetics);
pe = zeros(E, W, A);
rv = zeros(E, W, A);
dv = false(E, W, A);
sc = zeros(E, W, A, 8, 6);
kinds = estim_study_run('status kinds');
monitor = {};
if monitored
    monitor = {'monitor', true};
end
theta = theta(:).';
theta_norm = norm(theta);
for e = 1:E
    est = plan.estimators(e);
    for j = 1:W
        c = estim_setup(est.name, common{:}, 'width', plan.widths(j), est.settings{:});
        for a = 1:A
            h = estim_run(est.name, c, u, y, [], 'progress', false, plan.arithmetics(a).options{:}, monitor{:});
            if monitored
                for q = 1:numel(kinds)
                    sc(e, j, a, :, q) = reshape(h.monitor.(kinds{q}).count, 1, 1, 1, 8);
                end
            end
            p = h.parameters;
            d = p - repmat(theta, T, 1);
            rel = sqrt(sum(d .^ 2, 2)) / theta_norm;
            e_prior = h.prior_error * h.unit(1);
            pe(e, j, a) = mean(rel(last));
            rv(e, j, a) = mean(e_prior(last) .^ 2);
            dv(e, j, a) = any(~isfinite(p(:))) || any(~isfinite(e_prior(last))) || ...
                          any(p(T, :) == 0 & theta ~= 0);
        end
    end
end
end

function s = record_settings(plan, u, y)
% A data function's record sets the channels (a system struct has them in plan.setup).
s = {};
if ~isstruct(plan.system)
    s = {'nu', size(u, 2)};
    if size(y, 2) > 1 && ~any(strcmp(plan.setup(1:2:end), 'ny'))
        s = [s, {'ny', size(y, 2)}];
    end
end
end

function s = scale_settings(plan, u, y)
% The clip levels of the quantizer, from the record unless the study's settings give them:
% the input's amplitude (uniform and binary inputs) or its largest magnitude, and the
% output's largest magnitude with a margin of a quarter.
if plan.scales_given
    s = {};
    return
end
if isstruct(plan.system) && any(strcmp(plan.system.input, {'uniform', 'prbs'}))
    u_scale = repmat(plan.system.amplitude, 1, size(u, 2));
else
    u_scale = max(abs(u), [], 1);
end
u_scale(u_scale == 0) = 1;
y_scale = 1.25 * max(abs(y), [], 1);
y_scale(y_scale == 0) = 1;
s = {'u_scale', u_scale, 'y_scale', y_scale};
end
