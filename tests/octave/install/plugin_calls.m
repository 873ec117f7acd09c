function out = plugin_calls(suffix)
%PLUGIN_CALLS  The same calls of every plug-in, batch entry and lns_op, for a bit comparison.
%   OUT = PLUGIN_CALLS(SUFFIX) runs NAME SUFFIX (e.g. estim_a_ref for SUFFIX '_ref') for
%   each NAME: 40 steps of each plug-in on a fixed record, the same record through its batch
%   entry, each lns_op operation on a set of words, and each estim_arith_op operation in
%   each kind of arithmetic on a set of numbers. OUT.(NAME) holds every array out.
record = (1:40).';
u = sin(0.7 * record) + 0.3 * cos(2.1 * record);
y = filter([0 1 0.5], [1 -1.5 0.7], u);
out = struct();
for plugin = {'estim_a', 'estim_b', 'estim_c'}
  name = plugin{1};
  c = estim_setup(name, 'y_scale', 8, 'u_scale', 2, 'width', 12);
  start = c;
  step = str2func([name suffix]);
  for t = 1:numel(record)
    c{1} = u(t);  c{2} = y(t);
    [c{:}] = step(c{:});
  end
  out.(name) = c;
  batch = cell(1, numel(c) + 8);
  [batch{:}] = feval([name '_run' suffix], numel(record), start{:}, u, y, []);
  out.([name '_run']) = batch;
end
words = [0 1024 -1024 261120 131072 393216 5 -7 131071 -131073 77777];
ops = {'from_double', [0.99 -3.5 0 1e-30 1e30 NaN]; 'to_double', words; 'sqrt', words; ...
       'unpack', words; 'mul', words; 'div', words; 'add', words; 'sub', words};
lns = cell(size(ops, 1), 2);
op = str2func(['lns_op' suffix]);
for k = 1:size(ops, 1)
  if any(strcmp(ops{k, 1}, {'mul', 'div', 'add', 'sub'}))
    [lns{k, :}] = op(ops{k, 1}, ops{k, 2}, fliplr(ops{k, 2}));
  else
    [lns{k, :}] = op(ops{k, 1}, ops{k, 2});
  end
end
out.lns_op = lns;
arith_op = str2func(['estim_arith_op' suffix]);
kinds = {{'lns'}, {'double'}, {'ideal_lns', 'fraction_bits', 13}, ...
         {'fixed', 'word_bits', 12, 'fraction_bits', 5, 'rounding', 'convergent'}, {'half'}};
numbers = [0.99 -3.5 0 1e-30 1e30 NaN 7.25 -0.1];
arith = cell(numel(kinds), 6, 2);
for k = 1:numel(kinds)
  a = arith_op('make', kinds{k}{:});
  for o = {'add', 'sub', 'mul', 'div'; 1, 2, 3, 4}
    [arith{k, o{2}, :}] = arith_op(a, o{1}, numbers, fliplr(numbers));
  end
  [arith{k, 5, :}] = arith_op(a, 'sqrt', numbers);
  [arith{k, 6, :}] = arith_op(a, 'round', numbers);
end
out.estim_arith_op = arith;
end
