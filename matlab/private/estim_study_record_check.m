function estim_study_record_check(plan, k, u, y, theta, set)
%ESTIM_STUDY_RECORD_CHECK  Refuses a record of the data function that no run can score.
%   ESTIM_STUDY_RECORD_CHECK(PLAN, K, U, Y, THETA) checks what the data function of a study
%   returned for run K: Y samples x outputs (at least 4 samples), U samples x inputs with the
%   samples of Y, both real numbers, and THETA real, finite and not all zero.
%   ESTIM_STUDY_RECORD_CHECK(..., SET) checks against the array set SET made for the
%   record (ESTIM_STUDY_ARRAYS) that Y has the outputs of the regressor (SET.ny) and THETA
%   its SET.N - 1 parameters. Every run is checked, not only the first: a record of another
%   run that is wrong is refused (estim:study:system) naming the run and its seed. A
%   record's values are not checked here: one with a NaN or Inf is a run that cannot be
%   scored, which the study counts.
if isstruct(plan.system)
    return  % the study's own simulation: shapes and parameters follow from the system
end
where = estim_study_run_name(plan, k);
if nargin < 6
    if ~is_signal(y) || size(y, 1) < 4 || size(y, 2) < 1
        refuse(where, 'y as samples x outputs (at least 4 samples)', y);
    end
    T = size(y, 1);
    if ~is_signal(u) || size(u, 1) ~= T
        refuse(where, sprintf('u as samples x inputs with the %d samples of y', T), u);
    end
    if ~isnumeric(theta) || ~isreal(theta) || any(~isfinite(theta(:))) || all(theta(:) == 0)
        refuse(where, 'theta as the true parameters of the regressor (finite, not all zero)', theta);
    end
    return
end
if set.ny ~= size(y, 2)
    error('estim:study:system', ['estim_study: the data function of ''system'' returned y with %d columns ' ...
           'for %s, the regressor has ny = %d outputs (setting ''ny'')'], size(y, 2), where, set.ny);
end
if numel(theta) ~= set.N - 1
    refuse(where, sprintf('theta as the %d true parameters of the regressor (N - 1, not all zero)', set.N - 1), ...
           theta);
end
end

function tf = is_signal(x)
tf = (isnumeric(x) || islogical(x)) && isreal(x) && ndims(x) == 2;
end

function refuse(where, what, value)
error('estim:study:system', 'estim_study: the data function of ''system'' must return %s; got %s for %s', ...
      what, estim_study_describe(value), where);
end
