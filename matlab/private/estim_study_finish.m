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
r.parameter_bias = [];  % made below; here for the order of the fields
r.parameter_bias_ci = [];
r.parameter_variance = [];
r.parameter_variance_ci = [];
r.theory = estim_study_theory(r);
r.summary = estim_study_summary(r);
% The runs of each cell that count, one column per cell in the order of the summary's
% elements; one column per parameter of each cell for the offsets.
cells = E * W * A;
ok = ~reshape(r.diverged, cells, n).' & isfinite(reshape(r.parameter_error, cells, n).');
ok_p = ok(:, ceil((1:P * cells) / P));
offset = reshape(permute(r.parameter_offset, [4 5 1 2 3]), n, P * cells);
square = reshape(permute(r.parameter_square, [4 5 1 2 3]), n, P * cells);
[bias, ~, bias_ci] = estim_study_summary('columns', offset, ok_p);
about_bias = bsxfun(@plus, square - bsxfun(@times, 2 * bias, offset), bias .^ 2);
[variance, ~, variance_ci] = estim_study_summary('columns', about_bias, ok_p);
[mse, ~, mse_ci] = estim_study_summary('columns', reshape(r.parameter_mse, cells, n).', ok);
r.parameter_bias = permute(reshape(bias, P, E, W, A), [2 3 4 1]);
r.parameter_bias_ci = permute(reshape(bias_ci, P, E, W, A, 2), [2 3 4 1 5]);
r.parameter_variance = permute(reshape(variance, P, E, W, A), [2 3 4 1]);
r.parameter_variance_ci = permute(reshape(variance_ci, P, E, W, A, 2), [2 3 4 1 5]);
weight = parameter_weights(r.theta, P);
for k = 1:cells
    own = (k - 1) * P + (1:P);
    r.summary(k).bias2 = sum(weight .* bias(own) .^ 2);
    r.summary(k).variance = sum(weight .* variance(own));
    r.summary(k).mse_mean = mse(k);
    r.summary(k).mse_ci = mse_ci(k, :);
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
