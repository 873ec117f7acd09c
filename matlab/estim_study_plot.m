function f = estim_study_plot(r, varargin)
%ESTIM_STUDY_PLOT  Draws the parameter error of a study against word length, with confidence bands.
%   ESTIM_STUDY_PLOT(R) draws, for the study result R (ESTIM_STUDY or ESTIM_STUDY_MERGE),
%   the mean parameter error (in %) of each estimator against the quantizer word length,
%   with its 95 % confidence interval as a band: one colour per estimator, one line style
%   per arithmetic (solid 'lns', dashed 'double', dotted 'ideal_lns'). When the study has
%   several 'ideal_lns' arithmetics (fraction bits), a second panel draws the error against
%   the fraction bits at the longest word length, with the 'lns' words (10 fraction bits)
%   as markers where the study has them.
%   F = ESTIM_STUDY_PLOT(R, 'figure', FILE) writes the figure to the PNG file FILE
%   without showing it and returns its handle, closed; without 'figure' the figure is
%   shown and F is its handle.
%
%   See also ESTIM_STUDY, ESTIM_STUDY_PRINT.

if ~isstruct(r) || ~isfield(r, 'summary') || ~isfield(r, 'parameter_error')
    error('estim:study:plot', 'estim_study_plot: give a result of estim_study');
end
file = '';
if mod(numel(varargin), 2) ~= 0
    error('estim:study:plot', 'estim_study_plot: options come in name, value pairs');
end
for k = 1:2:numel(varargin)
    [is_text, key] = estim_text(varargin{k});
    if ~is_text || ~strcmp(key, 'figure')
        error('estim:study:plot', 'estim_study_plot: unknown option; known: ''figure''');
    end
    file = varargin{k + 1};
    if isa(file, 'string')
        file = char(file);
    end
    if ~ischar(file)
        error('estim:study:plot', 'estim_study_plot: ''figure'' must be the name of a PNG file');
    end
end
if ~isempty(file)
    restore_session = estim_headless_graphics(); %#ok<NASGU>
end
[E, W, A, ~] = size(r.parameter_error);
[m, lo, hi] = cell_statistics(r.summary, E, W, A);
colors = estimator_colors(E);
ideal = find(strcmp(cellfun(@(a) strtok(a), r.arithmetics, 'UniformOutput', false), 'ideal_lns'));
panels = 1 + (numel(ideal) > 1);
if isempty(file)
    f = figure('position', [0 0 700 * panels 520]);
else
    f = figure('visible', 'off', 'position', [0 0 700 * panels 520]);
end

subplot(1, panels, 1);
handles = [];
names = {};
for a = 1:A
    for e = 1:E
        band(r.widths, squeeze(lo(e, :, a)), squeeze(hi(e, :, a)), colors(e, :));
        hold on;
    end
end
for a = 1:A
    for e = 1:E
        h = semilogy(r.widths, 100 * squeeze(m(e, :, a)), style(r.arithmetics{a}), 'color', colors(e, :), ...
                     'linewidth', 1.5, 'marker', 'o', 'markerfacecolor', colors(e, :));
        hold on;
        handles(end + 1) = h; %#ok<AGROW>
        names{end + 1} = sprintf('%s, %s', r.estimators{e}, r.arithmetics{a}); %#ok<AGROW>
    end
end
hold off;
set(gca, 'yscale', 'log', 'xtick', r.widths);
if W > 1
    xlim([min(r.widths) - 0.5, max(r.widths) + 0.5]);
end
grid on;
title(sprintf('parameter error against word length: mean of %d runs, 95 %% interval', numel(r.run_index)));
xlabel('quantizer word length (bits)');
ylabel('parameter error, last quarter (%)');
legend(handles, names, 'location', 'northeast', 'interpreter', 'none');

if panels == 2
    subplot(1, 2, 2);
    F = r.fraction_bits(ideal);
    [F, order] = sort(F);
    ideal = ideal(order);
    j = find(r.widths == max(r.widths), 1);
    handles = [];
    for e = 1:E
        band(F, squeeze(lo(e, j, ideal)).', squeeze(hi(e, j, ideal)).', colors(e, :));
        hold on;
    end
    lns = find(strcmp(r.arithmetics, 'lns'), 1);
    for e = 1:E
        handles(e) = semilogy(F, 100 * squeeze(m(e, j, ideal)), ':', 'color', colors(e, :), 'linewidth', 1.5, ...
                              'marker', 'o', 'markerfacecolor', colors(e, :)); %#ok<AGROW>
        if ~isempty(lns)
            semilogy(10, 100 * m(e, j, lns), 's', 'color', colors(e, :), 'markersize', 10, 'linewidth', 2);
        end
    end
    hold off;
    set(gca, 'yscale', 'log', 'xtick', F);
    xlim([min(F) - 0.5, max(F) + 0.5]);
    grid on;
    title(sprintf('ideal LNS against fraction bits at %d bits (squares: the 19-bit words)', r.widths(j)));
    xlabel('fraction bits of the log');
    ylabel('parameter error, last quarter (%)');
    legend(handles, r.estimators, 'location', 'northeast', 'interpreter', 'none');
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

function [m, lo, hi] = cell_statistics(s, E, W, A)
% The summary's order: estimators first, then widths, then arithmetics.
m = reshape([s.error_mean], E, W, A);
ci = reshape([s.error_ci], 2, E, W, A);
lo = reshape(ci(1, :, :, :), E, W, A);
hi = reshape(ci(2, :, :, :), E, W, A);
end

function band(x, lo, hi, color)
% The interval as a light patch; a lower end below zero (few runs) is cut at the axis.
x = x(:).';
lo = 100 * lo(:).';
hi = 100 * hi(:).';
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

function s = style(arithmetic)
switch strtok(arithmetic)
    case 'double'
        s = '--';
    case 'ideal_lns'
        s = ':';
    otherwise
        s = '-';
end
end

function c = estimator_colors(E)
base = [0.00 0.45 0.74; 0.85 0.33 0.10; 0.47 0.67 0.19; 0.49 0.18 0.56; 0.93 0.69 0.13; ...
        0.30 0.75 0.93; 0.64 0.08 0.18; 0 0 0];
c = base(mod((1:E) - 1, size(base, 1)) + 1, :);
end
