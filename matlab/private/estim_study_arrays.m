function sets = estim_study_arrays(plan, u, y)
%ESTIM_STUDY_ARRAYS  The array set of every estimator of a study at every width, made once.
%   SETS = ESTIM_STUDY_ARRAYS(PLAN, U, Y) is an E x W cell: SETS{e, j} holds the array set
%   c that ESTIM_SETUP makes for estimator e at width j with the study's settings and the
%   channels of the record U, Y (a data function's record sets nu and ny; a system struct
%   has them in PLAN.setup), and what a run needs to put its own clip levels into it:
%     c, record       the array set, and the settings of the record's channels
%     channels        [nu ny] of the record
%     work_arg        the position of RegressorWork, whose 4th block holds the scales
%     N, ny           the number of entries of the regressor and its outputs
%     scale, unit     the scale and unit of each entry as made
%     channel, is_u, is_y, is_e   the channel of each entry and which signal it holds
%     counted         the entry whose clipping counts for each channel of u, y and w
%                     (ESTIM_CLIPPED('counted'))
%     own_u_scale, own_y_scale    the estimator's settings give that clip level themselves,
%                                 so that it holds over the record's (they come last)
%     first_clip_levels           a record gets the clip levels of its signals' entries from
%                                 this set as from the estimator's set at the first width
%                                 (false at the first width itself), so that the clipping
%                                 counted there holds here
%     lambda          the forgetting factor as set, which the double arithmetic runs (the
%                     words run it on their grid, CFG.lambda_effective); NaN where the
%                     forgetting is not a fixed exponential one (estim_a computed or
%                     directional)
%   Records differ only in their clip levels (unless the study's settings give them), so
%   the runs of a study start from these sets instead of calling ESTIM_SETUP each.
record = {};
if ~isstruct(plan.system)
    record = {'nu', size(u, 2)};
    if size(y, 2) > 1 && ~any(strcmp(plan.setup(1:2:end), 'ny'))
        record = [record, {'ny', size(y, 2)}];
    end
end
setup = [record, plan.setup];
E = numel(plan.estimators);
W = numel(plan.widths);
sets = cell(E, W);
for e = 1:E
    est = plan.estimators(e);
    args = estim_names(est.name);
    own = cell(1, numel(est.settings) / 2);
    for k = 1:numel(own)
        [~, own{k}] = estim_text(est.settings{2 * k - 1});
    end
    for j = 1:W
        try
            [c, cfg] = estim_setup(est.name, setup{:}, 'width', plan.widths(j), est.settings{:});
        catch err
            error('estim:study:setting', 'estim_study: estimator %d (%s): %s', e, est.label, err.message);
        end
        source = cfg.entries.source(:);
        source(end + 1:cfg.N) = {''};
        sets{e, j} = struct('c', {c}, 'record', {record}, 'channels', [size(u, 2), size(y, 2)], ...
                            'work_arg', find(strcmp(args, 'RegressorWork')), 'N', cfg.N, 'ny', cfg.ny, 'scale', cfg.scale, ...
                            'unit', cfg.unit, 'channel', [cfg.entries.channel(:); zeros(cfg.N - numel(source), 1)], ...
                            'is_u', strcmp(source, 'u'), 'is_y', strcmp(source, 'y'), 'is_e', strcmp(source, 'e'), ...
                            'counted', estim_clipped('counted', cfg.entries, cfg.N, [cfg.nu, cfg.ny, cfg.nw]), ...
                            'own_u_scale', any(strcmp(own, 'u_scale')), 'own_y_scale', any(strcmp(own, 'y_scale')), ...
                            'lambda', fixed_forgetting(cfg));
    end
    for j = 1:W
        sets{e, j}.first_clip_levels = j > 1 && same_clip_levels(sets{e, j}, sets{e, 1});
    end
end
end

function same = same_clip_levels(set, first)
same = isequal(set.scale, first.scale) && isequal(set.channel, first.channel) && isequal(set.is_u, first.is_u) && ...
       isequal(set.is_y, first.is_y) && set.own_u_scale == first.own_u_scale && set.own_y_scale == first.own_y_scale;
end

function lambda = fixed_forgetting(cfg)
lambda = cfg.lambda;
if isfield(cfg, 'forgetting_mode') && cfg.forgetting_mode >= 0
    lambda = NaN;
end
end
