function result = estim_demo(varargin)
%ESTIM_DEMO  Identifies a simulated ARX system with the three plug-ins at several word lengths.
%   ESTIM_DEMO simulates the stable system
%       y(t) = 1.5 y(t-1) - 0.7 y(t-2) + 1.0 u(t-1) + 0.5 u(t-2) + e(t)
%   with a uniform input in [-1, 1] and white noise e, identifies it with estim_a in each
%   of its forgetting modes, estim_b and estim_c, at quantizer word lengths of 8, 10, 12
%   and 14 bits, and with recursive least squares in double precision computed here on
%   the same quantized regressor as the reference. It prints a table of the parameter
%   error and the residual variance per estimator and word length, and writes a figure
%   of the parameter trajectories and of the errors against the word length.
%
%   RESULT = ESTIM_DEMO('setting', value, ...) returns the numbers of the table.
%     'figure'   PNG file to write ('' writes none); default build/demo/estim_demo.png
%                in the source tree, estim_demo.png in the current folder when the
%                helpers are installed as a package
%     'samples'  length of the record (3000)
%     'widths'   quantizer word lengths in bits (8:2:14)
%     'noise'    standard deviation of e (0.01)
%     'lambda'   forgetting factor of all estimators (0.99; estim_a computes its own in
%                the computed mode). The plug-ins run it on the word grid (0.99 runs as
%                0.98990): the table shows that effective value, and the double-precision
%                reference runs it too.
%     'seed'     seed of the random record (1)
%
%   The plug-ins must be on the path (build/mex, or the folder of ESTIM_BUILD); if they are
%   not, the demo adds build/mex of the source tree. From a shell: make demo. The demo
%   draws its random numbers through rng and leaves the generator, the graphics toolkit
%   and the warning states as it found them.
%
%   See also ESTIM_SETUP, ESTIM_RUN, ESTIM_A, ESTIM_B, ESTIM_C.

root = fileparts(fileparts(mfilename('fullpath')));
figure_file = fullfile(root, 'build', 'demo', 'estim_demo.png');
if ~exist(fullfile(root, 'lns'), 'dir')  % an installed package, away from the source tree
    figure_file = fullfile(pwd, 'estim_demo.png');
end
opt = struct('figure', figure_file, 'samples', 3000, ...
             'widths', 8:2:14, 'noise', 0.01, 'lambda', 0.99, 'seed', 1);
opt = demo_options(opt, varargin);
find_plugins(root);
generator = rng();
restore_generator = onCleanup(@() rng(generator));

started = tic;
T = opt.samples;
[u, y, theta_true] = simulate_arx(T, opt.noise, opt.seed);
y_scale = 1.25 * max(abs(y));  % the amplitude the output stays within, with a margin
common = {'nu', 1, 'ny', 1, 'u_lags', 2, 'y_lags', 2, 'u_delay', 1, ...
          'u_scale', 1, 'y_scale', y_scale, 'lambda', opt.lambda, 'prior_weight', 1e-3};

[~, setup] = estim_setup('estim_b', common{:});
lambda_effective = setup.lambda_effective;
est = estimator_list();
W = numel(opt.widths);
E = numel(est);
err = zeros(E, W);
resvar = zeros(E, W);
traj = cell(E, W);
last = (T - floor(T / 4) + 1):T;  % the last quarter, where every estimator has settled
half = (floor(T / 2) + 1):T;

