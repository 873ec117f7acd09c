function s = estim_to_struct(name, c)
%ESTIM_TO_STRUCT  Array set of a plug-in as a struct with the argument names.
%   S = ESTIM_TO_STRUCT(NAME, C) turns C, the 1xK cell array of one call of the plug-in
%   NAME ('estim_a', 'estim_b' or 'estim_c'), into a struct whose fields are the argument
%   names in call order: S.theta is C{14}, S.StateVector and S.RegressorWork are the
%   integer state and the regressor work array. The arrays are copied unchanged, so
%   ESTIM_FROM_STRUCT(NAME, S) gives back C exactly.
%
%   Example:
%     c = estim_setup('estim_a');
%     [c{:}] = estim_a(c{:});
%     s = estim_to_struct('estim_a', c);
%     s.theta(1:end-1)                       % the parameter estimates
%     s.ud_diag(1)                           % inverse remainder
%
%   See also ESTIM_FROM_STRUCT, ESTIM_NAMES, ESTIM_SETUP.

[args, fields, K, name] = estim_names(name);
if ~iscell(c) || numel(c) ~= K
    error('estim:struct:arrays', 'estim_to_struct: %s takes a cell array of %d arrays, got %s', ...
          name, K, describe(c));
end
s = struct();
for k = 1:K
    s.(args{k}) = c{k};
end
end

function d = describe(c)
if iscell(c)
    d = sprintf('a cell array of %d', numel(c));
else
    d = sprintf('a %s', class(c));
end
end
