% estim_run on the array sets and options that used to run silently wrong or fail without a
% cause: a NaN in an array the estimator converts runs as -1.0 (as a single call converts it)
% and is said once, naming the argument and element; the query form of the batch entries that
% says which arrays those are; options and signals of the wrong kind refused, naming them.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'common'));   % expect_error

T = 40;
u = sin(0.3 * (1:T)).';
y = cos(0.2 * (1:T)).';

% The layout of every batch entry, as the host builds it.
for name = {'estim_a', 'estim_b', 'estim_c'}
  [args, ~, K] = estim_names(name{1});
  l = feval([name{1} '_run'], 'layout');
  assert(isstruct(l) && isscalar(l), '%s_run(''layout''): not a struct', name{1});
  assert(iscellstr(l.arguments) && isequal(l.arguments, args), '%s: the arguments are not those of the call', name{1});
  assert(islogical(l.converted) && isequal(size(l.converted), [1 K]), '%s: converted is not 1 x %d logical', name{1}, K);
  assert(l.converted(strcmp(args, 'theta')) && ~l.converted(strcmp(args, 'StateVector')), '%s: converted', name{1});
end
expect_error(@() estim_a_run('layout', 1), 'expected', 'estim_a_run:argument');

% The conversion itself is kept: a NaN in lambda and in theta(1) runs as -1.0.
c = estim_setup('estim_a');
c{19} = NaN;
c{14}(1) = NaN;
[c{:}] = estim_a(c{:});
assert(isequal([c{19} c{14}(1)], [-1 -1]), 'a NaN no longer converts to -1.0: %s', mat2str([c{19} c{14}(1)]));

% estim_run says it once, naming the first NaN of the converted arrays in call order, on both
% paths; a NaN in an array kept in doubles (estim_a's noise_variance) or in none, nothing.
c0 = estim_setup('estim_a');
args = estim_names('estim_a');
nan_at = @(c, arg, k) subsasgn(c, substruct('{}', {find(strcmp(args, arg))}, '()', {k}), NaN);
cases = {
  nan_at(nan_at(c0, 'lambda', 1), 'theta', 2),  'argument 14 (theta) holds a NaN at element 2'
  nan_at(c0, 'lambda', 1),                       'argument 19 (lambda) holds a NaN at element 1'
  nan_at(c0, 'noise_variance', 1),               ''
  c0,                                            ''
};
for k = 1:rows(cases)
  for batch = {true, false}
    lastwarn('');
    estim_run('estim_a', cases{k, 1}, u, y, [], 'batch', batch{1});
    [msg, id] = lastwarn();
    if isempty(cases{k, 2})
      assert(~strcmp(id, 'estim:run:nonFiniteState'), 'case %d: warned of %s', k, msg);
    else
      assert(strcmp(id, 'estim:run:nonFiniteState') && ~isempty(strfind(msg, cases{k, 2})), ...
             'case %d (batch %d): warning [%s] %s', k, batch{1}, id, msg);
    end
  end
end

% Options and signals of the wrong kind, each named.
c0 = estim_setup('estim_a');
refused = {
  {u, y, [], 'batch', NaN},       'estim:run:option', '''batch'' must be true, false or ''auto'''
  {u, y, [], 'progress', NaN},    'estim:run:option', '''progress'' must be true, false or ''auto'''
  {u, y, [], 'piece', 0},         'estim:run:option', '''piece'' must be a whole number >= 1'
  {u, y, [], 'piece', -1},        'estim:run:option', '''piece'' must be a whole number >= 1'
  {u, y, [], 'piece', 0.5},       'estim:run:option', '''piece'' must be a whole number >= 1'
  {u, y, [], 'piece', [2 3]},     'estim:run:option', '''piece'' must be a whole number >= 1'
  {@sin, y},                      'estim:run:signal', 'the signal u must be a numeric array'
  {u, {y}},                       'estim:run:signal', 'the signal y must be a numeric array'
  {u, y, struct('w', 1)},         'estim:run:signal', 'the signal w must be a numeric array'
};
for k = 1:rows(refused)
  expect_error(@() estim_run('estim_a', c0, refused{k, 1}{:}), refused{k, 3}, refused{k, 2});
end
