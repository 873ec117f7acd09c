% The monitor through estim_run and estim_monitor_report: the monitored run keeps the bits of
% the ordinary one in every estimator; forced saturation, flush to zero and a record that stops
% exciting estim_a are reported at their step and kind; misused options (the monitor's and the
% trace's) are refused with the argument named. The golden vectors: test_trace_check_octave.m.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'matlab'));   % arx_record
addpath(fullfile(here, '..', 'common'));   % expect_error

T = 400;
[u, y] = arx_record(T, 0.02, 5);
flat = @(cc) cell2mat(cellfun(@(x) x(:), cc(:), 'UniformOutput', false));
for name = {'estim_a', 'estim_b', 'estim_c'}
  name = name{1};
  c0 = estim_setup(name, 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14, 'lambda', 0.995);
  for arithmetic = {'lns', 'ideal_lns', 'double'}
    [h, c] = estim_run(name, c0, u, y, [], 'arithmetic', arithmetic{1});
    [hm, cm] = estim_run(name, c0, u, y, [], 'arithmetic', arithmetic{1}, 'monitor', true);
    assert(isequal(flat(c), flat(cm)) && isequal(h.theta, hm.theta) && isequal(h.prior_error, hm.prior_error), ...
           '%s in %s: the monitored run changed the bits', name, arithmetic{1});
    [hp, cp] = estim_run(name, c0, u, y, [], 'arithmetic', arithmetic{1}, 'monitor', true, 'piece', 7);
    assert(isequaln(hp, hm) && isequal(flat(cp), flat(cm)), '%s in %s: the run in pieces differs', name, arithmetic{1});
    assert(strcmp(hm.monitor.arithmetic, arithmetic{1}) && numel(hm.monitor.invalid_theta) == T);
    assert(isequal(size(hm.monitor.add.count), [1 8]) && sum(hm.monitor.mul.count) > 0, '%s: no products noted', name);
    assert(~any(hm.monitor.invalid_theta), '%s in %s: theta flagged in an ordinary run', name, arithmetic{1});
  end
  assert(isfield(hm.monitor, 'excitation_low') == strcmp(name, 'estim_a'));
  if strcmp(name, 'estim_c')  % the lattice takes square roots, estim_a none
    assert(hm.monitor.sqrt.count(1) > 0, 'estim_c: no square roots noted');
  elseif strcmp(name, 'estim_a')
    assert(all(hm.monitor.sqrt.count == 0) && all(isnan(hm.monitor.sqrt.log_range)), 'estim_a: square roots');
  end
end

% Forced cases in estim_a, each noted at its step and kind and said by the report.
c_plain = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
N = 5;
report = @(h) estim_monitor_report(h);
% A prior of 1.5e38 (near 2^127): the first product with it saturates on step 2, the first
% whose regressor holds a sample.
c_big = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14, ...
                    'initial_diag', [1, 1.5e38 * ones(1, N - 1)]);
h = estim_run('estim_a', c_big, u, y, [], 'monitor', true);
assert(h.monitor.mul.first_step(5) == 2 && h.monitor.mul.count(5) > 0, 'saturation not noted at step 2');
assert(h.monitor.mul.log_range(2) == 131071 / 1024, 'the largest log is not that of the saturated word');
text = report(h);
assert(~isempty(strfind(text, 'mul: ')) && ~isempty(strfind(text, 'saturated at the largest positive magnitude, first at step 2')), ...
       'report: %s', text);
% An input entry passed through unscaled takes the samples as they are: from sample 20 on
% they are below 2^-128 and flush to zero as the regressor is converted, first on step 21,
% whose regressor holds u(20).
c_raw = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'u_scale', 0, 'width', 14);
u_tiny = u;
u_tiny(20:end) = 1e-40;
h = estim_run('estim_a', c_raw, u_tiny, y, [], 'monitor', true);
assert(h.monitor.from_double.first_step(7) == 21, 'flush noted at step %d', h.monitor.from_double.first_step(7));
text = report(h);
assert(~isempty(strfind(text, 'from_double: ')) && ~isempty(strfind(text, 'flushed to zero, too small (positive), first at step 21')), ...
       'report: %s', text);
