function result = estim_demo(varargin)
%ESTIM_DEMO  Identifies a simulated ARX system with the three plug-ins at several word lengths.
%   ESTIM_DEMO simulates the stable system
%       y(t) = 1.5 y(t-1) - 0.7 y(t-2) + 1.0 u(t-1) + 0.5 u(t-2) + e(t)
%   with a uniform input in [-1, 1] and white noise e, from 20 seeds, and identifies each
%   record with estim_a in each of its forgetting modes, estim_b and estim_c, at quantizer
%   word lengths of 8, 10, 12 and 14 bits: a study (ESTIM_STUDY) that runs the records on
%   every core. Each estimator runs in the plug-ins' 19-bit LNS and, beside it, the same
%   estimator operation for operation in double precision on the same quantized regressor
%   (ESTIM_RUN's arithmetic 'double'); estim_a with exponential forgetting in double is
%   recursive least squares in double precision, the reference. It prints a table of the
%   parameter error (mean over the seeds and its 95 % confidence interval) and the residual
%   variance per estimator, arithmetic and word length, and writes a figure of the
%   parameter trajectories of the first record and of the errors against the word length
%   with their confidence bands.
%
%   RESULT = ESTIM_DEMO('setting', value, ...) returns the numbers of the table; called
%   without an output, ESTIM_DEMO(...) prints its tables and the figure's path only.
%     'figure'   PNG file to write ('' writes none); default build/demo/estim_demo.png
%                in the source tree, estim_demo.png in the current folder when the
%                helpers are installed as a package
%     'samples'  length of each record (3000)
%     'widths'   quantizer word lengths in bits (8:2:14)
%     'noise'    standard deviation of e (0.01)
%     'lambda'   forgetting factor of all estimators (0.99; estim_a computes its own in
%                the computed mode). The plug-ins run it on the word grid (0.99 runs as
%                0.98990): the table shows that effective value.
%     'seed'     seed of the study (1): the records come from the study's own generator,
%                one seed per record derived from it (help estim_study)
%     'seeds'    number of records (20)
%     'workers'  processes for the records ('auto': every core; see estim_study)
%     'fraction_bits'  fraction bits of the ideal LNS runs at the widest word length
%                (8:2:16; [] runs none): the same estimators with F bits of log and
%                correctly rounded sums, beside the 19-bit LNS (10 bits, interpolated sums)
%     'equal_width'  true (default) also runs every estimator at the widest word length in
%                arithmetics of equal total width: at 19 bits the plug-ins' LNS, fixed<19,12>
%                and float<e6,m12>; at 16 bits ideal_lns<7>, fixed<16,9>, half and bfloat16
%                (doc/arithmetics.md says how the fixed rows' fraction bits were chosen)
%
%   RESULT.parameter_error and RESULT.residual_variance are estimators x widths, the means
%   over the seeds (rows as RESULT.estimators: the reference, the LNS rows, then the double
%   rows of the other estimators); RESULT.parameter_error_ci is estimators x widths x 2;
%   RESULT.study is the whole study, with every seed's numbers. RESULT.fraction_bits_error
%   is estimators x numel(fraction_bits), the mean parameter error in the ideal LNS at the
%   widest word length, beside RESULT.fraction_bits_lns, the same in the 19-bit LNS (rows
%   as RESULT.fraction_bits_estimators). RESULT.budget is the error budget of every estimator
%   at the widest word length (ESTIM_STUDY_BUDGET): no quantizer, quantized, ideal LNS of 10
%   fraction bits, the 19-bit words, and what each step adds; the demo prints it as a table.
%   RESULT.equal_width holds the arithmetics of equal width (labels, and bits: each one's
%   total width), parameter_error (estimators x arithmetics, the mean over the seeds),
%   parameter_error_ci (x 2), rows as RESULT.fraction_bits_estimators, and integer_bits, the
%   integer part of the fixed rows (W - 1 - integer_bits fraction bits).
%
%   The plug-ins must be on the path (build/mex, or the folder of ESTIM_BUILD); if they are
%   not, the demo adds build/mex of the source tree. From a shell: make demo. The demo
%   leaves the random generator, the graphics toolkit and the warning states as it found
%   them.
%
%   See also ESTIM_STUDY, ESTIM_SETUP, ESTIM_RUN, ESTIM_A, ESTIM_B, ESTIM_C.

root = fileparts(fileparts(mfilename('fullpath')));
figure_file = fullfile(root, 'build', 'demo', 'estim_demo.png');
if ~exist(fullfile(root, 'lns'), 'dir')  % an installed package, away from the source tree
    figure_file = fullfile(pwd, 'estim_demo.png');
end
opt = struct('figure', figure_file, 'samples', 3000, 'widths', 8:2:14, 'noise', 0.01, 'lambda', 0.99, ...
             'seed', 1, 'seeds', 20, 'workers', 'auto', 'fraction_bits', 8:2:16, 'equal_width', true);
opt = demo_options(opt, varargin);
find_plugins(root);

started = tic;
T = opt.samples;
est = estimator_list();
system = struct('a', [1 -1.5 0.7], 'b', [0 1.0 0.5], 'noise', opt.noise, 'input', 'uniform', 'amplitude', 1);
study = {'system', system, 'samples', T, 'runs', opt.seeds, 'seed', opt.seed, 'lambda', opt.lambda, ...
         'prior_weight', 1e-3, 'workers', opt.workers, 'progress', false};
quiet = warning('off', 'estim:study:noParallel');  % the demo runs as well in one process
restore_warning = onCleanup(@() warning(quiet));
r = estim_study(study{:}, 'estimators', [{est.plugin}.', {est.settings}.'], 'widths', opt.widths, ...
                'arithmetics', {'lns', 'double'});
% The error budget: without any quantizer (width 0 scales and clips only), quantized at the
% widest word length, then in ideal LNS at the words' 10 fraction bits, then in the words.
budget_study = estim_study(study{:}, 'estimators', [{est.plugin}.', {est.settings}.'], ...
                           'widths', [0 opt.widths(end)], 'arithmetics', {'double', {'ideal_lns', 10}, 'lns'});
budget = estim_study_budget(budget_study);
free = budget_study.parameter_error(reference_index(est), 1, 1, :);  % the best the records allow
free_variance = budget_study.residual_variance(reference_index(est), 1, 1, :);
% The arithmetic's share against the fraction bits of the log, at the widest word length.
F = opt.fraction_bits(:).';
fb_err = zeros(numel(est), numel(F));
fb_lns = zeros(numel(est), 1);
if ~isempty(F)
    shares = estim_study(study{:}, 'estimators', [{est.plugin}.', {est.settings}.'], 'widths', opt.widths(end), ...
                         'arithmetics', {'lns', {'ideal_lns', F}});
    per_cell = mean(shares.parameter_error, 4);  % estimators x 1 x arithmetics
    fb_lns = per_cell(:, 1, 1);
    fb_err = reshape(per_cell(:, 1, 2:end), numel(est), numel(F));
end
equal = equal_width_numbers(study, est, opt);
[~, setup] = estim_setup('estim_b', 'lambda', opt.lambda);
lambda_effective = setup.lambda_effective;

% The rows: the reference (estim_a, exponential, in double), the LNS rows, the other double rows.
ref = reference_index(est);
rows = [struct('e', ref, 'a', 2), arrayfun(@(e) struct('e', e, 'a', 1), 1:numel(est)), ...
        arrayfun(@(e) struct('e', e, 'a', 2), setdiff(1:numel(est), ref))];
[labels, err, err_ci, resvar] = row_numbers(r, est, rows);
unquantized_err = mean(free(:));
unquantized_var = mean(free_variance(:));
elapsed = toc(started);

print_table(est, rows, opt, lambda_effective, err, err_ci, resvar, unquantized_err, unquantized_var, r, elapsed);
print_fraction_bits(est, opt, F, fb_err, fb_lns);
print_equal_width(est, opt, equal);
fprintf('\n%s', budget.text);

result = struct('estimators', {labels}, 'widths', opt.widths, 'parameter_error', err, ...
                'parameter_error_ci', err_ci, 'residual_variance', resvar, ...
                'unquantized_error', unquantized_err, 'unquantized_variance', unquantized_var, ...
                'noise_variance', opt.noise ^ 2, 'theta', r.theta, 'lambda', opt.lambda, ...
                'lambda_effective', lambda_effective, 'seconds', elapsed, 'study', r, ...
                'fraction_bits', F, 'fraction_bits_error', fb_err, 'fraction_bits_lns', fb_lns, ...
                'fraction_bits_estimators', {{est.label}}, 'budget', budget, 'equal_width', equal);
if ~isempty(opt.figure)
    traj = first_record_trajectories(r, est, opt);
    draw_figure(opt, est, rows, traj, err, err_ci, resvar, unquantized_err, r.theta, F, fb_err, fb_lns);
    fprintf('figure: %s\n', opt.figure);
end
if nargout == 0
    clear result  % typed without an output, the demo shows its table, not the numbers behind it
end
end

% ---------------------------------------------------------------------------------------

function est = estimator_list()
% Every estimator of the comparison with its settings, label and colour.
est = struct('plugin', {}, 'settings', {}, 'label', {}, 'color', {});
est(end + 1) = struct('plugin', 'estim_a', 'settings', {{'forgetting_mode', 'computed'}}, ...
                      'label', 'estim_a, computed forgetting', 'color', [0.00 0.45 0.74]);
est(end + 1) = struct('plugin', 'estim_a', 'settings', {{'forgetting_mode', 'directional'}}, ...
                      'label', 'estim_a, directional', 'color', [0.30 0.75 0.93]);
est(end + 1) = struct('plugin', 'estim_a', 'settings', {{'forgetting_mode', 'exponential'}}, ...
                      'label', 'estim_a, exponential', 'color', [0.49 0.18 0.56]);
est(end + 1) = struct('plugin', 'estim_b', 'settings', {{'extract_period', 1}}, ...
                      'label', 'estim_b (QR, Givens)', 'color', [0.85 0.33 0.10]);
est(end + 1) = struct('plugin', 'estim_c', 'settings', {{'extract_period', 1}}, ...
                      'label', 'estim_c (normalized lattice)', 'color', [0.47 0.67 0.19]);
end

function k = reference_index(est)
% Exponentially weighted RLS: estim_a with exponential forgetting, run in double precision.
k = find(strcmp({est.label}, 'estim_a, exponential'));
end

function [labels, err, err_ci, resvar] = row_numbers(r, est, rows)
W = numel(r.widths);
labels = cell(1, numel(rows));
err = zeros(numel(rows), W);
err_ci = zeros(numel(rows), W, 2);
resvar = zeros(numel(rows), W);
E = numel(est);
for i = 1:numel(rows)
    labels{i} = row_label(est, rows(i), i == 1);
    for j = 1:W
        s = r.summary(rows(i).e + E * (j - 1) + E * W * (rows(i).a - 1));
        err(i, j) = s.error_percent_mean / 100;  % the result holds fractions
        err_ci(i, j, :) = reshape(s.error_percent_ci, 1, 1, 2) / 100;
        resvar(i, j) = s.variance_mean;
    end
end
end

function label = row_label(est, row, is_reference)
if is_reference
    label = 'double RLS (reference)';
elseif row.a == 2
    label = [est(row.e).label ', double'];
else
    label = est(row.e).label;
end
end

function print_table(est, rows, opt, lambda_effective, err, err_ci, resvar, unquantized_err, unquantized_var, r, elapsed)
W = numel(opt.widths);
T = opt.samples;
n_last = floor(T / 4);
fprintf('\nIdentification of y(t) = 1.5 y(t-1) - 0.7 y(t-2) + 1.0 u(t-1) + 0.5 u(t-2) + e(t)\n');
fprintf('%d records (seeds) of %d samples, input uniform in [-1, 1], noise std %g (variance %.3g)\n', ...
        numel(r.run_index), T, opt.noise, opt.noise ^ 2);
fprintf('lambda %g, which runs as %.5f on the word grid (all estimators)\n', opt.lambda, lambda_effective);
fprintf(['parameter error: |theta - theta_true| / |theta_true| averaged over the last %d samples, in %%: ' ...
         'mean over the seeds +- half its 95 %% interval\n'], n_last);
fprintf(['residual variance: mean square a priori prediction error over the last %d samples, x 1e-4, ' ...
         'mean over the seeds\n'], n_last);
fprintf('double: the same estimator in double precision on the same quantized regressor\n\n');
label_width = 38;
cell_width = 16;
head = sprintf('%-*s', label_width, 'estimator');
for j = 1:W
    head = [head sprintf('%*s', cell_width, sprintf('%d bit', opt.widths(j)))]; %#ok<AGROW>
end
head = [head '   |'];
for j = 1:W
    head = [head sprintf('%9s', sprintf('%d bit', opt.widths(j)))]; %#ok<AGROW>
end
fprintf('%s\n', head);
fprintf('%-*s%s   |%s\n', label_width, '', center('parameter error (%)', cell_width * W), ...
        center('residual variance (1e-4)', 9 * W));
fprintf('%s\n', repmat('-', 1, numel(head)));
% The reference first, then each estimator's LNS row with its double row beneath it.
order = 1;
for e = 1:numel(est)
    order(end + 1) = find(arrayfun(@(x) x.e == e && x.a == 1, rows)); %#ok<AGROW>
    twin = find(arrayfun(@(x) x.e == e && x.a == 2, rows(2:end))) + 1;
    order = [order, twin(:).']; %#ok<AGROW>
end
for i = order
    cells = '';
    for j = 1:W
        half = (err_ci(i, j, 2) - err_ci(i, j, 1)) / 2;
        cells = [cells sprintf('%*s', cell_width, sprintf('%.3f +- %.3f', 100 * err(i, j), 100 * half))]; %#ok<AGROW>
    end
    label = row_label(est, rows(i), i == 1);
    fprintf('%-*s%s   |%s\n', label_width, label, cells, sprintf('%9.3f', 1e4 * resvar(i, :)));
end
fprintf('%s\n', repmat('-', 1, numel(head)));
fprintf('%-*s%*s%s   |%9.3f\n', label_width, 'double RLS, no quantizer', cell_width, ...
        sprintf('%.3f', 100 * unquantized_err), blanks(cell_width * (W - 1)), 1e4 * unquantized_var);
fprintf('\n%d runs of %d samples (%d estimators x 2 arithmetics x %d widths x %d seeds) in %.1f s (%s)\n', ...
        numel(r.parameter_error), T, numel(est), W, numel(r.run_index), elapsed, engine_text(r));
end

function print_fraction_bits(est, opt, F, fb_err, fb_lns)
if isempty(F)
    return
end
fprintf(['\nparameter error (%%) at %d bits in an ideal LNS of F fraction bits (sums correctly rounded), ' ...
         'mean over the seeds; lns: the plug-ins'' 19-bit LNS (F = 10, interpolated sums)\n'], opt.widths(end));
fprintf('%-38s%10s', 'estimator', 'lns');
heads = arrayfun(@(f) sprintf('F = %d', f), F, 'UniformOutput', false);
fprintf('%10s', heads{:});
fprintf('\n');
for e = 1:numel(est)
    fprintf('%-38s%10.3f', est(e).label, 100 * fb_lns(e));
    fprintf('%10.3f', 100 * fb_err(e, :));
    fprintf('\n');
end
end

function equal = equal_width_numbers(study, est, opt)
% Every estimator at the widest word length in each arithmetic of estim_equal_width.
table = estim_equal_width();
equal = struct('labels', {{}}, 'bits', [], 'parameter_error', zeros(numel(est), 0), ...
               'parameter_error_ci', zeros(numel(est), 0, 2), 'integer_bits', table.integer_bits);
if ~opt.equal_width
    return
end
arithmetics = [table.rows{:}];
equal.labels = cellfun(@(a) a.label, arithmetics, 'UniformOutput', false);
equal.bits = repelem(table.widths, cellfun(@numel, table.rows));
r = estim_study(study{:}, 'estimators', [{est.plugin}.', {est.settings}.'], 'widths', opt.widths(end), ...
                'arithmetics', arithmetics);
s = reshape(r.summary, numel(est), numel(arithmetics));
equal.parameter_error = reshape([s.error_percent_mean], size(s)) / 100;
equal.parameter_error_ci = permute(reshape([s.error_percent_ci], 2, size(s, 1), size(s, 2)), [2 3 1]) / 100;
end

function print_equal_width(est, opt, equal)
if isempty(equal.labels)
    return
end
fprintf(['\nparameter error (%%) at %d bits in arithmetics of equal total width, mean over the seeds ' ...
         '+- half its 95 %% interval\n'], opt.widths(end));
label_width = 38;
cell_width = 17;
bits = arrayfun(@(b) sprintf('%d bits', b), equal.bits, 'UniformOutput', false);
names = cellfun(@strtok, equal.labels, 'UniformOutput', false);  % the formats, without their defaults
fprintf('%-*s%s\n', label_width, 'total width', sprintf(sprintf('%%%ds', cell_width), bits{:}));
fprintf('%-*s%s\n', label_width, 'estimator', sprintf(sprintf('%%%ds', cell_width), names{:}));
for e = 1:numel(est)
    fprintf('%-*s', label_width, est(e).label);
    for a = 1:numel(equal.labels)
        half = diff(equal.parameter_error_ci(e, a, :)) / 2;
        fprintf('%*s', cell_width, sprintf('%.3f +- %.3f', 100 * equal.parameter_error(e, a), 100 * half));
    end
    fprintf('\n');
end
end

function t = engine_text(r)
if r.workers > 1
    t = sprintf('%d workers', r.workers);
else
    t = 'one process';
end
end

function s = center(text, n)
pad = max(n - numel(text), 0);
s = [blanks(floor(pad / 2)) text blanks(ceil(pad / 2))];
end

function traj = first_record_trajectories(r, est, opt)
% The parameters over the first seed's record at the second-shortest word length, for the
% trajectory panels: each estimator in LNS and the reference in double.
[u, y] = estim_study_record(r.plan, 1);
shown = min(2, numel(opt.widths));
common = [r.plan.setup, {'u_scale', 1, 'y_scale', 1.25 * max(abs(y)), 'width', opt.widths(shown)}];
traj = cell(1, numel(est) + 1);
for e = 1:numel(est)
    c = estim_setup(est(e).plugin, common{:}, est(e).settings{:});
    h = estim_run(est(e).plugin, c, u, y, [], 'progress', false);
    traj{e} = h.parameters;
end
k = reference_index(est);
c = estim_setup(est(k).plugin, common{:}, est(k).settings{:});
h = estim_run(est(k).plugin, c, u, y, [], 'progress', false, 'arithmetic', 'double');
traj{end} = h.parameters;
end

function draw_figure(opt, est, rows, traj, err, err_ci, resvar, unquantized_err, theta_true, F, fb_err, fb_lns)
% The reference lines (true values, noise variance, the unquantized error) in a colour of
% their own, drawn last and wider than the plug-ins' lines, and no grid line along them.
marker_color = [0.85 0.10 0.10];
restore_session = estim_headless_graphics(); %#ok<NASGU>  % until the figure is written
folder = fileparts(opt.figure);
if ~isempty(folder) && ~exist(folder, 'dir')
    mkdir(folder);
end
W = numel(opt.widths);
shown = min(2, W);
f = figure('visible', 'off', 'position', [0 0 2000 1000]);
T = size(traj{1}, 1);
t = (1:T).';
colors = [reshape([est.color], 3, []).'; 0 0 0];
labels = [{est.label}, {'double RLS (reference)'}];
widths = [1.0 * ones(1, numel(est)), 2.0];
draw_order = [numel(traj), 1:numel(est)];  % the reference first and widest, the plug-ins on top

subplot(2, 3, 1);
h = zeros(numel(traj) + 1, 1);
for i = draw_order
    p = traj{i};
    for k = 1:size(p, 2)
        line_k = semilogx(t, p(:, k), 'color', colors(i, :), 'linewidth', widths(i));
        hold on;
    end
    h(i) = line_k;
end
for k = 1:numel(theta_true)
    h(end) = semilogx([1 T], [theta_true(k) theta_true(k)], '--', 'color', marker_color, 'linewidth', 2);
end
hold off;
ylim([min(theta_true) - 2.6, max(theta_true) + 0.6]);  % room for the legend below
xlim([1 T]);
set(gca, 'xgrid', 'on', 'ygrid', 'off');  % the true values lie on the tick values
title(sprintf('parameter trajectories of the first record at %d bits', opt.widths(shown)));
xlabel('sample (log scale)');
ylabel('b_1, b_2, -a_1, -a_2');
legend(h, [labels, {'true values'}], 'location', 'southeast', 'interpreter', 'none');

subplot(2, 3, 2);
window = 50;
h = zeros(numel(traj), 1);
for i = draw_order
    p = traj{i};
    rel = sum((p - repmat(theta_true, T, 1)) .^ 2, 2) / sum(theta_true .^ 2);
    smooth = sqrt(filter(ones(window, 1) / window, 1, rel));
    h(i) = semilogy(t(window:end), 100 * smooth(window:end), 'color', colors(i, :), 'linewidth', widths(i) + 0.5);
    hold on;
end
hold off;
xlim([1 T]);
grid on;
title(sprintf('parameter error over time, first record, %d bits (RMS over %d samples)', opt.widths(shown), window));
xlabel('sample');
ylabel('parameter error (%)');
legend(h, labels, 'location', 'northeast', 'interpreter', 'none');

% Against the word length: LNS solid, double dashed, with the 95 % interval of the mean as a band.
subplot(2, 3, 4);
for i = 1:numel(rows)
    band(opt.widths, 100 * squeeze(err_ci(i, :, 1)), 100 * squeeze(err_ci(i, :, 2)), colors(rows(i).e, :));
    hold on;
end
for i = 1:numel(rows)
    semilogy(opt.widths, 100 * err(i, :), row_style(rows(i)), 'color', colors(rows(i).e, :), 'linewidth', 1.5, ...
             'marker', 'o', 'markerfacecolor', colors(rows(i).e, :));
    hold on;
end
semilogy(opt.widths([1 end]), 100 * unquantized_err * [1 1], '--', 'color', marker_color, 'linewidth', 2);
hold off;
set(gca, 'yscale', 'log', 'xtick', opt.widths);
xlim([opt.widths(1) - 0.5, opt.widths(end) + 0.5]);
grid on;
title('parameter error against word length: LNS solid, double dashed (red: no quantizer)');
xlabel('quantizer word length (bits)');
ylabel('parameter error, last quarter (%), mean and 95 % interval');

% In the table's units: mean square a priori error times 1e4.
subplot(2, 3, 5);
for i = 1:numel(rows)
    semilogy(opt.widths, 1e4 * resvar(i, :), row_style(rows(i)), 'color', colors(rows(i).e, :), 'linewidth', 1.5, ...
             'marker', 'o', 'markerfacecolor', colors(rows(i).e, :));
    hold on;
end
semilogy(opt.widths([1 end]), 1e4 * opt.noise ^ 2 * [1 1], '--', 'color', marker_color, 'linewidth', 2);
hold off;
set(gca, 'xtick', opt.widths);
xlim([opt.widths(1) - 0.5, opt.widths(end) + 0.5]);
set(gca, 'xgrid', 'on', 'ygrid', 'off');  % the noise variance lies on a decade line
ylim(1e4 * [0.5 * opt.noise ^ 2, 2 * max(resvar(:))]);
title('residual variance against word length (dashed red: noise variance)');
xlabel('quantizer word length (bits)');
ylabel('mean square prediction error (1e-4)');

% The arithmetic's share against the fraction bits of the log, the 19-bit LNS marked at F = 10.
if ~isempty(F)
    subplot(2, 3, 3);
    for e = 1:numel(est)
        semilogy(F, 100 * fb_err(e, :), '-', 'color', colors(e, :), 'linewidth', 1.5, 'marker', 'o', ...
                 'markerfacecolor', colors(e, :));
        hold on;
    end
    for e = 1:numel(est)
        semilogy(10, 100 * fb_lns(e), 'p', 'color', colors(e, :), 'markersize', 14, 'markerfacecolor', colors(e, :));
    end
    hold off;
    set(gca, 'xtick', F);
    xlim([F(1) - 0.5, F(end) + 0.5]);
    grid on;
    title(sprintf('parameter error at %d bits against fraction bits of the log (stars: 19-bit LNS)', opt.widths(end)));
    xlabel('fraction bits F of an ideal LNS, sums correctly rounded');
    ylabel('parameter error, last quarter (%), mean');
    legend({est.label}, 'location', 'northeast', 'interpreter', 'none');
end

print(f, opt.figure, '-dpng', '-r90');
close(f);
end

function s = row_style(row)
if row.a == 2
    s = '--';
else
    s = '-';
end
end

function band(x, lo, hi, color)
% A light patch; a lower end below zero (few seeds) is cut at a tenth of the smallest upper.
x = x(:).'; lo = lo(:).'; hi = hi(:).';
ok = isfinite(lo) & isfinite(hi);
if ~any(ok)
    return
end
x = x(ok); lo = lo(ok); hi = hi(ok);
lo = max(lo, min(hi(hi > 0)) / 10);
if numel(x) == 1
    semilogy([x x], [lo hi], '-', 'color', 0.4 * color + 0.6, 'linewidth', 6);
    return
end
patch([x, fliplr(x)], [lo, fliplr(hi)], 0.2 * color + 0.8, 'edgecolor', 'none');
end

function opt = demo_options(opt, pairs)
if mod(numel(pairs), 2) ~= 0
    error('estim:demo:pairs', 'estim_demo: settings come in name, value pairs');
end
for k = 1:2:numel(pairs)
    [is_text, key] = estim_text(pairs{k});
    if ~is_text || ~isfield(opt, key)
        error('estim:demo:unknown', 'estim_demo: unknown setting; known: %s', strjoin(fieldnames(opt).', ', '));
    end
    opt.(key) = pairs{k + 1};
end
if isa(opt.figure, 'string')
    opt.figure = char(opt.figure);  % a file name keeps its case
end
if ~ischar(opt.figure)
    error('estim:demo:figure', 'estim_demo: ''figure'' must be the name of a PNG file, or '''' for none');
end
e = opt.equal_width;
if ~((islogical(e) || isnumeric(e)) && isscalar(e) && (e == 0 || e == 1))
    error('estim:demo:equalWidth', 'estim_demo: ''equal_width'' must be true or false');
end
end

function find_plugins(root)
% The plug-ins and lns_op are needed; the batch entries only make the runs fast.
names = [estim_plugins(), {'lns_op'}];
batch = strcat(estim_plugins(), '_run');
if ~all(cellfun(@(n) exist(n, 'file') == 3, names))
    addpath(fullfile(root, 'build', 'mex'));
end
missing = names(~cellfun(@(n) exist(n, 'file') == 3, names));
if ~isempty(missing)
    error('estim:demo:plugins', ['estim_demo: %s not on the path; build them (make demo, or ' ...
           'estim_build in MATLAB or Octave) and add their folder'], strjoin(missing, ', '));
end
slow = batch(~cellfun(@(n) exist(n, 'file') == 3, batch));
if ~isempty(slow)
    warning('estim:demo:batch', 'estim_demo: %s not on the path: the runs take one call per sample', ...
            strjoin(slow, ', '));
end
end
