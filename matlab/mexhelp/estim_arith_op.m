% ESTIM_ARITH_OP  Every arithmetic of the estimators, an operation at a time, on doubles.
%
%   [z, s] = estim_arith_op(a, op, x)      op = 'sqrt', 'round'
%   [z, s] = estim_arith_op(a, op, x, y)   op = 'add', 'sub', 'mul', 'div'
%
%   a is an arithmetic of ESTIM_ARITHMETIC ('lns', 'double', 'ideal_lns', 'fixed', 'float'
%   or a preset). x and y are real double arrays of the same size, or one of them a scalar;
%   z and s take the size of the array. Each operand is first rounded into the format (as
%   'round' does); z is the result as the double it stands for (NaN for the invalid word of
%   an LNS), s its status as the LNS numbers them:
%     0 pos, 1 neg, 2 zero, 3 invalid, 4 pos_overflow, 5 neg_overflow, 6 pos_underflow,
%     7 neg_underflow
%   'round' gives x rounded into the format and the status of that rounding; the other
%   operations give the status of the operation alone (round the operands to see theirs).
%   In 'double', as the monitor classes it: a NaN is invalid, an infinity an overflow, and
%   nothing underflows.
%
%   The forms ESTIM_ARITHMETIC uses:
%     t = estim_arith_op('settings')                  the rows of every arithmetic
%     a = estim_arith_op('make', kind, name, value, ...) a checked arithmetic (or 'make', a)
%     label = estim_arith_op('label', a)              its short label
%
%   Errors: estim_arith_op:setting (a bad setting, named), estim_arith_op:arithmetic (a is not
%   an arithmetic), estim_arith_op:argument (any other bad argument).
%
%   See also ESTIM_ARITHMETIC, LNS_OP.
