function part = estim_study_run(plan, runs, varargin)
%ESTIM_STUDY_RUN  Runs the given runs of a study: every estimator, width and arithmetic on each record.
%   PART = ESTIM_STUDY_RUN(PLAN, RUNS) simulates the record of each run in RUNS (indices
%   1 .. PLAN.runs) from its own seed, PLAN.run_seeds(k), runs every estimator of the plan
%   at every quantizer width and in every arithmetic over it (the bits of ESTIM_RUN, through
%   the batch entries and the array sets of PLAN.arrays), and scores the run. PLAN is the
%   field R.plan of a result of ESTIM_STUDY (the settings resolved and checked); this is the
%   work that ESTIM_STUDY hands to its workers, its own worker processes, parfor or the servers of a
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
%     unscored           E x W x A x n logical: the run did not diverge but has no score
%                        (NaN): its record holds a NaN or Inf, or a score lies beyond the
%                        range of doubles (a residual variance of outputs near 1e200)
%     parameter_offset   E x W x A x n x P: the signed error of each of the P parameters,
%                        averaged over the last quarter, over |theta_true| of that
%                        parameter (over norm(theta_true) where it is 0)
%     parameter_mse      E x W x A x n: the mean square of the norm of (parameters -
%                        theta_true) over norm(theta_true) over the last quarter
%     parameter_square   E x W x A x n x P: the mean square of that relative error over the
%                        last quarter (its spread in time, which a mean hides)
%     samples            1 x n: the length of each run's record (a data function sets its own)
%     regressor_moment   P x P x n: the regressor's second moment phi * phi' in the units
%                        of the signals over the last quarter of a simulated system's record
%                        (the exact least-squares reference needs it; 0 x 0 x n for a data
%                        function)
%     clipped            E x W x A x n x 3: the share of the samples of u, y and w (along
%                        dimension 5, in the order of ESTIM_STUDY_RUN('clipped signals'))
%                        that the quantizer clipped, over all channels of the signal, each
%                        sample counted once at the signal's entry of lowest lag
%     status_counts      with PLAN.monitor: E x W x A x n x 8 x 6, the results per status
%                        and operation kind (ESTIM_RUN's monitor; kinds in the order of
%                        ESTIM_STUDY_RUN('status kinds'))
%
%   A run depends only on the plan and its index: the same run gives the same bits in
%   any process, in any order and next to any other runs. A run that fails says which:
%   a record or true parameters of the data function that are not what the regressor
%   needs are refused (estim:study:system) with the run and its seed, and an error of an
%   estimator (estim:study:run) names the run, its seed, the estimator, the width and
%   the arithmetic.
%
%   PART = ESTIM_STUDY_RUN('pool', PLAN, RUNS, WORKERS, TIMEOUT) is what ESTIM_STUDY asks
%   a server of a cluster to do (Octave, parallel package): the runs in WORKERS worker
%   processes, each in TIMEOUT seconds, answered as data (PART.parts, one result of a run
%   each, and PART.faults of the runs that did not finish).
%
%   See also ESTIM_STUDY, ESTIM_STUDY_MERGE, ESTIM_RUN.

if ischar(plan) && strcmp(plan, 'status kinds')  % the kinds of status_counts, in order
    part = {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double'};
    return
end
if ischar(plan) && strcmp(plan, 'clipped signals')  % the signals of clipped, in order
    part = {'u', 'y', 'w'};
    return
end
if ischar(plan) && strcmp(plan, 'pool')
    % ESTIM_STUDY_RUN('pool', PLAN, RUNS, WORKERS, TIMEOUT): what a server of a cluster runs,
    % the runs in WORKERS processes of its own, each in TIMEOUT s; the finished runs (one
    % part each) and the faults of the others come back as data.
    [faults, parts] = estim_study_pool(runs, varargin{1}, varargin{2}, varargin{3}, ...
                                       @(kept, p) [kept, {p}], {});
    part = struct('parts', {parts}, 'faults', faults);
    return
end
if ~isempty(varargin)
    error('estim:study:runs', 'estim_study_run: give a PLAN and RUNS, nothing more (%d more arguments)', numel(varargin));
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
              'parameter_mse', zeros(E, W, A, n), ...
              'diverged', false(E, W, A, n), ...
              'unscored', false(E, W, A, n), 'samples', zeros(1, n), ...
              'clipped', zeros(E, W, A, n, 3));
