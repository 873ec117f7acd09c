% lns_op in Octave: worked examples of each operation (word and status together), the shape of
% the results, scalar operands, one output only, refused calls and the help text.
function test_lns_op()
  % No comment-only file of the same name on the path may stand in for the MEX file.
  assert(strcmp(which('lns_op')(end-3:end), '.mex'), 'lns_op resolves to %s', which('lns_op'));

  Z = 131072; INV = 393216;
  cases = {
    % op, a, b ([] for one operand), w, s
    'from_double', [1 -1 3 10 0.1 1e30], [], [0 -262144 1623 3402 258742 102050], [0 1 0 0 0 0];
    'from_double', [0 -0 2^128 -2^128 Inf -Inf], [], [Z Z 131071 -131073 131071 -131073], [2 2 4 5 4 5];
    'from_double', [2^-129 -2^-129 NaN], [], [Z Z -262144], [6 7 1];
    'to_double', [Z INV 0 -262144 1024 -1024 523264 -0], [], [0 0 1 -1 2 -0.5 -0.5 1], [2 3 0 1 0 1 1 0];
    'unpack', [-131071 Z INV 261120 524287], [], [-131071 Z INV -1024 -1], [1 2 3 0 1];
    'pack', [131071 -5 5 -1 77], [5 1 1 0 6], [-131073 -5 -262139 262143 Z], [5 1 1 0 6];
    'pack', [Z INV NaN -Inf], [2 3 6 2], [Z INV Z Z], [2 3 6 2];
    'MUL', 1024, 1024, 2048, 0;
    'From_Double', 2, [], 1024, 0;
    'mul', [1024 -262144 -262144 131071 -131073 131144 131073], [1024 -262144 0 1 1 -71 262143], ...
           [2048 0 -262144 131071 -131073 -131071 Z], [0 0 1 4 5 1 6];
    'div', [Z 5 Z INV 5], [Z Z 5 Z 7], [INV INV Z INV 262142], [3 3 2 3 0];
    'sqrt', [3 262141 261120 -5 Z INV], [], [1 262142 261632 INV Z INV], [0 0 0 3 2 3];
    'add', [0 1024 1623 0 -262144 3402 258742], [0 0 -260521 -1024 261120 -258898 259766], ...
           [1024 1623 Z 261120 -1024 4 260365], [0 0 2 0 1 0 0];
    'add', [0 100 131071 -131073 Z INV], [241664 -245660 131071 -131073 -262139 Z], ...
           [0 -245660 131071 -131073 -262139 INV], [0 1 4 5 1 3];
    'sub', [1024 0 1623 0 6803 131073 131074], [0 1024 1623 262143 0 131074 131073], ...
           [0 -262144 Z 251362 6788 Z Z], [0 1 2 0 0 7 6];
    'sub', [Z Z -7 Z], [-262139 5 Z Z], [5 -262139 -7 Z], [0 1 1 2];
  };
  for i = 1:rows(cases)
    [op, a, b, w_exp, s_exp] = cases{i, :};
    if isempty(b)
      [w, s] = lns_op(op, a);
    else
      [w, s] = lns_op(op, a, b);
    end
    assert(isequal(w, w_exp), '%s case %d: w = %s, expected %s', op, i, mat2str(w), mat2str(w_exp));
    assert(isequal(s, s_exp), '%s case %d: s = %s, expected %s', op, i, mat2str(s), mat2str(s_exp));
  end
  assert(~any(signbit(lns_op('to_double', [Z INV]))), 'zero and invalid words give +0.0');

  % Shapes: the results take the array's size; a scalar operand is repeated.
  m = reshape([0 -1024 241664 -262144], 2, 1, 2);
  [w, s] = lns_op('add', 0, m);
  assert(isequal(size(w), [2 1 2]) && isequal(size(s), [2 1 2]), 'size follows the array operand');
  assert(isequal(w(:)', [1024 261120 0 Z]) && isequal(s(:)', [0 0 0 2]), 'scalar a repeated');
  assert(isequal(lns_op('sub', [1024; 6803], 0), [0; 6788]), 'scalar b repeated');
  assert(isequal(size(lns_op('mul', zeros(0, 3), 5)), [0 3]), 'empty array with a scalar');
  assert(isequal(lns_op('from_double', lns_op('to_double', [0 1623 -1024 131073])), [0 1623 -1024 131073]), ...
         'words survive the round trip');
  w = lns_op('add', 0, 0);
  assert(w == 1024, 'one output');

  % Refused calls: the message names what is wrong.
  refused = {
    {'frobnicate', 1}, 'unknown operation ''frobnicate''';
    {'add', 1}, 'operation ''add'' takes 3 arguments (op, a, b), got 2';
    {'sqrt', 1, 2}, 'operation ''sqrt'' takes 2 arguments (op, a), got 3';
    {5, 1}, 'argument 1 (op) must be a character string';
    {'to_double', int32(5)}, 'argument 2 (a) must be a real double array';
    {'mul', 1, single(2)}, 'argument 3 (b) must be a real double array';
    {'add', 1 + 2i, 1}, 'argument 2 (a) must be a real double array';
    {'sqrt', sparse(1)}, 'argument 2 (a) must be a real double array';
    {'add', [1 2 3], [1; 2; 3]}, 'arguments 2 (a) and 3 (b) must have the same size or one must be a scalar; got 1x3 and 3x1';
    {}, 'no arguments';
    {'to_double', [NaN Inf 1e10 2^31]}, 'argument 2 (a), element 1: NaN is not a word; expected an integer 0 .. 524287';
    {'to_double', [0 2^31]}, 'argument 2 (a), element 2: 2147483648 is not a word';
    {'add', [0 1023.5], 0}, 'argument 2 (a), element 2: 1023.5 is not a word';
    {'mul', 0, [1 2; 3 NaN]}, 'argument 3 (b), element 4: NaN is not a word';
    {'sqrt', -131072}, 'element 1: -131072 is not a word';
    {'pack', [131077 1e6 NaN 5], [0 0 0 9]}, 'argument 2 (a), element 1: 131077 is not a log for status 0; expected an integer -131071 .. 131071';
    {'pack', [5 5 5 5], [0 0 0 9]}, 'argument 3 (b), element 4: 9 is not a status; expected an integer 0 .. 7';
    {['add' char(0)], 0, 0}, 'argument 1 (op): the name holds a NUL character (character 4)';
    {['a'; 'd'; 'd'], 0, 0}, 'argument 1 (op) must be a character string';
  };
  for i = 1:rows(refused)
    [args, expected] = refused{i, :};
    try
      lns_op(args{:});
      error('test:missed', 'call %d was accepted, expected: %s', i, expected);
    catch err
      assert(~strcmp(err.identifier, 'test:missed'), err.message);
      assert(~isempty(strfind(err.message, expected)), 'call %d: message "%s", expected "%s"', i, err.message, expected);
      assert(strcmp(err.identifier, 'lns_op:argument'), 'call %d: identifier "%s"', i, err.identifier);
    end
  end
  try
    [a, b, c] = lns_op('add', 1, 1);
    error('test:missed', 'three outputs accepted');
  catch err
    assert(~isempty(strfind(err.message, 'at most 2 outputs (w, s), got 3')), err.message);
  end

  % Names of any length are read whole and refused without being echoed: the message is the same
  % clean text every time, whatever the host would have left in a fixed buffer.
  for n = [64 200 1e5]
    name = repmat('q', 1, n);
    expected = sprintf(['argument 1 (op): unknown operation (a text of %d characters, not shown); ' ...
                        'expected one of from_double'], n);
    for attempt = 1:2
      try
        lns_op(name, 1);
        error('test:missed', 'a name of %d characters was accepted', n);
      catch err
        assert(~strcmp(err.identifier, 'test:missed'), err.message);
        assert(~isempty(strfind(err.message, expected)), 'name of %d characters: message "%s"', n, err.message);
        assert(all(err.message >= 32 & err.message <= 126), 'name of %d characters: unprintable message', n);
      end
    end
  end

  % The help text comes from the .m file beside the MEX file.
  text = evalc('help lns_op');
  assert(~isempty(strfind(text, '[w, s] = lns_op(op, a, b)')), 'help lns_op: %s', text);
end
