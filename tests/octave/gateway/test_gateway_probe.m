% The gateway in Octave: the probe plug-in bit for bit against its harness tool, step after
% step; the count error; rejected arguments; complex and empty arrays; inputs never written.
tool = fullfile(getenv('ESTIM_BUILD_DIR'), 'tests', 'gateway', 'gateway_probe_tool');
payload_nan = typecast(uint32([hex2dec('BEEF'), hex2dec('7FF80000')]), 'double');
neg_nan = typecast(uint32([1, hex2dec('FFF80000')]), 'double');

% Several steps, each output fed back, with extra arrays passed through.
in = [probe_inputs(), {[payload_nan, -0; neg_nan, Inf], zeros(0, 3)}];
for t = 1:5
  in{1} = 0.5 * t - 1;
  in{2} = sin(t);
  in{3} = -0.25 * t;
  given = in;
  out = cell(1, numel(in));
  [out{:}] = gateway_probe(in{:});
  expected = run_harness_tool(tool, in);
  for k = 1:numel(in)
    if ~bits_equal(out{k}, expected{k})
      error('step %d: output %d differs from the harness', t, k);
    end
    if ~bits_equal(in{k}, given{k})
      error('step %d: input %d was written', t, k);
    end
  end
  if ~bits_equal(out{17}, in{17}) || ~isequal(size(out{18}), [0, 3])
    error('step %d: extra arrays not passed through unchanged', t);
  end
  in = out;
end
first = probe_inputs();
if out{15}(5) == first{15}(5)
  error('the u_line position did not move');
end

% The count error.
in = probe_inputs();
expect_error_ending(@() gateway_probe_outputs(in, 15), 'Define same output arguments as input arg.');
expect_error_ending(@() gateway_probe_outputs(in, 17), 'Define same output arguments as input arg.');
try
  gateway_probe_outputs(in, 15);
catch err
  assert(strcmp(err.identifier, 'probe:outputCount'), 'the count error comes under %s', err.identifier);
end

% Rejected arguments name their position.
short = in(1:15);
expect_error_ending(@() gateway_probe_outputs(short, 15), 'probe: expected 16 input arrays, got 15');
bad = in;
bad{2} = single(1);
expect_error_ending(@() gateway_probe_outputs(bad, 16), ...
             'probe: argument 2 (y_new) is not a double array; expected a full double array');
bad = in;
bad{11} = sparse([1; 2]);
expect_error_ending(@() gateway_probe_outputs(bad, 16), ...
             'probe: argument 11 (y_line) is a sparse array; expected a full double array');
bad = [in, {int8(3)}];
expect_error_ending(@() gateway_probe_outputs(bad, 17), ...
             'probe: argument 17 (extra) is not a double array; expected a full double array');
bad = in;
bad{11} = 1;
expect_error_ending(@() gateway_probe_outputs(bad, 16), ...
             'probe: argument 11 (y_line) has 1 elements, needs y_length = 2 (StateVector element 5)');
bad = in;
bad{15}(4) = NaN;
expect_error_ending(@() gateway_probe_outputs(bad, 16), ...
             'probe: argument 15 (StateVector) element 3 (u_length) is NaN, needs an integer in the 32-bit range');

% A complex argument is accepted and only its real part copied.
cplx = in;
cplx{14} = complex(2, 5);
cplx{12} = complex(0.5, -1);
out = cell(1, 16);
[out{:}] = gateway_probe(cplx{:});
expected = run_harness_tool(tool, in);
for k = 1:16
  if ~isreal(out{k}) || ~bits_equal(out{k}, expected{k})
    error('complex arguments: output %d is not the step on the real parts', k);
  end
end
disp('gateway probe: all checks passed');
