function r = estim_study_finish(r)
%ESTIM_STUDY_FINISH  What a study result derives from its runs: summary, bias, variance, theory.
%   R = ESTIM_STUDY_FINISH(R) sets, from the runs held in R (those that did not diverge and
%   have finite scores, per cell):
%     parameter_bias, parameter_bias_ci          E x W x A x P (x 2): the mean over runs of
%                       each parameter's signed relative error (R.parameter_offset), and its
%                       95 % Student t interval
%     parameter_variance, parameter_variance_ci  E x W x A x P (x 2): the mean square of the
%                       relative error about that bias, over the samples of the last quarter
%                       and the runs, and its interval (Student t over the runs' own means
%                       of the square about the bias)
%     theory            the steady-state mean square parameter error of exact recursive
%                       least squares (ESTIM_STUDY_THEORY), [] for a data function
%     summary           ESTIM_STUDY_SUMMARY, with the mean square of the relative parameter
%                       error of each cell (mse_mean, mse_ci) split into bias2 and variance
%                       (NaN for a data function, whose theta may change between runs)
[E, W, A, n, P] = size(r.parameter_offset);
r.parameter_bias = NaN(E, W, A, P);
r.parameter_bias_ci = NaN(E, W, A, P, 2);
r.parameter_variance = NaN(E, W, A, P);
r.parameter_variance_ci = NaN(E, W, A, P, 2);
r.theory = estim_study_theory(r);
r.summary = estim_study_summary(r);
for k = 1:numel(r.summary)
    [e, j, a] = ind2sub([E, W, A], k);
    ok = ~squeeze(r.diverged(e, j, a, :)) & squeeze(isfinite(r.parameter_error(e, j, a, :)));
    offset = reshape(r.parameter_offset(e, j, a, ok, :), [], P);
    square = reshape(r.parameter_square(e, j, a, ok, :), [], P);
    [bias, ~, ci] = estim_study_summary('columns', offset);
    r.parameter_bias(e, j, a, :) = reshape(bias, 1, 1, 1, P);
    r.parameter_bias_ci(e, j, a, :, :) = reshape(ci, 1, 1, 1, P, 2);
    about_bias = bsxfun(@plus, square - bsxfun(@times, 2 * bias, offset), bias .^ 2);
    [variance, ~, ci] = estim_study_summary('columns', about_bias);
    r.parameter_variance(e, j, a, :) = reshape(variance, 1, 1, 1, P);
    r.parameter_variance_ci(e, j, a, :, :) = reshape(ci, 1, 1, 1, P, 2);
    weight = parameter_weights(r.theta, P);
    r.summary(k).bias2 = sum(weight .* reshape(r.parameter_bias(e, j, a, :), 1, P) .^ 2);
    r.summary(k).variance = sum(weight .* reshape(r.parameter_variance(e, j, a, :), 1, P));
    [r.summary(k).mse_mean, ~, r.summary(k).mse_ci] = estim_study_summary('mean', ...
        squeeze(r.parameter_mse(e, j, a, ok)));
end
end

function w = parameter_weights(theta, P)
% The share of each parameter's square relative error in the square of the error over
% norm(theta): (scale_p / norm(theta))^2, the scale |theta_p| (norm(theta) where it is 0).
if isempty(theta)
    w = NaN(1, P);  % a data function's theta may differ between runs: no single split
    return
end
scale = abs(theta);
scale(theta == 0) = norm(theta);
w = (scale / norm(theta)) .^ 2;
end
