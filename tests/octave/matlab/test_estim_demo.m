% The demo runs headless on a short record, writes its figure, and ranks the estimators as
% its long run does: estim_a close to the double-precision reference, every estimator better
% at 14 bits than at 8. Also: `help` of each plug-in shows its argument list while the call
% still reaches the MEX file.
function test_estim_demo()
  out = fullfile(tempdir(), sprintf('estim_demo_test_%d.png', getpid()));
  if exist(out, 'file')
    delete(out);
  end
  r = estim_demo('figure', out, 'samples', 800, 'widths', [8 14]);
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

  args = {'estim_a', 25; 'estim_b', 31; 'estim_c', 26};
  for i = 1:size(args, 1)
    text = help(args{i, 1});
    assert(~isempty(strfind(text, upper(args{i, 1}))) && ~isempty(strfind(text, 'StateVector')) && ...
           ~isempty(strfind(text, sprintf('%d arguments', args{i, 2}))), 'help %s shows no argument list', args{i, 1});
    assert(exist(args{i, 1}) == 3, '%s resolves to a file other than its MEX file', args{i, 1});
  end
end
