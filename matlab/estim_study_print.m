function text = estim_study_print(r, what)
%ESTIM_STUDY_PRINT  Prints the summary of a study as a table.
%   ESTIM_STUDY_PRINT(R) prints one row per estimator, width and arithmetic of the study
%   result R (ESTIM_STUDY or ESTIM_STUDY_MERGE): the number of runs, of diverged runs and of
%   runs that cannot be scored ('unsc': a NaN or Inf record or score),
%   the mean, standard deviation and 95 % confidence interval of the parameter error (in
%   %) and of the residual variance, over the runs that did not diverge, and the mean
%   square of the relative parameter error split into bias^2 and variance (their sum); for
%   a simulated system a line with that mean square of exact RLS (R.theory) per estimator;
%   last the cells in which the quantizer clipped samples of u, y or w (R.clipped), with the
%   runs and the largest share of samples, or a line saying that none did.
%   TEXT = ESTIM_STUDY_PRINT(R) returns the table as text instead of printing it.
%   ESTIM_STUDY_PRINT(R, 'overview') prints (or returns) a few lines instead: the axes of the
%   study, how it ran, the fields that hold the runs, the best cell; what ESTIM_STUDY shows
%   when called without an output.
%
%   See also ESTIM_STUDY, ESTIM_STUDY_PLOT.

if ~isstruct(r) || ~isfield(r, 'summary')
    error('estim:study:print', 'estim_study_print: give a result of estim_study (a struct with the field summary)');
end
if nargin > 1
    [~, what] = estim_text(what);
    if ~strcmp(what, 'overview')
        error('estim:study:print', 'estim_study_print: the one option is ''overview''');
    end
    out = overview(r);
else
    out = table(r);
end
if nargout > 0
    text = out;
else
    fprintf('%s', out);
end
end

function out = overview(r)
% A short account of the result, instead of the thousands of lines of its arrays.
s = r.summary;
[best, k] = min([s.error_percent_mean]);
sizes = @(f) regexprep(mat2str(size(r.(f))), '\s+', ' x ');
lines = {sprintf('estim_study result: %d estimators x %d widths x %d arithmetics, %d of %d runs of %s samples (seed %d), %s, %.1f s', ...
                 numel(r.estimators), numel(r.widths), numel(r.arithmetics), numel(r.run_index), r.runs, ...
                 record_lengths(r), r.plan.seed, r.engine, r.seconds), ...
         sprintf('  estimators  %s', strjoin(r.estimators, '; ')), ...
         sprintf('  widths      %s', mat2str(r.widths)), ...
         sprintf('  arithmetics %s', strjoin(r.arithmetics, ', ')), ...
         sprintf('  per run: parameter_error, residual_variance, diverged %s; parameter_offset %s', ...
                 sizes('parameter_error'), sizes('parameter_offset')), ...
         sprintf('  lowest mean parameter error: %.4f %% (%s, %d bits, %s)', best, s(k).estimator, s(k).width, ...
                 s(k).arithmetic)};
if ~isempty(r.missing)
    lines{end + 1} = sprintf('  %d runs did not finish (r.missing)', numel(r.missing));
end
if isfield(s, 'clipped_runs') && any([s.clipped_runs])
    lines{end + 1} = sprintf('  the quantizer clipped samples in %d of %d cells (r.clipped; estim_study_print(r) names them)', ...
                             sum(arrayfun(@(x) any(x.clipped_runs), s)), numel(s));
end
lines{end + 1} = '  estim_study_print(r): the table; estim_study_plot(r): the figure; r.summary, r.theory';
out = sprintf('%s\n', lines{:});
end

function out = table(r)
s = r.summary;
label_width = max([numel('estimator'), cellfun(@numel, {s.estimator})]);
arith_width = max([numel('arithmetic'), cellfun(@numel, {s.arithmetic})]);
lines = {};
lines{end + 1} = sprintf(['%d runs of %s samples, seed %d; parameter error: norm(theta - theta_true) / ' ...
                          'norm(theta_true) averaged over the last quarter, in %%; residual variance: mean ' ...
                          'square a priori error over the last quarter; mse: the mean square of that relative ' ...
                          'error = bias^2 + variance'], r.runs, record_lengths(r), r.plan.seed);