% The record stops at sample 30: from step 33 the regressor and the output are zero, zeta is
% zero and the excitation test fails. Step 1 fails it in every run: its regressor is empty.
u_stop = u; y_stop = y;
u_stop(31:end) = 0; y_stop(31:end) = 0;
h = estim_run('estim_a', c_plain, u_stop, y_stop, [], 'monitor', true);
low = h.monitor.excitation_low;
assert(low(1) && ~any(low(2:32)) && all(low(33:end)), 'excitation flags: first failures at %s', ...
       mat2str(find(low, 3).'));
text = report(h);
assert(~isempty(strfind(text, sprintf('excitation test failed (zeta not above zeta_threshold) at %d steps', T - 31))), ...
       'report: %s', text);
assert(~isempty(strfind(report(estim_run('estim_a', c_plain, u, y, [], 'monitor', true)), ...
                        'no result saturated, was flushed to zero or was invalid')));
% A forgetting factor of zero: ud_diag(1) / lambda on step 1 is invalid.
c_zero = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14, 'lambda', 1);
c_zero{19} = 0;
h = estim_run('estim_a', c_zero, u, y, [], 'monitor', true);
assert(h.monitor.div.first_step(4) == 1, 'invalid quotient noted at step %d', h.monitor.div.first_step(4));
assert(~isempty(strfind(report(h.monitor), 'div: ')) && ~isempty(strfind(report(h.monitor), 'were invalid')));
% A NaN forgetting factor runs as -1.0, as a single call converts it; the monitor counts its
% conversion invalid from step 1 in every arithmetic and the report says what it was.
c_nan = c_plain;
c_nan{19} = NaN;
warning('off', 'estim:run:nonFiniteState', 'local');
for arithmetic = {'lns', 'ideal_lns', 'double'}
  h = estim_run('estim_a', c_nan, u, y, [], 'arithmetic', arithmetic{1}, 'monitor', true);
  assert(h.monitor.from_double.count(4) > 0 && h.monitor.from_double.first_step(4) == 1, ...
         'a NaN lambda in %s: invalid conversions %d, first at step %d', arithmetic{1}, ...
         h.monitor.from_double.count(4), h.monitor.from_double.first_step(4));
end
h = estim_run('estim_a', c_nan, u, y, [], 'monitor', true);
assert(all(h.lambda == -1), 'a NaN lambda no longer runs as -1.0');
text = report(h);
assert(~isempty(strfind(text, 'from_double: ')) && ~isempty(strfind(text, 'a NaN read from the arrays')) && ...
       ~isempty(strfind(text, 'first at step 1')), 'report: %s', text);
% A monitored record in pieces of 8 samples: the counts add up, the first steps count from the
% record's start (21 for the flush, 33 for the excitation) and the log ranges span the pieces.
forced = {c_big, u, y; c_raw, u_tiny, y; c_plain, u_stop, y_stop; c_zero, u, y; c_nan, u, y};
for k = 1:rows(forced)
  [h, c] = estim_run('estim_a', forced{k, :}, [], 'monitor', true);
  [hp, cp] = estim_run('estim_a', forced{k, :}, [], 'monitor', true, 'piece', 8);
  assert(isequaln(hp, h) && isequal(flat(cp), flat(c)), 'forced case %d: the run in pieces differs', k);
end

% Misuse is refused with the argument named.
c0 = estim_setup('estim_a');
expect_error(@() estim_run('estim_a', c0, u, y, [], 'monitor', 2), '''monitor'' must be true or false', 'estim:run:option');
expect_error(@() estim_run('estim_a', c0, u, y, [], 'monitor', true, 'batch', false), ...
             '''monitor'' runs in the batch entry estim_a_run only', 'estim:run:monitor');
expect_error(@() estim_monitor_report(estim_run('estim_a', c0, u, y, [])), 'with ''monitor'', true', ...
             'estim:monitor_report:arguments');
K = numel(c0);
refusals = {
  {'monitor', 'yes'},                       'argument 31 (the value of monitor) must be true or false (or 1 or 0)'
  {'monitor', [true true]},                 'argument 31 (the value of monitor) must be true or false'
  {'trace', [2 2]},                         'argument 31 (the value of trace) must be the steps to trace'
};
for k = 1:rows(refusals)
  options = refusals{k, 1};
  try
    out = cell(1, K);
    [out{:}] = estim_a_run(T, c0{:}, u, y, [], options{:});
    error('test:missed', 'estim_a_run accepted options that should fail with: %s', refusals{k, 2});
  catch err
    assert(~isempty(strfind(err.message, refusals{k, 2})), 'expected "%s", got "%s"', refusals{k, 2}, err.message);
    assert(strcmp(err.identifier, 'estim_a_run:argument'), 'identifier "%s"', err.identifier);
  end
end