monitored = isfield(plan, 'monitor') && plan.monitor;
if monitored
    part.status_counts = zeros(E, W, A, n, 8, 6);
end
for i = 1:n
    [pe, rv, dv, sc, po, ps, moment, part.samples(i), ms, cl] = one_run(plan, runs(i), monitored);
    if i == 1  % a data function's record tells the number of parameters
        P = size(po, 4);
        part.parameter_offset = zeros(E, W, A, n, P);
        part.parameter_square = zeros(E, W, A, n, P);
        part.regressor_moment = zeros(size(moment, 1), size(moment, 2), n);
    end
    part.parameter_error(:, :, :, i) = pe;
    part.parameter_mse(:, :, :, i) = ms;
    part.parameter_offset(:, :, :, i, :) = reshape(po, E, W, A, 1, P);
    part.parameter_square(:, :, :, i, :) = reshape(ps, E, W, A, 1, P);
    part.regressor_moment(:, :, i) = moment;
    part.residual_variance(:, :, :, i) = rv;
    part.diverged(:, :, :, i) = dv;
    part.unscored(:, :, :, i) = ~dv & ~(isfinite(pe) & isfinite(rv));
    part.clipped(:, :, :, i, :) = reshape(cl, E, W, A, 1, 3);
    if monitored
        part.status_counts(:, :, :, i, :, :) = reshape(sc, E, W, A, 1, 8, 6);
    end
end
end

% ---------------------------------------------------------------------------------------

function [pe, rv, dv, sc, po, ps, moment, T, ms, cl] = one_run(plan, k, monitored)
[u, y, theta] = estim_study_record(plan, k);
estim_study_record_check(plan, k, u, y, theta);
E = numel(plan.estimators);
W = numel(plan.widths);
A = numel(plan.arithmetics);
P = numel(theta);
po = zeros(E, W, A, P);
ps = zeros(E, W, A, P);
moment = zeros(0, 0);
pe = zeros(E, W, A);
ms = zeros(E, W, A);
rv = zeros(E, W, A);
dv = false(E, W, A);
sc = zeros(E, W, A, 8, 6);
cl = zeros(E, W, A, 3);
u = double(u);
y = double(y);
T = size(y, 1);
last = (T - floor(T / 4) + 1):T;
sets = plan.arrays;
if ~isequal(sets{1}.channels, [size(u, 2), size(y, 2)])
    sets = estim_study_arrays(plan, u, y);  % a data function's record with other channels
end
estim_study_record_check(plan, k, u, y, theta, sets{1});
if any(~isfinite(u(:))) || any(~isfinite(y(:)))
    % A record with a NaN or Inf scores nothing: the estimators would run on the clip
    % levels and zeros that stand for them, and the errors against it mean nothing.
    pe(:) = NaN;
    ms(:) = NaN;
    rv(:) = NaN;
    po(:) = NaN;
    ps(:) = NaN;
    moment = NaN(P * isstruct(plan.system));
    return
end
[u_scale, y_scale] = record_scales(plan, u, y);
theta = theta(:).';
theta_norm = norm(theta);
if isstruct(plan.system)
    moment = regressor_moment(plan.system, u, y, last);
end
per_parameter = abs(theta);  % the scale of each parameter's relative error
per_parameter(theta == 0) = theta_norm;
w = zeros(T, 0);
for e = 1:E
    est = plan.estimators(e);
    % The batch entry itself, asked for the two histories a score needs; estim_run for the
    % monitor, or where the batch entry is not built.
    entry = [est.name '_run'];
    direct = ~monitored && exist(entry, 'file') == 3;
    for j = 1:W
        for a = 1:A
            try
                [c, unit] = run_arrays(plan, sets{e, j}, est, plan.widths(j), u_scale, y_scale);
                % The quantizer's input of the signals' entries comes from the delay lines alone,
                % the same in every arithmetic: the first one's run counts the clipping for all.
                [theta_h, prior, counts, clipped] = run_cell(est, entry, direct, monitored, c, u, y, w, ...
                                                             plan.arithmetics(a).options, a == 1);
                if a == 1
                    share = clipped_shares(clipped);
                end
            catch err
                error('estim:study:run', 'estim_study: %s, estimator %d (%s), width %d, arithmetic %s: %s', ...
                      estim_study_run_name(plan, k), e, est.label, plan.widths(j), plan.arithmetics(a).label, ...
                      err.message);
            end
            sc(e, j, a, :, :) = reshape(counts, 1, 1, 1, 8, 6);
            cl(e, j, a, :) = reshape(share, 1, 1, 1, 3);
            p = estim_signal_parameters(theta_h, unit);
            d = p - repmat(theta, T, 1);
            rel = relative_error(d, theta_norm);
            e_prior = prior * unit(1);
            pe(e, j, a) = mean(rel(last));
            ms(e, j, a) = mean(rel(last) .^ 2);
            relative = bsxfun(@rdivide, d(last, :), per_parameter);
            po(e, j, a, :) = reshape(mean(relative, 1), 1, 1, 1, P);
            ps(e, j, a, :) = reshape(mean(relative .^ 2, 1), 1, 1, 1, P);
            rv(e, j, a) = mean(e_prior(last) .^ 2);
            dv(e, j, a) = any(~isfinite(p(:))) || any(~isfinite(e_prior(last))) || ...
                          any(p(T, :) == 0 & theta ~= 0);
        end
    end
