% Without the parallel package a study asked for workers runs in this process, gives the same
% bits, and says so once per study.
function test_study_no_parallel()
  addpath(fullfile(fileparts(mfilename('fullpath')), 'no_parallel'));  % pkg load parallel fails
  assert(exist('parcellfun', 'file') == 0, 'parcellfun is on the path');
  settings = {'estimators', {'estim_a', {}; 'estim_c', {}}, 'widths', [10 14], 'runs', 4, 'samples', 300, ...
              'progress', false};
  lastwarn('');
  shown = evalc('r = estim_study(settings{:}, ''workers'', 3);');
  [~, id] = lastwarn();
  assert(strcmp(id, 'estim:study:noParallel'), 'the warning was %s', id);
  assert(numel(strfind(shown, 'parallel package is not installed')) == 1, 'warned other than once:\n%s', shown);
  assert(strcmp(r.engine, 'local') && r.workers == 1, 'engine %s with %d workers', r.engine, r.workers);
  alone = estim_study(settings{:}, 'workers', 1);
  assert(bits_equal(r.parameter_error, alone.parameter_error), 'the local run differs');
end
