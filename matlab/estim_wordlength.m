function w = estim_wordlength(varargin)
%ESTIM_WORDLENGTH  The smallest word length (or fraction bits) that meets an error target.
%   W = ESTIM_WORDLENGTH('target', T, 'vary', V, 'setting', value, ...) finds, for each
%   estimator and arithmetic of the study that the other settings describe (those of
%   ESTIM_STUDY: 'system', 'estimators', 'runs', 'seed', ...), the smallest value of V whose
%   upper 95 % bound of the mean score meets the target T. It bisects over studies, one per
%   value tried, all of the same seed: every value sees the same records. It assumes that
%   the score does not grow with the bits.
%     'target'   a parameter error as a fraction (as R.parameter_error: 0.005 is 0.5 %), or
%                {'residual_variance', V}: a mean square a priori error in the units of y
%     'vary'     what the bits are (one row each of the table in this file):
%                  'width'          the quantizer's word length, 1 .. 14 bits, for each
%                                   arithmetic of 'arithmetics' (default {'lns'})
%                  'fraction_bits'  of 'ideal_lns', 4 .. 20 bits, at the one word length
%                                   of 'widths' (default 14)
%                  'word_bits'      of 'fixed', sign included, with the integer bits of the
%                                   fixed rows of the demo's table at equal width (the rest
%                                   fraction bits), at the one word length of 'widths'
%                  'float_fraction_bits'  of 'float' with the exponent bits of that table's
%                                   float<e6,m12>, 1 .. 52 bits, at the one word length
%     'range'    [lowest highest] values to search (default: all those V takes)
%     'figure'   a PNG file of the score against the values tried, with the target line
%   A cell whose runs diverged at a value does not meet the target there; one that does not
%   meet it at the highest value has NaN (shown as '>' the highest).
%
%   W holds estimators and arithmetics (the rows and columns), vary, target, score,
%   value (E x C), bound (E x C, the upper bound at that value), values (those tried),
%   studies (one result of ESTIM_STUDY per value tried, in the order of values), seconds
%   and text, the table it prints.
%
%   Example:
%     w = estim_wordlength('target', 0.005, 'vary', 'fraction_bits', 'runs', 20);
%
%   See also ESTIM_STUDY, ESTIM_STUDY_BUDGET.

started = tic;
[opt, study] = wordlength_options(varargin);
vary = opt.vary;
lo = opt.range(1);
hi = opt.range(2);
cache = containers.Map('KeyType', 'double', 'ValueType', 'any');  % the study of each value tried
fits = @(v) bounds_at(cache, v, study, vary, opt) <= opt.target.value;
meets = fits(hi);
value = NaN(size(meets));
value(fits(lo)) = lo;
searching = meets & isnan(value);
low = repmat(lo, size(meets));   % a value that does not meet the target, per cell
high = repmat(hi, size(meets));  % one that does
while any(searching(:) & high(:) - low(:) > 1)
    middle = floor((low + high) / 2);
    for m = unique(middle(searching & high - low > 1)).'
        here = searching & high - low > 1 & middle == m;
        ok = fits(m);
        high(here & ok) = m;
        low(here & ~ok) = m;
    end
end
value(searching) = high(searching);
[~, labels, arith] = bounds_at(cache, hi, study, vary, opt);
w = struct('estimators', {labels}, 'arithmetics', {arith}, 'vary', vary.name, 'target', opt.target.value, ...
           'score', opt.target.score, 'value', value, 'bound', NaN(size(value)));
w.values = sort(cell2mat(keys(cache)));
w.studies = arrayfun(@(v) cache(v), w.values, 'UniformOutput', false);
for k = find(isfinite(value(:))).'
    b = bounds_at(cache, value(k), study, vary, opt);
    w.bound(k) = b(k);
end
w.seconds = toc(started);
w.text = wordlength_text(w, vary, opt);
fprintf('%s', w.text);
if ~isempty(opt.figure)
    wordlength_figure(w, vary, opt.figure);
end
end

function [b, labels, arith] = bounds_at(cache, v, study, vary, opt)
% The upper bound of every cell at the value V, from the study of V (run once, kept in CACHE).
if ~isKey(cache, v)
    settings = [study, vary.settings(v, opt.study_axis)];
    cache(v) = estim_study(settings{:}); %#ok<NASGU> a handle: the study is kept
end
[b, labels, arith] = cell_bounds(cache(v), opt.target.score, vary);
end

% ---------------------------------------------------------------------------------------

function table = vary_table()
% What can be varied: its name, the values it takes, the axis of a study it sets, the settings
% of a study at value v (the other axis of the study is given as it is) and, where the width
% is given, the label of the one column at width w. The fixed and float rows keep the integer
% part and the exponent of the demo's table at equal width (estim_equal_width).
equal = estim_equal_width();
I = equal.integer_bits;
E = equal.exponent_bits;
fixed = @(v) estim_arithmetic('fixed', 'word_bits', v, 'fraction_bits', equal.fixed_fraction_bits(v));
float = @(v) estim_arithmetic('float', 'exponent_bits', E, 'fraction_bits', v);
table = struct('name', {}, 'range', {}, 'label', {}, 'settings', {}, 'other', {}, 'column', {});
table(end + 1) = struct('name', 'width', 'range', [1 14], 'label', 'quantizer word length (bits)', ...
                        'settings', @(v, axis) {'widths', v, 'arithmetics', axis}, 'other', 'arithmetics', ...
                        'column', []);
