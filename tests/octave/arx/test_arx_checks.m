% What a new user met, made clear: errors with an identifier that say what to do, a NaN that
% runs as -1 told, an object too large for the memory refused with the figure, and the
% object's answers consistent with the helpers'.
function test_arx_checks()
  at = cell2struct(num2cell(1:25), estim_names('estim_a'), 2);
  est = estim_arx([2 2 1], 'OutputScale', 10);

  % Calls and assignments that were silently wrong or unclear.
  refused = {
    % call, message, identifier
    @() step(est),                          'step needs the output sample y',            'estim:arx:arguments';
    @() set_property(est, 'Parameters', 1), ['Parameters is read from the object and cannot be set; ' ...
                                             'what can be set: ForgettingFactor'],        'estim:arx:readOnly';
    @() set_property(est, 'Orders', [1 1 1]), 'what can be set: ForgettingFactor',      'estim:arx:readOnly';
    @() set_property(est, 'Lambda', 0.9),   'no property Lambda; what can be set',       'estim:arx:property';
    @() set_property(est, 'State', {1, 2}), 'estim_a takes an array set of 25 arrays',   'estim:arx:state';
    @() estim_arx([2 2 1e11]),              'GB',                                        'estim:setup:memory';
    @() estim_arx([2 2 1], 'Width', 15),    '14 bits is its finest grid',                'estim:setup:width';
    @() estim_arx([2 2 1], 'Arithmetic', 'exact'), 'estim_arx: ''Arithmetic'' must be',  'estim:run:option';
    @() estim_arx([2 2 1], 'FractionBits', 12), '''FractionBits'' applies to the arithmetic ''ideal_lns''', ...
                                                                                         'estim:run:option';
  };
  for i = 1:size(refused, 1)
    expect_error(refused{i, :});
  end
  % The memory refusal gives the figure: [2 2 1e11] makes a line of 1e11 samples, 800 GB.
  try
    estim_arx([2 2 1e11]);
  catch err
    assert(~isempty(strfind(err.message, 'about 800 GB')) && ~isempty(strfind(err.message, 'dead time (''nk'')')), ...
           'the memory figure, in the object''s names: %s', err.message);
  end

  % The plug-ins' output-count error keeps its text, under an identifier of its own.
  for name = {'estim_a', 'estim_b', 'estim_c'}
    c = estim_setup(name{1});
    try
      z = feval(name{1}, c{:}); %#ok<NASGU>
      error('test:none', '%s: a call with one output passed', name{1});
    catch err
      assert(strcmp(err.identifier, [name{1} ':outputCount']) && ...
             ~isempty(strfind(err.message, 'Define same output arguments as input arg.')), ...
             '%s: %s (%s)', name{1}, err.message, err.identifier);
    end
  end

  % A NaN that the plug-ins would run as -1 is told where the object takes a state, and NaN
  % initial values are refused; a NaN sample warns in a step as in a record.
  c = estim_setup('estim_a', 'y_scale', 10);
  c{at.theta}(1) = NaN;
  expect_warning(@() estim_arx(c), 'estim:run:nonFiniteState');
  expect_warning(@() set_property(est, 'State', c), 'estim:run:nonFiniteState');
  expect_warning(@() step(estim_arx([2 2 1]), NaN, 1), 'estim:run:nonFinite');
  expect_warning(@() step(estim_arx([2 2 1], 'Arithmetic', 'double'), NaN, 1), 'estim:run:nonFinite');
  expect_error(@() estim_arx([2 2 1], 'InitialParameterCovariance', NaN), 'finite', 'estim:arx:initial');
  expect_error(@() estim_arx([2 2 1], 'InitialDiagonal', NaN), 'estim_arx: ''InitialDiagonal'' must be finite', ...
               'estim:setup:prior');

  % Consistent with the helpers: a plug-in name in any case, widths 0 .. 14 as the help says,
  % no -0 in the polynomials shown, and methods that are the object's calls, not internals.
  assert(strcmp(estim_arx('ESTIM_B', [2 2 1]).Algorithm, 'estim_b'), 'estim_arx(''ESTIM_B'', ...) as estim_setup');
  assert(estim_arx([2 2 1], 'Width', 0).State{at.RegressorWork}(end) == 0, 'Width 0 is accepted');
  assert(~isempty(strfind(help('estim_arx'), 'word length in bits, 0 .. 14')), 'the help gives the widths 0 .. 14');
  shown = evalc('disp(estim_arx([2 2 1]))');
  assert(~isempty(strfind(shown, 'A = [1 0 0]')) && isempty(strfind(shown, '-0')), 'disp shows %s', shown);
  listed = methods(est);
  internal = setdiff(listed, {'estim_arx', 'step', 'reset', 'clone', 'release', 'isLocked', 'disp', 'settings', ...
                              'subsref', 'subsasgn', 'delete'});
  assert(isempty(internal), 'methods lists %s', strjoin(internal(:).', ', '));

  % With the helpers alone on the path, estim_setup says how to put lns_op there.
  mex_dir = fileparts(which('lns_op'));
  rmpath(mex_dir);
  back = onCleanup(@() addpath(mex_dir));
  expect_error(@() estim_setup('estim_a'), 'addpath(''build/mex'') after make demo, or build them with estim_build', ...
               'estim:setup:lnsOp');
end

function set_property(obj, name, value)
obj.(name) = value;
end

function expect_warning(call, identifier)
lastwarn('');
evalc('call();');  % the warning's text stays out of the log; lastwarn keeps its identifier
[~, id] = lastwarn();
assert(strcmp(id, identifier), 'expected the warning %s, got "%s"', identifier, id);
end
