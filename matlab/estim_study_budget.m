function b = estim_study_budget(r, varargin)
%ESTIM_STUDY_BUDGET  What each step from exact to the 19-bit words adds to the parameter error.
%   B = ESTIM_STUDY_BUDGET(R) takes a study result R that holds width 0 (scaling and
%   clipping, no grid) and a word length W, and the arithmetics 'double', {'ideal_lns', 10}
%   and 'lns', and gives per estimator the parameter error (in %) of the four steps
%       no quantizer, double   ->   W bits, double   ->   W bits, ideal_lns 10   ->   W bits, lns
%   and what each step adds to the one before, as the mean over the runs of the paired
%   difference (the same records in both cells), with its 95 % interval. W is the widest
%   word length of R unless B = ESTIM_STUDY_BUDGET(R, 'width', W) says. Runs that diverged
%   in either cell of a step are left out of that step.
%   B holds estimators, width, steps (the labels), error and error_ci (E x 4 (x 2), in %),
%   added and added_ci (E x 3 (x 2), in %), and text, the table; called without an output
%   it prints the table.
%
%   Example:
%     r = estim_study('widths', [0 14], 'arithmetics', {'double', {'ideal_lns', 10}, 'lns'});
%     estim_study_budget(r);
%
%   See also ESTIM_STUDY, ESTIM_STUDY_PRINT.

if ~isstruct(r) || ~isfield(r, 'summary') || ~isfield(r, 'parameter_error')
    error('estim:study:budget', 'estim_study_budget: give a result of estim_study');
end
width = max(r.widths);
key = '';
if ~isempty(varargin)
    [~, key] = estim_text(varargin{1});
end
if numel(varargin) == 2 && strcmp(key, 'width')
    width = varargin{2};
elseif ~isempty(varargin)
    error('estim:study:budget', 'estim_study_budget: the one option is ''width'', a word length of the study');
end
% The steps, each a width and an arithmetic of the study.
steps = struct('label', {'no quantizer, double', 'quantized, double', 'ideal_lns 10', 'lns'}, ...
               'width', {0, width, width, width}, 'arithmetic', {'double', 'double', 'ideal_lns 10', 'lns'});
for k = 1:numel(steps)
    steps(k).j = find(r.widths == steps(k).width, 1);
    steps(k).a = find(strcmp(r.arithmetics, steps(k).arithmetic), 1);
    if isempty(steps(k).j) || isempty(steps(k).a)
        error('estim:study:budget', ['estim_study_budget: the study has no cell of width %g in arithmetic ''%s'' ' ...
               '(step ''%s''); it needs widths [0 W] and the arithmetics double, {''ideal_lns'', 10} and lns'], ...
              steps(k).width, steps(k).arithmetic, steps(k).label);
    end
end
E = numel(r.estimators);
S = numel(steps);
b = struct('estimators', {r.estimators}, 'width', width, 'steps', {{steps.label}}, ...
           'error', NaN(E, S), 'error_ci', NaN(E, S, 2), 'added', NaN(E, S - 1), 'added_ci', NaN(E, S - 1, 2));
for e = 1:E
    for k = 1:S
        [b.error(e, k), ~, b.error_ci(e, k, :)] = estim_study_summary('mean', 100 * scores(r, e, steps(k)));
        if k > 1
            [b.added(e, k - 1), ~, b.added_ci(e, k - 1, :)] = ...
                estim_study_summary('mean', 100 * (scores(r, e, steps(k)) - scores(r, e, steps(k - 1))));
        end
    end
end
b.text = budget_text(r, b);
if nargout == 0
    fprintf('%s', b.text);
    clear b
end
end

function x = scores(r, e, step)
% The parameter error of each run, NaN where it diverged or has no score (left out).
x = squeeze(r.parameter_error(e, step.j, step.a, :));
x(squeeze(r.diverged(e, step.j, step.a, :))) = NaN;
end

function t = budget_text(r, b)
label_width = max([numel('estimator'), cellfun(@numel, b.estimators)]);
cell_width = 28;
lines = {sprintf(['error budget at %d bits, parameter error in %% (mean of %d runs): each step, then what it ' ...
                  'adds to the one before [95 %% interval of the paired difference]'], b.width, numel(r.run_index))};
head = sprintf('%-*s', label_width, 'estimator');
for k = 1:numel(b.steps)
    head = [head, sprintf(' | %*s', cell_width, b.steps{k})]; %#ok<AGROW>
end
lines{end + 1} = head;
lines{end + 1} = repmat('-', 1, numel(head));
for e = 1:numel(b.estimators)
    row = sprintf('%-*s', label_width, b.estimators{e});
    adds = sprintf('%-*s', label_width, '');
    for k = 1:numel(b.steps)
        row = [row, sprintf(' | %*s', cell_width, sprintf('%.4f', b.error(e, k)))]; %#ok<AGROW>
        step = '';
        if k > 1
            step = sprintf('%+.4f [%+.4f, %+.4f]', b.added(e, k - 1), b.added_ci(e, k - 1, 1), b.added_ci(e, k - 1, 2));
        end
        adds = [adds, sprintf(' | %*s', cell_width, step)]; %#ok<AGROW>
    end
    lines(end + 1:end + 2) = {row, adds};
end
t = sprintf('%s\n', lines{:});
end
