function a = estim_arithmetic(kind, varargin)
%ESTIM_ARITHMETIC  An arithmetic a script can hold: its kind, its settings and a short label.
%   A = ESTIM_ARITHMETIC(KIND, NAME, VALUE, ...) returns a struct with the fields
%     kind      'lns' (the 19-bit LNS), 'double', 'ideal_lns', 'fixed' or 'float'
%     ...       each setting of the kind by its name, at its default where not given
%     label     a short label for tables and legends: 'lns', 'double', 'ideal_lns<10>',
%               'fixed<19,12> nearest/saturate', 'float<e6,m12>', 'half'
%     options   {'arithmetic', kind, name, value, ...}: the arithmetic as name/value options
%   KIND may also name a float preset: 'half' (e5, m10), 'bfloat16' (e8, m7), 'tf32' (e8, m10),
%   'single' (e8, m23); the preset fixes exponent_bits and fraction_bits.
%
%   Settings (ranges, defaults and choices: ESTIM_ARITHMETIC() lists them)
%     'ideal_lns'  'fraction_bits' F of the log, 4 .. 20 (10)
%     'fixed'      'word_bits' W with the sign, 4 .. 32 (19); 'fraction_bits' 0 .. W-1 (12);
%                  'rounding' 'nearest' (ties away from zero), 'floor', 'zero', 'convergent'
%                  (ties to even); 'overflow' 'saturate' or 'wrap'
%     'float'      'exponent_bits' E 2 .. 11 (8); 'fraction_bits' M 1 .. 52 (23);
%                  'subnormals' true or false (true); 'overflow' 'infinity' or 'saturate'
%
%   A = ESTIM_ARITHMETIC(A) checks a struct A and returns it as ESTIM_ARITHMETIC makes it.
%   T = ESTIM_ARITHMETIC() returns the rows of every kind: T(k).kind, T(k).settings (name,
%   type, min, max, default, choices) and T(k).presets (the structs of its presets).
%
%   A bad setting is refused with the identifier estim_arith_op:setting, naming the setting and
%   what it takes; a struct that is not an arithmetic with estim_arith_op:arithmetic. The rows
%   and the checks are those of the C++ arithmetics, read through ESTIM_ARITH_OP.
%
%   Example
%     a = estim_arithmetic('fixed', 'word_bits', 16, 'fraction_bits', 10);
%     [z, s] = estim_arith_op(a, 'mul', 1.5, 40)   % z = 31.999..., s = 4 (overflow)
%
%   See also ESTIM_ARITH_OP, ESTIM_RUN, ESTIM_STUDY.
if nargin == 0
    a = estim_arith_op('settings');
else
    a = estim_arith_op('make', kind, varargin{:});
end
end
