function c = estim_from_struct(name, s)
%ESTIM_FROM_STRUCT  Struct with the argument names back to the array set of a call.
%   C = ESTIM_FROM_STRUCT(NAME, S) returns the 1xK cell array that the plug-in NAME
%   ('estim_a', 'estim_b' or 'estim_c') takes, in call order, from S, a struct with one
%   field per argument name (as made by ESTIM_TO_STRUCT). Fields missing from S or not
%   among the argument names raise an error; the arrays are copied unchanged. A lambda
%   outside (0, 1] (NaN, 0, above 1) raises the warning estim:struct:lambda, since the
%   plug-in runs with it as given.
%
%   Example:
%     s = estim_to_struct('estim_b', estim_setup('estim_b'));
%     s.lambda = 0.995;                      % change a setting between calls
%     c = estim_from_struct('estim_b', s);
%     [c{:}] = estim_b(c{:});
%
%   See also ESTIM_TO_STRUCT, ESTIM_NAMES, ESTIM_SETUP.

[args, ~, ~, name] = estim_names(name);
if ~isstruct(s) || ~isscalar(s)
    error('estim:struct:fields', 'estim_from_struct: expected a struct with the argument names of %s', name);
end
have = fieldnames(s);
missing = setdiff(args, have);
if ~isempty(missing)
    error('estim:struct:fields', 'estim_from_struct: the struct lacks the argument(s) %s of %s', ...
          strjoin(missing(:).', ', '), name);
end
extra = setdiff(have, args);
if ~isempty(extra)
    error('estim:struct:fields', 'estim_from_struct: %s has no argument(s) %s', name, strjoin(extra(:).', ', '));
end
c = cell(1, numel(args));
for k = 1:numel(args)
    c{k} = s.(args{k});
end
check_factor(name, s.lambda);
end

function check_factor(name, lambda)
% estim_setup refuses such a factor; one set in the struct runs, so it is reported here.
if isnumeric(lambda) && ~isempty(lambda) && ~(lambda(1) > 0 && lambda(1) <= 1)
    warning('estim:struct:lambda', ['estim_from_struct: lambda = %g is not a forgetting factor in (0, 1]; ' ...
            '%s runs with it as given'], lambda(1), name);
end
end
