function out = estim_clipped(verb, varargin)
%ESTIM_CLIPPED  The quantizer's clipping of the signals u, y and w, counted per channel.
%   The quantizer clips a regressor entry when |raw| > scale (scale > 0; an entry of scale
%   <= 0 or NaN passes through and never clips), raw being its input: the sample as the delay
%   line gives it, after differencing where the signal is differenced. A signal's sample
%   enters several entries, one per lag; each sample is counted once, at the entry of the
%   signal's lowest lag: y(t) at lag 0 (entry 1 for output channel 1), u(t - d) at the dead
%   time d, w(t - 1) at lag 1. A signal without entries (no lags) counts nothing.
%
%   CL = ESTIM_CLIPPED('start', NAME, C): nothing counted yet, for the array set C of the
%   plug-in NAME (its StateVector and the scales of its RegressorWork). CL.u, CL.y and CL.w
%   hold, one element per channel:
%     entry         the regressor entry counted (0: the signal has none)
%     scale         that entry's scale, the clip level
%     samples       the samples counted
%     count         the samples that clipped
%     share         count / samples (0 while nothing was counted)
%     largest       the largest finite magnitude seen at the entry
%     scale_needed  the smallest scale of two significant digits that holds LARGEST
%   CL = ESTIM_CLIPPED('add', CL, RAW, COLUMNS) counts the rows of RAW, the quantizer's
%   inputs of the regressor entries COLUMNS (all N when left out), one row per step.
%   CL = ESTIM_CLIPPED('merge', CL, LATER) adds the counts of a later run over the same array
%   set (scales as LATER has them; a later run of other channels starts the count anew).
%   TF = ESTIM_CLIPPED('any', CL) is true when a sample clipped.
%   LINES = ESTIM_CLIPPED('text', CL) says, one line per channel that clipped, the signal, the
%   share, the largest magnitude and the scale that would hold it.
%   E = ESTIM_CLIPPED('entries', CL): the entries counted, for a caller that keeps only those.
%   COUNTED = ESTIM_CLIPPED('counted', ENTRIES, N, CHANNELS): the entry counted for each
%   channel of u, y and w (COUNTED.u, .y, .w, 0 where the signal has none) among the N
%   regressor entries ENTRIES (ESTIM_ENTRIES) of CHANNELS = [nu ny nw] channels: CL.(s).entry.
%   COUNT = ESTIM_CLIPPED('count', X, SCALE): the samples of each column of X, the inputs of
%   entries of the clip levels SCALE (one per column), that the quantizer clipped; the count
%   that 'add' adds, for a caller that needs no more.
switch verb
    case 'start'
        out = started(varargin{:});
    case 'add'
        out = added(varargin{:});
    case 'merge'
        out = merged(varargin{:});
    case 'any'
        out = any(cellfun(@(s) any(varargin{1}.(s).count > 0), signals()));
    case 'text'
        out = lines_of(varargin{1});
    case 'counted'
        out = counted_entries(varargin{:});
    case 'count'
        out = clips(varargin{:});
    case 'entries'
        cl = varargin{1};
        e = cellfun(@(s) cl.(s).entry, signals(), 'UniformOutput', false);
        e = [e{:}];
        out = unique(e(e > 0));
end
end

function s = signals()
s = {'u', 'y', 'w'};
end

function cl = started(name, c)
[args, fields] = estim_names(name);
at = estim_positions(args);
sv = c{at.StateVector};
f = estim_positions(fields);
N = fix(sv(f.regressor_length));
scales = c{at.RegressorWork}(3 * N + 1:4 * N);
counted = counted_entries(estim_entries(sv), N, fix(sv([f.u_channels, f.y_channels, f.w_channels])));
cl = struct();
for s = signals()
    entry = counted.(s{1});
    scale = zeros(size(entry));
    scale(entry > 0) = scales(entry(entry > 0));
    z = zeros(size(entry));
    cl.(s{1}) = finished(struct('entry', entry, 'scale', scale, 'samples', z, 'count', z, 'share', z, ...
                                'largest', z, 'scale_needed', z));
end
end

function counted = counted_entries(entries, N, channels)
counted = struct();
names = signals();
for g = 1:numel(names)
    entry = zeros(1, channels(g));
    for i = 1:channels(g)
        k = find(strcmp(entries.source, names{g}) & entries.channel == i);
        k = k(k <= N);
        if ~isempty(k)
            [~, lowest] = min(entries.lag(k));
            entry(i) = k(lowest);
        end
    end
    counted.(names{g}) = entry;
end
end

function cl = added(cl, raw, columns)
if nargin < 3
    columns = 1:size(raw, 2);
end
for s = signals()
    g = cl.(s{1});
    [present, where] = ismember(g.entry, columns);
    present = present & g.entry > 0;
    x = raw(:, where(present));
    scale = g.scale(present);
    g.count(present) = g.count(present) + clips(x, scale);
    g.samples(present) = g.samples(present) + size(x, 1);
    x(~isfinite(x)) = 0;  % an Inf clips, but it is no magnitude a scale could hold
    if ~isempty(x)
        g.largest(present) = max(g.largest(present), max(abs(x), [], 1));
    end
    cl.(s{1}) = finished(g);
end
end

function count = clips(x, scale)
count = sum(bsxfun(@and, bsxfun(@gt, abs(x), scale), scale > 0), 1);
end

function cl = merged(cl, later)
for s = signals()
    a = cl.(s{1});
    b = later.(s{1});
    if isequal(a.entry, b.entry)
        b.samples = a.samples + b.samples;
        b.count = a.count + b.count;
        b.largest = max(a.largest, b.largest);
    end
    cl.(s{1}) = finished(b);
end
end

function g = finished(g)
g.share = g.count ./ max(g.samples, 1);
g.scale_needed = two_digits_up(g.largest);
end

function v = two_digits_up(x)
% The smallest number of two significant digits >= x (0 for 0).
step = ones(size(x));
k = x > 0;
step(k) = 10 .^ (floor(log10(x(k))) - 1);
v = ceil(x ./ step) .* step;
short = v < x;  % a quotient rounded below a whole number
v(short) = v(short) + step(short);
end

function lines = lines_of(cl)
lines = {};
for s = signals()
    g = cl.(s{1});
    for i = find(g.count > 0)
        name = s{1};
        if numel(g.count) > 1
            name = sprintf('%s channel %d', s{1}, i);
        end
        lines{end + 1} = sprintf(['%s clipped in %d of %d samples (%.3g %%): largest |%s| %.4g ' ...
                                  'at scale %.4g; a scale of %.4g holds it'], name, g.count(i), ...
                                 g.samples(i), 100 * g.share(i), s{1}, g.largest(i), g.scale(i), ...
                                 g.scale_needed(i)); %#ok<AGROW>
    end
end
end
