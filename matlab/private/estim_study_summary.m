function [s, sd, ci] = estim_study_summary(r, x, ok)
%ESTIM_STUDY_SUMMARY  The summary of a study result: one element per estimator, width and arithmetic.
%   S = ESTIM_STUDY_SUMMARY(R) gives, over the runs of each cell that did not diverge and
%   have that score, the mean, the standard deviation and the 95 % confidence interval of
%   the mean (Student t with runs - 1 degrees of freedom) of R.parameter_error and
%   R.residual_variance, with the number of runs, of diverged runs and of runs that did not
%   diverge but cannot be scored (a score that is NaN or Inf: a record with a NaN or Inf,
%   or a variance beyond the range of doubles). The elements run over the estimators first, then
%   the widths, then the arithmetics (the order of R.parameter_error(:, :, :, 1)). The
%   parameter error is in % (error_percent_mean, _std, _ci), as printed. With R.clipped, each
%   cell also holds clipped_runs and clipped_share_max (1 x 3, for u, y and w): the runs in
%   which the quantizer clipped samples of that signal, and the largest share of its samples
%   clipped in one run.
%   [M, SD, CI] = ESTIM_STUDY_SUMMARY('mean', X): the same statistics of the vector X.
%   [M, SD, CI] = ESTIM_STUDY_SUMMARY('columns', X, OK): those of each column of X over its
%   rows OK (logical, the size of X), M and SD 1 x columns, CI columns x 2: the bits of each
%   column's 'mean'.
if ischar(r)
    if strcmp(r, 'mean')
        [s, sd, ci] = statistics(x(:));
    else
        [s, sd, ci] = cell_statistics(x, ok);
    end
    return
end
[E, W, A, n] = size(r.parameter_error);
G = numel(estim_study_run('clipped signals'));
clipped = zeros(E, W, A, n, G);
if isfield(r, 'clipped')
    clipped = reshape(r.clipped, E, W, A, n, G);
end
s = struct('estimator', {}, 'width', {}, 'arithmetic', {}, 'runs', {}, 'diverged', {}, 'unscored', {}, ...
           'error_percent_mean', {}, 'error_percent_std', {}, 'error_percent_ci', {}, ...
           'variance_mean', {}, 'variance_std', {}, 'variance_ci', {}, 'clipped_runs', {}, ...
           'clipped_share_max', {});
% One column per cell, in the order of the elements.
dv = reshape(r.diverged, E * W * A, n).';
pe = reshape(r.parameter_error, E * W * A, n).';
rv = reshape(r.residual_variance, E * W * A, n).';
[pm, ps, pci] = cell_statistics(100 * pe, ~dv & isfinite(pe));
[vm, vs, vci] = cell_statistics(rv, ~dv & isfinite(rv));
unscored = sum(~dv & ~(isfinite(pe) & isfinite(rv)), 1);
for k = 1:E * W * A
    [e, j, a] = ind2sub([E, W, A], k);
    shares = reshape(clipped(e, j, a, :, :), n, G);
    s(k) = struct('estimator', r.estimators{e}, 'width', r.widths(j), ...
                  'arithmetic', r.arithmetics{a}, 'runs', n, 'diverged', sum(dv(:, k)), ...
                  'unscored', unscored(k), ...
                  'error_percent_mean', pm(k), 'error_percent_std', ps(k), 'error_percent_ci', pci(k, :), ...
                  'variance_mean', vm(k), 'variance_std', vs(k), 'variance_ci', vci(k, :), ...
                  'clipped_runs', sum(shares > 0, 1), ...
                  'clipped_share_max', max([zeros(1, G); shares], [], 1));
end
end

function [m, sd, ci] = cell_statistics(x, ok)
% The statistics of each column of X over its rows OK: the columns whose rows all count
% at once, the others one by one.
whole = true(1, size(x, 2));
if size(x, 1) > 0  % (all of an empty matrix is a single true)
    whole = all(ok, 1);
end
m = NaN(1, size(x, 2));
sd = m;
ci = NaN(size(x, 2), 2);
[m(whole), sd(whole), ci(whole, :)] = statistics(x(:, whole));
for k = find(~whole)
    [m(k), sd(k), ci(k, :)] = statistics(x(ok(:, k), k));
end
end

function [m, sd, ci] = statistics(x)
% Of each column of X.
[n, columns] = size(x);
m = NaN(1, columns);
sd = NaN(1, columns);
ci = NaN(columns, 2);
if n == 0
    return
end
m = mean(x, 1);
if n == 1
    return
end
sd = std(x, 0, 1);
half = t_quantile(0.975, n - 1) * sd / sqrt(n);
ci = [m - half; m + half].';
end

function t = t_quantile(p, nu)
% The p-quantile (p > 0.5) of Student's t with nu degrees of freedom, by bisection on its
% distribution function 1 - betainc(nu / (nu + t^2), nu / 2, 1 / 2) / 2 (no toolbox needed),
% kept per nu.
persistent known
if numel(known) >= nu && known(nu) > 0
    t = known(nu);
    return
end
lo = 0;
hi = 1;
while 1 - 0.5 * betainc(nu / (nu + hi ^ 2), nu / 2, 0.5) < p
    hi = 2 * hi;
end
for k = 1:60
    mid = (lo + hi) / 2;
    if 1 - 0.5 * betainc(nu / (nu + mid ^ 2), nu / 2, 0.5) < p
        lo = mid;
    else
        hi = mid;
    end
end
t = (lo + hi) / 2;
known(nu) = t;
end
