function [part, failure] = estim_study_group(plan, runs)
%ESTIM_STUDY_GROUP  Runs a group of runs of a study together: each cell's records in one call.
%   [PART, FAILURE] = ESTIM_STUDY_GROUP(PLAN, RUNS) simulates the record of each run in RUNS,
%   runs every estimator x width x arithmetic cell over all those records at once (through
%   ESTIM_RUN_RECORDS, side by side where the batch entry can; with the monitor, or where the
%   batch entry is not built, one ESTIM_RUN per record) and scores each run. PART is what
%   ESTIM_STUDY_RUN returns for the runs that finished, the bits of each run alone.
%   FAILURE is [] or the error of the first run, in the order of RUNS, that fails, raised at
%   the first cell where it fails, as a call of that run alone would raise it; PART then
%   holds the runs before it (the runs after it are left, as a study stops at its first
%   error), so that a group keeps what one call per run would have kept.
failure = [];
n = numel(runs);
records = cell(1, n);
for i = 1:n
    try
        records{i} = prepared_record(plan, runs(i));
    catch err
        failure = err;
        n = i - 1;
        break
    end
end
E = numel(plan.estimators);
W = numel(plan.widths);
A = numel(plan.arithmetics);
P = 0;
if n > 0  % a data function's record tells the number of parameters
    P = numel(records{1}.theta);
end
part = struct('run_index', runs(1:n), ...
              'parameter_error', zeros(E, W, A, n), ...
              'residual_variance', zeros(E, W, A, n), ...
              'parameter_mse', zeros(E, W, A, n), ...
              'diverged', false(E, W, A, n), ...
              'unscored', false(E, W, A, n), 'samples', zeros(1, n), ...
              'clipped', zeros(E, W, A, n, 3), ...
              'parameter_offset', zeros(E, W, A, n, P), ...
              'parameter_square', zeros(E, W, A, n, P));
monitored = isfield(plan, 'monitor') && plan.monitor;
if monitored
    part.status_counts = zeros(E, W, A, n, 8, 6);
end
moments = cell(1, n);
scored = true(1, n);
own_sets = false(1, n);
shape = zeros(n, 2);  % records of one length and number of parameters are scored together
for i = 1:n
    part.samples(i) = records{i}.T;
    moments{i} = records{i}.moment;
    scored(i) = records{i}.scored;
    own_sets(i) = records{i}.own_sets;
    shape(i, :) = [records{i}.T, numel(records{i}.theta)];
end
[~, histories] = estim_history_names();
% A record with a NaN or Inf scores nothing: the estimators would run on the clip levels and
% zeros that stand for them, and the errors against it mean nothing.
for f = {'parameter_error', 'parameter_mse', 'residual_variance', 'parameter_offset', 'parameter_square'}
    part.(f{1})(:, :, :, ~scored, :) = NaN;
end
stop = n + 1;  % the first record that failed in a cell: it and those after it are left
shares = zeros(n, 3);
for e = 1:E
    % The batch entry itself, asked for the two histories a score needs; estim_run for the
    % monitor, or where the batch entry is not built.
    direct = ~monitored && exist([plan.estimators(e).name '_run'], 'file') == 3;
    for j = 1:W
        % The quantizer's input of the signals' entries comes from the delay lines alone, the
        % same in every arithmetic and at every width: the clipping counted in the first
        % arithmetic holds in the others, and at the widths whose clip levels are the first's.
        count = ~plan.arrays{e, j}.first_clip_levels;
        for i = find(own_sets(1:stop - 1))
            count = count || ~records{i}.sets{e, j}.first_clip_levels;
        end
        for a = 1:A
            live = find(scored(1:stop - 1));
            [got, errors] = cell_records(plan, records(live), e, j, a, direct, monitored, a == 1 && count, ...
                                         histories);
            failed = find(~cellfun('isempty', errors), 1);
            if ~isempty(failed)
                stop = live(failed);
                failure = errors{failed};
                keep = 1:failed - 1;
                live = live(keep);
                got = got(keep);
            end
            for q = 1:numel(live)
                i = live(q);
                if a == 1 && count
                    shares(i, :) = got{q}.shares;
                end
                if monitored
                    part.status_counts(e, j, a, i, :, :) = reshape(got{q}.counts, 1, 1, 1, 1, 8, 6);
                end
            end
            part.clipped(e, j, a, live, :) = reshape(shares(live, :), 1, 1, 1, numel(live), 3);
            kind = kinds(shape(live, :));
            for g = 1:max([kind(:); 0])
                at = find(kind == g);
                i = live(at);
                s = scores(records(i), got(at));
                m = numel(i);
                part.parameter_error(e, j, a, i) = s.pe;
                part.parameter_mse(e, j, a, i) = s.ms;
                part.residual_variance(e, j, a, i) = s.rv;
                part.diverged(e, j, a, i) = s.dv;
                part.parameter_offset(e, j, a, i, :) = reshape(permute(s.po, [3 2 1]), 1, 1, 1, m, P);
                part.parameter_square(e, j, a, i, :) = reshape(permute(s.ps, [3 2 1]), 1, 1, 1, m, P);
            end
        end
    end