table(end + 1) = struct('name', 'fraction_bits', 'range', [4 20], 'label', 'fraction bits of ideal_lns', ...
                        'settings', @(v, axis) {'widths', axis, 'arithmetics', {{'ideal_lns', v}}}, 'other', 'widths', ...
                        'column', @(w) sprintf('ideal_lns at %d bits', w));
table(end + 1) = struct('name', 'word_bits', 'range', [I + 1, 32], ...
                        'label', sprintf('word bits of fixed, sign and %d integer bits included', I), ...
                        'settings', @(v, axis) {'widths', axis, 'arithmetics', {fixed(v)}}, 'other', 'widths', ...
                        'column', @(w) sprintf('fixed<W,W-%d> at %d bits', I + 1, w));
table(end + 1) = struct('name', 'float_fraction_bits', 'range', [1 52], ...
                        'label', sprintf('fraction bits of float with %d exponent bits', E), ...
                        'settings', @(v, axis) {'widths', axis, 'arithmetics', {float(v)}}, 'other', 'widths', ...
                        'column', @(w) sprintf('float<e%d,m> at %d bits', E, w));
end

function [opt, study] = wordlength_options(pairs)
table = vary_table();
opt = struct('target', [], 'vary', [], 'range', [], 'figure', '', 'study_axis', []);
study = {};
if mod(numel(pairs), 2) ~= 0
    error('estim:wordlength:pairs', 'estim_wordlength: settings come in name, value pairs; got %d arguments', ...
          numel(pairs));
end
defaults = struct('arithmetics', {{'lns'}}, 'widths', 14);
axis_given = {};
for k = 1:2:numel(pairs)
    [is_text, key] = estim_text(pairs{k});
    if ~is_text
        error('estim:wordlength:pairs', 'estim_wordlength: argument %d must be a setting name (text)', k);
    end
    if any(strcmp(key, {'target', 'vary', 'range', 'figure'}))
        opt.(key) = pairs{k + 1};
    elseif any(strcmp(key, {'widths', 'arithmetics'}))
        defaults.(key) = pairs{k + 1};
        axis_given = [axis_given, {key}]; %#ok<AGROW>
    else
        study = [study, pairs(k:k + 1)]; %#ok<AGROW>
    end
