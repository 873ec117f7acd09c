function [c, hist] = estim_run_batch(name, c, u, y, w, passed, K, arithmetic, monitor, kept, unit, piece, clipped)
%ESTIM_RUN_BATCH  ESTIM_RUN's record in a few consecutive calls of the batch entry NAME_run.
%   Each call goes on from the array set the one before left, which gives the bits of one call:
%   each piece's histories (those that make the histories KEPT; the others come back empty) and
%   what is derived from them go into histories made at full length, so that the run holds
%   little more than what it returns. A monitored run's tables follow the histories; its counts
%   add up over the pieces, its first steps are counted from the start of the record and its
%   log ranges span the pieces. PASSED marks the entries the quantizer passes through, UNIT the
%   signal units of each entry, PIECE the samples per call ([]: a few calls). CLIPPED, the
%   clipping counted so far (ESTIM_CLIPPED), comes back in HIST.clipped with each piece's
%   samples counted from its raw history, the quantizer's input, which each piece records
%   and lets go.
T = size(y, 1);
options = [arithmetic, {'histories', recorded_histories(kept, passed)}];
if monitor
    options = [options, {'monitor', 1}];
end
[names, entry] = estim_history_names();
as_they_come = names(ismember(names, entry));
output = @(h) K + find(strcmp(entry, h));  % the output that holds the entry's history h
layout = estim_layout(name);
hist = struct();
if isempty(piece)
    piece = max(2^16, ceil(T / 8));  % a few calls, each long enough that its own cost is nothing
end
out = cell(1, K + numel(entry) + 4 * monitor);
tables_at = K + numel(entry) + (1:4);  % counts, first steps, log ranges, health
for first = 1:piece:max(T, 1)  % one call for an empty record
    rows = first:min(T, first + piece - 1);
    [out{:}] = feval([name '_run'], numel(rows), c{:}, u(rows, :), y(rows, :), w(rows, :), options{:});
    c = out(1:K);
    part = struct();  % the piece's rows of each history kept
    if any(strcmp(kept, 'parameters'))
        part.parameters = estim_signal_parameters(out{output('theta')}, unit);
    end
    clipped = estim_clipped('add', clipped, out{output('raw')});
    if any(strcmp(kept, 'regressor'))
        z = out{output('codes')} / layout.code_unit;
        if any(passed)
            z(:, passed) = out{output('raw')}(:, passed);
        end
        part.regressor = z;
    end
    for k = 1:numel(as_they_come)
        if any(strcmp(kept, as_they_come{k}))
            part.(as_they_come{k}) = out{output(as_they_come{k})};
        end
    end
    % Written here, not in a function: an array changed in a function that returns it is copied
    % whole (in Octave), which is what the pieces are to avoid.
    for f = fieldnames(part).'
        if numel(rows) == T  % the whole record in one piece: its histories as they came
            hist.(f{1}) = part.(f{1});
        else
            if first == 1  % made at full length, with the piece's width
                hist.(f{1}) = zeros(T, size(part.(f{1}), 2));
            end
            hist.(f{1})(rows, :) = part.(f{1});
        end
    end
    if monitor
        if first == 1
            tables = out(tables_at);
            if numel(rows) < T  % room for the health of every sample, for the pieces after this one
                tables{4} = [tables{4}; zeros(T - numel(rows), size(tables{4}, 2))];
            end
        else
            tables(1:3) = merged_monitor(tables(1:3), out(tables_at(1:3)), rows(1));
            tables{4}(rows, :) = out{tables_at(4)};  % here, not in a function, which would copy it whole
        end
    end
    out(:) = {[]};  % the piece's histories are in hist: let them go before the next piece
    part = [];
    z = [];
end
if monitor
    hist.monitor = monitor_struct(name, tables, arithmetic);
end
hist.clipped = clipped;
end

function numbers = recorded_histories(kept, passed)
% The batch entry's history numbers that make the histories kept.
[~, entry] = estim_history_names();
wanted = [kept, {'raw'}];  % the quantizer's input, where the clipping is counted
if any(strcmp(kept, 'parameters'))
    wanted{end + 1} = 'theta';
end
if any(strcmp(kept, 'regressor'))
    wanted{end + 1} = 'codes';  % and the raw values of the entries passed through
end
numbers = find(ismember(entry, wanted));
end

function tables = merged_monitor(tables, piece, start)
% A piece's counts, first steps and log ranges added to those of the record before it; the
% piece starts at sample START.
[counts, first, logs] = piece{:};
tables{1} = tables{1} + counts;
later = tables{2} == 0 & first > 0;
tables{2}(later) = first(later) + start - 1;
tables{3} = [min(tables{3}(:, 1), logs(:, 1)), max(tables{3}(:, 2), logs(:, 2))];  % min, max skip a NaN
end

function m = monitor_struct(name, tables, arithmetic)
% The batch entry's tables as a struct: one row per operation kind, in this order.
[counts, first, logs, health] = tables{:};
kinds = {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double'};
m = struct();
for k = 1:numel(kinds)
    m.(kinds{k}) = struct('count', counts(k, :), 'first_step', first(k, :), 'log_range', logs(k, :));
end
m.invalid_theta = health(:, 1) ~= 0;
if strcmp(name, 'estim_a')
    m.excitation_low = health(:, 2) ~= 0;
end
if isempty(arithmetic)
    ar = estim_arithmetics();
    m.arithmetic = ar(1).name;  % the plug-ins' own
else
    m.arithmetic = arithmetic{2};
end
end