end
part.unscored = ~part.diverged & ~(isfinite(part.parameter_error) & isfinite(part.residual_variance));
part.regressor_moment = zeros(0, 0, n);
for i = 1:n
    part.regressor_moment(1:size(moments{i}, 1), 1:size(moments{i}, 2), i) = moments{i};
end
done = 1:stop - 1;
part.run_index = part.run_index(done);
part.samples = part.samples(done);
part.regressor_moment = part.regressor_moment(:, :, done);
for f = {'parameter_error', 'residual_variance', 'parameter_mse', 'diverged', 'unscored', 'clipped', ...
         'parameter_offset', 'parameter_square', 'status_counts'}
    if isfield(part, f{1})
        part.(f{1}) = part.(f{1})(:, :, :, done, :, :);
    end
end
end

% ---------------------------------------------------------------------------------------

function r = prepared_record(plan, k)
% Run K's record, checked, with what its cells and scores need: the array sets of its
% channels, its clip levels, the samples scored (the last quarter) and, for a system
% struct, the regressor's second moment over them.
[u, y, theta] = estim_study_record(plan, k);
estim_study_record_check(plan, k, u, y, theta);
u = double(u);
y = double(y);
T = size(y, 1);
sets = plan.arrays;
if ~isequal(sets{1}.channels, [size(u, 2), size(y, 2)])
    sets = estim_study_arrays(plan, u, y);  % a data function's record with other channels
end
estim_study_record_check(plan, k, u, y, theta, sets{1});
r = struct('k', k, 'u', u, 'y', y, 'T', T, 'last', (T - floor(T / 4) + 1):T, 'sets', {sets}, ...
           'own_sets', ~isequal(sets{1}.channels, plan.arrays{1}.channels), ...
           'theta', theta(:).', 'scored', all(isfinite(u(:))) && all(isfinite(y(:))), ...
           'moment', zeros(0, 0), 'u_scale', [], 'y_scale', [], 'theta_norm', [], 'per_parameter', []);
if ~r.scored
    r.moment = NaN(numel(theta) * isstruct(plan.system));
    return
end
[r.u_scale, r.y_scale] = record_scales(plan, u, y);
if isstruct(plan.system)
    r.moment = regressor_moment(plan.system, u, y, r.last);
end
r.theta_norm = norm(r.theta);
r.per_parameter = abs(r.theta);  % the scale of each parameter's relative error
r.per_parameter(r.theta == 0) = r.theta_norm;
end

function kind = kinds(keys)
% The class of each row of KEYS among the distinct rows, numbered in their sorted order (as
% UNIQUE numbers them); at once where all rows are the same, as they mostly are.
if isempty(keys) || all(all(bsxfun(@eq, keys, keys(1, :)), 2))
    kind = ones(size(keys, 1), 1);
else
    [~, ~, kind] = unique(keys, 'rows');
end
end

