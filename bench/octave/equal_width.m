% The arithmetics side by side at equal total width, and how the fixed rows' fraction bits were
% chosen: prints the Markdown tables of README.md and doc/arithmetics.md.
%   1. estim_demo with its defaults (the numbers make demo prints): the parameter error of
%      estim_a (computed forgetting), estim_b and estim_c at 14 quantizer bits in each
%      arithmetic of equal width, mean over 20 seeds and its 95 % interval;
%   2. the range of the values each estimator takes, in double on a record of the demo's
%      system: the monitor's log2 |result| over every operation, over the whole record and
%      after the first 100 samples (the start-up, while the covariance is large);
%   3. fixed<W,F> for W = 19 and 16 over the F around the chosen one, on the demo's records:
%      the error and the monitor's overflows and underflows per step of a record.
% Run from the top of the tree with the MEX files built (about a minute on 6 workers):
%   octave-cli --eval "pkg load parallel; addpath([pwd '/matlab'], [pwd '/build/mex'], [pwd '/bench/octave']); equal_width"

workers = 6;
shown = {'estim_a, computed forgetting', 'estim_b (QR, Givens)', 'estim_c (normalized lattice)'};
names = {'estim_a', 'estim_b', 'estim_c'};
demo = estim_demo('figure', '', 'workers', workers);  % the results do not depend on the workers
q = demo.equal_width;
picked = cellfun(@(label) find(strcmp(demo.fraction_bits_estimators, label)), shown);
pm = @(m, ci) sprintf('%.3f ± %.3f %%', 100 * m, 50 * diff(ci));

printf('\n| bits | arithmetic | %s |\n|---|---|%s\n', strjoin(names, ' | '), repmat('---|', 1, numel(names)));
for a = 1:numel(q.labels)
  cells = arrayfun(@(e) pm(q.parameter_error(e, a), q.parameter_error_ci(e, a, :)), picked, 'UniformOutput', false);
  printf('| %d | %s | %s |\n', q.bits(a), strtok(q.labels{a}), strjoin(cells, ' | '));
end

% The demo's records and settings, from its study.
plan = demo.study.plan;
setup = struct(plan.setup{:});
settings = {'system', rmfield(plan.system, 'theta'), 'samples', plan.samples, 'runs', plan.runs, 'seed', plan.seed, ...
            'lambda', setup.lambda, 'prior_weight', setup.prior_weight, 'progress', false, 'workers', workers};
widest = demo.widths(end);
estimators = {'estim_a', {'forgetting_mode', 'computed'}; 'estim_b', {'extract_period', 1}; ...
              'estim_c', {'extract_period', 1}};

% 2. The ranges, in double, on a record of the demo's system.
rand('twister', 1);
randn('state', 1);
u = 2 * rand(plan.samples, 1) - 1;
y = filter(plan.system.b, plan.system.a, u) + filter(1, plan.system.a, plan.system.noise * randn(plan.samples, 1));
common = [plan.setup, {'u_scale', 1, 'y_scale', 1.25 * max(abs(y)), 'width', widest}];
kinds = {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double'};
printf('\n| estimator | log2 of the values, whole record | after sample 100 |\n|---|---|---|\n');
for e = 1:rows(estimators)
  c = estim_setup(estimators{e, 1}, common{:}, estimators{e, 2}{:});
  ranges = zeros(2, 2);
  [h, c_start] = estim_run(estimators{e, 1}, c, u(1:100), y(1:100), [], 'arithmetic', 'double', 'monitor', true);
  h_rest = estim_run(estimators{e, 1}, c_start, u(101:end), y(101:end), [], 'arithmetic', 'double', 'monitor', true);
  runs = {h, h_rest};
  for part = 1:2
    m = runs{part}.monitor;
    logs = cell2mat(cellfun(@(k) m.(k).log_range(:), kinds, 'UniformOutput', false));
    ranges(part, :) = [min(logs(1, :)), max(logs(2, :))];
  end
  whole = [min(ranges(:, 1)), max(ranges(:, 2))];
  printf('| %s | %.1f .. %.1f | %.1f .. %.1f |\n', estimators{e, 1}, whole, ranges(2, :));
end

% 3. fixed<W,F> around the chosen F, monitored.
for W = [19 16]
  chosen = W - 1 - q.integer_bits;
  F = chosen - 3:chosen + 2;
  arithmetics = arrayfun(@(f) estim_arithmetic('fixed', 'word_bits', W, 'fraction_bits', f), F, 'UniformOutput', false);
  r = estim_study(settings{:}, 'estimators', estimators, 'widths', widest, 'arithmetics', arithmetics, 'monitor', true);
  printf('\n| fixed<%d,F> | %s |\n|---|%s\n', W, strjoin(names, ' | '), repmat('---|', 1, numel(names)));
  for a = 1:numel(F)
    cells = cell(1, numel(names));
    for e = 1:numel(names)
      counts = sum(reshape(r.status_counts(e, 1, a, :, :, :), r.plan.runs, 8, []), 3);  % runs x status
      per_step = mean(counts, 1) / r.plan.samples;
      cells{e} = sprintf('%.2f %% (%.1f, %.1f)', 100 * mean(r.parameter_error(e, 1, a, :)), ...
                         sum(per_step(5:6)), sum(per_step(7:8)));
    end
    mark = '';
    if F(a) == chosen
      mark = ' (chosen)';
    end
    printf('| %d%s | %s |\n', F(a), mark, strjoin(cells, ' | '));
  end
end
