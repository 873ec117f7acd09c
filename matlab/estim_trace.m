function count = estim_trace(name, c, u, y, w, steps, file, varargin)
%ESTIM_TRACE  Writes the golden vectors of chosen steps: every LNS operation, in order.
%   ESTIM_TRACE(NAME, C, U, Y, W, STEPS, FILE) runs the plug-in NAME ('estim_a', 'estim_b' or
%   'estim_c') over the record as ESTIM_RUN does, through its batch entry NAME_run, and
%   writes to the text file FILE, for each step in STEPS (whole numbers from 1 to the number of
%   samples, in any order), every operation of the 19-bit LNS in the order the estimator
%   performs it, with the words that the step's arrays hold when the update starts and when it
%   ends. The run itself gives the same bits as ESTIM_RUN; C, U, Y and W are as there (W may
%   be []).
%
%   The file is plain text that a Verilog test bench reads with $readmemh and a script reads
%   line by line: comments start with //, and every other line is one record of five
%   hexadecimal fields separated by spaces,
%       kind a b result status
%     kind 0 mul, 1 div, 2 sqrt, 3 add, 4 sub: a and b the operand words, result the result
%            word, status its status; b is 00000 for sqrt
%     kind 5 from_double: a the IEEE double converted, as 16 digits of its bits; b 00000
%     kind 6, 7: a word of the step's input (as the update finds it, after the conversions)
%            or output (as the update leaves it, before the conversion back): a the argument
%            of the plug-in's call (1-based), b the element (0-based), result the word,
%            status the word's status (0 to 3)
%     kind 8: a step begins; a the step number (8 digits)
%     kind 9: an element of the step's call, the arrays as the step finds them (the samples
%            in): a the double, as 16 digits of its bits, b the argument, result the element
%     kind 10: the last line: a the number of records before it, b of steps, result of
%            operations, status the CRC-32 of every byte before its line
%   Words are the 19 bits of the word (00000 to 7ffff: the sign is bit 18, zero 20000,
%   invalid 60000). Statuses: 0 positive, 1 negative, 2 zero, 3 invalid, 4 and 5 positive and
%   negative overflow (saturated), 6 and 7 positive and negative underflow (flushed to zero).
%   Each step is written as its kind 8 line, its call, its input words, its operations, its
%   output words. ESTIM_TRACE_CHECK replays every step from its call and checks the file byte
%   for byte. doc/golden_vectors.md describes the format and a test bench that reads it. An
%   existing FILE is written over, with the warning estim:trace:overwrite.
%
%   ESTIM_TRACE(..., FILE, 'arithmetic', A, 'fraction_bits', F) traces the run in another
%   arithmetic, as ESTIM_RUN takes it ('double', 'ideal_lns' of F fraction bits, 'fixed',
%   'float' with their settings, a float preset such as 'half', or a struct of
%   ESTIM_ARITHMETIC): the header's first line names it and its settings ('ideal_lns
%   (fraction_bits F)'), its words are written with all their bits (9 + F for an ideal LNS, W
%   for fixed, 1 + E + M for a float, 64 for a double; as many hexadecimal digits as they
%   need), and ESTIM_TRACE_CHECK replays the file in that arithmetic.
%
%   COUNT = ESTIM_TRACE(...) returns the number of operation lines written.
%
%   Example:
%     c = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
%     estim_trace('estim_a', c, u, y, [], [1 2 100], 'estim_a.hex');
%     estim_trace_check('estim_a.hex')
%
%   See also ESTIM_TRACE_CHECK, ESTIM_RUN, LNS_OP.

if nargin < 7 || mod(nargin - 7, 2) ~= 0
    error('estim:trace:arguments', ['estim_trace: expected estim_trace(name, c, u, y, w, steps, file) ' ...
           'and name-value options: the plug-in name, the array set, the records, the steps, the file, ' ...
           '''arithmetic'' and its parameters; got %d argument(s)'], nargin);
end
[~, ~, K, name] = estim_names(name);
if ~iscell(c) || numel(c) ~= K
    error('estim:trace:arrays', 'estim_trace: %s takes a cell array of %d arrays as its array set', name, K);
end
is_text = (ischar(file) && isrow(file)) || (isa(file, 'string') && isscalar(file));  % kept as given: names have case
if is_text
    file = char(file);
end
if ~is_text || isempty(file)
    error('estim:trace:file', 'estim_trace: FILE (argument 7) must be the name of the file to write');
end
if isvector(y)
    T = numel(y);
else
    T = size(y, 1);
end
if ~(isnumeric(steps) && isreal(steps) && ~isempty(steps) && all(steps(:) == fix(steps(:))) && ...
     all(steps(:) >= 1) && all(steps(:) <= T))
    error('estim:trace:steps', ['estim_trace: STEPS (argument 6) must be one or more whole numbers ' ...
           'from 1 to %d, the number of samples of y'], T);
end
steps = unique(double(steps(:))).';
if exist([name '_run'], 'file') ~= 3
    error('estim:trace:entry', 'estim_trace: the batch entry %s_run is not on the path (see estim_build)', name);
end
if isempty(w)
    w = zeros(T, 0);
end
out = cell(1, K + 11);
% The options go to the entry as given: it checks their names and values. An arithmetic held as
% a struct of estim_arithmetic goes as its kind and settings.
options = varargin;
for k = 2:2:numel(options)
    if isstruct(options{k})
        held = estim_arithmetic(options{k});
        options = [options(1:k - 2), held.options, options(k + 1:end)];
        break
    end
end
[out{:}] = feval([name '_run'], T, c{:}, u, y, w, 'trace', steps, options{:});
if exist(file, 'file') == 2
    warning('estim:trace:overwrite', 'estim_trace: %s exists; writing the trace over it', file);
end
[fid, msg] = fopen(file, 'w');
if fid < 0
    error('estim:trace:file', 'estim_trace: cannot write %s: %s', file, msg);
end
closer = onCleanup(@() fclose(fid));
fwrite(fid, out{K + 11}, 'char');
count = size(out{K + 9}, 1);
if nargout == 0
    clear count
end
end
