function expect_entry_help(folder)
%EXPECT_ENTRY_HELP  Each batch entry NAME_run in FOLDER has its help text beside it, made whole
%   from the one template: no placeholder left, its own name and plug-in, its own number of
%   arrays (as its layout query counts them) and the fields of that query.
for plugin = {'estim_a', 'estim_b', 'estim_c'}
  entry = [plugin{1} '_run'];
  file = fullfile(folder, [entry '.m']);
  assert(exist(file, 'file') == 2, 'no help text beside %s in %s', entry, folder);
  text = fileread(file);
  left = regexp(text, '@[A-Z_]+@', 'match');
  assert(isempty(left), 'the help of %s keeps %s', entry, strjoin(unique(left), ' '));
  l = feval(entry, 'layout');
  K = numel(l.arguments);
  shown = help(entry);
  facts = {upper(entry), sprintf('Runs T steps of %s on the 1x%d array set', upper(plugin{1}), K), ...
           sprintf('c = out(1:%d);', K), sprintf('estim_setup(''%s''', plugin{1}), 'state_fields', 'arithmetics'};
  for f = facts
    assert(~isempty(strfind(shown, f{1})), 'help %s does not say "%s"', entry, f{1});
  end
end
end
