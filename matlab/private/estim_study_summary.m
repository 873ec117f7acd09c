function [s, sd, ci] = estim_study_summary(r, x)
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
%   [M, SD, CI] = ESTIM_STUDY_SUMMARY('columns', X): those of each column of X (M and SD
%   1 x columns, CI columns x 2), the bits of each column's 'mean'.
if ischar(r)
    if strcmp(r, 'mean')
        x = x(:);
    end
    [s, sd, ci] = statistics(x);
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
for a = 1:A
    for j = 1:W
        for e = 1:E
            dv = squeeze(r.diverged(e, j, a, :));
            pe = squeeze(r.parameter_error(e, j, a, :));
            rv = squeeze(r.residual_variance(e, j, a, :));
            [pm, ps, pci] = statistics(100 * pe(~dv & isfinite(pe)));
            [vm, vs, vci] = statistics(rv(~dv & isfinite(rv)));
            shares = reshape(clipped(e, j, a, :, :), n, G);
            s(end + 1) = struct('estimator', r.estimators{e}, 'width', r.widths(j), ...
                                'arithmetic', r.arithmetics{a}, 'runs', numel(dv), 'diverged', sum(dv), ...
                                'unscored', sum(~dv & ~(isfinite(pe) & isfinite(rv))), ...
                                'error_percent_mean', pm, 'error_percent_std', ps, 'error_percent_ci', pci, ...
                                'variance_mean', vm, 'variance_std', vs, 'variance_ci', vci, ...
                                'clipped_runs', sum(shares > 0, 1), ...
                                'clipped_share_max', max([zeros(1, G); shares], [], 1)); %#ok<AGROW>
        end
    end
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
