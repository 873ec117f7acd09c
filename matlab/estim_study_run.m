function part = estim_study_run(plan, runs)
%ESTIM_STUDY_RUN  Runs the given runs of a study: every estimator, width and arithmetic on each record.
%   PART = ESTIM_STUDY_RUN(PLAN, RUNS) simulates the record of each run in RUNS (indices
%   1 .. PLAN.runs) from its own seed, PLAN.run_seeds(k), runs every estimator of the plan
%   at every quantizer width and in every arithmetic over it (the bits of ESTIM_RUN, through
%   the batch entries and the array sets of PLAN.arrays), and scores the run. PLAN is the
%   field R.plan of a result of ESTIM_STUDY (the settings resolved and checked); this is the
%   work that ESTIM_STUDY hands to its workers, to parcellfun, parfor or the servers of a
%   cluster, one run per call. It is public so that any engine that can call MATLAB or
%   Octave functions can run a share of a study; ESTIM_STUDY_MERGE puts the shares together.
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
if ~isstruct(plan) || ~isfield(plan, 'run_seeds') || ~isfield(plan, 'estimators') || ~isfield(plan, 'arrays')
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
u = double(u);
y = double(y);
T = size(y, 1);
last = (T - floor(T / 4) + 1):T;
sets = plan.arrays;
if ~isequal(sets{1}.channels, [size(u, 2), size(y, 2)])
    sets = estim_study_arrays(plan, u, y);  % a data function's record with other channels
end
[u_scale, y_scale] = record_scales(plan, u, y);
E = numel(plan.estimators);
W = numel(plan.widths);
A = numel(plan.arithmetics);
pe = zeros(E, W, A);
rv = zeros(E, W, A);
dv = false(E, W, A);
sc = zeros(E, W, A, 8, 6);
kinds = estim_study_run('status kinds');
theta = theta(:).';
theta_norm = norm(theta);
w = zeros(T, 0);
for e = 1:E
    est = plan.estimators(e);
    % The batch entry itself, asked for the two histories a score needs; estim_run for the
    % monitor, or where the batch entry is not built.
    entry = [est.name '_run'];
    direct = ~monitored && exist(entry, 'file') == 3;
    for j = 1:W
        [c, unit] = run_arrays(plan, sets{e, j}, est, plan.widths(j), u_scale, y_scale);
        K = numel(c);
        for a = 1:A
            options = plan.arithmetics(a).options;
            if direct
                out = cell(1, K + 2);
                [out{:}] = feval(entry, T, c{:}, u, y, w, options{:});
                theta_h = out{K + 1};
                prior = out{K + 2};
            else
                monitor = {};
                if monitored
                    monitor = {'monitor', true};
                end
                h = estim_run(est.name, c, u, y, [], 'progress', false, 'histories', {'theta', 'prior_error'}, ...
                              options{:}, monitor{:});
                theta_h = h.theta;
                prior = h.prior_error;
                if monitored
                    for q = 1:numel(kinds)
                        sc(e, j, a, :, q) = reshape(h.monitor.(kinds{q}).count, 1, 1, 1, 8);
                    end
                end
            end
            p = estim_signal_parameters(theta_h, unit);
            d = p - repmat(theta, T, 1);
            rel = sqrt(sum(d .^ 2, 2)) / theta_norm;
            e_prior = prior * unit(1);
            pe(e, j, a) = mean(rel(last));
            rv(e, j, a) = mean(e_prior(last) .^ 2);
            dv(e, j, a) = any(~isfinite(p(:))) || any(~isfinite(e_prior(last))) || ...
                          any(p(T, :) == 0 & theta ~= 0);
        end
    end
end
end

function [c, unit] = run_arrays(plan, set, est, width, u_scale, y_scale)
% The array set of the study's estimator at this width with the clip levels of the run's
% record: those estim_setup makes with 'u_scale' and 'y_scale' before the estimator's own
% settings, which set the scales block of RegressorWork and nothing else. Levels that
% estim_setup would refuse go to it, for its message.
c = set.c;
unit = set.unit;
if plan.scales_given
    return
end
scale = set.scale;
if ~set.own_u_scale
    scale(set.is_u) = u_scale(set.channel(set.is_u));
end
if ~set.own_y_scale
    scale(set.is_y) = y_scale(set.channel(set.is_y));
end
if any(~isfinite(scale))
    setup = [set.record, plan.setup, {'u_scale', u_scale, 'y_scale', y_scale}];
    estim_setup(est.name, setup{:}, 'width', width, est.settings{:});
end
N = numel(scale);
c{set.work_arg}(3 * N + 1:4 * N) = scale;
unit = estim_entry_units(scale, set.is_e);
end

function [u_scale, y_scale] = record_scales(plan, u, y)
% The clip levels of the quantizer from the record (where the study's settings do not give
% them): the input's amplitude (uniform and binary inputs) or its largest magnitude, and the
% output's largest magnitude with a margin of a quarter.
if isstruct(plan.system) && any(strcmp(plan.system.input, {'uniform', 'prbs'}))
    u_scale = repmat(plan.system.amplitude, 1, size(u, 2));
else
    u_scale = max(abs(u), [], 1);
end
u_scale(u_scale == 0) = 1;
y_scale = 1.25 * max(abs(y), [], 1);
y_scale(y_scale == 0) = 1;
end
