% Settings that cannot make a study are refused before anything runs, with an identifier
% estim:study:... and a message that names the setting.
function test_study_refusals()
  global study_plant_calls
  study_plant_calls = 0;
  fine = {'runs', 2, 'samples', 200, 'widths', 12, 'workers', 1, 'progress', false};
  bad_shapes = @(seed) deal(zeros(100, 1), zeros(99, 1), [1 2]);
  bad_theta = @(seed) deal(zeros(100, 1), zeros(100, 1), [1 2 3]);
  failing = @(seed) error('no data for this seed');
  unstable = struct('a', [1 -2.1 1.2], 'b', [0 1]);
  refused = {
    % settings, identifier, text the message must contain
    {'estimators', {'estim_d', {}}}, 'estim:study:estimator', 'estimator 1 is ''estim_d''';
    {'estimators', {'estim_a', {'forgetting_mode'}}}, 'estim:study:estimator', 'name, value pairs';
    {'estimators', {'estim_b', {'forgetting_mode', 'computed'}}}, 'estim:study:setting', 'belongs to estim_a';
    {'widths', [8 10.5]}, 'estim:study:widths', '''widths'' must be';
    {'widths', 15}, 'estim:study:widths', '0 .. 14';
    {'widths', []}, 'estim:study:widths', '''widths''';
    {'width', 12}, 'estim:study:setting', '''widths''';
    {'runs', 0}, 'estim:study:runs', '''runs'' must be a whole number >= 1';
    {'runs', 2.5}, 'estim:study:runs', '''runs''';
    {'samples', 3}, 'estim:study:samples', '''samples''';
    {'seed', -1}, 'estim:study:seed', '''seed''';
    {'lambda', 1.5}, 'estim:study:lambda', '''lambda''';
    {'system', unstable}, 'estim:study:unstable', 'unstable';
    {'system', struct('a', [1 -0.5], 'b', [0 0])}, 'estim:study:system', 'system.b';
    {'system', struct('a', [1 -0.5], 'b', 1, 'input', 'sine')}, 'estim:study:system', 'system.input';
    {'system', struct('a', [1 -0.5], 'b', 1, 'gain', 2)}, 'estim:study:system', 'unknown field gain';
    {'system', bad_shapes}, 'estim:study:system', 'u as samples x inputs with the 99 samples';
    {'system', bad_theta}, 'estim:study:system', 'theta as the 4 true parameters';
    {'system', failing}, 'estim:study:system', 'no data for this seed';
    {'u_lags', 3}, 'estim:study:setting', '''u_lags'' comes from the system';
    {'speed', 2}, 'estim:study:setting', 'unknown setting ''speed''';
    {'arithmetics', {'lns', 'posit'}}, 'estim:study:arithmetic', 'arithmetic 2 is ''posit''';
    {'arithmetics', {{'ideal_lns', 3}}}, 'estim:study:arithmetic', '4 .. 20';
    {'arithmetics', {{'double', 12}}}, 'estim:study:arithmetic', 'belong to ''ideal_lns''';
    {'workers', 0}, 'estim:study:workers', '''workers''';
    {'chunk', [4 3]}, 'estim:study:chunk', '''chunk''';
    {'cluster', 5}, 'estim:study:cluster', '''cluster''';
    {'progress', 'often'}, 'estim:study:progress', '''progress''';
    {'runs'}, 'estim:study:pairs', 'name, value pairs';
    {'progress', NaN}, 'estim:study:progress', '''progress''';
    {'system', struct('a', int8([1 -1]), 'b', [0 1])}, 'estim:study:system', 'system.a must be';
    {'u_scale', @sin}, 'estim:study:setting', 'the setting ''u_scale'' must be a number or text';
    {'estimators', {'estim_a', {'initial_diag', @sin}}}, 'estim:study:setting', 'estimator 1 (estim_a): the setting ''initial_diag''';
    {'runs', 1e9}, 'estim:study:memory', '''runs'' 1000000000';
    {'samples', 1e12}, 'estim:study:memory', '''samples'' 1000000000000';
    {'timeout', NaN}, 'estim:study:timeout', '''timeout''';
    {'timeout', 0}, 'estim:study:timeout', '''timeout''';
  };
  for k = 1:size(refused, 1)
    settings = [fine, refused{k, 1}];
    expect_error(@() estim_study(settings{:}), refused{k, 3}, refused{k, 2});
  end
  % A refused setting stops the study before it asks the data function for a record.
  expect_error(@() estim_study('system', @study_plant, 'widths', 16), '''widths''', 'estim:study:widths');
  expect_error(@() estim_study('system', @study_plant, 'estimators', {'estim_e'}), 'estim_e', 'estim:study:estimator');
  assert(study_plant_calls == 0, 'the data function ran %d times', study_plant_calls);
  later_runs_are_checked(fine);
end

% Every run's record is checked, not only the first: a later run's true parameters, shapes or
% own error are refused with that run and its seed, with one worker or several.
function later_runs_are_checked(fine)
  global study_fault
  settings = [fine, {'system', @study_faulty_plant, 'u_lags', 1, 'y_lags', 1, 'runs', 3}];
  study_fault = [];
  clean = estim_study(settings{:});
  seed = clean.seeds(2);
  cases = {
    % fault of run 2, text the message must contain
    'nan', 'theta as the true parameters of the regressor (finite, not all zero)';
    'shape', 'u as samples x inputs with the 199 samples of y';
    'error', 'failed for run 2';
  };
  for k = 1:size(cases, 1)
    study_fault = struct('seed', seed, 'action', cases{k, 1});
    for workers = [1 2]
      expect_error(@() estim_study(settings{:}, 'workers', workers), sprintf('run 2 (seed %d)', seed), ...
                   'estim:study:system');
      expect_error(@() estim_study(settings{:}, 'workers', workers), cases{k, 2}, 'estim:study:system');
    end
  end
  study_fault = [];
end