function [got, errors] = cell_records(plan, group, e, j, a, direct, monitored, count_clipping, histories)
% The histories of estimator e at width j in arithmetic a over each record of GROUP (and,
% when COUNT_CLIPPING, the clipping): all records in one call of the batch entry, records
% of other channels apart; where that fails, each record alone, so that ERRORS{q} holds the
% error of record q as a run of its own would raise it ([] where it ran). HISTORIES are
% the batch entries' (ESTIM_HISTORY_NAMES).
est = plan.estimators(e);
m = numel(group);
got = cell(1, m);
errors = cell(1, m);
c = cell(1, m);
for q = 1:m
    try
        [c{q}, unit, scale] = run_arrays(plan, group{q}.sets{e, j}, est, plan.widths(j), group{q}.u_scale, ...
                                         group{q}.y_scale);
        got{q} = struct('unit', unit, 'scale', scale, 'theta', [], 'prior', [], 'counts', [], 'shares', []);
    catch err
        errors{q} = cell_error(plan, group{q}.k, e, j, a, err);
    end
end
ready = find(cellfun('isempty', errors));
options = plan.arithmetics(a).options;
if direct && numel(ready) > 1
    channels = zeros(numel(ready), 2);
    for q = 1:numel(ready)
        channels(q, :) = group{ready(q)}.sets{1}.channels;
    end
    kind = kinds(channels);
    alone = [];
    for g = 1:max(kind)
        together = ready(kind == g);
        try
            got(together) = batch_cell(est, c(together), group(together), got(together), options, count_clipping, ...
                                          histories, e, j);
        catch
            alone = [alone, together]; %#ok<AGROW>
        end
    end
    ready = sort(alone);
end
for q = ready
    try
        if direct
            got(q) = batch_cell(est, c(q), group(q), got(q), options, count_clipping, histories, e, j);
        else
            got{q} = monitored_cell(est, c{q}, group{q}, got{q}, options, monitored);
        end
    catch err
        errors{q} = cell_error(plan, group{q}.k, e, j, a, err);
    end
end
end

function err = cell_error(plan, k, e, j, a, cause)
% The error of run K in a cell, naming the run, its seed and the cell, held to be raised
% later (raised and caught here, as Octave makes no error object otherwise).
est = plan.estimators(e);
try
    error('estim:study:run', 'estim_study: %s, estimator %d (%s), width %d, arithmetic %s: %s', ...
          estim_study_run_name(plan, k), e, est.label, plan.widths(j), plan.arithmetics(a).label, cause.message);
catch err
end
end

function got = batch_cell(est, c, group, got, options, count_clipping, histories, e, j)
% The batch entry over the records of GROUP with the array sets C (of estimator e at width
% j), asked for theta and the prior error (and the quantizer's input when COUNT_CLIPPING,
% which a study tells in its summary rather than in a warning per cell).
kept = {'theta', 'prior_error'};
if count_clipping
    kept{end + 1} = 'raw';
end
m = numel(group);
T = zeros(1, m);
u = cell(1, m);
y = cell(1, m);
w = cell(1, m);
for q = 1:m
    T(q) = group{q}.T;
    u{q} = group{q}.u;
    y{q} = group{q}.y;
    w{q} = zeros(T(q), 0);
end
out = estim_run_records([est.name '_run'], 1 + numel(histories), T, c, u, y, w, options{:}, ...
                        'histories', find(ismember(histories, kept)));
theta = out{1 + find(strcmp(histories, 'theta'))};
prior = out{1 + find(strcmp(histories, 'prior_error'))};
for q = 1:m
    got{q}.theta = theta{q};
    got{q}.prior = prior{q};
end
if count_clipping
    raw = out{1 + find(strcmp(histories, 'raw'))};
    [~, ~, kind] = unique(T);
    for g = 1:max(kind)
        at_length = find(kind == g);
        shares = records_clipped(group{at_length(1)}.sets{e, j}.counted, got(at_length), raw(at_length));
        for q = 1:numel(at_length)
            got{at_length(q)}.shares = shares(q, :);
        end
    end
end
end

