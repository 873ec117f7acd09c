% Fixed point and binary floats through estim_run: a float of single's width follows double on
% the demo's system; half meets overflows and underflows and the monitor counts them; fixed
% point runs with its settings by name or number, shared names meaning the chosen arithmetic's
% whatever the order of the options.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'matlab'));   % arx_record
addpath(fullfile(here, '..', 'common'));   % expect_error

T = 1500;
[u, y] = arx_record(T, 0.02, 3);  % the demo's system
single_float = {'arithmetic', 'float', 'exponent_bits', 8, 'fraction_bits', 23};
half = {'arithmetic', 'float', 'exponent_bits', 5, 'fraction_bits', 10};
OVERFLOW = 5:6;  % LnsStatus pos_overflow, neg_overflow (1-based)
UNDERFLOW = 7:8;
for name = {'estim_a', 'estim_b', 'estim_c'}
  name = name{1};
  c0 = estim_setup(name, 'u_lags', 2, 'y_lags', 2, 'y_scale', 8, 'width', 14);
  reference = estim_run(name, c0, u, y, [], 'arithmetic', 'double', 'progress', false).parameters(end, :);
  in_single = estim_run(name, c0, u, y, [], single_float{:}, 'progress', false).parameters(end, :);
  off = norm(in_single - reference) / norm(reference);
  assert(off < 1e-5, '%s: float<e8,m23> off double by %.3g', name, off);

  % Half: its largest value is 65504 and its smallest 2^-24, which a covariance of 1e6 at the
  % start and its decay cross.
  c_big = estim_setup(name, 'u_lags', 2, 'y_lags', 2, 'y_scale', 8, 'width', 14, 'initial_diag', 1e6);
  h = estim_run(name, c_big, u(1:300), y(1:300), [], half{:}, 'monitor', true, 'progress', false);
  kinds = {'mul', 'div', 'add', 'sub', 'sqrt', 'from_double'};
  counted = @(range) sum(cellfun(@(k) sum(h.monitor.(k).count(range)), kinds));
  assert(counted(OVERFLOW) > 0, '%s in half: no overflow counted', name);
  assert(strcmp(h.monitor.arithmetic, 'float'), '%s: the monitor says %s', name, h.monitor.arithmetic);
  h_single = estim_run(name, c_big, u(1:300), y(1:300), [], single_float{:}, 'monitor', true, 'progress', false);
  assert(sum(cellfun(@(k) sum(h_single.monitor.(k).count(OVERFLOW)), kinds)) == 0, ...
         '%s: single overflowed where half did', name);
  h_flush = estim_run(name, c_big, u(1:300), y(1:300), [], half{:}, 'subnormals', false, 'monitor', true, ...
                      'progress', false);
  assert(sum(cellfun(@(k) sum(h_flush.monitor.(k).count(UNDERFLOW)), kinds)) >= counted(UNDERFLOW), ...
         '%s: flushing subnormals underflowed less than keeping them', name);
  assert(sum(cellfun(@(k) sum(h_flush.monitor.(k).count(UNDERFLOW)), kinds)) > 0, ...
         '%s in half without subnormals: no underflow counted', name);

  % Fixed point: a setting by name or by number is the same run, and the order of the options
  % does not change which arithmetic's fraction_bits is meant.
  fixed = estim_run(name, c0, u, y, [], 'arithmetic', 'fixed', 'word_bits', 24, 'fraction_bits', 14, ...
                    'rounding', 'convergent', 'progress', false);
  assert(all(isfinite(fixed.parameters(:))), '%s in fixed: parameters not finite', name);
  again = estim_run(name, c0, u, y, [], 'rounding', 4, 'fraction_bits', 14, 'word_bits', 24, ...
                    'arithmetic', 'fixed', 'progress', false);
  assert(isequal(fixed.theta, again.theta), '%s in fixed: the options in another order ran another arithmetic', name);
  coarse = estim_run(name, c0, u, y, [], 'arithmetic', 'fixed', 'word_bits', 24, 'fraction_bits', 8, ...
                     'rounding', 'convergent', 'progress', false);
  assert(~isequal(fixed.theta, coarse.theta), '%s in fixed: fraction_bits made no difference', name);
end

% Bad settings are refused before anything runs, naming the setting.
c0 = estim_setup('estim_b');
run = @(varargin) estim_run('estim_b', c0, u, y, [], 'progress', false, varargin{:});
refusals = {
  {'arithmetic', 'fixed', 'word_bits', 3},                         '''word_bits'' of ''fixed'' must be a whole number from 4 to 32'
  {'arithmetic', 'fixed', 'word_bits', 16, 'fraction_bits', 16},   'fraction_bits is 16, expected 0 to 15 (word_bits - 1)'
  {'arithmetic', 'fixed', 'rounding', 'up'},                       '''rounding'' of ''fixed'' must be one of ''nearest'', ''floor'', ''zero'', ''convergent'''
  {'arithmetic', 'fixed', 'overflow', 3},                          '''overflow'' of ''fixed'' must be one of ''saturate'', ''wrap'''
  {'arithmetic', 'float', 'exponent_bits', 12},                    '''exponent_bits'' of ''float'' must be a whole number from 2 to 11'
  {'arithmetic', 'float', 'fraction_bits', 0},                     '''fraction_bits'' of ''float'' must be a whole number from 1 to 52'
  {'arithmetic', 'float', 'subnormals', 'yes'},                    '''subnormals'' of ''float'' must be true or false'
  {'arithmetic', 'float', 'overflow', 'wrap'},                     '''overflow'' of ''float'' must be one of ''infinity'', ''saturate'''
  {'arithmetic', 'float', 'word_bits', 16},                        '''word_bits'' applies to the arithmetic ''fixed'' only'
};
for k = 1:rows(refusals)
  try
    run(refusals{k, 1}{:});
    error('test:missed', 'accepted: %s', refusals{k, 2});
  catch err
    assert(~isempty(strfind(err.message, refusals{k, 2})), 'expected "%s", got "%s"', refusals{k, 2}, err.message);
    assert(any(strcmp(err.identifier, {'estim:run:option', 'estim_b_run:argument'})), 'identifier "%s"', err.identifier);
  end
end
