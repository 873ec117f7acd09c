% make demo in a copy of the source tree as a fresh clone has it: the build's messages stay in
% a log, so the table comes within a few lines and the figure's path ends it; build/mex then
% holds every plug-in, batch entry and lns_op, each giving the bits of this build's, and no
% help file without its MEX file; a
% failing demo ends make with a failure status.
function test_make_demo()
  root = fileparts(fileparts(fileparts(fileparts(mfilename('fullpath')))));
  tree = fresh_tree(root);
  cleanup = onCleanup(@() rmdir(tree, 's'));
  build = fullfile(tree, 'build');
  make = sprintf('make --no-print-directory -C ''%s'' BUILD=''%s'' JOBS=4', tree, build);

  [status, out] = system(sprintf('%s demo DEMO_SETTINGS="''samples'', 300, ''widths'', [10 14]" 2>&1', make));
  assert(status == 0, 'make demo failed:\n%s', out);
  lines = strsplit(out, "\n");
  table = find(~cellfun(@isempty, strfind(lines, 'Identification of')), 1);
  assert(~isempty(table) && table <= 6, 'make demo printed %d lines before the table:\n%s', table - 1, out);
  assert(isempty(strfind(out, 'Entering directory')), 'make demo printed make''s directory messages:\n%s', out);
  % The table and the figure's path end it: not the numbers behind the table. (Some builds of
  % Octave 7 print "error: ignoring const execution_exception& while preparing to exit" on
  % stderr as they exit, whatever ran.)
  shown = lines(~cellfun(@isempty, strtrim(lines)) & cellfun(@isempty, strfind(lines, 'while preparing to exit')));
  assert(strncmp(shown{end}, 'figure: ', 8) && isempty(strfind(out, 'ans =')), ...
         'make demo printed more than the table and the figure''s path:\n%s', out);

  mex_dir = fullfile(build, 'mex');
  names = {'estim_a', 'estim_a_run', 'estim_b', 'estim_b_run', 'estim_c', 'estim_c_run', 'lns_op', ...
           'estim_arith_op'};
  for k = 1:numel(names)
    assert(isfile(fullfile(mex_dir, [names{k} '.mex'])), 'make demo did not build %s', names{k});
  end
  help_files = dir(fullfile(mex_dir, '*.m'));
  for k = 1:numel(help_files)
    [~, name] = fileparts(help_files(k).name);
    assert(isfile(fullfile(mex_dir, [name '.mex'])), '%s stands without its MEX file', help_files(k).name);
  end

  % Every MEX file of the demo's folder runs and gives the bits of this build's.
  ref = fullfile(tree, 'reference');
  mkdir(ref);
  for k = 1:numel(names)
    copyfile(fullfile(mex_dir, [names{k} '.mex']), fullfile(ref, [names{k} '_demo.mex']));
  end
  addpath(ref);
  got = plugin_calls('_demo');
  want = plugin_calls('');
  for k = 1:numel(names)
    same_bits(got.(names{k}), want.(names{k}), names{k});
  end

  [status, out] = system(sprintf('%s demo DEMO_SETTINGS="''no_such_setting'', 1" 2>&1', make));
  assert(status ~= 0 && ~isempty(strfind(out, 'unknown setting')), ...
         'make demo with a failing demo ended with status %d:\n%s', status, out);
end
