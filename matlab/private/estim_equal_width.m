function t = estim_equal_width()
%ESTIM_EQUAL_WIDTH  The arithmetics that the demo sets side by side at equal total width.
%   T.widths are the total widths in bits (sign included), T.rows{k} a cell row of the
%   ESTIM_ARITHMETIC structs of width T.widths(k), in the order of the table:
%     19 bits  lns (1 + 8 + 10, the plug-ins'), fixed<19,F>, float<e6,m12>
%     16 bits  ideal_lns<7> (1 + 8 + 7: its words have 9 + F bits), fixed<16,F>, half, bfloat16
%   T.integer_bits is the integer part of the fixed rows, sign apart: a fixed word of W bits
%   keeps F = W - 1 - T.integer_bits fraction bits (T.fixed_fraction_bits(W)). Six hold the
%   largest magnitude that estim_c's values take on the demo's system (2^5.2, the monitor's
%   log ranges of a run in double), so none of its values saturates at any width; estim_a and
%   estim_b go above 2^6 only while their start-up covariance is large, and those values
%   saturate (doc/arithmetics.md shows the counts, and what the other F give). T.exponent_bits
%   is the exponent of the float rows that no preset names (6, as the 19-bit row's).
t.integer_bits = 6;
t.exponent_bits = 6;
t.fixed_fraction_bits = @(W) W - 1 - t.integer_bits;
t.widths = [19 16];
fixed = @(W) estim_arithmetic('fixed', 'word_bits', W, 'fraction_bits', t.fixed_fraction_bits(W));
ideal_16 = estim_arithmetic('ideal_lns', 'fraction_bits', 16 - 9);
t.rows = {{estim_arithmetic('lns'), fixed(19), estim_arithmetic('float', 'exponent_bits', t.exponent_bits, ...
                                                                   'fraction_bits', 19 - 1 - t.exponent_bits)}, ...
          {ideal_16, fixed(16), estim_arithmetic('half'), estim_arithmetic('bfloat16')}};
end
