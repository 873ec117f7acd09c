function t = estim_study_theory(r)
%ESTIM_STUDY_THEORY  The steady-state parameter error of exact RLS on the records of a study.
%   T = ESTIM_STUDY_THEORY(R) is, for a study of a simulated system (R.plan.system a struct),
%   what recursive least squares in exact arithmetic with forgetting factor lambda (as set,
%   which the double arithmetic runs; the words run the nearest factor on their grid) and white
%   noise of variance sigma^2 leaves in the parameters once its start is forgotten:
%       E[(theta - theta_true)(theta - theta_true)'] = sigma^2 (1 - lambda) / (1 + lambda)
%                                                      * c * inv(R_phi)
%       c = n / (n - P - 1),   n = (1 + lambda) / (1 - lambda)
%   with R_phi the regressor's second moment measured on the study's records (the mean of
%   R.regressor_moment over the runs) and P the number of parameters. The first factor is the
%   large-window result (the weighted sum of the regressors near its mean (1 - lambda)^-1
%   R_phi); c corrects for its inverse being larger on average than the inverse of its mean,
%   as for least squares over n Gaussian regressors, n the window whose equal weights give the
%   same sum of squared weights. T holds
%     mse            E x 1: the trace over norm(theta_true)^2, the mean square of the relative
%                    parameter error (NaN for an estimator without fixed exponential
%                    forgetting: estim_a computed or directional)
%     parameter_variance  E x P: each parameter's variance over its scale squared (the scale
%                    of R.parameter_bias)
%     lambda, sigma, window, correction, moment   what it is made of
%   T is [] for a data function, whose noise is not known.
t = [];
if ~isstruct(r.plan.system) || isempty(r.regressor_moment)
    return
end
theta = r.theta(:).';
P = numel(theta);
moment = mean(r.regressor_moment, 3);
sigma = r.plan.system.noise;
lambda = cellfun(@(set) set.lambda, r.plan.arrays(:, 1));
window = (1 + lambda) ./ (1 - lambda);
correction = window ./ (window - P - 1);
correction(window <= P + 1 | lambda == 1) = NaN;  % no steady state to speak of
scale = abs(theta);
scale(theta == 0) = norm(theta);
inverse = diag(inv(moment)).';
per_parameter = sigma ^ 2 * ((1 - lambda) ./ (1 + lambda) .* correction) * (inverse ./ scale .^ 2);
mse = sigma ^ 2 * (1 - lambda) ./ (1 + lambda) .* correction * sum(inverse) / norm(theta) ^ 2;
t = struct('mse', mse, 'parameter_variance', per_parameter, 'lambda', lambda, 'sigma', sigma, ...
           'window', window, 'correction', correction, 'moment', moment);
end
