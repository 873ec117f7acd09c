function [ok, line, message] = estim_trace_check(file)
%ESTIM_TRACE_CHECK  Replays a trace of ESTIM_TRACE through lns_op; reports the first difference.
%   ESTIM_TRACE_CHECK(FILE) reads the golden vectors that ESTIM_TRACE wrote to FILE and runs
%   every operation again through LNS_OP: the result word and the status of each line must be
%   those that lns_op gives for its operands, and each input and output word must carry the
%   status its decoding gives. It prints how many lines agree, or the first line that differs:
%   its number in the file, what it says and what lns_op gives. A line that is not a record of
%   five hexadecimal fields (nor a comment), or whose fields are out of range, is reported the
%   same way; so is a file without any record.
%
%   [OK, LINE, MESSAGE] = ESTIM_TRACE_CHECK(FILE) returns instead of printing: OK true when
%   every line agrees, LINE the number of the first line that differs (0 when none), MESSAGE
%   the report.
%
%   Example:
%     estim_trace('estim_a', c, u, y, [], 1:3, 'estim_a.hex');
%     estim_trace_check('estim_a.hex')
%
%   See also ESTIM_TRACE, LNS_OP.

if nargin ~= 1
    error('estim:trace_check:arguments', 'estim_trace_check: expected one argument, the file that estim_trace wrote');
end
is_text = (ischar(file) && isrow(file)) || (isa(file, 'string') && isscalar(file));  % kept as given: names have case
if is_text
    file = char(file);
end
if ~is_text || exist(file, 'file') ~= 2
    error('estim:trace_check:file', 'estim_trace_check: FILE must name a file that exists');
end
text = strrep(fileread(file), char(13), '');
all_lines = strsplit(text, char(10));
stripped = regexprep(all_lines, '//.*$', '');
tokens = regexp(stripped, '^\s*([0-9a-fA-F]+)\s+([0-9a-fA-F]+)\s+([0-9a-fA-F]+)\s+([0-9a-fA-F]+)\s+([0-9a-fA-F]+)\s*$', ...
                'tokens', 'once');
blank = cellfun(@(s) isempty(strtrim(s)), stripped);
malformed = find(~blank & cellfun(@isempty, tokens), 1);
records = find(~blank & ~cellfun(@isempty, tokens));
if ~isempty(malformed)
    records = records(records < malformed);
end
fields = cellfun(@(t) t(:).', tokens(records), 'UniformOutput', false);
fields = vertcat(fields{:});
if isempty(fields)
    fields = cell(0, 5);
end
kind = hex2dec(fields(:, 1));
a_text = fields(:, 2);
b = hex2dec(fields(:, 3));
result = hex2dec(fields(:, 4));
status = hex2dec(fields(:, 5));

% What lns_op gives, and the line's own fields beside it, for every record.
got_word = result;
got_status = status;
bad = false(numel(kind), 1);
names = {'mul', 'div', 'sqrt', 'add', 'sub'};
a = zeros(numel(kind), 1);
is_word_op = kind <= 4 | kind == 6 | kind == 7;
a(is_word_op) = hex2dec(a_text(is_word_op));
for k = 0:4
    r = kind == k;
    if any(r)
        if k == 2
            [w, s] = lns_op('sqrt', carried(a(r)));
        else
            [w, s] = lns_op(names{k + 1}, carried(a(r)), carried(b(r)));
        end
        got_word(r) = mod(w, 2^19);
        got_status(r) = s;
        bad(r) = a(r) >= 2^19 | b(r) >= 2^19;
    end
end
r = find(kind == 5);
if ~isempty(r)
    x = zeros(numel(r), 1);
    for i = 1:numel(r)
        digits = a_text{r(i)};
        bad(r(i)) = numel(digits) > 16;
        digits = [repmat('0', 1, 16 - numel(digits)), digits];
        x(i) = typecast(uint32([hex2dec(digits(9:16)), hex2dec(digits(1:8))]), 'double');
    end
    [w, s] = lns_op('from_double', x);
    got_word(r) = mod(w, 2^19);
    got_status(r) = s;
end
r = kind == 6 | kind == 7;
if any(r)
    [~, s] = lns_op('unpack', carried(result(r)));
    got_status(r) = s;
end
bad = bad | kind > 8 | result >= 2^19 | status > 7;
differs = find(bad | got_word ~= result | got_status ~= status, 1);

if isempty(differs) && isempty(malformed) && isempty(kind)
    ok = false;
    line = 0;
    message = sprintf('%s: holds no record, only comments or blank lines', file);
elseif isempty(differs) && isempty(malformed)
    ok = true;
    line = 0;
    message = sprintf('%s: all %d records agree with lns_op (%d operations)', file, numel(kind), sum(kind <= 5));
elseif isempty(differs)
    ok = false;
    line = malformed;
    message = sprintf('%s: line %d is not a record of five hexadecimal fields: "%s"', file, line, all_lines{line});
elseif kind(differs) > 8 || bad(differs)
    ok = false;
    line = records(differs);
    message = sprintf(['%s: line %d is not a record: "%s" (kinds are 0 to 8, words at most 7ffff, ' ...
                       'statuses at most 7)'], file, line, strtrim(all_lines{line}));
else
    ok = false;
    line = records(differs);
    kinds = {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double', 'input word', 'output word', 'step'};
    message = sprintf(['%s: line %d (%s) differs: "%s" says result %05x status %d, lns_op gives ' ...
                       'result %05x status %d'], file, line, kinds{kind(differs) + 1}, strtrim(all_lines{line}), ...
                      result(differs), status(differs), got_word(differs), got_status(differs));
end
if nargout == 0
    fprintf('%s\n', message);
    clear ok
end
end

function x = carried(w19)
% 19-bit words as the plug-ins carry them: negative numbers sign-extended.
x = w19 - 2^19 * (w19 >= 2^18);
end
