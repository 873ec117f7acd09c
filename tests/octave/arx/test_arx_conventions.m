% The object in the conventions of recursive estimator objects, one block per convention: the
% constructor forms, the initial values, the estimation method and adaptation, the tunable
% forgetting factor, the step forms, and reset, clone, release and isLocked.
function test_arx_conventions()
  [u, y] = arx2_record(240, 0.02, 7);
  u = u(:, 1);
  y = filter([0 1 0.5], [1 -1.5 0.7], u) + 0.02 * randn(size(u));
  ys = 1.25 * max(abs(y));
  A0 = [1 -1.5 0.7];
  B0 = [0 1 0.5];
  at = cell2struct(num2cell(1:25), estim_names('estim_a'), 2);

  % obj = estim_arx(Orders), (Orders, A0, B0) and (..., 'Name', Value): the prior is
  % estim_setup's with the parameters [b1 b2 -a1 -a2] in its scaled units (u / 2, y / 4).
  obj = estim_arx([2 2 1]);
  assert(strcmp(obj.Algorithm, 'estim_a') && isequal(obj.Orders, [2 2 1]) && all(obj.Parameters == 0), ...
         'estim_arx(Orders): estim_a from zero parameters');
  for name = {'estim_a', 'estim_b'}
    obj = estim_arx([2 2 1], A0, B0, 'Algorithm', name{1}, 'InputScale', 2, 'OutputScale', 4);
    c = estim_setup(name{1}, 'u_scale', 2, 'y_scale', 4, 'theta', [1 0.5 1.5 -0.7] .* [2 2 4 4] / 4);
    assert(same_set(obj.State, c), '%s: (Orders, A0, B0) is not estim_setup''s prior', name{1});
    assert(isequal(obj.InitialA, A0) && isequal(obj.InitialB, B0) && isequal(obj.A, A0), ...
           '%s: InitialA %s, InitialB %s', name{1}, mat2str(obj.InitialA), mat2str(obj.InitialB));
    named = estim_arx([2 2 1], 'InitialA', A0, 'InitialB', B0, 'Algorithm', name{1}, 'InputScale', 2, 'OutputScale', 4);
    assert(same_set(named.State, c), '%s: InitialA and InitialB by name differ from (Orders, A0, B0)', name{1});
  end
  two = estim_arx([2 2 2 1 1], [1 -1.5 0.7], [0 1 0.5; 0 -0.8 0.3]);
  assert(isequal(two.B, [0 1 0.5; 0 -0.8 0.3]), 'two inputs: B0 row by input, %s', mat2str(two.B));
  refused = {
    % arguments, message, identifier
    {[2 2 1], [2 -1.5 0.7], B0},             '''InitialA'' must start with 1',          'estim:arx:initial';
    {[2 2 1], A0, [1 1 0.5]},                 'a lag the regressor has not',           'estim:arx:initial';
    {[2 2 1], A0, [0 1]},                     '''InitialB'' must hold 3 finite',       'estim:arx:initial';
    {[2 2 1], [1 NaN 0.7], B0},               '''InitialA'' must hold 3 finite',       'estim:arx:initial';
    {[2 2 1], A0},                            'give both A0 and B0',                   'estim:arx:arguments';
    {[2 2 1], 'InitialParameters', [1 NaN 0 0]}, '''InitialParameters'' must hold 4 finite', 'estim:arx:initial';
    {[2 2 1], 'Algorithm', 'estim_d'},        '''estim_a'', ''estim_b'' or ''estim_c''', 'estim:arx:estimator';
    {'estim_b', [2 2 1], 'Algorithm', 'estim_c'}, 'differs from the plug-in estim_b',  'estim:arx:estimator';
  };
  for i = 1:size(refused, 1)
    expect_error(@() estim_arx(refused{i, 1}{:}), refused{i, 2:3});
  end

  % InitialParameterCovariance, in signal units, is the first ParameterCovariance: a scalar,
  % the diagonal, or (estim_a) a full matrix; with the full one the object runs as recursive
  % least squares in double from that P.
  P0 = [2 0.5 0 0.1; 0.5 1 0 0; 0 0 3 1; 0.1 0 1 2];
  given = {5, 5 * eye(4), 'estim_c'; [1 2 3 4], diag([1 2 3 4]), 'estim_b'; P0, P0, 'estim_a'};
  for i = 1:size(given, 1)
    obj = estim_arx([2 2 1], 'Algorithm', given{i, 3}, 'InitialParameterCovariance', given{i, 1}, ...
                    'InputScale', 2, 'OutputScale', 4);
    assert(norm(obj.ParameterCovariance - given{i, 2}) < 1e-12 * norm(given{i, 2}) && ...
           isequal(obj.InitialParameterCovariance, obj.ParameterCovariance), ...
           '%s: ParameterCovariance %s from %s', given{i, 3}, mat2str(obj.ParameterCovariance, 4), mat2str(given{i, 1}));
  end
  obj = estim_arx([2 2 1], 'InitialParameterCovariance', P0, 'Arithmetic', 'double', 'Width', 0, ...
                  'InputScale', 2, 'OutputScale', 4, 'ForgettingFactor', 0.98);
  [h, ~] = estim_run('estim_a', obj.State, u(1:60), y(1:60), [], 'arithmetic', 'double', 'progress', false);
  step(obj, y(1:60), u(1:60));
  P = P0 .* (h.unit(2:5) * h.unit(2:5).');  % in the scaled units
  theta = zeros(4, 1);
  for t = 1:60
    phi = h.regressor(t, 2:5).';
    k = P * phi / (1 + phi.' * P * phi);
    theta = theta + k * (h.regressor(t, 1) - phi.' * theta);
    P = (P - k * (phi.' * P)) / 0.98;
  end
  assert(max(abs(h.theta(end, :) - theta.')) < 1e-9 * max(abs(theta)), ...
         'a full InitialParameterCovariance does not start double RLS from it: %s against %s', ...
         mat2str(h.theta(end, :), 6), mat2str(theta.', 6));
  P = P ./ (h.unit(2:5) * h.unit(2:5).');
  assert(norm(obj.ParameterCovariance - P) < 1e-9 * norm(P), 'ParameterCovariance after 60 samples in double');
  bad = {
    {'Algorithm', 'estim_b', 'InitialParameterCovariance', P0}, 'estim_b takes a diagonal';
    {'InitialParameterCovariance', [1 NaN 1 1]},                'must hold finite real numbers';
    {'InitialParameterCovariance', -eye(4)},                   'symmetric with a positive diagonal';
    {'InitialParameterCovariance', [1 2 0 0; 2 1 0 0; 0 0 1 0; 0 0 0 1]}, 'positive definite';
    {'InitialParameterCovariance', ones(3)},                   'a 4 x 4 matrix, got 3 x 3';
  };
  for i = 1:size(bad, 1)
    expect_error(@() estim_arx([2 2 1], bad{i, 1}{:}), bad{i, 2}, 'estim:arx:initial');
  end

  % EstimationMethod is 'ForgettingFactor'; EnableAdaptation false keeps the parameters, the
  % covariance and the count while the signals move through the regressor.
  obj = estim_arx([2 2 1], A0, B0, 'EstimationMethod', 'forgettingfactor', 'OutputScale', ys);
  assert(strcmp(obj.EstimationMethod, 'ForgettingFactor') && obj.EnableAdaptation, 'EstimationMethod, EnableAdaptation');
  expect_error(@() estim_arx([2 2 1], 'EstimationMethod', 'KalmanFilter'), 'forgets with a factor', 'estim:arx:method');
  learning = clone(obj);
  obj.EnableAdaptation = false;
  P_before = obj.ParameterCovariance;
  [A, B, yhat] = step(obj, y(1:100), u(1:100));
  step(learning, y(1:100), u(1:100));
  assert(isequal(A, A0) && isequal(B, B0) && isequal(obj.ParameterCovariance, P_before) && obj.SampleCount == 0, ...
         'adaptation off: A %s, B %s, %g samples', mat2str(A, 4), mat2str(B, 4), obj.SampleCount);
  assert(max(abs(y(3:100) - yhat(3:100))) < 0.1, 'adaptation off: yhat does not predict from A0 and B0');
  seen = @(o) o.State{at.RegressorWork}(1:10);  % the raw entries and their codes
  assert(isequal(obj.State{at.u_line}, learning.State{at.u_line}) && ...
         isequal(obj.State{at.y_line}, learning.State{at.y_line}) && isequal(seen(obj), seen(learning)), ...
         'adaptation off: the delay lines and the regressor did not move on');
  obj.EnableAdaptation = true;
  step(obj, y(101:120), u(101:120));
  assert(obj.SampleCount > 0 && ~isequal(obj.A, A0), 'adaptation on again: the estimator learns');
  expect_error(@() set_property(obj, 'EnableAdaptation', 2), 'true or false', 'estim:arx:value');

  % ForgettingFactor tunes between steps: the run is estim_run's with lambda changed in the
  % array set at that sample, and EffectiveForgettingFactor is the factor the arithmetic runs.
  for arithmetic = {'lns', 'double'}
    obj = estim_arx([2 2 1], 'OutputScale', ys, 'Arithmetic', arithmetic{1});
    c = obj.State;
    options = {'arithmetic', arithmetic{1}, 'progress', false};
    [~, c] = estim_run('estim_a', c, u(1:100), y(1:100), [], options{:});
    c{at.lambda} = 0.95;
    [~, c] = estim_run('estim_a', c, u(101:end), y(101:end), [], options{:});
    for t = 1:100
      step(obj, y(t), u(t));
    end
    obj.ForgettingFactor = 0.95;
    obj(y(101:end), u(101:end));
    assert(same_set(obj.State, c), '%s: tuning the factor mid-record is not estim_run''s run', arithmetic{1});
    assert(obj.ForgettingFactor == 0.95, 'ForgettingFactor reads the factor requested');
    if strcmp(arithmetic{1}, 'lns')
      assert(obj.EffectiveForgettingFactor == lns_op('to_double', lns_op('from_double', 0.95)) && ...
             obj.EffectiveForgettingFactor ~= 0.95, 'lns: the factor on the word grid');
    else
      assert(obj.EffectiveForgettingFactor == 0.95, 'double: the factor as it is');
    end
  end
  expect_error(@() set_property(obj, 'ForgettingFactor', 1.5), 'in (0, 1], got 1.5', 'estim:arx:value');

  % [A, B, yhat] = step(obj, y, u) and [A, B, yhat] = obj(y, u) are the same step; the form
  % that returned the object first is refused, not mis-assigned.
  first = estim_arx([2 2 1], 'OutputScale', ys);
  second = clone(first);
  [A1, B1, yhat1] = step(first, y, u);
  [A2, B2, yhat2] = second(y, u);
  assert(isequal(A1, A2, first.A) && isequal(B1, B2, first.B) && bits_equal(yhat1, yhat2) && numel(yhat1) == numel(y), ...
         'step(obj, y, u) and obj(y, u) differ');
  expect_error(@() four_outputs_step(first, y(1), u(1)), '[est, A, B, yhat] = step(est, y, u) of earlier versions is gone', ...
               'estim:arx:outputs');
  expect_error(@() four_outputs_call(first, y(1), u(1)), 'of earlier versions is gone', 'estim:arx:outputs');

  % reset goes back to the prior (the tuned factor stays); clone is independent while an
  % assignment names the same object; isLocked from the first step until release, and the
  % initial values change only while unlocked.
  obj = estim_arx([2 2 1], A0, B0, 'OutputScale', ys);
  prior = obj.State;
  assert(~isLocked(obj), 'a new object is not locked');
  step(obj, y(1:50), u(1:50));
  same = obj;
  copy = clone(obj);
  step(obj, y(51:100), u(51:100));
  assert(isequal(same.State, obj.State) && ~isequal(copy.State, obj.State), 'an assignment shares, a clone does not');
  step(copy, y(51:100), u(51:100));
  assert(same_set(copy.State, obj.State), 'the clone continues as the original would');
  assert(isLocked(obj) && isLocked(copy), 'stepped objects are locked');
  obj.ForgettingFactor = 0.97;
  reset(obj);
  expected = prior;
  expected{at.lambda} = 0.97;
  assert(same_set(obj.State, expected) && obj.SampleCount == 0 && isLocked(obj), ...
         'reset: the prior with the tuned factor, still locked');
  expect_error(@() set_property(obj, 'InitialA', [1 -1 0.2]), 'call release(est) first', 'estim:arx:locked');
  release(obj);
  assert(~isLocked(obj), 'release unlocks');
  obj.InitialA = [1 -1 0.2];
  assert(isequal(obj.A, [1 -1 0.2]) && isequal(obj.B, B0) && isequal(obj.InitialA, [1 -1 0.2]), ...
         'a new InitialA after release: the object starts from it');
end

function set_property(obj, name, value)
obj.(name) = value;
end

function four_outputs_step(obj, y, u)
[o, A, B, yhat] = step(obj, y, u); %#ok<ASGLU>
end

function four_outputs_call(obj, y, u)
[o, A, B, yhat] = obj(y, u); %#ok<ASGLU>
end

function same = same_set(a, b)
same = numel(a) == numel(b) && all(cellfun(@bits_equal, a, b));
end
