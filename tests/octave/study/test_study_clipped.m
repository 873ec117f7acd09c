% A study counts the quantizer's clipping per cell and run: r.clipped holds the share of each
% signal's samples that estim_run counts on the run's own record, the same in shares merged;
% the printed table names the cells that clipped and says so when none did.
function test_study_clipped()
  global study_plant_calls
  study_plant_calls = 0;
  % study_plant's Gaussian input and its output pass scale 1; the second estimator's scales
  % hold them.
  settings = {'system', @study_plant, 'u_lags', 1, 'y_lags', 1, 'scale', 1, ...
              'estimators', {'estim_a', {}; 'estim_b', {'u_scale', 10, 'y_scale', 10}}, 'widths', [10 14], ...
              'arithmetics', {'lns', 'double'}, 'runs', 3, 'samples', 300, 'workers', 1, 'progress', false};
  r = estim_study(settings{:});
  assert(isequal(size(r.clipped), [2 2 2 3 3]), 'r.clipped is %s', mat2str(size(r.clipped)));
  held = r.clipped(2, :, :, :, :);
  assert(~any(held(:)), 'the estimator whose scales hold the record clipped');
  c = estim_setup('estim_a', 'u_lags', 1, 'y_lags', 1, 'scale', 1);
  quiet = warning('off', 'estim:run:clipped');
  for k = 1:3
    [u, y] = study_plant(r.seeds(k), 300);
    h = estim_run('estim_a', c, u, y, []);
    expected = [h.clipped.u.share, h.clipped.y.share, 0];
    assert(all(expected(1:2) > 0), 'run %d of the plant does not clip', k);
    for j = 1:2
      for a = 1:2
        got = reshape(r.clipped(1, j, a, k, :), 1, []);
        assert(isequal(got, expected), 'run %d, width %d, arithmetic %d: shares %s, estim_run counts %s', ...
               k, r.widths(j), a, mat2str(got), mat2str(expected));
      end
    end
  end
  warning(quiet);

  merged = estim_study_merge(estim_study(settings{:}, 'chunk', [2 2]), estim_study(settings{:}, 'chunk', [1 2]));
  assert(isequal(merged.clipped, r.clipped), 'merged shares count other clipping');

  text = estim_study_print(r);
  for said = {'clipping: the quantizer clipped samples in these cells', 'estim_a, 10 bits, lns: u in 3 of 3 runs', ...
              'estim_a, 14 bits, double: u in 3 of 3 runs'}
    assert(~isempty(strfind(text, said{1})), 'the table does not say "%s":\n%s', said{1}, text);
  end
  assert(isempty(strfind(text(strfind(text, 'clipping:'):end), 'estim_b')), ...
         'the table names a cell that did not clip:\n%s', text);
  assert(~isempty(strfind(estim_study_print(r, 'overview'), 'clipped samples in 4 of 8 cells')), ...
         'the overview does not count the cells that clipped');

  calm = estim_study('widths', 12, 'runs', 2, 'samples', 200, 'workers', 1, 'progress', false);
  assert(~any(calm.clipped(:)), 'the record''s own scales clipped');
  assert(~isempty(strfind(estim_study_print(calm), 'clipped no sample of u, y or w in any cell')), ...
         'the table of a study that did not clip does not say so');
end
