% A trace of estim_trace as a Verilog test bench reads it with $readmemh (Icarus Verilog, when
% it is installed): the bench of doc/golden_vectors.md finds every record, with the counts per
% kind that a script finds in the same file.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'matlab'));   % arx_record
[u, y] = arx_record(200, 0.02, 3);
c = estim_setup('estim_c', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
file = [tempname() '.hex'];
bench = [tempname() '.vvp'];
cleanup = onCleanup(@() cellfun(@unlink, {file, bench}));  % a file not made is no error
estim_trace('estim_c', c, u, y, [], [1 50 200], file);

lines = strsplit(fileread(file), "\n");
records = lines(~cellfun(@isempty, regexprep(lines, '//.*$|\s', '')));
kinds = cellfun(@(l) hex2dec(l(1)), records);
want = sprintf('%d records: mul %d div %d sqrt %d add %d sub %d from_double %d in %d out %d steps %d call %d end %d', ...
               numel(kinds), arrayfun(@(k) sum(kinds == k), 0:10));
trailer = sscanf(records{end}, '%x').';  % kind 10: the counts of the records before it, steps, operations
assert(isequal(trailer(1:4), [10, numel(kinds) - 1, sum(kinds == 8), sum(kinds <= 5)]), 'trailer %s', records{end});

[status, text] = system(sprintf('iverilog -o %s -P trace_reader_tb.FILE=\\"%s\\" %s', bench, file, ...
                                fullfile(here, 'trace_reader_tb.v')));
assert(status == 0, 'iverilog: %s', text);
[status, text] = system(sprintf('vvp -n %s', bench));
assert(status == 0, 'vvp: %s', text);
assert(~isempty(strfind(text, want)), 'the test bench read\n%s\nexpected "%s"', text, want);
printf('%s\n', want);
