% Contents.m lists every function of the helpers' folder, every plug-in whose help is in
% matlab/mexhelp and every batch entry (whose help the build makes from a template), each with
% the one-line summary of its own help, and nothing else; `help` of the folder shows it (the
% installed package's folder: tests/octave/install).
function test_contents()
  here = fileparts(which('estim_setup'));
  text = fileread(fullfile(here, 'Contents.m'));
  listed = regexp(text, '\n%   (\w+) +- ([^\n]*)', 'tokens');
  listed = vertcat(listed{:});
  entries = fileparts(which('estim_a_run'));
  files = [dir(fullfile(here, '*.m')); dir(fullfile(here, 'mexhelp', '*.m')); dir(fullfile(entries, '*_run.m'))];
  names = {};
  for k = 1:numel(files)
    [~, name] = fileparts(files(k).name);
    if strcmp(name, 'Contents')
      continue
    end
    names{end + 1} = name; %#ok<AGROW>
    first = regexp(fileread(fullfile(files(k).folder, files(k).name)), ...
                   ['%\s*' upper(name) '\s+([^\n]*)'], 'tokens', 'once');
    assert(~isempty(first), '%s has no summary line', files(k).name);
    row = find(strcmp(listed(:, 1), name));
    assert(numel(row) == 1, 'Contents.m lists %s %d times', name, numel(row));
    assert(strcmp(strtrim(listed{row, 2}), strtrim(first{1})), 'Contents.m: %s - %s\n   its help: %s', ...
           name, listed{row, 2}, first{1});
  end
  extra = setdiff(listed(:, 1), names);
  assert(isempty(extra), 'Contents.m lists %s, which has no file', strjoin(extra.', ', '));
  % By the folder's path: Octave's own package named matlab answers `help matlab` here.
  shown = evalc(sprintf('help %s', here));
  assert(~isempty(strfind(shown, 'estim_setup       - First array set')), 'help %s does not show Contents.m', here);
end
