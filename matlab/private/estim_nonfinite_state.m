function warned = estim_nonfinite_state(name, c)
%ESTIM_NONFINITE_STATE  Warns of a NaN in an array that the estimator converts.
%   WARNED = ESTIM_NONFINITE_STATE(NAME, C) looks through the arrays of the array set C of the
%   plug-in NAME that its estimator converts to words before every step. The conversion takes a
%   NaN as the word of -1.0 and the estimator runs on with that number without a word, so a
%   NaN there is said once (warning estim:run:nonFiniteState), naming the argument by its name
%   and position and the element of the first NaN. WARNED is true when it warned.
%
%   Which arrays are converted is the batch entry's answer to NAME_run('layout'), kept for the
%   session. Without the batch entry every numeric array of C is looked through.

persistent layouts
if isempty(layouts)
    layouts = struct();
end
warned = false;
if ~iscell(c)
    return
end
if ~isfield(layouts, name)
    layouts.(name) = converted_arguments(name, numel(c));
end
layout = layouts.(name);
for k = find(layout.converted(1:min(end, numel(c))))
    x = c{k};
    if ~isnumeric(x)
        continue
    end
    first = find(isnan(x(:)), 1);
    if ~isempty(first)
        warning('estim:run:nonFiniteState', ['%s: argument %d (%s) holds a NaN at element %d; the ' ...
                'estimator converts a NaN to the word of -1.0 and runs on with -1 there'], ...
                name, k, layout.arguments{k}, first);
        warned = true;
        return
    end
end
end

function layout = converted_arguments(name, count)
% The batch entry's layout, or every argument when the entry is not on the path (or is a build
% from before it answered the query).
if exist([name '_run'], 'file') == 3
    try
        layout = feval([name '_run'], 'layout');
        return
    catch
    end
end
args = estim_names(name);
layout = struct('arguments', {args}, 'converted', true(1, min(count, numel(args))));
end
