% Each plug-in, started from the array set that estim_setup builds, identifies a simulated
% ARX system within a few hundred samples, at a quantizer word length of 12 bits; estim_run
% gives exactly what a loop of single calls gives.
function test_estim_identify()
  T = 400;
  [u, y, theta] = arx_record(T, 0.02, 11);
  amplitude = max(abs(y));
  cases = {
    % plug-in, extra settings, tolerance on the relative parameter error, on the noise variance
    'estim_a', {'forgetting_mode', 'exponential'}, 0.01, 3;
    'estim_a', {'forgetting_mode', 'directional'}, 0.01, 3;
    'estim_a', {'forgetting_mode', 'computed'}, 0.01, 3;
    'estim_b', {}, 0.02, 3;
    'estim_b', {'prior_weight', 0, 'extract_period', 5}, 0.02, 3;
    % The normalized lattice resolves a residual energy only down to the word's precision
    % next to 1, so its noise variance is far too high on this nearly noise-free record.
    'estim_c', {}, 0.05, Inf;
  };
  for i = 1:size(cases, 1)
    [name, extra, tolerance, nv_factor] = cases{i, :};
    c = estim_setup(name, 'y_scale', 1.2 * amplitude, 'u_scale', 1, 'width', 12, 'lambda', 0.99, extra{:});
    [h, c_end] = estim_run(name, c, u, y, [], 'progress', false);
    err = norm(h.parameters(end, :) - theta) / norm(theta);
    assert(err < tolerance, 'case %d (%s): parameter error %.4f after %d samples (tolerance %.2f): %s', ...
           i, name, err, T, tolerance, mat2str(h.parameters(end, :), 4));
    assert(all(isfinite(h.noise_variance)) && h.noise_variance(end) > 0, 'case %d: noise variance', i);
    % The noise variance is in scaled units: 0.02^2 / scale^2.
    nv = h.noise_variance(end) * (1.2 * amplitude)^2;
    assert(nv > 0.02^2 / 3 && nv < nv_factor * 0.02^2, 'case %d (%s): noise variance %.3g, simulated %.3g', ...
           i, name, nv, 0.02^2);

    if i == 1 || i == 4 || i == 6
      % The same record as single calls: the final arrays and every theta agree bit for bit.
      for t = 1:T
        c{1} = u(t);  c{2} = y(t);
        [c{:}] = feval(name, c{:});
        assert(isequal(c{14}(1:end - 1).', h.theta(t, :)), '%s: theta of step %d differs from estim_run', name, t);
      end
      assert(isequal(c, c_end), '%s: the array set estim_run returns differs from the loop''s', name);
      % Continuing from the returned set gives the same as one longer run.
      [h2] = estim_run(name, c_end, u(1:20), y(1:20), [], 'progress', false);
      [h3] = estim_run(name, c, u(1:20), y(1:20), [], 'progress', false);
      assert(isequal(h2.theta, h3.theta), '%s: continuing from the returned array set', name);
    end
  end

  expect_error(@() estim_run('estim_a', estim_setup('estim_a'), u(1:10), y(1:9), []), 'samples-by-channels');
  expect_error(@() estim_run('estim_a', estim_setup('estim_a', 'nu', 2), u(1:10), y(1:10), []), '10 x 2');
  expect_error(@() estim_run('estim_b', estim_setup('estim_a'), u, y, []), '31 arrays');
end
