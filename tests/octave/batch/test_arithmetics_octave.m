% estim_run in the arithmetics through the batch entries: the default is the plug-ins'
% LNS bit for bit, every estimator in double and in wide ideal LNS words lands nearer the double
% result than the 19-bit LNS does, the array set continues from one arithmetic in another, and
% misused options are refused before anything runs.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'matlab'));   % arx_record
addpath(fullfile(here, '..', 'common'));   % expect_error

[u, y] = arx_record(1500, 0.02, 11);
flat = @(cc) cell2mat(cellfun(@(x) x(:), cc(:), 'UniformOutput', false));
last_quarter = @(h) mean(h.parameters(end - 374:end, :), 1);
distance = @(a, b) norm(a - b) / norm(b);
for name = {'estim_a', 'estim_b', 'estim_c'}
  name = name{1};
  c0 = estim_setup(name, 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14, 'lambda', 0.995);
  [h_lns, c_lns] = estim_run(name, c0, u, y, []);
  [h_named, c_named] = estim_run(name, c0, u, y, [], 'arithmetic', 'lns');
  assert(isequal(flat(c_named), flat(c_lns)) && isequal(h_named.theta, h_lns.theta), ...
         '%s: ''lns'' is not the plug-in''s own arithmetic', name);

  h_double = estim_run(name, c0, u, y, [], 'arithmetic', 'double');
  reference = last_quarter(h_double);
  off = @(h) distance(last_quarter(h), reference);
  off_lns = off(h_lns);
  off_8 = off(estim_run(name, c0, u, y, [], 'arithmetic', 'ideal_lns', 'fraction_bits', 8));
  off_16 = off(estim_run(name, c0, u, y, [], 'arithmetic', 'ideal_lns', 'fraction_bits', 16));
  printf('%s: parameters off the double run by %.2e (lns), %.2e (F = 8), %.2e (F = 16)\n', ...
         name, off_lns, off_8, off_16);
  assert(all(isfinite(reference)), '%s: the double run diverged', name);
  assert(off_16 < off_8 && off_16 < off_lns, '%s: 16 fraction bits are not nearer double than 8 or lns', name);

  % A run continues in another arithmetic from where the last one stopped.
  [~, c_half] = estim_run(name, c0, u(1:750), y(1:750), [], 'arithmetic', 'double');
  h_rest = estim_run(name, c_half, u(751:end), y(751:end), []);
  assert(all(isfinite(h_rest.theta(:))), '%s: lns after double gave non-finite parameters', name);
end

