% The object's calls: orders the regressor cannot express and bad settings refused in the object's
% names, every estim_setup setting reachable, settings in signal units, the prior covariance,
% reset and clone, and the worked example of the help text.
function test_arx_interface()
  % Orders: each refusal says what can be done instead.
  refused = {
    [2 2 3 1 1],   {}, {'nb = [2 3]', 'Orders [2 3 1] with ''NumInputs'', 2'};
    [2 2 2 1 2],   {}, {'nk = [1 2]', 'Orders [2 3 1] with ''NumInputs'', 2', 'delay the inputs'};
    [2 1 3 2 0],   {}, {'Orders [2 3 0] with ''NumInputs'', 2'};
    [2 2],         {}, {'[na nb nk]', 'got 2 values'};
    [2 -1 1],      {}, {'whole numbers >= 0'};
    [2 2 2 1 1],   {'NumInputs', 3}, {'for 2 inputs, but ''NumInputs'' is 3'};
    [0 0 1],       {}, {'N >= 2'};
  };
  for i = 1:size(refused, 1)
    for k = 1:numel(refused{i, 3})
      expect_error(@() estim_arx('estim_a', refused{i, 1}, refused{i, 2}{:}), refused{i, 3}{k});
    end
  end

  % Settings: refused in the object's names, whatever estim_setup calls them.
  expect_error(@() estim_arx('estim_a', [2 2 1], 'Lambda', 0.9), 'unknown setting ''Lambda''; known settings: Algorithm, EstimationMethod');
  expect_error(@() estim_arx('estim_a', [2 2 1], 'ForgettingFactor', 1.5), '''ForgettingFactor'' must be a forgetting factor');
  expect_error(@() estim_arx('estim_b', [2 2 1], 'ForgettingMode', 'computed'), '''ForgettingMode'' belongs to estim_a');
  expect_error(@() estim_arx('estim_a', [2 2 1], 'Width', 15), 'estim_arx: width 15');
  expect_error(@() estim_arx('estim_a', [2 2 1], 'Width'), '''Name'', Value pairs');
  expect_error(@() estim_arx('estim_a', [2 2 1], 'Width', 14, 3, 1), '(a double, not a name)');
  expect_error(@() estim_arx('estim_d', [2 2 1]), '''estim_a'', ''estim_b'' or ''estim_c''');
  expect_error(@() estim_arx('estim_b', estim_setup('estim_a')), 'estim_b takes an array set of 31 arrays, got 25');
  c = estim_setup('estim_b');
  c{23} = c{23}(1:10);
  expect_error(@() estim_arx('estim_b', c), 'the array set is no valid call of estim_b: estim_b: argument 23 (StateVector)');
  est = estim_arx('estim_a', [2 2 1], 'forgettingmode', 'Computed', 'LAYOUT', 'Interleaved');
  sv = est.State{24};
  assert(sv(24) == 1 && sv(17) == 1, 'names and text values are case-insensitive');

  % Every setting of estim_setup has a name here (the orders set the lags and the dead time),
  % and the help text lists every name.
  table = estim_arx.settings();
  try
    estim_setup('estim_a', 'no_such_setting', 1);
  catch err
    known = strtrim(strsplit(regexprep(err.message, '.*known settings: ', ''), ','));
  end
  missing = setdiff(known, [table(:, 2); {'y_lags'; 'u_lags'; 'u_delay'; 'lags'}]);
  assert(isempty(missing), 'estim_setup settings without a name in estim_arx: %s', strjoin(missing, ', '));
  text = help('estim_arx');
  unlisted = table(cellfun(@(n) isempty(strfind(text, ['''' n ''''])), table(:, 1)), 1);
  assert(isempty(unlisted), 'settings missing from the help text: %s', strjoin(unlisted.', ', '));

  % InitialParameters are in signal units; before any step the covariance is the prior's,
  % 1 / PriorWeight in scaled units, 1000 / (unit_k unit_j) in signal units.
  theta = [1 0.5 1.5 -0.7];   % b1 b2 -a1 -a2
  for name = {'estim_a', 'estim_b', 'estim_c'}
    name = name{1};
    settings = {'InputScale', 2, 'OutputScale', 4};
    if ~strcmp(name, 'estim_c')  % the lattice starts from zero coefficients
      settings = [settings, {'InitialParameters', theta}];
    end
    est = estim_arx(name, [2 2 1], settings{:});
    if ~strcmp(name, 'estim_c')
      assert(max(abs(est.Parameters - theta)) < 1e-14 && max(abs(est.A - [1 -1.5 0.7])) < 1e-14 && ...
             max(abs(est.B - [0 1 0.5])) < 1e-14, '%s: InitialParameters in signal units', name);
    end
    P0 = diag(1000 ./ [2 2 4 4] .^ 2);
    assert(max(max(abs(est.ParameterCovariance - P0))) < 1e-9 * 1000, '%s: prior covariance %s', ...
           name, mat2str(est.ParameterCovariance, 4));
  end
  expect_error(@() estim_arx('estim_a', [2 2 1], 'InitialParameters', [1 2 3]), '''InitialParameters'' must hold 4 finite real values');

  [u, y] = arx2_record(120, 0.02, 4);
  est = estim_arx('estim_c', [2 2 2 1 1], 'OutputScale', 5);

  % step takes samples by channels and names the argument that does not fit.
  expect_error(@() stepped(est, y(1:2), u(1, :)), 'U as samples by channels, 2 x 2');
  expect_error(@() stepped(est, y(1), u(1, :).'), 'U as samples by channels, 1 x 2');
  expect_error(@() stepped(est, [y(1:2), y(1:2)], u(1:2, :)), 'Y as samples by channels');
  expect_error(@() stepped(est, y(1), 1i * u(1, :)), '1 x 2 complex');
  [A, B, yhat] = step(est, zeros(0, 1), zeros(0, 2));
  assert(isempty(yhat) && isequal(A, est.A) && isequal(B, est.B), 'an empty record changes nothing');

  % The worked example of the help text runs and shows what it says.
  lines = strsplit(text, "\n");
  first = find(~cellfun(@isempty, regexp(lines, '^\s*Example')), 1) + 1;
  last = first - 2 + find(~cellfun(@isempty, regexp(lines(first:end), '^\s*(See also|$)')), 1);
  printed = evalc(strjoin(lines(first:last), "\n"));
  assert(norm(A - [1 -1.5 0.7]) < 0.01 && norm(B - [0 1 0.5; 0 -0.8 0.3]) < 0.01, ...
         'help example: A = %s, B = %s', mat2str(A, 4), mat2str(B, 4));
  assert(isequal(A2, A) && isequal(other.State, obj.State), 'help example: the record gives the same bits');
  assert(~isempty(strfind(printed, 'ans = 1')), 'help example: its last line prints true');
  shown = evalc('disp(obj)');
  assert(~isempty(strfind(shown, 'estim_a, orders [2 2 2 1 1], 2 input(s)')) && ~isempty(strfind(shown, 'B = [0 ')), ...
         'disp shows the estimator, the orders and the polynomials: %s', shown);
end

function est = stepped(varargin)
est = step(varargin{:});
end
