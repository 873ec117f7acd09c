% The demo runs headless on a short record, writes its figure, and ranks the estimators as
% its long run does: estim_a close to the double-precision reference, every estimator better
% at 14 bits than at 8, and in the wider formats of equal total width. Also: `help` of each
% plug-in shows its argument list while the call still reaches the MEX file. The demo leaves
% the session as it found it and shows the forgetting factor that runs.
function test_estim_demo()
  out = fullfile(tempdir(), sprintf('estim_demo_test_%d.png', getpid()));
  if exist(out, 'file')
    delete(out);
  end
  % The session as the demo found it: the generator's state and the gnuplot warning.
  warning('on', 'Octave:gnuplot-graphics');
  rng(7);
  generator = rng();
  toolkit = graphics_toolkit();
  table = evalc('r = estim_demo(''figure'', out, ''samples'', 800, ''widths'', [8 14], ''fraction_bits'', [8 16]);');
  assert(isequal(rng(), generator), 'the demo left the random generator in another state');
  notice = warning('query', 'Octave:gnuplot-graphics');
  assert(strcmp(notice.state, 'on'), 'the demo left the gnuplot warning off');
  assert(strcmp(graphics_toolkit(), toolkit), 'the demo left the graphics toolkit %s', graphics_toolkit());
  assert(~isempty(strfind(table, sprintf('lambda 0.99, which runs as %.5f', r.lambda_effective))) && ...
         abs(r.lambda_effective - 0.9899) < 1e-4, 'the table does not show the effective lambda:\n%s', table);
  % The same seed gives the same record whatever the generator's state before.
  rng(99);
  again = estim_demo('figure', '', 'samples', 800, 'widths', [8 14], 'fraction_bits', [], 'equal_width', false);
  assert(isequal(again.parameter_error, r.parameter_error), 'the demo depends on the state of the generator');
  info = dir(out);
  assert(~isempty(info) && info.bytes > 10000, 'the demo wrote no figure to %s', out);
  delete(out);
  ref = find(strcmp(r.estimators, 'double RLS (reference)'));
  a = find(strncmp(r.estimators, 'estim_a', 7));
  assert(all(r.parameter_error(:, 2) < r.parameter_error(:, 1)), 'every estimator gains from 8 to 14 bits: %s', ...
         mat2str(r.parameter_error, 3));
  assert(all(r.parameter_error(a, 2) < 3 * r.parameter_error(ref, 2)), 'estim_a within 3x the reference at 14 bits: %s', ...
         mat2str(r.parameter_error, 3));
  assert(all(r.parameter_error(:) < 0.05), 'every estimator identifies the system: %s', mat2str(r.parameter_error, 3));
  % Sixteen fraction bits of log leave each estimator less error than eight, and the 19-bit
  % LNS lies between them.
  fb = r.fraction_bits_error;
  assert(isequal(r.fraction_bits, [8 16]) && all(fb(:, 2) < fb(:, 1)) && all(r.fraction_bits_lns < fb(:, 1)) && ...
         all(r.fraction_bits_lns > fb(:, 2)), 'error against fraction bits: %s, lns %s', mat2str(fb, 3), ...
         mat2str(r.fraction_bits_lns, 3));
  assert(~isempty(strfind(table, 'in an ideal LNS of F fraction bits')), 'the table of fraction bits is missing');
  % At equal total width: the 19-bit formats, then the 16-bit ones. More bits of the same format
  % leave every estimator less error: fixed at 19 bits against 16, the float of 12 fraction bits
  % against bfloat16's 7.
  q = r.equal_width;
  fixed = strncmp(q.labels, 'fixed', 5);
  assert(isequal(q.bits, [19 19 19 16 16 16 16]) && isequal(size(q.parameter_error), [5 7]) && ...
         ~isempty(strfind(table, 'arithmetics of equal total width')) && ~isempty(strfind(table, 'float<e6,m12>')), ...
         'the table at equal width:\n%s', table);
  assert(all(q.parameter_error(:, fixed & q.bits == 19) < q.parameter_error(:, fixed & q.bits == 16)) && ...
         all(q.parameter_error(:, strcmp(q.labels, 'float<e6,m12>')) < q.parameter_error(:, strcmp(q.labels, 'bfloat16'))), ...
         'equal width: %s %s', strjoin(q.labels, ' '), mat2str(q.parameter_error, 3));
  % The error budget: the steps from double without a quantizer to the words, per estimator.
  assert(~isempty(strfind(table, 'error budget at 14 bits')) && isequal(size(r.budget.added), [5 3]) && ...
         abs(r.budget.error(3, 1) - 100 * r.unquantized_error) < 1e-12, 'the budget table:\n%s', table);

  args = {'estim_a', 25; 'estim_b', 31; 'estim_c', 26};
  for i = 1:size(args, 1)
    text = help(args{i, 1});
    assert(~isempty(strfind(text, upper(args{i, 1}))) && ~isempty(strfind(text, 'StateVector')) && ...
           ~isempty(strfind(text, sprintf('%d arguments', args{i, 2}))), 'help %s shows no argument list', args{i, 1});
    assert(exist(args{i, 1}) == 3, '%s resolves to a file other than its MEX file', args{i, 1});
  end
end
