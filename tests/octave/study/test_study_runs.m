% A study's result depends only on its settings: the same bits with one worker or four, in
% shares merged in any order, and for the first runs of a longer study; its summary holds
% the statistics of those bits and prints and plots.
function test_study_runs()
  settings = {'estimators', {'estim_a', {'forgetting_mode', 'computed'}; 'estim_b', {}; 'estim_c', {}}, ...
              'widths', [8 12], 'arithmetics', {'lns', 'double'}, 'runs', 8, 'samples', 400, 'progress', false};
  one = estim_study(settings{:}, 'workers', 1);
  four = estim_study(settings{:}, 'workers', 4);
  assert(strcmp(one.engine, 'local') && strcmp(four.engine, 'pool'), 'engines %s, %s', one.engine, four.engine);
  assert(isequal(size(one.parameter_error), [3 2 2 8]), 'parameter_error is %s', mat2str(size(one.parameter_error)));
  same_runs(one, four, 'workers = 1 and workers = 4');
  assert(all(one.parameter_error(:) > 0 & one.parameter_error(:) < 0.05), 'errors outside (0, 5 %%): %s', ...
         mat2str(one.parameter_error(:).', 3));
  assert(~any(one.diverged(:)), 'a run diverged');

  shares_merge_into_the_whole(settings, one);
  runs_come_from_their_own_seeds(settings, one);
  summary_of_the_runs(one);
  monitored_studies_count_the_statuses(settings, one);
end

% With 'monitor', every run's statuses per kind come back beside the same bits, in shares too;
% a prior that saturates shows in the lns cells' mul counts.
function monitored_studies_count_the_statuses(settings, plain)
  settings = [settings, {'monitor', true}];
  whole = estim_study(settings{:}, 'workers', 2);
  same_runs(whole, plain, 'a monitored study');
  assert(isequal(size(whole.status_counts), [3 2 2 8 8 6]) && ...
         isequal(whole.status_kinds, {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double'}), ...
         'status_counts is %s', mat2str(size(whole.status_counts)));
  products = sum(whole.status_counts(:, :, 1, :, :, 1), 5);  % every lns run multiplies
  assert(all(products(:) > 0), 'an lns run without products');
  merged = estim_study_merge(estim_study(settings{:}, 'chunk', [2 2]), estim_study(settings{:}, 'chunk', [1 2]));
  assert(isequal(merged.status_counts, whole.status_counts), 'merged status counts differ');
  saturating = estim_study('estimators', {'estim_a', {'initial_diag', [1 1.5e38 1.5e38 1.5e38 1.5e38]}}, ...
                           'widths', 12, 'runs', 2, 'samples', 100, 'progress', false, 'monitor', true);
  overflow = saturating.status_counts(1, 1, 1, :, 5, 1) + saturating.status_counts(1, 1, 1, :, 6, 1);
  assert(all(overflow(:) > 0), 'the saturating prior shows no overflow of mul: %s', mat2str(overflow(:).'));
  expect_error(@() estim_study(settings{1:end - 1}, 'yes'), '''monitor'' must be true or false', 'estim:study:monitor');
end

function same_runs(a, b, what)
  assert(bits_equal(a.parameter_error, b.parameter_error), '%s: parameter_error differs', what);
  assert(bits_equal(a.residual_variance, b.residual_variance), '%s: residual_variance differs', what);
  assert(isequal(a.diverged, b.diverged), '%s: diverged differs', what);
  assert(isequal(a.run_index, b.run_index) && isequal(a.seeds, b.seeds), '%s: other runs', what);
end

function shares_merge_into_the_whole(settings, whole)
  for k = 1:3
    parts{k} = estim_study(settings{:}, 'chunk', [k 3], 'workers', k); %#ok<AGROW>
  end
  assert(isequal(parts{1}.run_index, 1:2) && isequal(parts{3}.run_index, 6:8), 'shares hold runs %s and %s', ...
         mat2str(parts{1}.run_index), mat2str(parts{3}.run_index));
  merged = estim_study_merge(parts{3}, parts{1}, parts{2});
  same_runs(merged, whole, 'three shares merged');
  assert(isequaln(merged.summary, whole.summary), 'the merged summary differs');
  assert(bits_equal(estim_study_merge(parts).parameter_error, whole.parameter_error), 'merge of a cell');
  % Any engine may run any runs of the plan: runs 7 and 2, in that order, are those runs.
  part = estim_study_run(whole.plan, [7 2]);
  assert(bits_equal(part.parameter_error, whole.parameter_error(:, :, :, [7 2])), 'estim_study_run of runs 7, 2');
  expect_error(@() estim_study_merge(parts{1}, parts{1}), 'run 1 is in more than one share', 'estim:study:merge');
  other = estim_study(settings{:}, 'seed', 2, 'chunk', [2 3], 'workers', 1);
  expect_error(@() estim_study_merge(parts{1}, other), 'other settings', 'estim:study:merge');
end

function runs_come_from_their_own_seeds(settings, eight)
  % The seeds of runs are the study seed's stream, the same numbers on every host.
  assert(isequal(eight.seeds(1:4), [214786802 1820022253 336585022 1417103794]), 'seeds %s', mat2str(eight.seeds));
  % So at the ends of the study seed's range, whose every bit places the generator.
  ends = {
    0,           [814604982 414394974 346058697];
    2 ^ 31,      [504190472 1941765555 1778238350];
    2 ^ 32 - 1,  [1968602524 543796467 1857947759];
  };
  for k = 1:size(ends, 1)
    r = estim_study('estimators', {'estim_b', {}}, 'widths', 8, 'arithmetics', {'double'}, 'runs', 3, ...
                    'samples', 8, 'seed', ends{k, 1}, 'workers', 1, 'progress', false);
    assert(isequal(r.seeds, ends{k, 2}), 'seed %d: run seeds %s', ends{k, 1}, mat2str(r.seeds));
  end
  four = estim_study(settings{:}, 'runs', 4, 'workers', 2);
  assert(bits_equal(four.parameter_error, eight.parameter_error(:, :, :, 1:4)), ...
         'the first 4 runs of 8 differ from a study of 4 runs');
  other = estim_study(settings{:}, 'runs', 4, 'seed', 2, 'workers', 1);
  assert(~any(other.parameter_error(:) == four.parameter_error(:)), 'seed 2 repeats values of seed 1');
  assert(numel(unique(eight.parameter_error(1, 1, 1, :))) == 8, 'two runs of one study gave the same error');
end

function summary_of_the_runs(r)
  s = r.summary;
  assert(numel(s) == 12 && strcmp(s(2).estimator, 'estim_b') && s(4).width == 12 && ...
         strcmp(s(7).arithmetic, 'double'), 'summary order');
  pe = squeeze(r.parameter_error(2, 2, 1, :));
  t975 = 2.364624251592785;  % Student t, 7 degrees of freedom
  assert(abs(s(5).error_percent_mean - 100 * mean(pe)) < 1e-13 && abs(s(5).error_percent_std - 100 * std(pe)) < 1e-13, 'mean, std of a cell');
  half = t975 * std(pe) / sqrt(8);
  assert(max(abs(s(5).error_percent_ci - 100 * (mean(pe) + [-half half]))) < 1e-7 * half, 'confidence interval %s', ...
         mat2str(s(5).error_percent_ci));
  text = estim_study_print(r);
  lines = strsplit(strtrim(text), "\n");
  % A head of 3 lines, 12 cells, 3 lines of theory and one that no cell clipped.
  assert(numel(lines) == 3 + 12 + 3 + 1 && ~isempty(strfind(lines{2}, '95 % interval')), 'the table:\n%s', text);
  assert(~isempty(strfind(lines{4}, 'estim_a, forgetting_mode computed')), 'row 1: %s', lines{4});
  file = [tempname() '.png'];
  cleanup = onCleanup(@() delete_if_there(file));
  estim_study_plot(r, 'figure', file);
  info = dir(file);
  assert(numel(info) == 1 && info.bytes > 10000, 'the figure was not written');
  % Several fraction bits of ideal_lns add the panel against them.
  fractions = estim_study('estimators', {'estim_b', {}}, 'widths', [10 14], 'runs', 3, 'samples', 300, ...
                          'arithmetics', {'lns', {'ideal_lns', [8 10 12]}}, 'workers', 1, 'progress', false);
  assert(isequaln(fractions.fraction_bits, [NaN 8 10 12]), 'fraction_bits %s', mat2str(fractions.fraction_bits));
  % Arithmetics held as structs run as their names do, under their own labels.
  held = estim_study('estimators', {'estim_b', {}}, 'widths', [10 14], 'runs', 3, 'samples', 300, ...
                     'arithmetics', {estim_arithmetic('lns'), estim_arithmetic('ideal_lns', 'fraction_bits', 10)}, ...
                     'workers', 1, 'progress', false);
  assert(bits_equal(held.parameter_error, fractions.parameter_error(:, :, 1:2:3, :)), 'held arithmetics run otherwise');
  assert(isequal({held.plan.arithmetics.label}, {'lns', 'ideal_lns<10>'}), 'labels %s', ...
         strjoin({held.plan.arithmetics.label}, ', '));
  % A float format held as a struct runs in the batch entries as the LNSs do, under its label.
  half = estim_study('estimators', {'estim_b', {}}, 'widths', 14, 'runs', 1, 'samples', 300, ...
                     'arithmetics', {estim_arithmetic('half')}, 'workers', 1, 'progress', false);
  assert(isequal({half.plan.arithmetics.label}, {'half'}) && all(isfinite(half.parameter_error(:))), ...
         'a study in half: %s', strjoin({half.plan.arithmetics.label}, ', '));
  estim_study_plot(fractions, 'figure', file);
  info = dir(file);
  assert(info.bytes > 10000, 'the figure with fraction bits was not written');
end