function shares = records_clipped(counted, got, raws)
% The share of each signal's samples that the quantizer clipped in each record of one
% length (one row each), counted by ESTIM_CLIPPED in one pass over the records' quantizer
% inputs side by side: the records share one configuration, so record q's entries are
% those COUNTED of its array set, at its own clip levels GOT{q}.scale.
m = numel(raws);
signals = estim_study_run('clipped signals');
shares = zeros(m, numel(signals));
for k = 1:numel(signals)
    entry = counted.(signals{k});
    entry = entry(entry > 0);
    if isempty(entry)
        continue  % a signal without entries counts nothing
    end
    x = zeros(size(raws{1}, 1), numel(entry), m);
    scale = zeros(1, numel(entry), m);
    for q = 1:m
        x(:, :, q) = raws{q}(:, entry);
        scale(1, :, q) = got{q}.scale(entry);
    end
    count = estim_clipped('count', x(:, :), scale(:, :));
    shares(:, k) = sum(reshape(count, numel(entry), m), 1).' / max(size(x, 1) * numel(entry), 1);
end
end

function got = monitored_cell(est, c, record, got, options, monitored)
% One record through estim_run, with the monitor its results per status (8) and operation
% kind (6).
monitor = {};
if monitored
    monitor = {'monitor', true};
end
h = estim_run_quiet(est.name, c, record.u, record.y, [], 'histories', {'theta', 'prior_error'}, options{:}, ...
                    monitor{:});
got.theta = h.theta;
got.prior = h.prior_error;
got.shares = clipped_shares(h.clipped);
got.counts = zeros(8, 6);
if monitored
    kinds = estim_study_run('status kinds');
    for q = 1:numel(kinds)
        got.counts(:, q) = h.monitor.(kinds{q}).count(:);
    end
end
end

function s = scores(records, got)
% The scores of one cell over records of one length and number of parameters, along
% dimension 3 (each record's the bits of its own): the parameter error against the true
% parameters and the prediction error, over the last quarter. Only the divergence test
% reads the samples before it.
T = records{1}.T;
last = records{1}.last;
m = numel(records);
P = numel(records{1}.theta);
theta = zeros(1, P, m);
theta_norm = zeros(1, 1, m);
per_parameter = zeros(1, P, m);
estimates = cell(1, m);
unit = zeros(P + 1, m);
e_prior = cell(1, m);
for q = 1:m
    theta(1, :, q) = records{q}.theta;
    theta_norm(q) = records{q}.theta_norm;
    per_parameter(1, :, q) = records{q}.per_parameter;
    estimates{q} = got{q}.theta;
    unit(:, q) = got{q}.unit;
    e_prior{q} = got{q}.prior(last, :) * got{q}.unit(1);
end
e_prior = cat(3, e_prior{:});
p = estim_signal_parameters(cat(3, estimates{:}), unit);
d = bsxfun(@minus, p(last, :, :), theta);
rel = relative_error(d, theta_norm);
relative = bsxfun(@rdivide, d, per_parameter);
s = struct('pe', average(rel), 'ms', average(rel .^ 2), 'rv', average(e_prior .^ 2), ...
           'po', average(relative), 'ps', average(relative .^ 2), ...
           'dv', any(any(~isfinite(p), 1), 2) | any(~isfinite(e_prior), 1) | any(p(T, :, :) == 0 & theta ~= 0, 2));
end

function m = average(x)
% The mean along dimension 1, as MEAN makes it (the sum over the count), without its checks.
m = sum(x, 1) / size(x, 1);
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
rel = bsxfun(@rdivide, sqrt(sum(bsxfun(@rdivide, d, m) .^ 2, 2)), theta_norm) .* m;
end

function [c, unit, scale] = run_arrays(plan, set, est, width, u_scale, y_scale)
% The array set of the study's estimator at this width with the clip levels of the run's
% record: those estim_setup makes with 'u_scale' and 'y_scale' before the estimator's own
% settings, which set the scales block of RegressorWork and nothing else. Levels that
% estim_setup would refuse go to it, for its message.
c = set.c;
unit = set.unit;
scale = set.scale;
if plan.scales_given
    return
end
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
