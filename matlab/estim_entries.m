function [entries, extent, count] = estim_entries(state_vector)
%ESTIM_ENTRIES  Which signal, channel and lag each regressor entry holds.
%   [ENTRIES, EXTENT, COUNT] = ESTIM_ENTRIES(SV) reads the fields that every plug-in's
%   StateVector SV begins with (channels, lags, dead time, layout; by name, as the plug-ins'
%   batch entries report them) and returns
%   ENTRIES, a struct with one row per regressor entry written by the plug-in:
%     ENTRIES.source{k}   'y', 'u', 'w' or 'e' (entry 1 is y(t) of output channel 1)
%     ENTRIES.channel(k)  channel, from 1
%     ENTRIES.lag(k)      samples back from t (y(t) has lag 0, u(t - d) has lag d)
%   EXTENT is one past the highest entry written and COUNT the number of entries
%   written; the interleaved layout leaves gaps (source '') unless u_lags = y_lags,
%   u_lags = y_lags + 1 or one of them is 0, and then COUNT < EXTENT.
%
%   Example:
%     c = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2);
%     e = estim_entries(c{24});
%     [e.source, num2cell(e.lag)]            % y 0; u 1; u 2; y 1; y 2
%
%   See also ESTIM_SETUP, ESTIM_NAMES.

if nargin < 1
    state_vector = [];
end
common = estim_common_fields();
needed = numel(common);
if ~(isnumeric(state_vector) && isreal(state_vector)) || numel(state_vector) < needed || ...
        any(~isfinite(state_vector(1:min(end, needed))))
    error('estim:entries:stateVector', ['estim_entries: expected the StateVector of an array set ' ...
           '(at least %d finite numbers: channels, lines, lags, dead time, layout), got %s'], ...
          needed, describe(state_vector));
end
sv = fix(double(state_vector(:)));
f = estim_positions(common);
sizes = {'u_channels', 'y_channels', 'w_channels', 'u_lags', 'y_lags', 'w_lags', 'e_lags', 'u_delay'};
if any(cellfun(@(name) sv(f.(name)), sizes) < 0)
    error('estim:entries:stateVector', 'estim_entries: the StateVector''s %s must be >= 0', strjoin(sizes, ', '));
end
nu = sv(f.u_channels); ny = sv(f.y_channels); nw = sv(f.w_channels);
ul = sv(f.u_lags); yl = sv(f.y_lags); wl = sv(f.w_lags); el = sv(f.e_lags);
u_delay = sv(f.u_delay);
interleave = sv(f.interleave) ~= 0;

count = ny + ul * nu + yl * ny + wl * nw + el * ny;
m = struct('source', {{}}, 'channel', zeros(0, 1), 'lag', zeros(0, 1));
m = put(m, 0, 'y', 1, ny, ny, 0);
tail = ny + ul * nu + yl * ny;
if interleave
    stride = (ul > 0) * nu + (yl > 0) * ny;
    pair = ny;
    if ul > 0
        m = put(m, pair, 'u', ul, nu, stride, u_delay);
        pair = pair + nu;
    end
    if yl > 0
        m = put(m, pair, 'y', yl, ny, stride, 1);
    end
else
    m = put(m, ny, 'u', ul, nu, nu, u_delay);
    m = put(m, ny + ul * nu, 'y', yl, ny, ny, 1);
end
m = put(m, tail, 'w', wl, nw, nw, 1);
m = put(m, tail + wl * nw, 'e', el, ny, ny, 1);
extent = numel(m.source);
for k = 1:extent
    if isempty(m.source{k})
        m.source{k} = '';
    end
end
entries = m;
end

function d = describe(x)
if isnumeric(x) && isempty(x)
    d = 'nothing';
elseif isnumeric(x)
    d = sprintf('%d numbers', numel(x));
else
    d = sprintf('a %s', class(x));
end
end

function m = put(m, first, sig, blocks, channels, stride, lag0)
% Marks BLOCKS blocks of one signal, newest first, the first after entry FIRST, STRIDE apart.
for d = 0:blocks - 1
    for i = 1:channels
        k = first + d * stride + i;
        m.source{k, 1} = sig;
        m.channel(k, 1) = i;
        m.lag(k, 1) = lag0 + d;
    end
end
end
