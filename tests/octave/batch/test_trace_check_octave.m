% Golden vectors that prove themselves: estim_trace_check accepts the file estim_trace writes
% for each estimator, and refuses every damaged copy at the line that was damaged: a file cut at
% a line boundary, an edited word, status, operand or step number, operation lines swapped or
% repeated, a removed step header, an edited comment or header (caught by the checksum), a byte
% that is not UTF-8 in a comment, a file of the format before the trailer. estim_trace warns
% before writing over a file.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'matlab'));   % arx_record
addpath(fullfile(here, '..', 'common'));   % expect_error

% Line with one hexadecimal digit of one field flipped: digit d (1 the leftmost) of field f by mask.
function line = digit_xor(line, f, d, mask)
  fields = strsplit(line, ' ');
  fields{f}(d) = lower(dec2hex(bitxor(hex2dec(fields{f}(d)), mask)));
  line = strjoin(fields, ' ');
end

T = 60;
[u, y] = arx_record(T, 0.02, 5);
file = [tempname() '.hex'];
cleanup = onCleanup(@() unlink(file));  % a file not made is no error
for name = {'estim_a', 'estim_b', 'estim_c'}
  c0 = estim_setup(name{1}, 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
  lastwarn('');
  count = estim_trace(name{1}, c0, u, y, [], [40 1 2], file);
  [~, id] = lastwarn();
  assert(strcmp(id, 'estim:trace:overwrite') == ~strcmp(name{1}, 'estim_a'), ...
         '%s: writing over a file warned "%s"', name{1}, id);
  [ok, line, message] = estim_trace_check(file);
  assert(ok && line == 0 && count > 0, '%s: %s', name{1}, message);
  assert(~isempty(strfind(message, 'replay of the 3 step(s)')), '%s', message);
end

% The estim_c file (it takes square roots), as lines of bytes, damaged one way at a time.
fid = fopen(file, 'r'); bytes = fread(fid, Inf, 'uint8=>char').'; fclose(fid);
lines = strsplit(bytes(1:end - 1), char(10));  % the final newline ends the last line
assert(~isempty(strfind(lines{1}, 'step(s) 1 2 40 of a run of 60 samples')), 'header: %s', lines{1});
at = @(pattern) find(~cellfun(@isempty, regexp(lines, pattern, 'once')));
mid = @(rows) rows(ceil(end / 2));
step2 = at('^8 00000002 ');
ops = at('^[0-4] ');
pair = ops(find(~strcmp(lines(ops(1:end - 1)), lines(ops(2:end))) & diff(ops) == 1, 1));  % two different, adjacent
edit_line = @(k, text) [lines(1:k - 1), {text}, lines(k + 1:end)];
word_out = mid(at('^7 '));
sum_op = mid(at('^3 '));
root = mid(at('^2 '));
conversion = mid(at('^5 '));
comment = mid(at('^// input: '));
% Each case: the damaged lines, the line to report, words of the message.
u_new = at('^9 [0-9a-f]{16} 00001 ');  % u_new, in the call of each step
u_new = u_new(2);                       % of step 2
faults = {
  'cut at a line boundary',    lines(1:end - 40),                                    numel(lines) - 39, 'has no trailer'
  'an output word edited',     edit_line(word_out, digit_xor(lines{word_out}, 4, 1, 4)), word_out,    'differs'
  'a sum''s result edited',    edit_line(sum_op, digit_xor(lines{sum_op}, 4, 5, 1)),  sum_op,            'the replay gives'
  'a square root''s status',   edit_line(root, digit_xor(lines{root}, 5, 1, 1)),      root,              'differs'
  'a conversion''s operand',   edit_line(conversion, digit_xor(lines{conversion}, 2, 3, 1)), conversion, 'differs'
  'a step number edited',      edit_line(step2, strrep(lines{step2}, '00000002', '00000003')), step2,   'differs'
  'operations swapped',        lines([1:pair - 1, pair + 1, pair, pair + 2:end]),     pair,              'differs'
  'an operation repeated',     lines([1:pair, pair, pair + 1:end]),                   pair + 1,          'differs'
  'a step header removed',     lines([1:step2 - 1, step2 + 1:end]),                   step2,             'differs'
  'a comment edited',          edit_line(comment, [lines{comment} ' (edited)']),      comment,           'differs'
  'a byte not UTF-8',          edit_line(comment, [lines{comment}(1:3) char([255 254]) lines{comment}(4:end)]), comment, '\xff\xfe'
  'the run''s length edited',  edit_line(1, strrep(lines{1}, '60 samples', '61 samples')), numel(lines), 'the trailer'
  'a sample''s lowest bit',    edit_line(u_new, digit_xor(lines{u_new}, 2, 16, 1)),   numel(lines),      'CRC-32'
  'the trailer''s count',      edit_line(numel(lines), digit_xor(lines{end}, 3, 8, 1)), numel(lines),    'the trailer'
  'a line after the trailer',  [lines, {'// more'}],                                  numel(lines) + 2,  'has no trailer'
};
for k = 1:rows(faults)
  fid = fopen(file, 'w'); fwrite(fid, double([strjoin(faults{k, 2}, char(10)) char(10)]), 'uint8'); fclose(fid);
  [ok, line, message] = estim_trace_check(file);
  assert(~ok && line == faults{k, 3} && ~isempty(strfind(message, faults{k, 4})), ...
         '%s: expected line %d with "%s", got line %d: %s', faults{k, 1}, faults{k, 3}, faults{k, 4}, line, message);
end
% An output sample edited, which the step's update reads: the first line it changes is reported.
fid = fopen(file, 'w');
y_new = at('^9 [0-9a-f]{16} 00002 ');
y_new = y_new(2);
fwrite(fid, double([strjoin(edit_line(y_new, digit_xor(lines{y_new}, 2, 1, 4)), char(10)) char(10)]), 'uint8');
fclose(fid);
[ok, line] = estim_trace_check(file);
assert(~ok && line > y_new && line < at('^8 00000028 '), 'y_new of step 2 edited: reported at line %d', line);

% A file of the format before the trailer, and files that are no trace.
old = lines(cellfun(@isempty, regexp(lines, '^(9 |a |// end|// call)', 'once')));
texts = {strjoin(old, char(10)), 'has no trailer'; '', 'not the header'; '// nothing', 'not the header'};
for k = 1:rows(texts)
  fid = fopen(file, 'w'); fwrite(fid, double([texts{k, 1} char(10)]), 'uint8'); fclose(fid);
  [ok, line, message] = estim_trace_check(file);
  assert(~ok && ~isempty(strfind(message, texts{k, 2})) && ~isempty(strfind(message, 'estim_trace')), '%s', message);
end
fid = fopen(file, 'w'); fwrite(fid, double(['// golden vectors of lns_op: no' char(10) 'a 0 0 0 0' char(10)]), 'uint8'); fclose(fid);
[ok, line, message] = estim_trace_check(file);
assert(~ok && line == 1 && ~isempty(strfind(message, 'names the plug-in')), '%s', message);

% Misuse is refused with the argument named.
c0 = estim_setup('estim_a');
expect_error(@() estim_trace('estim_a', c0, u, y, [], [0 3], file), 'STEPS (argument 6) must be', 'estim:trace:steps');
expect_error(@() estim_trace('estim_a', c0, u, y, [], T + 1, file), sprintf('from 1 to %d', T), 'estim:trace:steps');
expect_error(@() estim_trace('estim_a', c0, u, y, [], 1, 3), 'FILE (argument 7)', 'estim:trace:file');
expect_error(@() estim_trace_check(fullfile(tempdir(), 'no such trace.hex')), 'FILE must name a file', ...
             'estim:trace_check:file');
expect_error(@() estim_a_run('check_trace', [47 256]), 'element 2 is 256', 'estim_a_run:argument');
expect_error(@() estim_a_run('check_trace', 'text'), 'must be a full real double array', 'estim_a_run:argument');
expect_error(@() estim_a_run('check_trace'), 'takes one argument after its name', 'estim_a_run:argument');

% A trace in another arithmetic: the header names it, its words have all their bits, the check
% replays it there; an edited word of it is refused; a bad option reaches the entry's check.
c0 = estim_setup('estim_b', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
for options = {{'arithmetic', 'ideal_lns', 'fraction_bits', 14}, {'arithmetic', 'double'}, ...
               {'arithmetic', 'fixed', 'word_bits', 19, 'fraction_bits', 12, 'rounding', 'floor', 'overflow', 'wrap'}, ...
               {'arithmetic', 'float', 'exponent_bits', 6, 'fraction_bits', 12}}
  count = estim_trace('estim_b', c0, u, y, [], [2 30], file, options{1}{:});
  [ok, line, message] = estim_trace_check(file);
  assert(ok && line == 0 && count > 0, '%s: %s', options{1}{2}, message);
  fid = fopen(file, 'r'); bytes = fread(fid, Inf, 'uint8=>char').'; fclose(fid);
  lines = strsplit(bytes(1:end - 1), char(10));
  assert(~isempty(strfind(lines{1}, [': every ' options{1}{2}])), 'header: %s', lines{1});
  product = find(~cellfun(@isempty, regexp(lines, '^0 ', 'once')), 1);
  fields = strsplit(lines{product}, ' ');
  % 9 + 14 bits; a double's 64; fixed's 19; float's 1 + 6 + 12
  digits = struct('ideal_lns', 6, 'double', 16, 'fixed', 5, 'float', 5).(options{1}{2});
  assert(all(cellfun(@numel, fields(2:4)) == digits), '%s: %s', options{1}{2}, lines{product});
  fid = fopen(file, 'w');
  edited = lines;
  edited{product} = digit_xor(lines{product}, 4, digits, 1);
  fwrite(fid, double([strjoin(edited, char(10)) char(10)]), 'uint8');
  fclose(fid);
  [ok, line] = estim_trace_check(file);
  assert(~ok && line == product, '%s: an edited product reported at line %d, not %d', options{1}{2}, line, product);
end
expect_error(@() estim_trace('estim_b', c0, u, y, [], 2, file, 'fraction_bits', 40), 'fraction_bits', 'estim_b_run:argument');
% An arithmetic held as a struct writes the file its name and settings write.
warning('off', 'estim:trace:overwrite');
estim_trace('estim_b', c0, u, y, [], [2 30], file, 'arithmetic', 'ideal_lns', 'fraction_bits', 12);
named = fileread(file);
estim_trace('estim_b', c0, u, y, [], [2 30], file, 'arithmetic', estim_arithmetic('ideal_lns', 'fraction_bits', 12));
assert(strcmp(fileread(file), named), 'the struct of ideal_lns<12> traces otherwise than its name');
warning('on', 'estim:trace:overwrite');
