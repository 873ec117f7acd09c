function [args, fields, count, name] = estim_names(name)
%ESTIM_NAMES  Argument names and StateVector field names of a plug-in.
%   [ARGS, FIELDS, K] = ESTIM_NAMES(NAME) for NAME 'estim_a', 'estim_b' or 'estim_c'
%   returns ARGS, a 1xK cell array of the argument names in call order (ARGS{14} is
%   'theta' in all three), FIELDS, a 1x24 or 1x25 cell array of the StateVector field
%   names (FIELDS{k+1} is element k), and K, the number of arrays of one call
%   (25, 31 or 26). The fourth output is NAME as the helpers use it: a char row in lower
%   case (the name may be given as a string scalar and in any case).
%
%   These names are the field names that ESTIM_TO_STRUCT gives the arrays. They come from the
%   plug-in's own tables through its batch entry, NAME_run('layout'), which must be on the path
%   beside the plug-in (make demo, or ESTIM_BUILD).
%
%   Example:
%     args = estim_names('estim_b');
%     find(strcmp(args, 'StateVector'))   % 23
%
%   See also ESTIM_SETUP, ESTIM_TO_STRUCT, ESTIM_FROM_STRUCT.

plugins = estim_plugins();
quoted = strcat('''', plugins, '''');
expected = [strjoin(quoted(1:end - 1), ', ') ' or ' quoted{end}];
if nargin < 1
    error('estim:names:plugin', 'estim_names: give the plug-in name: %s', expected);
end
[ok, name] = estim_text(name);
if ~ok
    error('estim:names:plugin', 'estim_names: the plug-in name must be text: %s', expected);
end
if ~any(strcmp(name, plugins))
    error('estim:names:plugin', 'estim_names: unknown plug-in ''%s'': expected %s', name, expected);
end
layout = estim_layout(name);
args = layout.arguments;
fields = layout.state_fields;
count = numel(args);
end
