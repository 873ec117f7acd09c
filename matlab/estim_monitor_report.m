function text = estim_monitor_report(h)
%ESTIM_MONITOR_REPORT  Says in words what the monitor of a run found.
%   ESTIM_MONITOR_REPORT(H) prints a short summary of H.monitor, from a monitored run
%   H = ESTIM_RUN(NAME, C, U, Y, W, 'monitor', true): for each operation kind (products,
%   quotients, square roots, sums, differences and the conversions from doubles), how many
%   results saturated at the largest magnitude, were flushed to zero because they were too
%   small, or were invalid (undefined, such as 0/0 or the square root of a negative number;
%   for a conversion, a NaN read from the arrays, which the plug-ins run as -1.0),
%   and the step at which each of these first came; then the steps at which theta held an
%   invalid value and, for estim_a, those at which the excitation test failed; then, from
%   H.clipped, each signal and channel whose samples the quantizer clipped, with the share,
%   the largest magnitude and the scale that would hold it (or that none clipped). Results
%   that are exactly zero are ordinary and not reported.
%
%   TEXT = ESTIM_MONITOR_REPORT(H) returns the summary as a char row with newlines instead of
%   printing it. H may also be the struct H.monitor itself, which says nothing of clipping.
%
%   Example:
%     c = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2, 'y_scale', 4, 'width', 14);
%     h = estim_run('estim_a', c, u, y, [], 'monitor', true);
%     estim_monitor_report(h)
%
%   See also ESTIM_RUN, ESTIM_TRACE.

if nargin ~= 1
    error('estim:monitor_report:arguments', 'estim_monitor_report: expected one argument, the history H of a monitored run');
end
if isstruct(h) && isfield(h, 'monitor')
    m = h.monitor;
else
    m = h;
end
kinds = {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double'};
if ~isstruct(m) || ~isscalar(m) || ~all(isfield(m, [kinds, {'invalid_theta'}]))
    error('estim:monitor_report:arguments', ['estim_monitor_report: H must be the history of a run with ' ...
           '''monitor'', true (a struct with the field monitor), or that monitor itself']);
end
what = {'products', 'quotients', 'square roots', 'sums', 'differences', 'conversions from doubles'};
% Statuses 3 .. 7 (1-based columns 4 .. 8), the ones worth a line.
events = {4, 'were invalid (undefined: an invalid operand, 0/0, x/0 or the root of a negative number)'
          5, 'saturated at the largest positive magnitude'
          6, 'saturated at the largest negative magnitude'
          7, 'were flushed to zero, too small (positive)'
          8, 'were flushed to zero, too small (negative)'};
T = numel(m.invalid_theta);
arith = 'lns';
if isfield(m, 'arithmetic')
    arith = m.arithmetic;
end
lines = {sprintf('Monitor of a run of %d steps in %s:', T, arith)};
found = false;
% A conversion from a double is invalid only when it read a NaN, which the arithmetic converts
% as the plug-ins do (in an LNS: the word of -1.0).
invalid_conversion = 'were invalid (a NaN read from the arrays, which an LNS runs as -1.0)';
for k = 1:numel(kinds)
    r = m.(kinds{k});
    for e = 1:size(events, 1)
        s = events{e, 1};
        said = events{e, 2};
        if s == 4 && strcmp(kinds{k}, 'from_double')
            said = invalid_conversion;
        end
        if r.count(s) > 0
            found = true;
            lines{end + 1} = sprintf('  %s: %s %s, first at step %d', kinds{k}, count_text(r.count(s), what{k}), ...
                                     said, r.first_step(s)); %#ok<AGROW>
        end
    end
end
if ~found
    lines{end + 1} = '  no result saturated, was flushed to zero or was invalid';
end
lines = [lines, flag_lines(m.invalid_theta, 'theta held an invalid value', '', '')];
if isfield(m, 'excitation_low')
    lines = [lines, flag_lines(m.excitation_low, 'the excitation test failed (zeta not above zeta_threshold)', ...
                               ': the parameters did not learn from that sample', ...
                               ': the parameters did not learn from those samples')];
end
if isstruct(h) && isfield(h, 'clipped')
    clipped = estim_clipped('text', h.clipped);
    if isempty(clipped)
        clipped = {'no sample of u, y or w clipped in the quantizer'};
    end
    lines = [lines, strcat({'  '}, clipped)];
end
out = strjoin(lines, char(10));
if nargout == 0
    fprintf('%s\n', out);
else
    text = out;
end
end

function s = count_text(n, what)
if n == 1
    s = sprintf('1 of the %s', what);
else
    s = sprintf('%d %s', n, what);
end
end

function l = flag_lines(flags, said, why_one, why_many)
steps = find(flags(:));
if isempty(steps)
    l = {};
elseif numel(steps) == 1
    l = {sprintf('  %s at step %d%s', said, steps, why_one)};
else
    l = {sprintf('  %s at %d steps, first at step %d, last at step %d%s', said, numel(steps), steps(1), ...
                 steps(end), why_many)};
end
end
