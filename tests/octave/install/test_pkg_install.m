% The Octave package: make dist in a copy of the source tree as a fresh clone has it writes a
% tarball that pkg install accepts (into a temporary prefix, with package lists of its own).
% Once loaded, every plug-in, batch entry and lns_op resolves to the package's MEX file with
% its help beside it and gives the bits of the CMake build; pkg describe, help of the package's
% name and lookfor answer; a short identification and the demo run; pkg uninstall removes it all.
function test_pkg_install()
  root = fileparts(fileparts(fileparts(fileparts(mfilename('fullpath')))));
  tree = fresh_tree(root);
  cleanup = onCleanup(@() rmdir(tree, 's'));
  ref = fullfile(tree, 'reference');
  mkdir(ref);
  listing = dir(fullfile(getenv('ESTIM_BUILD_DIR'), 'mex', '*.mex'));
  for k = 1:numel(listing)
    [~, name] = fileparts(listing(k).name);
    copyfile(fullfile(listing(k).folder, listing(k).name), fullfile(ref, [name '_ref.mex']));
  end
  addpath(ref);

  [status, out] = system(sprintf('make -s -C ''%s'' dist BUILD=''%s'' 2>&1', tree, fullfile(tree, 'build')));
  assert(status == 0, 'make dist failed:\n%s', out);
  tarball = strtrim(out);
  assert(exist(tarball, 'file') == 2, 'make dist printed %s, which is no file', tarball);

  prefix = fullfile(tree, 'prefix');
  % Lists of its own, local and global (pkg installs globally when run as root), so that the
  % user's and the system's package lists are never touched.
  pkg('prefix', prefix, prefix);
  pkg('local_list', fullfile(tree, 'local_packages'));
  pkg('global_list', fullfile(tree, 'global_packages'));
  rmpath(fullfile(root, 'matlab'));  % the package's helpers, not the tree's
  rmpath(fullfile(getenv('ESTIM_BUILD_DIR'), 'mex'));
  said = evalc('pkg(''install'', ''-local'', tarball)');
  assert(~isempty(regexp(said, 'compiling the MEX files estim_a, estim_a_run, .*lns_op', 'once')), ...
         'pkg install did not say what it compiles:\n%s', said);
  pkg('load', 'lns_rls');
  % What a new user asks of a loaded package: its description, its overview and the words
  % they search for.
  described = evalc('pkg(''describe'', ''lns_rls'')');
  assert(~isempty(strfind(described, 'U-D factorized RLS')) && ~isempty(strfind(described, 'octave >= 7')), ...
         'pkg describe: %s', described);
  overview = evalc('help lns_rls');
  assert(~isempty(strfind(overview, 'estim_setup       - First array set')), 'help lns_rls: %s', overview);
  words = {'recursive', 'least squares', 'forgetting', 'lattice', 'QR', 'logarithmic'};
  for k = 1:numel(words)
    found = lookfor(words{k});
    assert(any(strcmp(found, 'lns_rls')), 'lookfor %s finds %s', words{k}, strjoin(found.', ' '));
  end
  assert(any(strcmp(lookfor('recursive'), 'estim_c')), 'lookfor recursive misses estim_c');
  names = {'estim_a', 'estim_a_run', 'estim_b', 'estim_b_run', 'estim_c', 'estim_c_run', 'lns_op', ...
           'estim_arith_op'};
  for k = 1:numel(names)
    where = which(names{k});
    assert(strncmp(where, prefix, numel(prefix)) && exist(names{k}) == 3, '%s resolves to %s', names{k}, where);
    assert(exist(fullfile(fileparts(where), [names{k} '.m']), 'file') == 2, 'no help beside %s', where);
  end
  expect_entry_help(fileparts(which('estim_a_run')));  % made from the template at install time
  assert(strncmp(which('estim_setup'), prefix, numel(prefix)), 'estim_setup is not the package''s');
  folder = regexprep(fileparts(which('estim_setup')), '.*[/\\]', '');  % NAME-VERSION
  shown = evalc(sprintf('help %s', folder));
  assert(~isempty(strfind(shown, 'estim_build       - Builds every plug-in')), 'help %s lists no functions', folder);

  got = plugin_calls('');
  want = plugin_calls('_ref');
  for k = 1:numel(names)
    same_bits(got.(names{k}), want.(names{k}), names{k});
  end

  % A short identification and the demo, from the package alone.
  u = sin(0.37 * (1:400).') + 0.5 * sin(1.3 * (1:400).');
  y = filter([0 1 0.5], [1 -1.5 0.7], u);
  h = estim_run('estim_a', estim_setup('estim_a', 'y_scale', 20, 'u_scale', 2), u, y);
  assert(norm(h.parameters(end, :) - [1 0.5 1.5 -0.7]) < 0.05, 'estim_a from the package identifies %s', ...
         mat2str(h.parameters(end, :), 3));
  r = estim_demo('figure', '', 'samples', 300, 'widths', [10 14]);
  assert(all(r.parameter_error(:) < 0.2), 'the demo from the package: %s', mat2str(r.parameter_error, 3));

  pkg('unload', 'lns_rls');
  pkg('uninstall', '-local', 'lns_rls');
  assert(~exist(fullfile(prefix, folder), 'dir'), 'pkg uninstall left %s', fullfile(prefix, folder));
  installed = cellfun(@(p) p.name, pkg('list'), 'UniformOutput', false);
  assert(~any(strcmp(installed, 'lns_rls')), 'pkg uninstall left the package in the list');
end
