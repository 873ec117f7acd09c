% The object runs the plug-in on the array set that estim_setup builds from the same settings:
% sample by sample and as one record it gives the bits of the cell interface and of estim_run,
% in every arithmetic estim_run takes; its polynomials are the parameters of the cell
% interface's histories, and yhat is the one-step prediction.
function test_arx_bits()
  T = 300;
  [u, y] = arx2_record(T, 0.02, 5);
  ys = 1.25 * max(abs(y));
  cases = {
    % estimator, object settings, the same in estim_setup's names
    'estim_a', {'ForgettingMode', 'computed', 'Layout', 'interleaved', 'Width', 12}, ...
               {'forgetting_mode', 'computed', 'layout', 'interleaved', 'width', 12};
    'estim_a', {'forgettingfactor', 0.98, 'PRIORWEIGHT', 1e-2}, {'lambda', 0.98, 'prior_weight', 1e-2};
    'estim_b', {'ExtractionPeriod', 3, 'ExtractionCountdown', 2}, {'extract_period', 3, 'extract_countdown', 2};
    'estim_c', {'Width', 10}, {'width', 10};
  };
  for i = 1:size(cases, 1)
    [name, settings, setup] = cases{i, :};
    est = estim_arx([2 2 2 1 1], 'Algorithm', name, 'InputScale', 1, 'OutputScale', ys, settings{:});
    c = estim_setup(name, 'nu', 2, 'y_lags', 2, 'u_lags', 2, 'u_delay', 1, 'u_scale', 1, 'y_scale', ys, setup{:});
    assert(same_set(est.State, c), 'case %d (%s): the object''s first array set is not estim_setup''s', i, name);
    whole = clone(est);

    % Sample by sample against a loop of plug-in calls.
    yhat = zeros(T, 1);
    params = zeros(T, 6);
    for t = 1:T
      [A, B, yhat(t)] = step(est, y(t), u(t, :));
      params(t, :) = est.Parameters;
      c{1}(1:2) = u(t, :);  c{2}(1) = y(t);
      [c{:}] = feval(name, c{:});
      assert(same_set(est.State, c), 'case %d (%s): the array set differs from the cell loop''s at sample %d', ...
             i, name, t);
    end
    assert(isequal(A, est.A) && isequal(B, est.B), 'case %d: step''s outputs are not the object''s properties', i);

    % The whole record in one call: the same bits, the same predictions.
    h = estim_run(name, whole.State, u, y, [], 'progress', false);
    [A2, B2, yhat2] = whole(y, u);
    assert(same_set(whole.State, c), 'case %d (%s): the record''s array set differs from the cell loop''s', i, name);
    assert(bits_equal(yhat2, yhat) && isequal(A2, A) && isequal(B2, B), ...
           'case %d (%s): the record''s predictions or polynomials differ from the samples''', i, name);
    assert(bits_equal(params, h.parameters), 'case %d: parameters are not estim_run''s', i);

    % A and B hold the parameters where the entry table puts their lags.
    e = estim_entries(c{find(strcmp(estim_names(name), 'StateVector'))});
    for k = 2:numel(e.source)
      switch e.source{k}
        case 'y'
          assert(A(1 + e.lag(k)) == -params(end, k - 1), 'case %d: A at lag %d', i, e.lag(k));
        case 'u'
          assert(B(e.channel(k), 1 + e.lag(k)) == params(end, k - 1), 'case %d: B of input %d lag %d', ...
                 i, e.channel(k), e.lag(k));
      end
    end
    assert(A(1) == 1 && all(B(:, 1) == 0) && isequal(size(B), [2 3]), 'case %d: the fixed terms of A and B', i);

    % yhat predicts y(t) from the parameters before sample t: y(t) - yhat(t) is the plug-in's
    % a priori error (estim_b and estim_c compute it from the rotations, in LNS precision;
    % estim_b's theta lags behind them between extractions, estim_c's when extract_period > 1).
    if strcmp(name, 'estim_a')
      e_prior = (h.regressor(:, 1) - h.prior_error) * h.unit(1);
      assert(max(abs(yhat - e_prior)) < 2e-3 * ys, 'case %d: yhat is not the one-step prediction (%.3g)', ...
             i, max(abs(yhat - e_prior)));
    end
  end

  % Every arithmetic of estim_run: step sample by sample, and over pieces of the record, gives
  % estim_run's bits on the same record; the arithmetic changes the result.
  arithmetics = {
    % object settings, the same in estim_run's names
    {'Arithmetic', 'double'},                        {'arithmetic', 'double'};
    {'Arithmetic', 'ideal_lns', 'FractionBits', 12}, {'arithmetic', 'ideal_lns', 'fraction_bits', 12};
    {'Arithmetic', 'lns'},                           {};
  };
  finals = cell(1, size(arithmetics, 1));
  for name = {'estim_a', 'estim_b', 'estim_c'}
    for i = 1:size(arithmetics, 1)
      est = estim_arx([2 2 2 1 1], 'Algorithm', name{1}, 'OutputScale', ys, arithmetics{i, 1}{:});
      [h, c] = estim_run(name{1}, est.State, u, y, [], 'progress', false, arithmetics{i, 2}{:});
      for t = 1:40
        step(est, y(t), u(t, :));
      end
      [~, ~, yhat] = step(est, y(41:end), u(41:end, :));
      assert(same_set(est.State, c) && bits_equal(est.Parameters, h.parameters(end, :)), ...
             '%s in %s: the object''s state is not estim_run''s', name{1}, est.Arithmetic);
      assert(strcmp(est.Arithmetic, arithmetics{i, 1}{2}) && numel(yhat) == T - 40, '%s: Arithmetic reads %s', ...
             name{1}, est.Arithmetic);
      finals{i} = est.Parameters;
    end
    assert(~isequal(finals{1}, finals{2}) && ~isequal(finals{2}, finals{3}), ...
           '%s: the arithmetics give the same parameters: Arithmetic has no effect', name{1});
  end

  % Starting from a saved State continues with the same bits.
  est = estim_arx([2 2 2 1 1], 'Algorithm', 'estim_b', 'OutputScale', ys);
  step(est, y(1:100), u(1:100, :));
  restored = estim_arx(est.State);
  assert(strcmp(restored.Algorithm, 'estim_b') && isequal(restored.Orders, [2 2 2 1 1]) && ...
         restored.ForgettingFactor == est.EffectiveForgettingFactor, ...
         'an object from a State reads its plug-in, orders and lambda from it');
  step(est, y(101:end), u(101:end, :));
  restored(y(101:end), u(101:end, :));
  assert(same_set(est.State, restored.State), 'an object made from a State continues with the same bits');
end

function same = same_set(a, b)
same = numel(a) == numel(b) && all(cellfun(@bits_equal, a, b));
end