if numel(r.run_index) < r.runs
    lines{end + 1} = sprintf('this result holds %d of the %d runs (a share of the study)', numel(r.run_index), r.runs);
end
if isfield(r, 'missing') && ~isempty(r.missing)
    lines{end + 1} = sprintf('%d runs did not finish (r.missing): %s', numel(r.missing), mat2str(r.missing));
end
head = sprintf('%-*s %5s  %-*s %5s %4s %5s | %10s %9s %23s | %10s %10s %23s | %9s %9s %9s', label_width, ...
               'estimator', 'width', arith_width, 'arithmetic', 'runs', 'div', 'unsc', 'error %', 'std', ...
               '95 % interval', 'variance', 'std', '95 % interval', 'mse', 'bias^2', 'variance');
lines{end + 1} = head;
lines{end + 1} = repmat('-', 1, numel(head));
for k = 1:numel(s)
    lines{end + 1} = sprintf(['%-*s %5d  %-*s %5d %4d %5d | %10.4f %9.4f %23s | %10.3e %10.3e %23s | ' ...
                              '%9.2e %9.2e %9.2e'], label_width, ...
                             s(k).estimator, s(k).width, arith_width, s(k).arithmetic, s(k).runs, s(k).diverged, ...
                             s(k).unscored, ...
                             s(k).error_percent_mean, s(k).error_percent_std, interval(s(k).error_percent_ci, '%.4f'), ...
                             s(k).variance_mean, s(k).variance_std, interval(s(k).variance_ci, '%.3e'), ...
                             s(k).mse_mean, s(k).bias2, s(k).variance); %#ok<AGROW>
end
if isfield(r, 'theory') && ~isempty(r.theory)
    t = r.theory;
    for e = 1:numel(r.estimators)
        if isnan(t.mse(e))
            lines{end + 1} = sprintf('theory, exact RLS: none for %s (its forgetting is not a fixed exponential one)', ...
                                     r.estimators{e}); %#ok<AGROW>
            continue
        end
        lines{end + 1} = sprintf(['theory, exact RLS (lambda %.5f, sigma %.3g, window %.0f, correction %.4f): ' ...
                                  'mse %.2e, %s'], t.lambda(e), t.sigma, t.window(e), t.correction(e), t.mse(e), ...
                                 r.estimators{e}); %#ok<AGROW>
    end
end
lines = [lines, clipping_lines(r)];
out = sprintf('%s\n', lines{:});
end

function lines = clipping_lines(r)
% The cells whose samples the quantizer clipped: an estimate from clipped samples is biased,
% however small its error looks.
s = r.summary;
if ~isfield(s, 'clipped_runs')
    lines = {};
    return
end
signals = estim_study_run('clipped signals');
lines = {};
for k = 1:numel(s)
    said = {};
    for g = find(s(k).clipped_runs > 0)
        said{end + 1} = sprintf('%s in %d of %d runs (up to %.3g %% of its samples)', signals{g}, ...
                                s(k).clipped_runs(g), s(k).runs, 100 * s(k).clipped_share_max(g)); %#ok<AGROW>
    end
    if ~isempty(said)
        lines{end + 1} = sprintf('  %s, %d bits, %s: %s', s(k).estimator, s(k).width, s(k).arithmetic, ...
                                 strjoin(said, ', ')); %#ok<AGROW>
    end
end
if isempty(lines)
    lines = {'clipping: the quantizer clipped no sample of u, y or w in any cell'};
else
    lines = [{'clipping: the quantizer clipped samples in these cells (r.clipped; a larger scale holds them):'}, lines];
end
end

function t = record_lengths(r)
% The samples of the records the runs had: a data function sets its own length.
n = r.plan.samples;
if isfield(r, 'samples') && ~isempty(r.samples)
    n = unique(r.samples);
end
t = sprintf('%d', n(1));
if numel(n) > 1
    t = sprintf('%d .. %d', min(n), max(n));
end
end

function t = interval(ci, form)
t = sprintf(['[' form ', ' form ']'], ci(1), ci(2));
end