end
[is_text, name] = estim_text(opt.vary);
row = find(strcmp({table.name}, name));
if ~is_text || isempty(row)
    error('estim:wordlength:vary', 'estim_wordlength: ''vary'' must be one of %s', ...
          strjoin(strcat('''', {table.name}, ''''), ', '));
end
opt.vary = table(row);
own = setdiff({'widths', 'arithmetics'}, opt.vary.other);
if any(strcmp(axis_given, own{1}))
    error('estim:wordlength:vary', 'estim_wordlength: ''vary'' ''%s'' sets the study''s ''%s'' itself', name, own{1});
end
opt.study_axis = defaults.(opt.vary.other);
if strcmp(opt.vary.other, 'widths') && ~(isnumeric(opt.study_axis) && isscalar(opt.study_axis))
    error('estim:wordlength:vary', 'estim_wordlength: ''vary'' ''%s'' runs at one word length: give ''widths'' as one number', ...
          name);
end
opt.target = target_of(opt.target);
if isempty(opt.range)
    opt.range = opt.vary.range;
end
r = opt.range;
if ~isnumeric(r) || numel(r) ~= 2 || any(r ~= round(r)) || r(1) > r(2) || r(1) < opt.vary.range(1) || ...
        r(2) > opt.vary.range(2)
    error('estim:wordlength:range', 'estim_wordlength: ''range'' must be [lowest highest], whole numbers within %s for ''%s''', ...
          mat2str(opt.vary.range), name);
end
opt.range = double(r(:).');
if isa(opt.figure, 'string')
    opt.figure = char(opt.figure);
end
if ~ischar(opt.figure)
    error('estim:wordlength:figure', 'estim_wordlength: ''figure'' must be the name of a PNG file');
end
end

function t = target_of(t)
what = ['estim_wordlength: ''target'' must be a parameter error > 0 (a fraction: 0.005 is 0.5 %%) or ' ...
        '{''residual_variance'', V} with V > 0'];
score = 'parameter_error';
if iscell(t) && numel(t) == 2 && estim_text(t{1}) && any(strcmp(lower(char(t{1})), {'parameter_error', 'residual_variance'}))
    score = lower(char(t{1}));
    t = t{2};
end
if ~isnumeric(t) || ~isscalar(t) || ~isreal(t) || ~(t > 0) || ~isfinite(t)
    error('estim:wordlength:target', what);
end
t = struct('score', score, 'value', double(t));
end

function [b, estimators, columns] = cell_bounds(r, score, vary)
% The upper 95 % bound of the mean score per estimator and column (an arithmetic when the
% width varies, the word length when an arithmetic's bits do); Inf where a run diverged.
s = reshape(r.summary, numel(r.estimators), []);
if strcmp(score, 'parameter_error')
    ci = reshape([s.error_percent_ci], 2, size(s, 1), size(s, 2)) / 100;
else
    ci = reshape([s.variance_ci], 2, size(s, 1), size(s, 2));
end
b = reshape(ci(2, :, :), size(s));
b(reshape([s.diverged], size(s)) > 0 | isnan(b)) = Inf;
estimators = r.estimators;
if strcmp(vary.other, 'arithmetics')
    columns = r.arithmetics;
else
    columns = {vary.column(r.widths)};
end
end

function t = wordlength_text(w, vary, opt)
target = sprintf('%.4g', w.target);
if strcmp(w.score, 'parameter_error')
    target = sprintf('%.4g %%', 100 * w.target);
end
lines = {sprintf(['smallest %s whose upper 95 %% bound of the mean %s meets %s (%d values tried, %.1f s; ' ...
                  'in brackets: the bound there)'], vary.label, strrep(w.score, '_', ' '), target, ...
                  numel(w.values), w.seconds)};
label_width = max([numel('estimator'), cellfun(@numel, w.estimators)]);
cell_width = max([22, cellfun(@numel, w.arithmetics)]);
head = sprintf('%-*s', label_width, 'estimator');
for c = 1:numel(w.arithmetics)
    head = [head, sprintf(' | %*s', cell_width, w.arithmetics{c})]; %#ok<AGROW>
end
lines(end + 1:end + 2) = {head, repmat('-', 1, numel(head))};
for e = 1:numel(w.estimators)
    row = sprintf('%-*s', label_width, w.estimators{e});
    for c = 1:numel(w.arithmetics)
        if isnan(w.value(e, c))
            text = sprintf('> %d', opt.range(2));
        elseif strcmp(w.score, 'parameter_error')
            text = sprintf('%d  [%.3f %%]', w.value(e, c), 100 * w.bound(e, c));
        else
            text = sprintf('%d  [%.3e]', w.value(e, c), w.bound(e, c));
        end
        row = [row, sprintf(' | %*s', cell_width, text)]; %#ok<AGROW>
    end
    lines{end + 1} = row; %#ok<AGROW>
end
t = sprintf('%s\n', lines{:});
end

function wordlength_figure(w, vary, file)
% One panel per estimator: the mean score and its interval at every value tried, one colour
% and marker per column, the target as a line.
restore_session = estim_headless_graphics(); %#ok<NASGU>
E = numel(w.estimators);
C = numel(w.arithmetics);
V = numel(w.values);
[m, lo, hi] = deal(NaN(E, C, V));
percent = strcmp(w.score, 'parameter_error');
for v = 1:V
    s = reshape(w.studies{v}.summary, E, C);
    for k = 1:numel(s)
        if percent
            m(k + E * C * (v - 1)) = s(k).error_percent_mean;
            lo(k + E * C * (v - 1)) = s(k).error_percent_ci(1);
            hi(k + E * C * (v - 1)) = s(k).error_percent_ci(2);
        else
            m(k + E * C * (v - 1)) = s(k).variance_mean;
            lo(k + E * C * (v - 1)) = s(k).variance_ci(1);
            hi(k + E * C * (v - 1)) = s(k).variance_ci(2);
        end
    end
end
target = w.target * (1 + 99 * percent);
ylab = 'residual variance';
if percent
    ylab = 'parameter error (%)';
end
f = figure('visible', 'off', 'position', [0 0 360 * E + 160 380]);
style = estim_study_plot('styles', C);
for e = 1:E
    subplot(1, E, e);
    handles = zeros(1, C);
    for c = 1:C
        x = w.values;
        semilogy(x, reshape(hi(e, c, :), 1, []), ':', 'color', style(c).color);
        hold on;
        handles(c) = semilogy(x, reshape(m(e, c, :), 1, []), '-', 'color', style(c).color, 'marker', ...
                              style(c).marker, 'markerfacecolor', style(c).color, 'linewidth', 1.5);
        if isfinite(w.value(e, c))
            semilogy(w.value(e, c), w.bound(e, c) * (1 + 99 * percent), 'o', 'color', style(c).color, ...
                     'markersize', 14, 'linewidth', 1.5);
        end
    end
    t = semilogy(w.values([1 end]) + [-0.5 0.5], [target target], '-', 'color', [0.8 0 0], 'linewidth', 2);
    hold off;
    grid on;
    set(gca, 'xtick', w.values, 'gridlinestyle', ':');
    xlim(w.values([1 end]) + [-0.5 0.5]);
    title(w.estimators{e}, 'interpreter', 'none');
    xlabel(vary.label, 'interpreter', 'none');
    if e == 1
        ylabel(sprintf('%s: mean, dotted: upper 95 %% bound', ylab));
    end
end
legend([handles t], [w.arithmetics, {'target'}], 'location', 'eastoutside', 'interpreter', 'none');
print(f, file, '-dpng', '-r90');
close(f);
end
