function out = estim_study_parts(action, in)
%ESTIM_STUDY_PARTS  Results of runs (ESTIM_STUDY_RUN's parts) put together or taken apart.
%   PART = ESTIM_STUDY_PARTS('join', PARTS) is one part holding the runs of the parts in the
%   cell PARTS, in that order; PARTS = ESTIM_STUDY_PARTS('split', PART) is a cell of parts of
%   one run each, in the order of PART.run_index. A study keeps its runs one per part, the
%   form of its checkpoints, whatever the number of runs a worker ran together.
switch action
    case 'join'
        out = in{1};
        for f = fieldnames(out).'
            pieces = cellfun(@(p) p.(f{1}), in, 'UniformOutput', false);
            out.(f{1}) = cat(runs_along(f{1}), pieces{:});
        end
    case 'split'
        out = repmat({struct()}, 1, numel(in.run_index));
        for f = fieldnames(in).'
            v = in.(f{1});
            d = runs_along(f{1});
            at = repmat({':'}, 1, max(ndims(v), d));
            for i = 1:numel(out)
                at{d} = i;
                out{i}.(f{1}) = v(at{:});
            end
        end
end
end

function d = runs_along(field)
% The dimension of a part's field that runs along its runs.
d = 4;  % estimator x width x arithmetic x run (x ...)
if any(strcmp(field, {'run_index', 'samples'}))
    d = 2;
elseif strcmp(field, 'regressor_moment')
    d = 3;
end
end