end
end

function [theta_h, prior, counts, clipped] = run_cell(est, entry, direct, monitored, c, u, y, w, options, ...
                                                      count_clipping)
% The histories of one estimator at one width in one arithmetic over the record, with the
% monitor its results per status (8) and operation kind (6), and when COUNT_CLIPPING the
% quantizer's clipping (ESTIM_CLIPPED; [] otherwise), which a study tells in its summary
% rather than in a warning per cell.
counts = zeros(8, 6);
clipped = [];
K = numel(c);
T = size(y, 1);
if direct
    [~, histories] = estim_history_names();
    kept = {'theta', 'prior_error'};
    if count_clipping
        kept{end + 1} = 'raw';
    end
    out = cell(1, K + numel(histories));
    [out{:}] = feval(entry, T, c{:}, u, y, w, options{:}, 'histories', find(ismember(histories, kept)));
    at = @(h) K + find(strcmp(histories, h));
    theta_h = out{at('theta')};
    prior = out{at('prior_error')};
    if count_clipping
        clipped = estim_clipped('add', estim_clipped('start', est.name, c), out{at('raw')});
    end
    return
end
monitor = {};
if monitored
    monitor = {'monitor', true};
end
h = estim_run_quiet(est.name, c, u, y, [], 'histories', {'theta', 'prior_error'}, options{:}, monitor{:});
theta_h = h.theta;
prior = h.prior_error;
clipped = h.clipped;
if monitored
    kinds = estim_study_run('status kinds');
    for q = 1:numel(kinds)
        counts(:, q) = h.monitor.(kinds{q}).count(:);
    end
end
end

function share = clipped_shares(clipped)
% The share of each signal's samples that clipped, over all its channels (0 without samples).
signals = estim_study_run('clipped signals');
share = zeros(1, numel(signals));
for k = 1:numel(signals)
    g = clipped.(signals{k});
    share(k) = sum(g.count) / max(sum(g.samples), 1);
end
end

function m = regressor_moment(sys, u, y, last)
% The mean of phi(t) phi(t)' over the samples LAST, phi in the order of theta: the inputs
% at their lags from the dead time on (channels interleaved within each lag), then y(t-1) ..
% y(t-na). Samples before the record count as 0, as in the estimators' delay lines.
nu = size(u, 2);
delay = find(any(sys.b ~= 0, 1), 1) - 1;
lags = size(sys.b, 2) - delay;
na = numel(sys.a) - 1;
phi = zeros(numel(last), nu * lags + na);
for i = 0:lags - 1
    phi(:, i * nu + (1:nu)) = delayed(u, last - delay - i);
end
for i = 1:na
    phi(:, nu * lags + i) = delayed(y, last - i);
end
m = (phi.' * phi) / numel(last);
end

function v = delayed(x, t)
v = zeros(numel(t), size(x, 2));
v(t >= 1, :) = x(t(t >= 1), :);
end

function rel = relative_error(d, theta_norm)
% sqrt(sum(d .^ 2, 2)) / theta_norm without overflow: each row is scaled by the power of two
% of its largest element, which changes no bit where the squares are in range, and the
% scale comes back after the division (a parameter error of 1e200 / 1e200 is 1, not Inf).
[~, e] = log2(max(abs(d), [], 2));
m = pow2(e);
rel = (sqrt(sum(bsxfun(@rdivide, d, m) .^ 2, 2)) / theta_norm) .* m;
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
