% The answers a study gives beyond its table: the error budget from double to the words, the
% smallest bits that meet a target (by bisection over the same records), and a result that
% reads well: the study's settings named for a typo, the records' real length, an overview.
function test_study_budget()
  budget_of_the_steps();
  word_length_by_bisection();
  what_a_user_reads();
end

function budget_of_the_steps()
  r = estim_study('estimators', {'estim_a', {}; 'estim_c', {}}, 'widths', [0 12], 'runs', 6, 'samples', 800, ...
                  'arithmetics', {'lns', 'double', {'ideal_lns', [10 14]}}, 'progress', false);
  b = estim_study_budget(r);
  assert(isequal(b.steps, {'no quantizer, double', 'quantized, double', 'ideal_lns 10', 'lns'}) && b.width == 12, ...
         'steps %s at %d bits', strjoin(b.steps, ', '), b.width);
  % Each step's error is its cell's, and the paired steps add up to the whole way.
  s = reshape(r.summary, 2, 2, 4);
  cells = [s(:, 1, 2), s(:, 2, 2), s(:, 2, 3), s(:, 2, 1)];
  assert(max(max(abs(b.error - reshape([cells.error_percent_mean], 2, 4)))) < 1e-12, 'errors %s', mat2str(b.error, 4));
  assert(max(abs(sum(b.added, 2) - (b.error(:, 4) - b.error(:, 1)))) < 1e-12, 'the steps do not add up');
  % estim_c's 10 fraction bits cost far more than its quantizer: an interval above 0.
  assert(b.added_ci(2, 2, 1) > 0 && b.added_ci(2, 2, 1) > b.added_ci(2, 1, 2), 'estim_c steps %s', ...
         mat2str(squeeze(b.added_ci(2, :, :)), 3));
  text = evalc('estim_study_budget(r)');
  assert(~isempty(strfind(text, 'error budget at 12 bits')) && numel(strsplit(strtrim(text), "\n")) == 3 + 2 * 2, ...
         'the table:\n%s', text);
  merged = estim_study_budget(estim_study_merge(r));
  assert(isequaln(merged.added_ci, b.added_ci), 'a merged result gives another budget');
  none = estim_study('estimators', {'estim_b', {}}, 'widths', 12, 'runs', 2, 'samples', 200, 'progress', false, ...
                     'workers', 1, 'arithmetics', {'lns', 'double'});
  expect_error(@() estim_study_budget(none), 'no cell of width 0 in arithmetic ''double''', 'estim:study:budget');
end

function word_length_by_bisection()
  settings = {'estimators', {'estim_a', {}; 'estim_c', {}}, 'runs', 4, 'samples', 800, 'progress', false};
  file = [tempname() '.png'];
  cleanup = onCleanup(@() delete_if_there(file));
  out = evalc('w = estim_wordlength(settings{:}, ''target'', 0.01, ''vary'', ''fraction_bits'', ''figure'', file);');
  assert(isequal(size(w.value), [2 1]) && all(isfinite(w.value)), 'values %s', mat2str(w.value));
  assert(issorted(w.values) && numel(w.studies) == numel(w.values), 'values tried %s', mat2str(w.values));
  for e = 1:2
    % The value meets the target and the one below it, tried as well, does not.
    below = find(w.values == w.value(e) - 1);
    at = find(w.values == w.value(e));
    assert(~isempty(below) && bound(w.studies{below}, e) > 0.01 && bound(w.studies{at}, e) <= 0.01 && ...
           abs(bound(w.studies{at}, e) - w.bound(e)) < 1e-15, '%s: %d bits', w.estimators{e}, w.value(e));
  end
  assert(w.value(2) > w.value(1), 'estim_c needs more fraction bits than estim_a: %s', mat2str(w.value));
  % Every value sees the same records.
  assert(isequal(w.studies{1}.regressor_moment, w.studies{end}.regressor_moment), 'the records differ between values');
  assert(~isempty(strfind(out, 'smallest fraction bits of ideal_lns')) && ~isempty(strfind(out, '1 %')), ...
         'the table:\n%s', out);
  info = dir(file);
  assert(numel(info) == 1 && info.bytes > 10000, 'no word-length figure');
  % Varying the width, per arithmetic; a target none meets says so.
  w = evalc_quiet(@() estim_wordlength(settings{:}, 'target', 1e-4, 'vary', 'width', ...
                                       'arithmetics', {'lns', 'double'}, 'range', [8 14]));
  assert(isequal(w.arithmetics, {'lns', 'double'}) && all(isnan(w.value)) && ~isempty(strfind(w.text, '> 14')), ...
         'an unmet target: %s', w.text);
  cases = {
    % settings, text, identifier
    {'target', 0.01, 'vary', 'bits'}, '''vary'' must be one of ''width'', ''fraction_bits''', 'estim:wordlength:vary';
    {'target', -1, 'vary', 'width'}, '''target'' must be a parameter error > 0', 'estim:wordlength:target';
    {'target', 0.01, 'vary', 'fraction_bits', 'arithmetics', {'lns'}}, 'sets the study''s ''arithmetics''', ...
        'estim:wordlength:vary';
    {'target', 0.01, 'vary', 'fraction_bits', 'range', [2 9]}, 'within [4 20]', 'estim:wordlength:range';
  };
  for k = 1:size(cases, 1)
    expect_error(@() estim_wordlength(cases{k, 1}{:}), cases{k, 2}, cases{k, 3});
  end
end

function b = bound(r, e)
b = r.summary(e).error_percent_ci(2) / 100;
end

function w = evalc_quiet(f)
evalc('w = f();');
end

function what_a_user_reads()
  expect_error(@() estim_study('runz', 3), 'the study''s settings: system, estimators, widths, arithmetics, runs', ...
               'estim:study:setting');
  short = @(seed) deal((1:250).' / 250, sin((1:250).' / 25), [1 1]);
  fixed = {'system', short, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_b', {}}, 'widths', 12, 'runs', 2, ...
           'workers', 1, 'progress', false};
  r = estim_study(fixed{:});
  text = estim_study_print(r);
  assert(~isempty(strfind(text, '2 runs of 250 samples')) && isequal(r.samples, [250 250]), 'header: %s', text);
  expect_error(@() estim_study(fixed{:}, 'samples', 3000), 'returned 250 samples', 'estim:study:samples');
  shown = evalc('estim_study(fixed{:})');
  lines = strsplit(strtrim(shown), "\n");
  assert(numel(lines) < 12 && ~isempty(strfind(shown, 'estim_study_print(r)')), 'the overview:\n%s', shown);
end
