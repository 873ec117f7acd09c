% What the helpers read from the batch entries' layout: the StateVector field names (estim_setup
% writes each setting at its named element), the arithmetics and their parameter ranges (the
% option checks of estim_run and estim_study take exactly those), and a clear error, naming how to
% build it, when the batch entry is not on the path; the entries' help texts beside them.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'common'));   % expect_error

% The StateVector by name: each setting lands at the element the plug-in reads it from (a field
% list out of order would put u_lags where the plug-in reads y_lags, and its own check would not
% see it when both are valid).
settings = {
  'estim_a', {'u_lags', 2, 'y_lags', 3, 'u_delay', 1, 'forgetting_mode', 'computed'}, ...
             struct('u_lags', 2, 'y_lags', 3, 'u_delay', 1, 'forgetting_mode', 1, 'regressor_length', 6)
  'estim_b', {'u_lags', 1, 'y_lags', 2, 'extract_period', 4}, ...
             struct('u_lags', 1, 'y_lags', 2, 'extract_period', 4, 'regressor_length', 4)
  'estim_c', {'u_lags', 3, 'y_lags', 1, 'error_select', 1}, ...
             struct('u_lags', 3, 'y_lags', 1, 'error_select', 1, 'regressor_length', 5)
};
for k = 1:size(settings, 1)
  name = settings{k, 1};
  l = feval([name '_run'], 'layout');
  [args, fields] = estim_names(name);
  assert(isequal(fields, l.state_fields), '%s: estim_names'' fields are not the layout''s', name);
  c = estim_setup(name, settings{k, 2}{:});
  sv = c{strcmp(args, 'StateVector')};
  assert(numel(sv) == numel(l.state_fields), '%s: %d StateVector elements for %d fields', name, numel(sv), ...
         numel(l.state_fields));
  want = settings{k, 3};
  for f = fieldnames(want).'
    got = sv(strcmp(l.state_fields, f{1}));
    assert(isequal(got, want.(f{1})), '%s: StateVector field %s holds %s, expected %d', name, f{1}, ...
           mat2str(got), want.(f{1}));
  end
  [c{:}] = feval(name, c{:});  % the plug-in takes the set
end

% The arithmetics: estim_run takes each by its name and each parameter over exactly its range
% (whole numbers with the arithmetic's others at the same end of theirs, so that a bound one sets
% on another holds), a choice by name or number; estim_study takes {name, values} of the first
% parameter and the name alone at its default.
l = estim_a_run('layout');
c = estim_setup('estim_a');
run = @(varargin) estim_run('estim_a', c, zeros(4, 1), zeros(4, 1), [], 'progress', false, varargin{:});
assert(strcmp(l.arithmetics(1).name, 'lns'), 'the plug-ins'' own arithmetic is not first');
for a = l.arithmetics
  h = run('arithmetic', a.name, 'monitor', true);
  assert(strcmp(h.monitor.arithmetic, a.name), 'the monitor of a run in %s says %s', a.name, h.monitor.arithmetic);
  if isempty(a.parameters)
    continue
  end
  whole = a.parameters(strcmp({a.parameters.kind}, 'integer'));
  for p = a.parameters
    others = whole(~strcmp({whole.name}, p.name));
    at_min = reshape([{others.name}; {others.min}], 1, []);
    at_max = reshape([{others.name}; {others.max}], 1, []);
    switch p.kind
      case 'choice'
        for k = 1:numel(p.choices)
          run('arithmetic', a.name, p.name, p.choices{k});
          run('arithmetic', a.name, p.name, k);
        end
        expect_error(@() run('arithmetic', a.name, p.name, numel(p.choices) + 1), p.choices{end}, 'estim:run:option');
        expect_error(@() run('arithmetic', a.name, p.name, 'none'), p.choices{1}, 'estim:run:option');
      case 'logical'
        run('arithmetic', a.name, p.name, true);
        run('arithmetic', a.name, p.name, 0);
        expect_error(@() run('arithmetic', a.name, p.name, 2), 'true or false', 'estim:run:option');
      otherwise
        run('arithmetic', a.name, at_min{:}, p.name, p.min);
        run('arithmetic', a.name, at_max{:}, p.name, p.max);
        range = sprintf('from %d to %d', p.min, p.max);
        expect_error(@() run('arithmetic', a.name, p.name, p.max + 1), range, 'estim:run:option');
        expect_error(@() run('arithmetic', a.name, p.name, p.min - 1), range, 'estim:run:option');
    end
    expect_error(@() run(p.name, p.default), sprintf('''%s''', a.name), 'estim:run:option');
    expect_error(@() run(p.name, p.default), 'applies to the arithmetic', 'estim:run:option');
  end
  p = a.parameters(1);
  expect_error(@() estim_study('arithmetics', {{a.name, p.max + 1}}, 'seeds', 1, 'samples', 10), ...
               sprintf('%d .. %d', p.min, p.max), 'estim:study:arithmetic');
end
expect_error(@() run('arithmetic', 'quad'), ['''' strjoin({l.arithmetics.name}, ''', ''') ''''], 'estim:run:option');

% The help texts of the batch entries in build/mex, made from one template by the build.
expect_entry_help(fileparts(which('estim_a_run')));

% Without the batch entries on the path the helpers cannot name a plug-in's arguments: they say
% how to build them (a fresh session: the layouts a session read are kept).
mex_dir = fileparts(which('estim_a_run'));
clear functions
rmpath(mex_dir);
back = onCleanup(@() addpath(mex_dir));
expect_error(@() estim_names('estim_b'), 'estim_b_run, the batch entry built beside the plug-in estim_b, is not on the path', ...
             'estim:layout:missing');
expect_error(@() estim_setup('estim_a'), 'build them with estim_build', 'estim:layout:missing');
