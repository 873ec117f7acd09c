% The systems a study simulates or takes: ARX polynomials with several inputs and a dead time
% give the true parameters in the regressor's order and are identified, for every input kind;
% a function of the user's own brings its records, with the seeds of the study. Progress
% lines come when asked for.
function test_study_systems()
  progress_lines();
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

function progress_lines()
  small = {'estimators', {'estim_b', {}}, 'widths', 10, 'runs', 3, 'samples', 200, 'workers', 1};
  shown = evalc('estim_study(small{:}, ''progress'', true);');
  assert(~isempty(regexp(shown, 'estim_study: 100% \(3 of 3 runs\), [0-9.]+ s elapsed, about 0.0 s left', 'once')), ...
         'progress: %s', shown);
end
