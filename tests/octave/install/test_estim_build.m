% estim_build in a copy of the source tree as a fresh clone has it: without a folder it builds
% into a default of its own, which it prints, and puts first on the path; every plug-in,
% batch entry and lns_op gets its help beside it and gives the bits of the CMake build.
function test_estim_build()
  root = fileparts(fileparts(fileparts(fileparts(mfilename('fullpath')))));
  tree = fresh_tree(root);
  cleanup = onCleanup(@() rmdir(tree, 's'));
  ref = reference_copies(fullfile(getenv('ESTIM_BUILD_DIR'), 'mex'), tree);
  addpath(ref);
  addpath(fullfile(tree, 'matlab'));  % the copy's helpers and estim_build, ahead of the tree's

  printed = evalc('[folder, built] = estim_build();');
  expected = fullfile(tree, 'build', 'estim_build');
  assert(strcmp(folder, expected), 'estim_build built into %s, not its default %s', folder, expected);
  assert(~isempty(strfind(printed, expected)), 'estim_build did not print its default folder: %s', printed);
  names = {'estim_a', 'estim_a_run', 'estim_b', 'estim_b_run', 'estim_c', 'estim_c_run', 'lns_op', ...
           'estim_arith_op'};
  assert(isequal(sort(built), sort(names)), 'estim_build built %s', strjoin(built, ', '));
  for k = 1:numel(names)
    assert(exist(fullfile(folder, [names{k} '.m']), 'file') == 2, 'no help beside %s', names{k});
    assert(strcmp(fileparts(which(names{k})), folder), '%s resolves to %s', names{k}, which(names{k}));
    text = help(names{k});
    assert(~isempty(strfind(text, upper(names{k}))), 'help %s does not show its help text', names{k});
  end
  expect_entry_help(folder);  % made from the template by estim_build itself

  got = plugin_calls('');
  want = plugin_calls('_ref');
  for k = 1:numel(names)
    same_bits(got.(names{k}), want.(names{k}), names{k});
  end

  % Refused settings name what was expected.
  expect_error(@() estim_build(tree, 'sources', fullfile(tree, 'matlab')), 'source tree');
  expect_error(@() estim_build(tree, 'jobs', 4), 'settings are');
end

function ref = reference_copies(mex_dir, tree)
% The CMake build's MEX files under other names (NAME_ref.mex), so that both builds are
% on the path at once: a MEX file's function is the file's name.
ref = fullfile(tree, 'reference');
mkdir(ref);
listing = dir(fullfile(mex_dir, '*.mex'));
for k = 1:numel(listing)
  [~, name] = fileparts(listing(k).name);
  copyfile(fullfile(mex_dir, listing(k).name), fullfile(ref, [name '_ref.mex']));
end
end
