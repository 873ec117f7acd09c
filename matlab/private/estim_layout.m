function L = estim_layout(name)
%ESTIM_LAYOUT  What the batch entry NAME_run reports of its plug-in: NAME_run('layout').
%   L = ESTIM_LAYOUT(NAME), NAME a plug-in name as ESTIM_NAMES returns it, holds the argument
%   names in call order, which of them the estimator converts, the StateVector field names,
%   the history names in output order, the code of 1.0 in the regressor's codes and the
%   arithmetics with their parameters, all from the C++ tables the plug-ins run by. Without
%   NAME: the layout of estim_a's entry, for what every entry shares (the histories, the code
%   unit, the arithmetics). Each entry is asked once per session: the tables are fixed when it
%   is built.
persistent layouts
if nargin < 1
    name = 'estim_a';
end
if isempty(layouts)
    layouts = struct();
end
if ~isfield(layouts, name)
    entry = [name '_run'];
    if exist(entry, 'file') ~= 3
        error('estim:layout:missing', ['%s, the batch entry built beside the plug-in %s, is not on the ' ...
               'path; the helpers read the plug-in''s argument names, StateVector fields and arithmetics ' ...
               'from it. Put the plug-ins on the path with addpath(''build/mex'') after make demo, or ' ...
               'build them with estim_build'], entry, name);
    end
    layouts.(name) = feval(entry, 'layout');
end
L = layouts.(name);
end
