% estim_a.mex from octave-cli: the count error, a call with too few arrays, inputs left unchanged,
% outputs equal bit for bit to the in-process harness, and an estimation loop that converges.
tool = fullfile(getenv('ESTIM_BUILD_DIR'), 'tests', 'estim_a', 'estim_a_harness');
a = estim_a_setup(-1, 0.98);
a{1} = 0.7; a{2} = 1.3;
a{10} = [0; -0.4; 0.9]; a{11} = [0; 0.8; -1.1];
out = cell(1, 25);
ends_with = @(text, tail) numel(text) >= numel(tail) && strcmp(text(end - numel(tail) + 1:end), tail);

% The host prefixes the function name to the gateway's text.
ran = true;
try
  [out{1:24}] = estim_a(a{:});
catch err
  ran = false;
  assert(ends_with(err.message, 'Define same output arguments as input arg.'), err.message);
end
assert(~ran, 'a call with 24 outputs for 25 inputs ran');

ran = true;
try
  [out{1:24}] = estim_a(a{1:24});
catch err
  ran = false;
  assert(ends_with(err.message, 'expected 25 input arrays, got 24'), err.message);
end
assert(~ran, 'a call with 24 arrays ran');

% Octave shares array data between copies, so the inputs are kept as bits in arrays of their own.
before = cellfun(@(x) typecast(x(:), 'uint64'), a, 'UniformOutput', false);
[out{1:25}] = estim_a(a{:});
for k = 1:25
  assert(isequal(typecast(a{k}(:), 'uint64'), before{k}), sprintf('input %d was written', k));
end

expected = run_harness_tool(tool, a);
assert(numel(expected) == 25, 'the harness returned %d arrays', numel(expected));
for k = 1:25
  assert(isequal(size(out{k}), size(expected{k})), sprintf('output %d: shape differs from the harness', k));
  assert(isequal(typecast(out{k}(:), 'uint64'), typecast(expected{k}(:), 'uint64')), ...
         sprintf('output %d differs from the harness', k));
end
% A second call from the first one's outputs: state carried through the arrays, still equal.
expected = run_harness_tool(tool, out);
[out{1:25}] = estim_a(out{:});
for k = 1:25
  assert(isequal(typecast(out{k}(:), 'uint64'), typecast(expected{k}(:), 'uint64')), ...
         sprintf('second call: output %d differs from the harness', k));
end

% y(t) = 1.5 y(t-1) - 0.7 y(t-2) + 0.5 u(t-1) + 0.3 u(t-2) + noise; in the normalized units the
% parameters are (0.5/8, 0.3/8, 1.5, -0.7) (inputs clipped at 1, outputs at 8).
truth = [0.5 / 8; 0.3 / 8; 1.5; -0.7];
rand('seed', 7); randn('seed', 7);
for mode = [1 0 -1]
  s = estim_a_setup(mode, 0.99);
  yp = [0 0]; up = [0 0];
  for t = 1:300
    u = 2 * rand() - 1;
    y = 1.5 * yp(1) - 0.7 * yp(2) + 0.5 * up(1) + 0.3 * up(2) + 0.01 * randn();
    yp = [y yp(1)]; up = [u up(1)];
    s{1} = u; s{2} = y;
    [s{1:25}] = estim_a(s{:});
  end
  err = max(abs(s{14}(1:4) - truth));
  printf('mode %2d: theta %s, largest error %.4f\n', mode, mat2str(s{14}(1:4)', 5), err);
  assert(err < 0.01, sprintf('mode %d: theta misses the system by %g', mode, err));
end
