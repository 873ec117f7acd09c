% A study tells the bias of each parameter apart from its spread, and sets the mean square
% error of the double cells beside that of exact RLS: for the demo's system and an FIR system
% the double cells at a wide quantizer hold the theory within their intervals, while the
% words' bias shows where the double's does not.
function test_study_bias_theory()
  global study_plant_calls
  study_plant_calls = 0;
  offsets_are_those_of_the_runs();
  a_told_offset_is_found_as_bias();
  exact_rls_within_the_intervals();
end

% The signed error and its square per parameter are those of estim_run's parameters on the
% run's own record, over the last quarter, relative to |theta|; the split adds up.
function offsets_are_those_of_the_runs()
  r = estim_study('system', @study_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_a', {}}, ...
                  'widths', 10, 'runs', 3, 'samples', 800, 'workers', 1, 'progress', false, ...
                  'arithmetics', {'lns', 'double'});
  [u, y, theta] = study_plant(r.seeds(2), 800);
  c = estim_setup('estim_a', 'u_lags', 1, 'y_lags', 1, 'u_scale', max(abs(u)), 'y_scale', 1.25 * max(abs(y)), ...
                  'width', 10);
  options = {{}, {'arithmetic', 'double'}};
  for a = 1:2
    h = estim_run('estim_a', c, u, y, [], options{a}{:});
    d = (h.parameters(601:800, :) - repmat(theta, 200, 1)) ./ repmat(abs(theta), 200, 1);
    assert(max(abs(squeeze(r.parameter_offset(1, 1, a, 2, :)).' - mean(d))) < 1e-15 && ...
           max(abs(squeeze(r.parameter_square(1, 1, a, 2, :)).' - mean(d .^ 2))) < 1e-15, ...
           'arithmetic %d: offsets %s, expected %s', a, mat2str(squeeze(r.parameter_offset(1, 1, a, 2, :)).', 5), ...
           mat2str(mean(d), 5));
  end
  assert(isequal(r.samples, [800 800 800]) && isempty(r.theory), 'samples %s; a data function has no theory', ...
         mat2str(r.samples));
  assert(isequal(size(r.parameter_bias), [1 1 2 2]) && isequal(size(r.parameter_bias_ci), [1 1 2 2 2]), ...
         'parameter_bias is %s', mat2str(size(r.parameter_bias)));
  pe = squeeze(r.parameter_error(1, 1, :, :));
  offset = squeeze(r.parameter_offset(1, 1, 1, :, :));
  assert(max(abs(r.parameter_bias(1, 1, 1, :) - reshape(mean(offset, 1), 1, 1, 1, 2))) < 1e-15, 'bias %s', ...
         mat2str(r.parameter_bias(:).', 5));
  % The mean of a sample's squared norm over a quarter is at least the square of its mean.
  s = r.summary;
  assert(all([s.mse_mean] >= (mean(pe, 2) .^ 2).' * (1 - 1e-12)), 'mse %s below error^2 %s', ...
         mat2str([s.mse_mean], 4), mat2str((mean(pe, 2) .^ 2).', 4));
end

function a_told_offset_is_found_as_bias()
  r = estim_study('system', @study_offset_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_b', {}}, ...
                  'widths', 0, 'runs', 4, 'samples', 1000, 'workers', 1, 'progress', false, 'arithmetics', {'double'});
  bias = squeeze(r.parameter_bias).';
  assert(max(abs(bias - [-0.05 / 0.55, 0.08 / 0.72])) < 2e-3, 'bias %s', mat2str(bias, 4));
  ci = squeeze(r.parameter_bias_ci);
  assert(all(ci(:, 1).' <= bias & bias <= ci(:, 2).'), 'the bias outside its interval');
end

function exact_rls_within_the_intervals()
  cases = {
    % system, lambda, runs
    struct('a', [1 -1.5 0.7], 'b', [0 1 0.5], 'noise', 0.01), 0.99, 60;
    struct('a', 1, 'b', [0 1 0.5], 'noise', 0.1), 0.995, 60;
  };
  for k = 1:size(cases, 1)
    r = estim_study('system', cases{k, 1}, 'lambda', cases{k, 2}, 'runs', cases{k, 3}, 'widths', [0 14], ...
                    'estimators', {'estim_a', {}; 'estim_c', {}; 'estim_a', {'forgetting_mode', 'computed'}}, ...
                    'arithmetics', {'double', 'lns'}, 'progress', false);
    s = reshape(r.summary, 3, 2, 2);
    for j = 1:2
      for e = 1:2
        ci = s(e, j, 1).mse_ci;
        assert(ci(1) <= r.theory.mse(e) && r.theory.mse(e) <= ci(2), ...
               'case %d, %s, %d bits, double: theory %.4g outside [%.4g, %.4g]', k, r.estimators{e}, ...
               r.widths(j), r.theory.mse(e), ci(1), ci(2));
        split = s(e, j, 1).bias2 + s(e, j, 1).variance;
        assert(abs(split - s(e, j, 1).mse_mean) < 1e-9 * s(e, j, 1).mse_mean, 'bias^2 + variance %.6g, mse %.6g', ...
               split, s(e, j, 1).mse_mean);
      end
    end
    assert(isnan(r.theory.mse(3)), 'computed forgetting has no fixed lambda, yet theory %g', r.theory.mse(3));
    % estim_c's words bias the estimate, its double does not (0 within the interval).
    lns = squeeze(r.parameter_bias_ci(2, 2, 2, :, :));
    dbl = squeeze(r.parameter_bias_ci(2, 2, 1, :, :));
    assert(any(lns(:, 1) > 0 | lns(:, 2) < 0) && all(dbl(:, 1) <= 0 & dbl(:, 2) >= 0), ...
           'case %d: bias intervals lns %s, double %s', k, mat2str(lns, 3), mat2str(dbl, 3));
  end
  % For a white input of variance 1/3 the moment is I / 3: the theory by hand, within the
  % spread of the measured moment.
  t = r.theory;
  lambda = 0.995;
  n = (1 + lambda) / (1 - lambda);
  by_hand = 0.1 ^ 2 * (1 - lambda) / (1 + lambda) * n / (n - 3) * 6 / 1.25;
  assert(abs(t.mse(1) / by_hand - 1) < 0.02, 'theory %.5g, by hand %.5g', t.mse(1), by_hand);
end
