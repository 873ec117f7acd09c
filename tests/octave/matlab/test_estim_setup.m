% Settings that cannot make a valid call are refused by estim_setup, with an error that says
% which setting and why, before any plug-in runs.
function test_estim_setup()
  refused = {
    % plug-in, settings, error identifier, text the message must contain
    'estim_c', {'ny', 2}, 'estim:setup:channels', 'ny = 1';
    'estim_a', {'ny', 0}, 'estim:setup:channels', 'ny';
    'estim_a', {'nu', 0}, 'estim:setup:channels', 'u_lags';
    'estim_b', {'w_lags', 1}, 'estim:setup:channels', 'nw = 0';
    'estim_a', {'layout', 'interleaved', 'u_lags', 3, 'y_lags', 1}, 'estim:setup:interleave', 'gaps';
    'estim_b', {'layout', 'interleaved', 'u_lags', 1, 'y_lags', 2}, 'estim:setup:interleave', 'y_lags = 2';
    'estim_a', {'layout', 'diagonal'}, 'estim:setup:layout', 'grouped';
    'estim_a', {'u_lags', 0, 'y_lags', 0}, 'estim:setup:regressorLength', 'N >= 2';
    'estim_b', {'lags', [0 0 0 0]}, 'estim:setup:regressorLength', 'N = 1';
    'estim_a', {'width', 15}, 'estim:setup:width', '0 .. 14 bits';
    'estim_b', {'width', [12 12 12 12 -3]}, 'estim:setup:width', 'entry 5';
    'estim_c', {'width', 2.5}, 'estim:setup:width', '2.5';
    'estim_a', {'width', [12 12]}, 'estim:setup:value', 'N = 5';
    'estim_a', {'scale', -1}, 'estim:setup:scale', '>= 0';
    'estim_b', {'u_scale', [1 2]}, 'estim:setup:scale', 'per channel';
    'estim_a', {'lambda', 0}, 'estim:setup:lambda', '(0, 1]';
    'estim_b', {'lambda', 1.01}, 'estim:setup:lambda', 'lambda';
    'estim_a', {'lambda_min', NaN}, 'estim:setup:lambda', 'lambda_min';
    'estim_a', {'forgetting_scale', 0}, 'estim:setup:value', 'forgetting_scale';
    'estim_a', {'zeta_threshold', -1e-3}, 'estim:setup:value', 'zeta_threshold';
    'estim_a', {'forgetting_mode', 'sometimes'}, 'estim:setup:forgettingMode', 'computed';
    'estim_b', {'forgetting_mode', 1}, 'estim:setup:notForPlugin', 'estim_a';
    'estim_a', {'extract_period', 2}, 'estim:setup:notForPlugin', 'estim_b and estim_c';
    'estim_b', {'error_select', 1}, 'estim:setup:notForPlugin', 'estim_c';
    'estim_b', {'extract_period', -1}, 'estim:setup:value', 'extract_period';
    'estim_a', {'u_delay', 1.5}, 'estim:setup:value', 'u_delay';
    'estim_a', {'difference', [1 0 0]}, 'estim:setup:value', '4 flag';
    'estim_a', {'prior_weight', 0}, 'estim:setup:value', '> 0';
    'estim_c', {'initial_diag', 0}, 'estim:setup:prior', '> 0';
    'estim_b', {'initial_diag', -1}, 'estim:setup:prior', '>= 0';
    'estim_a', {'theta', [1 2 3]}, 'estim:setup:theta', 'N - 1 = 4';
    'estim_c', {'theta', [1 0 0 0]}, 'estim:setup:theta', 'zero';
    'estim_a', {'lambdas', 0.9}, 'estim:setup:unknown', 'lambdas';
    'estim_a', {'lambda'}, 'estim:setup:pairs', 'pairs';
    'estim_d', {}, 'estim:names:plugin', 'estim_d';
  };
  for i = 1:size(refused, 1)
    [name, settings, id, text] = refused{i, :};
    try
      estim_setup(name, settings{:});
    catch err
      assert(strcmp(err.identifier, id), 'case %d: identifier %s, expected %s (%s)', ...
             i, err.identifier, id, err.message);
      assert(~isempty(strfind(err.message, text)), 'case %d: message "%s" lacks "%s"', i, err.message, text);
      continue
    end
    error('case %d (%s): estim_setup accepted settings it should refuse', i, name);
  end

  % Accepted borderline settings, with the sizes they imply.
  [c, cfg] = estim_setup('estim_a', 'u_lags', 3, 'y_lags', 2, 'u_delay', 2, 'layout', 'interleaved');
  assert(cfg.N == 6 && isequal(cfg.lengths, [5 3 0 0]), 'u_lags = y_lags + 1 interleaves without gaps');
  assert(numel(c{16}) == 15 && c{24}(23) == 15, 'factor_length = N(N-1)/2 in ud_upper and element 22');
  [c, cfg] = estim_setup('estim_b', 'prior_weight', 0, 'width', 0, 'scale', 0);
  assert(all(c{19} == 0) && all(c{24}(:, 5) == 0), 'estim_b starts from an empty factorization on request');
  [c, cfg] = estim_setup('estim_c', 'lags', [0 0 0 0]);
  assert(cfg.N == 1 && numel(c{18}) == 1, 'estim_c runs with the output entry alone');
  [c, cfg] = estim_setup('estim_a', 'forgetting_mode', -7.5, 'lambda', 1);
  assert(c{24}(24) == -1 && c{19} == 1, 'a numeric forgetting mode is used by its sign');
end
