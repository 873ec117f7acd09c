function f = estim_study_plot(r, varargin)
%ESTIM_STUDY_PLOT  Draws a study's parameter error against word length, its theory and its bias.
%   ESTIM_STUDY_PLOT(R) draws, for the study result R (ESTIM_STUDY or ESTIM_STUDY_MERGE),
%   one panel per estimator of the root mean square parameter error (the square root of
%   R.summary's mse, in % of norm(theta_true)) against the quantizer word length, with its 95 %
%   interval as a band, one colour and marker per arithmetic, and the error of exact RLS
%   (R.theory, a simulated system) as a dashed black line. Below each, the bias of each
%   parameter (R.parameter_bias, in % of |theta_true|) at the longest word length, one
%   group of bars per parameter and one bar per arithmetic, with its interval. When the
%   study has several 'ideal_lns' arithmetics (fraction bits), a last panel draws the error
%   against the fraction bits at the longest word length, with the 'lns' words (10 fraction
%   bits) as squares where the study has them. The legend stands beside the panels.
%   F = ESTIM_STUDY_PLOT(R, 'figure', FILE) writes the figure to the PNG file FILE
%   without showing it and returns its handle, closed; without 'figure' the figure is
%   shown and F is its handle.
%   S = ESTIM_STUDY_PLOT('styles', A) gives the colour and marker of each of A arithmetics
%   (S(a).color, S(a).marker), which the other figures of the studies share.
%
%   See also ESTIM_STUDY, ESTIM_STUDY_PRINT, ESTIM_WORDLENGTH.

if ischar(r) && strcmp(r, 'styles')
    f = arithmetic_styles(varargin{1});
    return
end
if ~isstruct(r) || ~isfield(r, 'summary') || ~isfield(r, 'parameter_error')
    error('estim:study:plot', 'estim_study_plot: give a result of estim_study');
end
file = plot_options(varargin);
if ~isempty(file)
    restore_session = estim_headless_graphics(); %#ok<NASGU>
end
[E, W, A, ~] = size(r.parameter_error);
s = reshape(r.summary, E, W, A);
rms = 100 * sqrt(reshape([s.mse_mean], E, W, A));
ci = 100 * sqrt(max(reshape([s.mse_ci], 2, E, W, A), 0));
styles = arithmetic_styles(A);
ideal = find(strncmp(r.arithmetics, 'ideal_lns', 9));
columns = E + (numel(ideal) > 1);
visible = {'visible', 'off'};
if isempty(file)
    visible = {};
end
f = figure(visible{:}, 'position', [0 0 330 * columns + 190 640]);
for e = 1:E
    panel(1, e, columns);
    handles = zeros(1, A);
    for a = 1:A
        band(r.widths, squeeze(ci(1, e, :, a)), squeeze(ci(2, e, :, a)), styles(a).color);
        hold on;
    end
    for a = 1:A
        handles(a) = semilogy(r.widths, squeeze(rms(e, :, a)), '-', 'color', styles(a).color, ...
                              'marker', styles(a).marker, 'markerfacecolor', styles(a).color, 'linewidth', 1.5);
    end
    names = r.arithmetics;
    if isfield(r, 'theory') && ~isempty(r.theory) && isfinite(r.theory.mse(e))
        handles(end + 1) = semilogy(r.widths([1 end]) + [-0.5 0.5], 100 * sqrt(r.theory.mse(e)) * [1 1], 'k--', ...
                                    'linewidth', 1.5); %#ok<AGROW>
        names{end + 1} = 'exact RLS (theory)'; %#ok<AGROW>
    end
    hold off;
    set(gca, 'yscale', 'log', 'xtick', r.widths, 'gridlinestyle', ':');
    xlim([min(r.widths) - 0.5, max(r.widths) + 0.5]);
    grid on;
    title(r.estimators{e}, 'interpreter', 'none');
    xlabel('quantizer word length (bits)');
    if e == 1
        ylabel(sprintf('rms parameter error (%%), %d runs', numel(r.run_index)));
    end
    if e == E
        legend_of(handles, names);
    end
    bias_panel(r, e, columns, styles);
end
if columns > E
    fraction_panel(r, ideal, columns, rms, ci);
end
if ~isempty(file)
    folder = fileparts(file);
    if ~isempty(folder) && ~exist(folder, 'dir')
        mkdir(folder);
    end
    print(f, file, '-dpng', '-r90');
    close(f);
end
end

% ---------------------------------------------------------------------------------------

function file = plot_options(pairs)
file = '';
if mod(numel(pairs), 2) ~= 0
    error('estim:study:plot', 'estim_study_plot: options come in name, value pairs');
end
for k = 1:2:numel(pairs)
    [is_text, key] = estim_text(pairs{k});
    if ~is_text || ~strcmp(key, 'figure')
        error('estim:study:plot', 'estim_study_plot: unknown option; known: ''figure''');
    end
    file = pairs{k + 1};
    if isa(file, 'string')
        file = char(file);
    end
    if ~ischar(file)
        error('estim:study:plot', 'estim_study_plot: ''figure'' must be the name of a PNG file');
    end
end
end

function bias_panel(r, e, columns, styles)
% The bias of each parameter at the longest word length: one bar per arithmetic, its 95 %
% interval as a line through it.
panel(2, e, columns);
j = find(r.widths == max(r.widths), 1);
A = numel(r.arithmetics);
P = size(r.parameter_bias, 4);
step = 0.8 / A;
for a = 1:A
    x = (1:P) - 0.4 + step * (a - 0.5);
    b = 100 * reshape(r.parameter_bias(e, j, a, :), 1, P);
    lo = 100 * reshape(r.parameter_bias_ci(e, j, a, :, 1), 1, P);
    hi = 100 * reshape(r.parameter_bias_ci(e, j, a, :, 2), 1, P);
    for p = 1:P
        patch(x(p) + step * [-0.45 0.45 0.45 -0.45], [0 0 b(p) b(p)], styles(a).color, 'edgecolor', 'none');
        hold on;
        plot([x(p) x(p)], [lo(p) hi(p)], 'k-', 'linewidth', 1);
    end
end
plot([0.5, P + 0.5], [0 0], 'k-');
hold off;
set(gca, 'ygrid', 'on', 'xgrid', 'off', 'gridlinestyle', ':');
xlim([0.5, P + 0.5]);
set(gca, 'xtick', 1:P, 'xticklabel', arrayfun(@(p) sprintf('theta %d', p), 1:P, 'UniformOutput', false));
title(sprintf('bias at %d bits, 95 %% interval', r.widths(j)));
if e == 1
    ylabel('bias of each parameter (% of |theta|)');
end
end

function fraction_panel(r, ideal, columns, rms, ci)
% ideal_lns against its fraction bits at the longest word length, one estimator per line;
% the 19-bit words (10 fraction bits) as squares.
panel(1, columns, columns);
[F, order] = sort(r.fraction_bits(ideal));
ideal = ideal(order);
j = find(r.widths == max(r.widths), 1);
lns = find(strcmp(r.arithmetics, 'lns'), 1);
E = numel(r.estimators);
shades = arithmetic_styles(E);
handles = zeros(1, E);
for e = 1:E
    band(F, squeeze(ci(1, e, j, ideal)), squeeze(ci(2, e, j, ideal)), shades(e).color);
    hold on;
end
for e = 1:E
    handles(e) = semilogy(F, squeeze(rms(e, j, ideal)), '-', 'color', shades(e).color, 'marker', 'o', ...
                          'markerfacecolor', shades(e).color, 'linewidth', 1.5);
    if ~isempty(lns)
        semilogy(10, rms(e, j, lns), 's', 'color', shades(e).color, 'markersize', 12, 'linewidth', 2);
    end
end
hold off;
set(gca, 'yscale', 'log', 'xtick', F, 'gridlinestyle', ':');
xlim([min(F) - 0.5, max(F) + 0.5]);
grid on;
title(sprintf('ideal_lns at %d bits (squares: lns)', r.widths(j)), 'interpreter', 'none');
xlabel('fraction bits of the log');
legend_of(handles, r.estimators);
end

function panel(row, column, columns)
% The axes of a panel: the columns share the width left of the legends, which stand in the
% last 17 % of the figure, beside the data rather than over it.
left = 0.06;
room = 0.77;
gap = 0.05;
width = (room - gap * (columns - 1)) / columns;
bottom = [0.57, 0.08];
axes('position', [left + (column - 1) * (width + gap), bottom(row), width, 0.36]);
end

function legend_of(handles, names)
% The legend in axes of its own at the right of the row (nothing drawn in them), so that it
% stands beside the data: the samples copy the lines' colour, marker and style.
where = get(gca, 'position');
here = gca;
axes('position', [0.845, where(2), 0.14, where(4)]);
copies = zeros(size(handles));
for k = 1:numel(handles)
    copies(k) = plot(NaN, NaN, 'color', get(handles(k), 'color'), 'marker', get(handles(k), 'marker'), ...
                     'markerfacecolor', get(handles(k), 'markerfacecolor'), ...
                     'linestyle', get(handles(k), 'linestyle'), 'linewidth', get(handles(k), 'linewidth'));
    hold on;
end
hold off;
axis off;
legend(copies, names, 'location', 'northwest', 'interpreter', 'none');
axes(here);
end

function band(x, lo, hi, color)
% The interval as a light patch; a lower end at or below zero (few runs) is cut at a tenth
% of the smallest upper end.
x = x(:).';
lo = lo(:).';
hi = hi(:).';
ok = isfinite(lo) & isfinite(hi);
if sum(ok) < 1
    semilogy(x(1), NaN);
    return
end
positive = hi(ok);
floor_value = min(positive(positive > 0)) / 10;
if isempty(floor_value)
    floor_value = eps;
end
lo(ok) = max(lo(ok), floor_value);
x = x(ok); lo = lo(ok); hi = hi(ok);
if numel(x) == 1
    semilogy([x x], [lo hi], '-', 'color', 0.6 * color + 0.4, 'linewidth', 6);
    return
end
patch([x, fliplr(x)], [lo, fliplr(hi)], 0.25 * color + 0.75, 'edgecolor', 'none');
end

function s = arithmetic_styles(A)
colors = [0.00 0.45 0.74; 0.85 0.33 0.10; 0.47 0.67 0.19; 0.49 0.18 0.56; 0.93 0.69 0.13; ...
          0.30 0.75 0.93; 0.64 0.08 0.18; 0 0 0];
markers = {'o', 's', '^', 'd', 'v', '>', '<', 'p'};
k = mod((1:A) - 1, size(colors, 1)) + 1;
s = struct('color', num2cell(colors(k, :), 2).', 'marker', markers(k));
end
