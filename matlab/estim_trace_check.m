function [ok, line, message] = estim_trace_check(file)
%ESTIM_TRACE_CHECK  Checks a trace of ESTIM_TRACE by a replay of every step; reports the first difference.
%   ESTIM_TRACE_CHECK(FILE) reads the golden vectors that ESTIM_TRACE wrote to FILE, finds the
%   plug-in in the first line, and replays each step the file holds from the call written at
%   its start, in the plug-in's traced arithmetic, through the batch entry NAME_run: every line
%   (the step's start, its call, its input words, every operation in order, its output words
%   and the comments) must be the one the replay writes, and the trailer, the last line, must
%   hold the counts of the records, steps and operations and the CRC-32 of every byte before it.
%   So a file cut short, a line edited, added, removed, swapped or repeated, and a comment or a
%   double of a call edited are each reported. It prints that every record agrees, or the
%   first line that differs: its number, what it says and what the replay gives. The file is
%   read as bytes: any byte may stand anywhere (one that is not text is shown as \xNN). A file
%   written before traces had a trailer is refused as having none: write it again.
%
%   [OK, LINE, MESSAGE] = ESTIM_TRACE_CHECK(FILE) returns instead of printing: OK true when the
%   file is whole, LINE the number of the first line that differs (0 when none), MESSAGE the
%   report.
%
%   Example:
%     estim_trace('estim_a', c, u, y, [], 1:3, 'estim_a.hex');
%     estim_trace_check('estim_a.hex')
%
%   See also ESTIM_TRACE, ESTIM_A_RUN.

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
[fid, msg] = fopen(file, 'r');
if fid < 0
    error('estim:trace_check:file', 'estim_trace_check: cannot read %s: %s', file, msg);
end
bytes = fread(fid, Inf, 'uint8=>double').';
fclose(fid);
first = bytes(1:min([find(bytes == 10, 1) - 1, numel(bytes)]));
name = regexp(char(first), '^// golden vectors of (estim_[a-z]+):', 'tokens', 'once');
if isempty(name) || ~any(strcmp(name{1}, estim_plugins()))
    ok = false;
    line = 1;
    message = sprintf(['%s: line 1 is not the header that estim_trace writes, which names the plug-in ' ...
                       '("// golden vectors of estim_a: ...")'], file);
else
    name = name{1};
    if exist([name '_run'], 'file') ~= 3
        error('estim:trace_check:entry', 'estim_trace_check: the batch entry %s_run is not on the path (see estim_build)', name);
    end
    [ok, line, report] = feval([name '_run'], 'check_trace', bytes);
    ok = logical(ok);
    message = sprintf('%s: %s', file, report);
end
if nargout == 0
    fprintf('%s\n', message);
    clear ok
end
end