for j = 1:W
    reference_regressor = [];
    for i = 1:E
        if strcmp(est(i).plugin, 'double')
            continue
        end
        c = estim_setup(est(i).plugin, common{:}, 'width', opt.widths(j), est(i).settings{:});
        h = estim_run(est(i).plugin, c, u, y, [], 'progress', false);
        traj{i, j} = h.parameters;
        [err(i, j), resvar(i, j)] = scores(h.parameters, h.prior_error * y_scale, theta_true, last, half);
        if isempty(reference_regressor)
            reference_regressor = h.regressor;
            unit = h.unit;
        end
    end
    % The reference sees the same quantized regressor as the plug-ins, in doubles.
    [p, e_prior] = rls_double(reference_regressor, lambda_effective, 1e3);
    p = p .* repmat(unit(1) ./ unit(2:end).', T, 1);
    i = find(strcmp({est.plugin}, 'double'));
    traj{i, j} = p;
    [err(i, j), resvar(i, j)] = scores(p, e_prior * y_scale, theta_true, last, half);
end

% Without any quantizer: the best that the record allows.
z = [y(3:T), u(2:T - 1), u(1:T - 2), y(2:T - 1), y(1:T - 2)];
z = [zeros(2, 5); z];
[p, e_prior] = rls_double(z, lambda_effective, 1e3);
[unquantized_err, unquantized_var] = scores(p, e_prior, theta_true, last, half);
elapsed = toc(started);

print_table(est, opt, lambda_effective, err, resvar, unquantized_err, unquantized_var, T, numel(last), elapsed);

result = struct('estimators', {{est.label}}, 'widths', opt.widths, 'parameter_error', err, ...
                'residual_variance', resvar, 'unquantized_error', unquantized_err, ...
                'unquantized_variance', unquantized_var, 'noise_variance', opt.noise ^ 2, ...
                'theta', theta_true, 'lambda', opt.lambda, 'lambda_effective', lambda_effective, ...
                'seconds', elapsed);
if ~isempty(opt.figure)
    draw_figure(opt, est, traj, err, resvar, unquantized_err, theta_true);
    fprintf('figure: %s\n', opt.figure);
end
end

% ---------------------------------------------------------------------------------------

function est = estimator_list()
% Every estimator of the comparison with its settings, label and colour; 'double' is the
% reference computed in this script.
est = struct('plugin', {}, 'settings', {}, 'label', {}, 'color', {}, 'width', {});
est(end + 1) = struct('plugin', 'double', 'settings', {{}}, 'label', 'double RLS (reference)', ...
                      'color', [0 0 0], 'width', 2.5);
est(end + 1) = struct('plugin', 'estim_a', 'settings', {{'forgetting_mode', 'computed'}}, ...
                      'label', 'estim_a, computed forgetting', 'color', [0.00 0.45 0.74], 'width', 1.5);
est(end + 1) = struct('plugin', 'estim_a', 'settings', {{'forgetting_mode', 'directional'}}, ...
                      'label', 'estim_a, directional', 'color', [0.30 0.75 0.93], 'width', 1.5);
est(end + 1) = struct('plugin', 'estim_a', 'settings', {{'forgetting_mode', 'exponential'}}, ...
                      'label', 'estim_a, exponential', 'color', [0.49 0.18 0.56], 'width', 1.5);
est(end + 1) = struct('plugin', 'estim_b', 'settings', {{'extract_period', 1}}, ...
                      'label', 'estim_b (QR, Givens)', 'color', [0.85 0.33 0.10], 'width', 1.5);
est(end + 1) = struct('plugin', 'estim_c', 'settings', {{'extract_period', 1}}, ...
                      'label', 'estim_c (normalized lattice)', 'color', [0.47 0.67 0.19], 'width', 1.5);
end

function [u, y, theta] = simulate_arx(T, sigma, seed)
% theta in the order of the grouped regressor: [b1 b2 -a1 -a2].
rng(seed);
a = [1 -1.5 0.7];
b = [0 1.0 0.5];
u = 2 * rand(T, 1) - 1;
e = sigma * randn(T, 1);
y = filter(b, a, u) + filter(1, a, e);
theta = [b(2:3), -a(2:3)];
end

function [theta, e_prior] = rls_double(z, lambda, p0)
% Exponentially weighted recursive least squares predicting z(:, 1) from z(:, 2:end).
[T, N] = size(z);
P = p0 * eye(N - 1);
th = zeros(N - 1, 1);
theta = zeros(T, N - 1);
e_prior = zeros(T, 1);
for t = 1:T
    phi = z(t, 2:N).';
    e = z(t, 1) - phi.' * th;
    k = P * phi / (lambda + phi.' * P * phi);
    th = th + k * e;
    P = (P - k * (phi.' * P)) / lambda;
    theta(t, :) = th.';
    e_prior(t) = e;
end
end

function [err, resvar] = scores(theta, e_prior, theta_true, last, half)
% RMS of the relative parameter error over the last quarter; variance of the a priori
% prediction errors (in the units of y) over the second half.
T = size(theta, 1);
d = theta - repmat(theta_true, T, 1);
rel = sum(d .^ 2, 2) / sum(theta_true .^ 2);
err = sqrt(mean(rel(last)));
resvar = mean(e_prior(half) .^ 2);
end

function print_table(est, opt, lambda_effective, err, resvar, unquantized_err, unquantized_var, T, n_last, elapsed)
W = numel(opt.widths);
fprintf('\nIdentification of y(t) = 1.5 y(t-1) - 0.7 y(t-2) + 1.0 u(t-1) + 0.5 u(t-2) + e(t)\n');
fprintf('%d samples, input uniform in [-1, 1], noise std %g (variance %.3g)\n', T, opt.noise, opt.noise ^ 2);
fprintf('lambda %g, which runs as %.5f on the word grid (all estimators and the reference)\n', ...
        opt.lambda, lambda_effective);
fprintf('parameter error: RMS of |theta - theta_true| / |theta_true| over the last %d samples, in %%\n', n_last);
fprintf('residual variance: mean square a priori prediction error over the second half, x 1e-4\n\n');
head = sprintf('%-30s', 'estimator');
for j = 1:W
    head = [head sprintf('%8s', sprintf('%d bit', opt.widths(j)))]; %#ok<AGROW>
end
head = [head '   |'];
for j = 1:W
    head = [head sprintf('%8s', sprintf('%d bit', opt.widths(j)))]; %#ok<AGROW>
end
fprintf('%s\n', head);
fprintf('%-30s%s   |%s\n', '', center('parameter error (%)', 8 * W), center('residual variance (1e-4)', 8 * W));
fprintf('%s\n', repmat('-', 1, numel(head)));
for i = 1:numel(est)
    fprintf('%-30s%s   |%s\n', est(i).label, sprintf('%8.3f', 100 * err(i, :)), sprintf('%8.3f', 1e4 * resvar(i, :)));
end
fprintf('%s\n', repmat('-', 1, numel(head)));
fprintf('%-30s%8.3f%s   |%8.3f\n', 'double RLS, no quantizer', 100 * unquantized_err, blanks(8 * (W - 1)), ...
        1e4 * unquantized_var);
fprintf('\n%d runs of %d samples in %.1f s\n', (numel(est) - 1) * W, T, elapsed);
end

function s = center(text, n)
pad = max(n - numel(text), 0);
s = [blanks(floor(pad / 2)) text blanks(ceil(pad / 2))];
end

function draw_figure(opt, est, traj, err, resvar, unquantized_err, theta_true)
% The reference lines (true values, noise variance, the unquantized error) in a colour of
% their own, drawn last and wider than the plug-ins' lines, and no grid line along them.
marker_color = [0.85 0.10 0.10];
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    % Headless: gnuplot draws without a display; its notice about the toolkit is noise here.
    % The toolkit and the warning go back to what they were when the figure is written.
    notice = warning('query', 'Octave:gnuplot-graphics');
    toolkit = graphics_toolkit();
    restore_session = onCleanup(@() restore_graphics(toolkit, notice));
    warning('off', 'Octave:gnuplot-graphics');
    graphics_toolkit('gnuplot');
end
folder = fileparts(opt.figure);
if ~isempty(folder) && ~exist(folder, 'dir')
    mkdir(folder);
end
W = numel(opt.widths);
shown = min(2, W);  % the trajectories at the second-shortest word length
f = figure('visible', 'off', 'position', [0 0 1400 1000]);
T = size(traj{1, 1}, 1);
t = (1:T).';

subplot(2, 2, 1);
h = zeros(numel(est) + 1, 1);
for i = 1:numel(est)  % the reference first and widest, so that the plug-ins show on top of it
    p = traj{i, shown};
    for k = 1:size(p, 2)
        line_k = semilogx(t, p(:, k), 'color', est(i).color, 'linewidth', est(i).width - 0.5);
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
title(sprintf('parameter trajectories at %d bits', opt.widths(shown)));
xlabel('sample (log scale)');
ylabel('b_1, b_2, -a_1, -a_2');
legend(h, [{est.label}, {'true values'}], 'location', 'southeast', 'interpreter', 'none');

subplot(2, 2, 2);
window = 50;
h = zeros(numel(est), 1);
for i = 1:numel(est)
    p = traj{i, shown};
    rel = sum((p - repmat(theta_true, T, 1)) .^ 2, 2) / sum(theta_true .^ 2);
    smooth = sqrt(filter(ones(window, 1) / window, 1, rel));
    h(i) = semilogy(t(window:end), 100 * smooth(window:end), 'color', est(i).color, 'linewidth', est(i).width);
    hold on;
end
hold off;
xlim([1 T]);
grid on;
title(sprintf('parameter error over time at %d bits (RMS over %d samples)', opt.widths(shown), window));
xlabel('sample');
ylabel('parameter error (%)');
legend(h, {est.label}, 'location', 'northeast', 'interpreter', 'none');

subplot(2, 2, 3);
for i = 1:numel(est)
    semilogy(opt.widths, 100 * err(i, :), '-o', 'color', est(i).color, 'linewidth', est(i).width, ...
             'markerfacecolor', est(i).color);
    hold on;
end
semilogy(opt.widths([1 end]), 100 * unquantized_err * [1 1], '--', 'color', marker_color, 'linewidth', 2);
hold off;
set(gca, 'xtick', opt.widths);
xlim([opt.widths(1) - 0.5, opt.widths(end) + 0.5]);
grid on;
title('parameter error against word length (dashed: double RLS without quantizer)');
xlabel('quantizer word length (bits)');
ylabel('parameter error, last quarter (%)');

% In the table's units: mean square a priori error times 1e4.
subplot(2, 2, 4);
for i = 1:numel(est)
    semilogy(opt.widths, 1e4 * resvar(i, :), '-o', 'color', est(i).color, 'linewidth', est(i).width, ...
             'markerfacecolor', est(i).color);
    hold on;
end
semilogy(opt.widths([1 end]), 1e4 * opt.noise ^ 2 * [1 1], '--', 'color', marker_color, 'linewidth', 2);
hold off;
set(gca, 'xtick', opt.widths);
xlim([opt.widths(1) - 0.5, opt.widths(end) + 0.5]);
set(gca, 'xgrid', 'on', 'ygrid', 'off');  % the noise variance lies on a decade line
ylim(1e4 * [0.5 * opt.noise ^ 2, 2 * max(resvar(:))]);
title('residual variance against word length (dashed: noise variance)');
xlabel('quantizer word length (bits)');
ylabel('mean square prediction error (1e-4)');

print(f, opt.figure, '-dpng', '-r90');
close(f);
end

function restore_graphics(toolkit, notice)
graphics_toolkit(toolkit);
warning(notice.state, notice.identifier);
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
end

function find_plugins(root)
% The plug-ins and lns_op are needed; the batch entries only make the runs fast.
names = {'estim_a', 'estim_b', 'estim_c', 'lns_op'};
batch = {'estim_a_run', 'estim_b_run', 'estim_c_run'};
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
