% LNS_OP  Arithmetic of the 19-bit logarithmic number system, element by element.
%
%   [w, s] = lns_op(op, a)      op = 'from_double', 'to_double', 'sqrt', 'unpack'
%   [w, s] = lns_op(op, a, b)   op = 'mul', 'div', 'add', 'sub', 'pack'
%
%   A word is a sign bit (bit 18) and the base-2 log of the magnitude as an 18-bit two's
%   complement number with 10 fraction bits (log2 |x| times 1024). Words are carried in
%   doubles as integers: a positive number as its 19-bit code (0 ... 262143), a negative
%   number sign-extended from bit 18 (-262144 ... -1), zero as 131072 and the invalid word
%   (an undefined result) as 393216. A negative number's 19-bit code (262144 ... 524287) is
%   taken as well; -131072, the invalid word's code sign-extended, is not a word.
%
%   op is matched whatever its case ('MUL' is 'mul'). a and b are real double arrays of the
%   same size, or one of them a scalar; w and s take the size of the array. w is the result,
%   s the status, both as doubles:
%
%     'from_double'  w = the word of the double a, s = status of the conversion
%                    (a NaN gives the word of -1.0, -262144, with status 1)
%     'to_double'    w = the double value of word a (zero and invalid give 0),
%                    s = the decoded status of a (0 to 3)
%     'sqrt'         w = the word of sqrt(a), s = the decoded status of w
%     'unpack'       w = the log of word a (times 1024), s = its decoded status
%                    (for the zero and the invalid word, w is the word itself)
%     'pack'         w = the word for log a under status b, s = b; a is an integer
%                    -131071 ... 131071 where b is 0, 1, 4 or 5, and is not read where b
%                    is 2, 3, 6 or 7, whose words hold no log
%     'mul', 'div'   w = a * b, a / b
%     'add', 'sub'   w = a + b, a - b (Gaussian-log interpolation, bit-exact)
%
%   Every word operand must be a word as above, every status b of 'pack' an integer 0 to 7:
%   anything else (NaN, Inf, a fraction, an integer beyond the codes) is refused with the
%   error lns_op:argument, naming the argument and the element (counted from 1).
%
%   Status: 0 positive, 1 negative, 2 zero, 3 invalid, 4 positive overflow (saturated at
%   the largest magnitude), 5 negative overflow, 6 positive underflow (flushed to zero),
%   7 negative underflow. A word does not keep its status: decoding gives 0 to 3 only.
%
%   Examples:
%     lns_op('from_double', [1 2 0.5 -1])    % 0  1024  261120  -262144
%     lns_op('add', 0, 0)                    % 1 + 1 = 2: 1024
%     lns_op('to_double', lns_op('add', 1024, 0))   % 2 + 1 = 3
%     [w, s] = lns_op('mul', 131071, 1)      % saturates: w = 131071, s = 4
%     [w, s] = lns_op('div', 5, 131072)      % x / 0: w = 393216, s = 3
%
%   The plug-in is built as lns_op.mex (Octave) from lns_op/lns_op_mex.cpp; this file, copied
%   beside it by the build, holds only its help text.
