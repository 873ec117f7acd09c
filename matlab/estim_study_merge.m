function r = estim_study_merge(varargin)
%ESTIM_STUDY_MERGE  Puts the shares of a study together into one result.
%   R = ESTIM_STUDY_MERGE(R1, R2, ...) or ESTIM_STUDY_MERGE({R1, R2, ...}) merges results
%   of ESTIM_STUDY run with the same settings and different 'chunk's (or of any runs of
%   ESTIM_STUDY_RUN put into results), in any order: the runs are placed by their index
%   and the summary is computed again. When the shares hold every run once, R equals the
%   whole study run in one piece, bit for bit, whatever engine ran each share. Shares of
%   different studies (other settings, seeds or number of runs) are refused, and so is a
%   run held twice; a merge of some of the shares is a result of those runs (R.run_index).
%
%   Example, a study in four shares (each could run on another machine, saved with SAVE
%   and loaded here):
%     for k = 1:4
%         parts{k} = estim_study('runs', 40, 'chunk', [k 4]);
%     end
%     r = estim_study_merge(parts);
%
%   See also ESTIM_STUDY, ESTIM_STUDY_RUN.

parts = varargin;
if numel(parts) == 1 && iscell(parts{1})
    parts = parts{1};
end
if isempty(parts) || ~all(cellfun(@(p) isstruct(p) && isfield(p, 'plan') && isfield(p, 'run_index'), parts))
    error('estim:study:merge', 'estim_study_merge: give results of estim_study (structs with the fields plan and run_index)');
end
r = parts{1};
reference = estim_study_settings(r.plan);
index = [];
for k = 1:numel(parts)
    if ~isequaln(estim_study_settings(parts{k}.plan), reference)
        error('estim:study:merge', ['estim_study_merge: share %d comes from a study with other settings ' ...
               '(system, estimators, widths, arithmetics, runs, samples or seed) than share 1'], k);
    end
    index = [index, parts{k}.run_index(:).']; %#ok<AGROW>
end
[sorted, order] = sort(index);
twice = sorted(find(diff(sorted) == 0, 1));
if ~isempty(twice)
    error('estim:study:merge', 'estim_study_merge: run %d is in more than one share', twice);
end
fields = {'parameter_error', 'residual_variance', 'diverged', 'parameter_mse', 'parameter_offset', ...
          'parameter_square'};
if all(cellfun(@(p) isfield(p, 'unscored'), parts))
    fields{end + 1} = 'unscored';
elseif isfield(r, 'unscored')
    r = rmfield(r, 'unscored');  % a share of a study made before runs were counted so
end
if all(cellfun(@(p) isfield(p, 'clipped'), parts))
    fields{end + 1} = 'clipped';  % runs along dimension 4 as well
elseif isfield(r, 'clipped')
    r = rmfield(r, 'clipped');  % a share of a study made before the clipping was counted
end
if isfield(r, 'status_counts')
    fields{end + 1} = 'status_counts';  % runs along dimension 4 as well
end
for f = 1:numel(fields)
    all_runs = cellfun(@(p) p.(fields{f}), parts, 'UniformOutput', false);
    joined = cat(4, all_runs{:});
    r.(fields{f}) = joined(:, :, :, order, :, :);
end
moments = cellfun(@(p) p.regressor_moment, parts, 'UniformOutput', false);
r.regressor_moment = cat(3, moments{:});
r.regressor_moment = r.regressor_moment(:, :, order);
lengths = cellfun(@(p) p.samples, parts, 'UniformOutput', false);
r.samples = [lengths{:}];
r.samples = r.samples(order);
r.run_index = sorted;
r.seeds = r.plan.run_seeds(sorted);
missing = cellfun(@(p) missing_runs(p), parts, 'UniformOutput', false);
[r.missing, at] = setdiff([missing{:}], sorted);  % runs a share did not finish, and no other holds
reasons = cellfun(@(p) missing_reasons(p), parts, 'UniformOutput', false);
reasons = [reasons{:}];
r.missing_reason = reasons(at);
engines = cellfun(@(p) p.engine, parts, 'UniformOutput', false);
r.engine = strjoin(unique(engines), ' + ');
r.workers = sum(cellfun(@(p) p.workers, parts));
r.seconds = sum(cellfun(@(p) p.seconds, parts));
r = estim_study_finish(r);
end

function m = missing_runs(p)
m = [];
if isfield(p, 'missing')
    m = p.missing(:).';
end
end

function m = missing_reasons(p)
m = {};
if isfield(p, 'missing_reason')
    m = p.missing_reason(:).';
end
end
