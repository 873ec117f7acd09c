% The systems a study simulates or takes: ARX polynomials with several inputs and a dead time
% give the true parameters in the regressor's order and are identified, for every input kind;
% a function of the user's own brings its records, with the seeds of the study. Progress
% lines come when asked for.
function test_study_systems()
  progress_lines();
  runs_that_cannot_be_scored();
  ident = {'widths', 14, 'runs', 2, 'samples', 1500, 'workers', 1, 'progress', false};
  two = struct('a', [1 -1.5 0.7], 'b', [0 1 0.5; 0 -0.8 0.3], 'noise', 0.01);
  delayed = struct('a', [1 -0.8], 'b', [0 0 1 0.5], 'input', 'gaussian', 'amplitude', 0.5);
  binary = struct('a', [2 -1.6], 'b', [0 1], 'input', 'prbs', 'amplitude', 2);  % a(1) ~= 1 divides out
  cases = {
    % system, true parameters in the order of the regressor
    two, [1 -0.8 0.5 0.3 1.5 -0.7];
    delayed, [1 0.5 0.8];
    binary, [0.5 0.8];
  };
  for k = 1:size(cases, 1)
    r = estim_study('system', cases{k, 1}, 'estimators', {'estim_a', {}; 'estim_b', {}}, ident{:});
    assert(max(abs(r.theta - cases{k, 2})) < 1e-15, 'case %d: theta %s', k, mat2str(r.theta));
    assert(all(r.parameter_error(:) < 0.02), 'case %d: parameter errors %s', k, mat2str(r.parameter_error(:).', 3));
  end

  global study_plant_calls
  study_plant_calls = 0;
  r = estim_study('system', @study_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_a', {}; 'estim_a', {'y_scale', 3}}, ...
                  'widths', [10 14], 'runs', 3, 'samples', 800, 'workers', 1, 'progress', false, ...
                  'arithmetics', {'lns', 'double', {'ideal_lns', 12}});
  assert(isempty(r.theta) && all(r.parameter_error(:) < 0.02), 'own plant: errors %s', mat2str(r.parameter_error(:).', 3));
  assert(study_plant_calls == 2 + 3, 'the plant was called %d times (checks, then one per run)', study_plant_calls);
  [u, y, theta] = study_plant(r.seeds(2), 800);
  c = estim_setup('estim_a', 'u_lags', 1, 'y_lags', 1, 'u_scale', max(abs(u)), 'y_scale', 1.25 * max(abs(y)), ...
                  'width', 14);
  % Each arithmetic of the study is that of estim_run on the run's own record.
  arithmetics = {{}, {'arithmetic', 'double'}, {'arithmetic', 'ideal_lns', 'fraction_bits', 12}};
  assert(isequal(r.arithmetics, {'lns', 'double', 'ideal_lns 12'}), 'arithmetics %s', strjoin(r.arithmetics, ', '));
  for a = 1:3
    h = estim_run('estim_a', c, u, y, [], arithmetics{a}{:});
    rel = sqrt(sum((h.parameters - repmat(theta, 800, 1)) .^ 2, 2)) / norm(theta);
    assert(bits_equal(mean(rel(601:800)), r.parameter_error(1, 2, a, 2)), ...
           'run 2 in %s is not the record of its seed', r.arithmetics{a});
  end
  assert(numel(unique(r.parameter_error(1, 2, :, 2))) == 3, 'two arithmetics gave the same error');
  % An estimator's own clip level holds over the one the study takes from the record.
  c = estim_setup('estim_a', 'u_lags', 1, 'y_lags', 1, 'u_scale', max(abs(u)), 'y_scale', 3, 'width', 14);
  h = estim_run('estim_a', c, u, y, []);
  rel = sqrt(sum((h.parameters - repmat(theta, 800, 1)) .^ 2, 2)) / norm(theta);
  assert(bits_equal(mean(rel(601:800)), r.parameter_error(2, 2, 1, 2)), 'the estimator''s own y_scale did not hold');
end

% A run that cannot be scored is counted apart from one that diverged: outputs near 1e200
% keep their parameter error (the regressor is normalized, so it is that of the plain
% system) but their residual variance is beyond doubles; a record with a NaN scores nothing.
function runs_that_cannot_be_scored()
  global study_fault
  small = {'estimators', {'estim_b', {}}, 'widths', 12, 'runs', 2, 'samples', 300, 'workers', 1, 'progress', false};
  plain = estim_study(small{:});
  huge = estim_study(small{:}, 'system', struct('a', [1 -1.5 0.7], 'b', [0 1e200 5e199], 'noise', 1e198));
  assert(all(abs(huge.parameter_error(:) ./ plain.parameter_error(:) - 1) < 0.5), 'errors %s against %s', ...
         mat2str(huge.parameter_error(:).', 3), mat2str(plain.parameter_error(:).', 3));
  assert(all(huge.unscored(:)) && ~any(huge.diverged(:)), 'unscored %s, diverged %s', ...
         mat2str(huge.unscored(:).'), mat2str(huge.diverged(:).'));
  assert(huge.summary.unscored == 2 && isfinite(huge.summary.error_percent_mean), 'summary: %d unscored, error %g', ...
         huge.summary.unscored, huge.summary.error_percent_mean);
  text = estim_study_print(huge);
  assert(~isempty(regexp(text, 'estim_b +12  lns +2 +0 +2 \|', 'once')), 'the table:\n%s', text);

  own = {'system', @study_faulty_plant, 'u_lags', 1, 'y_lags', 1, 'runs', 3};
  clean = estim_study(small{:}, own{:});
  study_fault = struct('seed', clean.seeds(2), 'action', 'nan record');
  cleanup = onCleanup(@() clear_fault());
  r = estim_study(small{:}, own{:});
  assert(isequal(squeeze(r.unscored).', [false true false]) && ~any(r.diverged(:)), 'unscored %s', ...
         mat2str(r.unscored(:).'));
  assert(r.summary.unscored == 1 && bits_equal(r.summary.error_percent_mean, mean(100 * clean.parameter_error([1 3]))), ...
         'the summary holds the unscored run: mean %g', r.summary.error_percent_mean);
end

function clear_fault()
  global study_fault
  study_fault = [];
end

function progress_lines()
  small = {'estimators', {'estim_b', {}}, 'widths', 10, 'runs', 3, 'samples', 200, 'workers', 1};
  shown = evalc('estim_study(small{:}, ''progress'', true);');
  assert(~isempty(regexp(shown, 'estim_study: 100% \(3 of 3 runs\), done in [0-9.]+ s\n', 'once')) && ...
         isempty(strfind(shown, '0.0 s left')), 'progress: %s', shown);
end