% An arithmetic held as a struct runs as its name and settings do; a struct that is not one is
% refused before anything runs.
c0 = estim_setup('estim_b', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
held = estim_run('estim_b', c0, u, y, [], 'arithmetic', estim_arithmetic('ideal_lns', 'fraction_bits', 12));
named = estim_run('estim_b', c0, u, y, [], 'arithmetic', 'ideal_lns', 'fraction_bits', 12);
assert(isequal(held.theta, named.theta), 'the struct of ideal_lns<12> does not run as its name does');
expect_error(@() estim_run('estim_b', c0, u, y, [], 'arithmetic', struct('x', 1)), 'not an arithmetic', ...
             'estim_arith_op:arithmetic');

% A preset's name runs as float with the preset's widths, through estim_run, estim_study and
% estim_trace alike, the settings it leaves free still taken; in half, whose largest value is
% 65504, the monitor counts the overflows and, without subnormals, the underflows.
c0 = estim_setup('estim_b', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
spelled = {'arithmetic', 'float', 'exponent_bits', 8, 'fraction_bits', 7, 'subnormals', false};
by_name = estim_run('estim_b', c0, u, y, [], 'arithmetic', 'bfloat16', 'subnormals', false);
assert(isequal(by_name.theta, getfield(estim_run('estim_b', c0, u, y, [], spelled{:}), 'theta')), ...
       'bfloat16 does not run as float<e8,m7>');
assert(~isequal(by_name.theta, getfield(estim_run('estim_b', c0, u, y, [], spelled{1:2}), 'theta')), ...
       'bfloat16 ran in float''s default widths');
half = estim_run('estim_a', estim_setup('estim_a', 'y_scale', 4, 'width', 14), u, y, [], 'arithmetic', 'half', ...
                 'subnormals', false, 'monitor', true);
counts = sum(cell2mat(cellfun(@(k) half.monitor.(k).count, {'mul', 'div', 'add', 'sub'}, 'UniformOutput', false).'), 1);
assert(strcmp(half.monitor.arithmetic, 'half') && sum(counts(5:6)) > 0 && sum(counts(7:8)) > 0, ...
       'half: overflows and underflows %s', mat2str(counts));
r = estim_study('estimators', {'estim_b'}, 'widths', 14, 'arithmetics', {'half'}, 'runs', 1, 'samples', 200, ...
                'workers', 1, 'progress', false);
assert(isfinite(r.parameter_error) && r.parameter_error < 0.5, 'estim_study in half: %g', r.parameter_error);
assert(isequal(r.arithmetics, {'half'}), 'a preset is one column under its name: %s', strjoin(r.arithmetics, ', '));
file = [tempname() '.hex'];
estim_trace('estim_b', c0, u(1:20), y(1:20), [], [2 5], file, 'arithmetic', 'tf32');
header = fgetl(fopen(file));
fclose('all');
assert(~isempty(strfind(header, 'float (exponent_bits 8, fraction_bits 10,')), 'trace header: %s', header);
estim_trace_check(file);
delete(file);

% Misuse is refused by estim_run, and by the batch entry itself with the argument named.
c0 = estim_setup('estim_b');
expect_error(@() estim_run('estim_b', c0, u, y, [], 'arithmetic', 'quad'), ...
             '''arithmetic'' must be ''lns'', ''double'', ''ideal_lns'', ''fixed'', ''float'', ''half'', ''bfloat16''', ...
             'estim:run:option');
expect_error(@() estim_run('estim_b', c0, u, y, [], 'arithmetic', 'half', 'fraction_bits', 12), ...
             '''fraction_bits'' is set by the preset ''half'' (10); give ''float''', 'estim:run:option');
expect_error(@() estim_run('estim_b', c0, u, y, [], 'fraction_bits', 12), ...
             'applies to the arithmetic ''ideal_lns'', ''fixed'', ''float'' only', 'estim:run:option');
expect_error(@() estim_run('estim_b', c0, u, y, [], 'arithmetic', 'ideal_lns', 'fraction_bits', 3), ...
             'whole number from 4 to 20', 'estim:run:option');
expect_error(@() estim_run('estim_b', c0, u, y, [], 'arithmetic', 'double', 'batch', false), ...
             'runs in the batch entry estim_b_run only', 'estim:run:arithmetic');
K = numel(c0);
refusals = {
  {'arithmetic', 'quad'},       ['argument 37 (the value of arithmetic) must be ''lns'', ''double'', ''ideal_lns'', ''fixed'' ' ...
                                 'or ''float'', or a preset of ''float'': ''half'', ''bfloat16'', ''tf32'' or ''single''']
  {'arithmetic', 'tf32', 'exponent_bits', 8}, 'argument 38 (exponent_bits) cannot change the preset ''tf32'' (argument 37)'
  {'arithmetic', 'ideal_lns', 'fraction_bits', 2 + 1i}, ...
                                'argument 39 (the value of fraction_bits) must be one whole number from 4 to 20'
  {'arithmetic'},               'argument 36 (arithmetic) has no value after it'
  {'lambda', 0.99},             ['argument 36 (option name) must be ''arithmetic'', ''fraction_bits'', ''word_bits'', ' ...
                                 '''rounding'', ''overflow'', ''exponent_bits'', ''subnormals'', ''monitor'', ''trace'' or ''histories''']
};
for k = 1:rows(refusals)
  options = refusals{k, 1};
  try
    out = cell(1, K);
    [out{:}] = estim_b_run(1500, c0{:}, u, y, [], options{:});
    error('test:missed', 'estim_b_run accepted options that should fail with: %s', refusals{k, 2});
  catch err
    assert(~isempty(strfind(err.message, refusals{k, 2})), 'expected "%s", got "%s"', refusals{k, 2}, err.message);
    assert(strcmp(err.identifier, 'estim_b_run:argument'), 'identifier "%s"', err.identifier);
  end
end
