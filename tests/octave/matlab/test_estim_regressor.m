% First array sets for mixed configurations (several channels, dead time, both layouts,
% auxiliary and residual lags, differencing) are accepted by each plug-in, and the entry
% table of estim_entries names the sample that the plug-in puts into each regressor entry.
function test_estim_regressor()
  configs = {
    % settings, plug-ins
    {'nu', 2, 'ny', 2, 'nw', 1, 'u_lags', 2, 'y_lags', 1, 'w_lags', 2, 'e_lags', 1, 'u_delay', 2}, {'estim_a', 'estim_b'};
    {'nu', 2, 'ny', 1, 'nw', 1, 'lags', [3 2 1 2], 'layout', 'interleaved', 'u_delay', 0}, {'estim_a', 'estim_b', 'estim_c'};
    {'nu', 1, 'ny', 2, 'lags', [2 2 0 1], 'layout', 'interleaved'}, {'estim_a', 'estim_b'};
    {'nu', 1, 'ny', 1, 'lags', [0 3 0 0]}, {'estim_a', 'estim_b', 'estim_c'};
    {'nu', 3, 'ny', 1, 'nw', 2, 'lags', [1 0 1 0], 'u_delay', 3, 'layout', 'interleaved'}, {'estim_a', 'estim_b', 'estim_c'};
  };
  T = 12;
  for i = 1:size(configs, 1)
    [settings, plugins] = configs{i, :};
    for p = 1:numel(plugins)
      name = plugins{p};
      [c, cfg] = estim_setup(name, settings{:}, 'scale', 0);  % pass-through: raw = normalized
      [args] = estim_names(name);
      work_arg = find(strcmp(args, 'RegressorWork'));
      N = cfg.N;
      sig.u = repmat(100 * (1:cfg.nu), T, 1) + repmat((1:T).', 1, cfg.nu);
      sig.y = repmat(1000 * (1:cfg.ny), T, 1) + repmat((1:T).', 1, cfg.ny) + 0.5;
      sig.w = repmat(-100 * (1:cfg.nw), T, 1) - repmat((1:T).', 1, cfg.nw);
      posterior = zeros(T, 1);
      for t = 1:T
        c{1}(1:cfg.nu) = sig.u(t, :);
        c{2}(1:cfg.ny) = sig.y(t, :);
        c{3}(1:cfg.nw) = sig.w(t, :);
        [c{:}] = feval(name, c{:});
        posterior(t) = c{5}(1);
        raw = c{work_arg}(1:N);
        for k = 1:N
          lag = cfg.entries.lag(k);
          ch = cfg.entries.channel(k);
          if t - lag < 1
            expected = 0;  % the lines start empty
          else
            switch cfg.entries.source{k}
              case 'e'
                if ch == 1
                  expected = posterior(t - lag);
                else
                  expected = 0;  % entries 2 .. ny of posterior_error stay as passed
                end
              otherwise
                expected = sig.(cfg.entries.source{k})(t - lag, ch);
            end
          end
          assert(raw(k) == expected, 'config %d, %s, step %d: entry %d (%s%d lag %d) holds %g, expected %g', ...
                 i, name, t, k, cfg.entries.source{k}, ch, lag, raw(k), expected);
        end
      end
    end
  end

  % Differencing: the lines hold first differences, the first one taken against zero.
  [c, cfg] = estim_setup('estim_b', 'lags', [1 1 0 0], 'difference', [1 1 0 0], 'u_delay', 0, 'scale', 0);
  u = [3 5 4 10];  y = [1 4 9 16];
  for t = 1:4
    c{1} = u(t);  c{2} = y(t);
    [c{:}] = estim_b(c{:});
  end
  raw = c{24}(:, 1);
  assert(isequal(raw.', [7 6 5]), 'differences y(t) - y(t-1), u(t) - u(t-1), y(t-1) - y(t-2)');
  assert(c{1} == 10 && c{6} == 10, 'the new input comes back raw and stays as the previous raw sample');

  % estim_run's unit of each entry: its signal's scale, and for a residual entry (already in y's
  % scaled units) y's scale; the residual entries come last in either layout, after w's.
  units = {'grouped', [3 2 2 3 3 5 3 3]; 'interleaved', [3 2 3 2 3 5 3 3]};  % y0 u1 (u2 y1 | y1 u2) y2 w1 e1 e2
  for i = 1:rows(units)
    for name = {'estim_a', 'estim_b', 'estim_c'}
      c = estim_setup(name{1}, 'nu', 1, 'nw', 1, 'lags', [2 2 1 2], 'u_scale', 2, 'y_scale', 3, 'w_scale', 5, ...
                      'layout', units{i, 1});
      h = estim_run(name{1}, c, zeros(3, 1), zeros(3, 1), zeros(3, 1), 'progress', false);
      assert(isequal(h.unit(:).', units{i, 2}), '%s, %s: units %s', name{1}, units{i, 1}, mat2str(h.unit(:).'));
    end
  end
end
