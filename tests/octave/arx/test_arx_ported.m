% A script in the form of MATLAB's recursive estimator objects runs with only the
% constructor's name changed and gives the parameters of estim_run with the same settings:
% lambda 0.99 for the first half of the record, then 0.95; after reset the whole record at the
% tuned 0.95.
function test_arx_ported()
  arx_ported_script;
  at = cell2struct(num2cell(1:25), estim_names('estim_a'), 2);
  c = estim_setup('estim_a', 'y_lags', 2, 'u_lags', 2, 'u_delay', 1, 'lambda', 0.99);
  [~, c] = estim_run('estim_a', c, u(1:300), y(1:300), [], 'progress', false);
  c{at.lambda} = 0.95;
  [h, c] = estim_run('estim_a', c, u(301:600), y(301:600), [], 'progress', false);
  p = h.parameters(end, :);  % [b1 b2 -a1 -a2]
  assert(isequal(A, [1, 0 - p(3:4)]) && isequal(B, [0, p(1:2)]) && isequal(copy.Parameters, p), ...
         'the script''s A %s, B %s are not estim_run''s %s', mat2str(A, 5), mat2str(B, 5), mat2str(p, 5));
  assert(isequal(copy.State, c), 'the clone''s array set is not estim_run''s');
  again = estim_setup('estim_a', 'lambda', 0.95);
  h = estim_run('estim_a', again, u, y, [], 'progress', false);
  p = h.parameters(end, :);
  assert(isequal(A2, [1, 0 - p(3:4)]) && isequal(B2, [0, p(1:2)]), ...
         'after reset the script''s A %s, B %s are not estim_run''s at the tuned factor', mat2str(A2, 5), mat2str(B2, 5));
  assert(norm(A - [1 -1.5 0.7]) < 0.02 && norm(B - [0 0.2 0.1]) < 0.02, 'the script identifies A %s, B %s', ...
         mat2str(A, 4), mat2str(B, 4));
end
