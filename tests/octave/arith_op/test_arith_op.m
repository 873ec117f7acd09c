% estim_arithmetic and estim_arith_op in Octave: each arithmetic's results against a computation
% that shares no code with it (Octave's single, exact integers, lns_op, double), the labels, the
% presets, the shapes, the rows of the settings, and every refusal with its identifier.
function test_arith_op()
  assert(strcmp(which('estim_arith_op')(end-3:end), '.mex'), 'estim_arith_op resolves to %s', which('estim_arith_op'));
  rand('seed', 27); randn('seed', 27);
  check_labels();
  check_single();
  check_presets();
  check_fixed();
  check_lns();
  check_double();
  check_shapes();
  check_settings_rows();
  check_refusals();
end

function check_labels()
  cases = {
    {'lns'}, 'lns';
    {'double'}, 'double';
    {'ideal_lns'}, 'ideal_lns<10>';
    {'ideal_lns', 'fraction_bits', 14}, 'ideal_lns<14>';
    {'fixed'}, 'fixed<19,12> nearest/saturate';
    {'fixed', 'word_bits', 16, 'fraction_bits', 0, 'rounding', 'convergent', 'overflow', 'wrap'}, 'fixed<16,0> convergent/wrap';
    {'float', 'exponent_bits', 6, 'fraction_bits', 12}, 'float<e6,m12>';
    {'float', 'exponent_bits', 6, 'fraction_bits', 12, 'subnormals', false, 'overflow', 'saturate'}, 'float<e6,m12>/flush/saturate';
    {'half'}, 'half';
    {'bfloat16'}, 'bfloat16';
    {'tf32'}, 'tf32';
    {'single'}, 'single';
    {'float', 'exponent_bits', 5, 'fraction_bits', 10}, 'half';
  };
  for i = 1:rows(cases)
    a = estim_arithmetic(cases{i, 1}{:});
    assert(strcmp(a.label, cases{i, 2}), 'label %d: %s, expected %s', i, a.label, cases{i, 2});
    assert(strcmp(estim_arith_op('label', a), a.label), 'label %d from the struct', i);
    % The options name the same arithmetic: made from them, it is the same struct.
    assert(isequal(estim_arithmetic(a.options{2:end}), a), 'options of %s', a.label);
  end
  % A struct edited by a script is checked and relabelled.
  a = estim_arithmetic('fixed');
  a.word_bits = 24;
  b = estim_arithmetic(a);
  assert(strcmp(b.label, 'fixed<24,12> nearest/saturate') && b.word_bits == 24);
end

% 'single' against Octave's single arithmetic, on random operands over the whole range, near
% the limits and below the normal range, and on the special values.
function check_single()
  a = estim_arithmetic('single');
  r = [randn(1, 2000) .* 2 .^ randi([-140 130], 1, 2000), 0, -0, Inf, -Inf, NaN, double(realmax('single')), ...
       double(realmin('single')), 2^-149, -2^-149, 2^-150, 3 * 2^-151, 1 + 2^-24, 1 + 3 * 2^-25];
  x = r(randperm(numel(r)));
  y = r(randperm(numel(r)));
  sx = single(x);
  sy = single(y);
  ops = {'add', @plus; 'sub', @minus; 'mul', @times; 'div', @rdivide};
  for k = 1:rows(ops)
    [z, s] = estim_arith_op(a, ops{k, 1}, x, y);
    expected = double(ops{k, 2}(sx, sy));
    assert(same_values(z, expected), 'single %s: %d results differ', ops{k, 1}, sum(~same_each(z, expected)));
    check_float_status(s, z, isfinite(sx) & isfinite(sy), ops{k, 1});
  end
  [z, s] = estim_arith_op(a, 'sqrt', x);
  expected = double(sqrt(abs(sx)));
  expected(sx < 0) = NaN;
  expected(sx == 0) = sx(sx == 0);
  assert(same_values(z, expected), 'single sqrt');
  check_float_status(s, z, isfinite(x), 'sqrt');
  [z, s] = estim_arith_op(a, 'round', x);
  assert(same_values(z, double(sx)), 'single round');
  check_float_status(s, z, isfinite(x), 'round');
end

% Equal values, zeros of the same sign, NaN where NaN.
function same = same_each(z, e)
  same = (z == e & signbit(z) == signbit(e)) | (isnan(z) & isnan(e));
end

function same = same_values(z, e)
  same = isequal(size(z), size(e)) && all(same_each(z, e));
end

% The statuses of a float result: NaN invalid, an infinity from finite operands an overflow,
% a zero from a nonzero exact result an underflow, else its sign.
function check_float_status(s, z, finite, name)
  assert(all(s(isnan(z)) == 3), '%s: NaN not invalid', name);
  over = isinf(z) & finite;
  assert(all(s(over) == 4 + (z(over) < 0)), '%s: overflow status', name);
  num = isfinite(z) & z ~= 0;
  assert(all(s(num) == (z(num) < 0)), '%s: sign status', name);
  assert(all(ismember(s(z == 0), [2 6 7])), '%s: zero status', name);
end

function check_presets()
  % A preset is its format: half gives what float<e5,m10> gives, up to its largest value.
  x = [1 65504 65519.99 65520 1e6 -1e6 2^-24 2^-25 3 * 2^-26];
  [z, s] = estim_arith_op(estim_arithmetic('half'), 'round', x);
  [z2, s2] = estim_arith_op(estim_arithmetic('float', 'exponent_bits', 5, 'fraction_bits', 10), 'round', x);
  assert(isequal(z, z2) && isequal(s, s2));
  assert(isequal(z, [1 65504 65504 Inf Inf -Inf 2^-24 0 2^-24]) && isequal(s, [0 0 0 4 4 5 0 6 0]), ...
         'half: %s %s', mat2str(z), mat2str(s));
  [z, s] = estim_arith_op(estim_arithmetic('half', 'overflow', 'saturate'), 'mul', 300, [300 -300]);
  assert(isequal(z, [65504 -65504]) && isequal(s, [4 5]));
  [z, s] = estim_arith_op(estim_arithmetic('half', 'subnormals', false), 'round', [2^-14 2^-15 -2^-15]);
  assert(isequal(z, [2^-14 0 0]) && isequal(s, [0 6 7]));
  [z, s] = estim_arith_op(estim_arithmetic('bfloat16'), 'add', 1, [2^-8, 3 * 2^-9]);
  assert(isequal(z, [1 1 + 2^-7]) && isequal(s, [0 0]), 'bfloat16 ties to even: %s', mat2str(z));
end

% fixed against exact integer arithmetic: every rounding and overflow on random integers of the
% word, the results computed here from integers only.
function check_fixed()
  rounding = {'nearest', 'floor', 'zero', 'convergent'};
  overflow = {'saturate', 'wrap'};
  for W = [4 8 13 16]
    for F = unique([0 1 fix(W / 2) W - 1])
      for ri = 1:4
        for oi = 1:2
          a = estim_arithmetic('fixed', 'word_bits', W, 'fraction_bits', F, 'rounding', rounding{ri}, ...
                               'overflow', overflow{oi});
          lo = -2^(W - 1);
          hi = 2^(W - 1) - 1;
          n = 300;
          vx = [randi([lo hi], 1, n), lo, hi, 0, 1, -1, 0];
          vy = [randi([lo hi], 1, n), lo, -1, 0, 0, 1, 0];
          x = vx * 2^-F;
          y = vy * 2^-F;
          want = struct('add', vx + vy, 'sub', vx - vy);
          % Exact quotients num / den (den > 0) with the rounding's choice of neighbour.
          [want.mul] = rounded(vx .* vy, 2^F * ones(size(vx)), ri);
          [want.div] = rounded(vx * 2^F .* sign(vy), abs(vy), ri);
          for op = {'add', 'sub', 'mul', 'div'}
            [z, s] = estim_arith_op(a, op{1}, x, y);
            v = want.(op{1});
            exact_sign = sign(v);
            if any(strcmp(op{1}, {'mul', 'div'}))
              exact_sign = sign(vx) .* sign(vy);
            end
            by_zero = strcmp(op{1}, 'div') & vy == 0;
            v(by_zero) = (vx(by_zero) > 0) * hi + (vx(by_zero) < 0) * lo;
            [v, st] = limited(v, exact_sign, lo, hi, oi);
            st(by_zero) = 3;
            label = sprintf('%s %s', a.label, op{1});
            assert(isequal(z, v * 2^-F), '%s: %d results differ', label, sum(z ~= v * 2^-F));
            assert(isequal(s, st), '%s: %d statuses differ', label, sum(s ~= st));
          end
          % Square roots: floor(sqrt(vx 2^F)) found exactly, then the rounding of the remainder.
          m = abs(vx) * 2^F;
          q = floor(sqrt(m));
          q = q - (q .^ 2 > m) + ((q + 1) .^ 2 <= m);
          up = round_up(q, (2 * q + 1) .^ 2 - 4 * m, q .^ 2 ~= m, ri);
          v = (q + up) .* (vx >= 0);
          [v, st] = limited(v, double(vx > 0), lo, hi, oi);
          st(vx < 0) = 3;
          [z, s] = estim_arith_op(a, 'sqrt', x);
          assert(isequal(z, v * 2^-F) && isequal(s, st), '%s sqrt', a.label);
          % A double into the format: the same rounding of x 2^F.
          d = x + (rand(size(x)) - 0.5) * 2^-F;
          [num, den] = rat_of(d * 2^F);
          v = rounded(num, den, ri);
          [v, st] = limited(v, sign(d), lo, hi, oi);
          [z, s] = estim_arith_op(a, 'round', d);
          assert(isequal(z, v * 2^-F) && isequal(s, st), '%s round', a.label);
        end
      end
    end
  end
end

% Integer results of num / den (den > 0) in rounding ri, from the exact remainder.
function v = rounded(num, den, ri)
  q = floor(num ./ den);
  r = num - q .* den;
  q = q - (r < 0) + (r >= den);
  r = num - q .* den;
  v = q + round_up(q, den - 2 * r, r ~= 0, ri);
end

% Whether q + r (0 < r < 1, inexact) goes up; half_cmp = sign of (1/2 - r) times something > 0.
function up = round_up(q, half_cmp, inexact, ri)
  above = half_cmp < 0;
  tie = half_cmp == 0;
  switch ri
    case 1, up = above | (tie & q >= 0);
    case 2, up = false(size(q));
    case 3, up = q < 0;
    case 4, up = above | (tie & mod(q, 2) == 1);
  end
  up = up & inexact;
end

% x as num / den exactly (den a power of two: x is a double).
function [num, den] = rat_of(x)
  [f, e] = log2(x);
  den = 2 .^ max(53 - e, 0);
  num = x .* den;
end

% v in the word: saturated or wrapped beyond it with an overflow status; a zero with a nonzero
% exact result an underflow.
function [v, st] = limited(v, exact_sign, lo, hi, oi)
  st = double(v < 0);
  st(v == 0) = 2;
  st(v == 0 & exact_sign > 0) = 6;
  st(v == 0 & exact_sign < 0) = 7;
  out = v > hi | v < lo;
  st(out) = 4 + (v(out) < 0);
  if oi == 1
    v = min(max(v, lo), hi);
  else
    v = mod(v - lo, hi - lo + 1) + lo;
  end
end

% lns is lns_op's arithmetic: each operation on the words of the doubles, read back as doubles;
% ideal_lns<10> has the same words for products, quotients, roots and conversions.
function check_lns()
  r = [randn(1, 500) .* 2 .^ randi([-140 140], 1, 500), 0, 1, -1, 2^130, 2^-130, NaN];
  x = r(randperm(numel(r)));
  y = r(randperm(numel(r)));
  a = estim_arithmetic('lns');
  ideal = estim_arithmetic('ideal_lns');
  wx = lns_op('from_double', x);
  wy = lns_op('from_double', y);
  ops = {'add', 'sub', 'mul', 'div', 'sqrt', 'round'};
  for k = 1:numel(ops)
    switch ops{k}
      case 'sqrt', args = {x}; w = lns_op('sqrt', wx); s_op = [];  % lns_op's tells the decoded status only
      case 'round', args = {x}; [w, s_op] = lns_op('from_double', x);
      otherwise, args = {x, y}; [w, s_op] = lns_op(ops{k}, wx, wy);
    end
    [z, s] = estim_arith_op(a, ops{k}, args{:});
    [expected, w_status] = lns_op('to_double', w);
    expected(w_status == 3) = NaN;
    assert(same_values(z, expected), 'lns %s: %d results differ', ops{k}, sum(~same_each(z, expected)));
    assert(isempty(s_op) || isequal(s, s_op), 'lns %s: statuses differ', ops{k});
    if any(strcmp(ops{k}, {'mul', 'div', 'sqrt', 'round'}))
      [zi, si] = estim_arith_op(ideal, ops{k}, args{:});
      assert(same_values(zi, z) && isequal(si, s), 'ideal_lns<10> %s differs from lns', ops{k});
    end
  end
end

% double classes its results as the monitor does: NaN invalid, an infinity an overflow, and no
% underflow (a zero is a zero).
function check_double()
  a = estim_arithmetic('double');
  cases = {
    % op, x, y, z, status
    'add', [1 -1 1e308 -1e308 Inf NaN 2^-1074], [2 1 1e308 -1e308 -Inf 1 -2^-1074], [3 0 Inf -Inf NaN NaN 0], [0 2 4 5 3 3 2];
    'mul', [1e-300 -1e-300 3 0 Inf], [1e-300 1e-300 -2 5 -2], [0 -0 -6 0 -Inf], [2 2 1 2 5];
    'div', [1 -1 0 6 1], [0 0 0 -3 Inf], [Inf -Inf NaN -2 0], [4 5 3 1 2];
    'sqrt', [4 -1 0 2], [], [2 NaN 0 sqrt(2)], [0 3 2 0];
  };
  for i = 1:rows(cases)
    [op, x, y, z_exp, s_exp] = cases{i, :};
    if isempty(y), [z, s] = estim_arith_op(a, op, x); else, [z, s] = estim_arith_op(a, op, x, y); end
    assert(same_values(z, z_exp) && isequal(s, s_exp), 'double %s: %s %s', op, mat2str(z), mat2str(s));
  end
end

function check_shapes()
  a = estim_arithmetic('fixed', 'word_bits', 8, 'fraction_bits', 2);
  x = reshape(0:0.25:5.75, 2, 3, 4);
  z = estim_arith_op(a, 'add', x, 1);
  assert(isequal(size(z), [2 3 4]) && isequal(z, x + 1));
  z = estim_arith_op(a, 'sub', 1, x);
  assert(isequal(size(z), [2 3 4]) && isequal(z, 1 - x));
  z = estim_arith_op(a, 'mul', x, x);
  assert(isequal(size(z), [2 3 4]));
  assert(isequal(size(estim_arith_op(a, 'sqrt', zeros(0, 3))), [0 3]));
end

% The rows a script reads are the C++ rows: the kinds, each setting with its range and default,
% and the presets as arithmetics.
function check_settings_rows()
  t = estim_arithmetic();
  assert(isequal({t.kind}, {'lns', 'double', 'ideal_lns', 'fixed', 'float'}));
  fixed = t(4).settings;
  assert(isequal({fixed.name}, {'word_bits', 'fraction_bits', 'rounding', 'overflow'}));
  assert(fixed(1).min == 4 && fixed(1).max == 32 && fixed(1).default == 19);
  assert(isequal(fixed(3).choices, {'nearest', 'floor', 'zero', 'convergent'}) && strcmp(fixed(3).default, 'nearest'));
  presets = t(5).presets;
  labels = cellfun(@(p) p.label, presets, 'UniformOutput', false);
  assert(isequal(labels, {'half', 'bfloat16', 'tf32', 'single'}));
  assert(presets{2}.exponent_bits == 8 && presets{2}.fraction_bits == 7);
  % Every default makes the arithmetic the kind alone makes.
  for k = 1:numel(t)
    s = t(k).settings;
    args = reshape([{s.name}; {s.default}], 1, []);
    assert(isequal(estim_arithmetic(t(k).kind, args{:}), estim_arithmetic(t(k).kind)), t(k).kind);
  end
end

function check_refusals()
  S = 'estim_arith_op:setting';
  A = 'estim_arith_op:arithmetic';
  G = 'estim_arith_op:argument';
  fx = estim_arithmetic('fixed');
  cases = {
    % call, message part, identifier
    @() estim_arithmetic('fixed', 'word_bits', 3), 'word_bits is 3, expected 4 to 32', S;
    @() estim_arithmetic('fixed', 'word_bits', 33), 'word_bits is 33, expected 4 to 32', S;
    @() estim_arithmetic('fixed', 'word_bits', 8.5), 'word_bits must be an integer', S;
    @() estim_arithmetic('fixed', 'word_bits', 'eight'), 'word_bits must be an integer', S;
    @() estim_arithmetic('fixed', 'word_bits', 8, 'fraction_bits', 8), 'fraction_bits is 8, expected 0 to 7 (word_bits - 1)', S;
    @() estim_arithmetic('fixed', 'fraction_bits', -1), 'fraction_bits is -1', S;
    @() estim_arithmetic('fixed', 'rounding', 'up'), 'rounding is ''up'', expected one of nearest, floor, zero, convergent', S;
    @() estim_arithmetic('fixed', 'overflow', 'clip'), 'overflow is ''clip'', expected one of saturate, wrap', S;
    @() estim_arithmetic('fixed', 'rounding', 3), 'rounding must be a text', S;
    @() estim_arithmetic('fixed', 'exponent_bits', 3), 'fixed: unknown setting ''exponent_bits'', expected one of word_bits', S;
    @() estim_arithmetic('float', 'exponent_bits', 1), 'exponent_bits is 1, expected 2 to 11', S;
    @() estim_arithmetic('float', 'exponent_bits', 12), 'exponent_bits is 12, expected 2 to 11', S;
    @() estim_arithmetic('float', 'fraction_bits', 0), 'fraction_bits is 0, expected 1 to 52', S;
    @() estim_arithmetic('float', 'fraction_bits', 53), 'fraction_bits is 53, expected 1 to 52', S;
    @() estim_arithmetic('float', 'subnormals', 2), 'subnormals must be true or false', S;
    @() estim_arithmetic('float', 'overflow', 'wrap'), 'overflow is ''wrap'', expected one of infinity, saturate', S;
    @() estim_arithmetic('quarter'), 'kind is ''quarter'', expected one of lns, double, ideal_lns, fixed, float, or a preset (half, bfloat16, tf32, single)', S;
    @() estim_arithmetic('half', 'fraction_bits', 7), 'half: fraction_bits is set by the preset', S;
    @() estim_arithmetic('ideal_lns', 'fraction_bits', 3), 'fraction_bits is 3, expected 4 to 20', S;
    @() estim_arithmetic('lns', 'fraction_bits', 10), 'lns: unknown setting ''fraction_bits'', expected none', S;
    @() estim_arithmetic('fixed', 'word_bits'), 'name, value pairs', S;
    @() estim_arithmetic('fixed', 12, 3), 'argument 3 must be the name of a setting', S;
    @() estim_arithmetic(setfield(fx, 'word_bits', 40)), 'word_bits is 40, expected 4 to 32', S;
    @() estim_arith_op(setfield(fx, 'rounding', 'up'), 'add', 1, 2), 'rounding is ''up''', S;
    @() estim_arithmetic(struct('kind', 'fixed')), 'kind ''fixed'' without the field word_bits', A;
    @() estim_arithmetic(struct('kind', 'abacus')), 'kind ''abacus'' is unknown', A;
    @() estim_arith_op(42, 'add', 1, 2), 'not an arithmetic: expected a struct made by estim_arithmetic', A;
    @() estim_arith_op(struct('label', 'lns'), 'add', 1, 2), 'not an arithmetic', A;
    @() estim_arith_op('label', {fx}), 'not an arithmetic', A;
    @() estim_arith_op(fx, 'pow', 1, 2), 'argument 2 (op): unknown operation ''pow'', expected one of add, sub, mul, div, sqrt, round', G;
    @() estim_arith_op(fx, 7, 1, 2), 'argument 2 (op) must be a text', G;
    @() estim_arith_op(fx, 'add', 1), 'operation ''add'' takes 4 arguments (a, op, x, y), got 3', G;
    @() estim_arith_op(fx, 'sqrt', 1, 2), 'operation ''sqrt'' takes 3 arguments (a, op, x), got 4', G;
    @() estim_arith_op(fx, 'add', single(1), 2), 'argument 3 (x) must be a real double array', G;
    @() estim_arith_op(fx, 'add', 1, 2i), 'argument 4 (y) must be a real double array', G;
    @() estim_arith_op(fx, 'add', [1 2], [1 2 3]), 'must have the same size or one must be a scalar', G;
    @() estim_arith_op(), 'no arguments', G;
    @() estim_arith_op('size'), 'expected estim_arith_op(a, op, x, y)', G;
  };
  for i = 1:rows(cases)
    expect_error(cases{i, 1}, cases{i, 2}, cases{i, 3});
  end
  % Three outputs are refused too.
  expect_error(@() three_outputs(fx), 'at most 2 outputs', G);
end

function three_outputs(a)
  [z, s, t] = estim_arith_op(a, 'add', 1, 2); %#ok<ASGLU>
end
