function [hist, c] = estim_run(name, c, u, y, w, varargin)
%ESTIM_RUN  Runs a plug-in over a whole record.
%   [HIST, C] = ESTIM_RUN(NAME, C, U, Y, W) runs the plug-in NAME ('estim_a',
%   'estim_b' or 'estim_c') over the record as a script would call it once per sample:
%   for each sample t it puts U(t, :), Y(t, :) and W(t, :) into the arguments u_new,
%   y_new and w_new of the array set C and runs [c{:}] = NAME(c{:}). When the batch
%   entry NAME_run is on the path (built beside the plug-in), the record runs in a few
%   calls of it instead (a record of more than 2^16 samples in up to eight pieces, each
%   going on from the array set the one before left, so that the run holds little more
%   than what it returns), with the same results bit for bit and many times faster.
%   U, Y and W are samples-by-channels (nu, ny and nw columns, as in the StateVector of
%   C; a signal of one channel may be a row); Y sets the number of samples. W may be []
%   or left out when there are no auxiliary channels. C is the 1xK cell array to
%   start from (from ESTIM_SETUP or from an earlier run); the C returned continues the
%   estimation where it stopped.
%
%   HIST holds one row per sample:
%     theta            T x (N-1) parameter estimates as the plug-in returns them, in the
%                      scaled units of the quantizer
%     parameters       T x (N-1) the same in the units of the signals (the per-entry
%                      scales taken out): y(t) ~ parameters * regressor in signal units
%     prior_error      T x 1 a priori prediction error (scaled units of output 1)
%     posterior_error  T x 1 a posteriori prediction error
%     noise_variance   T x 1 noise variance estimate (scaled units squared)
%     lambda           T x 1 forgetting factor (estim_a computes it in one mode)
%     sample_count     T x 1 weighted number of samples
%     regressor        T x N the regressor as the estimator saw it after the
%                      quantizer (entry 1 is y(t)), exact, taken from the codes
%   and HIST.unit, the size in signal units of one scaled unit of each entry.
%
%   HIST.clipped tells how often the quantizer clipped each signal in this run: the
%   fields u, y and w hold one element per channel of
%     entry         the regressor entry counted: each sample once, at the entry of the
%                   signal's lowest lag (y(t), u(t - dead time), w(t - 1)), after
%                   differencing where the signal is differenced; 0 for a signal
%                   without entries
%     scale         that entry's scale (the clip level; <= 0 passes it through)
%     samples       the samples counted, count the samples that clipped (|x| > scale),
%                   share = count / samples
%     largest       the largest finite magnitude seen at the entry
%     scale_needed  the smallest scale of two significant digits that holds it
%   A run in which a sample clipped says so once (warning estim:run:clipped), with the
%   signal, the share, the largest magnitude and the scale that would hold it: an
%   estimate from clipped samples is biased.
%
%   [HIST, C] = ESTIM_RUN(..., 'batch', B): B false makes one call per sample even
%   where the batch entry exists; true or 'auto' (the default) takes the batch entry
%   when it is on the path.
%
%   [HIST, C] = ESTIM_RUN(..., 'arithmetic', A) runs the same estimator, operation for
%   operation, in another arithmetic: A = 'lns' (the default) is the plug-ins' 19-bit LNS;
%   'double' is IEEE double precision, what the estimator would do with exact arithmetic
%   (to 53 bits) on the same quantized regressor; 'ideal_lns' is an LNS of F fraction bits of
%   log (..., 'fraction_bits', F, F = 4 .. 20, default 10) whose sums and differences are
%   correctly rounded instead of interpolated; 'fixed' is two's complement fixed point
%   ('word_bits', 'fraction_bits', 'rounding', 'overflow') and 'float' a binary float of any
%   width ('exponent_bits', 'fraction_bits', 'subnormals', 'overflow'; 8 and 23 by default,
%   single's), their settings as the batch entry's help lists them; the presets 'half',
%   'bfloat16', 'tf32' and 'single' are float with their widths. A may also be a struct of
%   ESTIM_ARITHMETIC (estim_arithmetic('ideal_lns', 'fraction_bits', 12)). Another arithmetic
%   runs in the batch entry only. C keeps the plug-in's format: every step converts the doubles of C into the
%   arithmetic's values and back, as the plug-in does with its words, so a run in 'double'
%   takes the numbers in C as they are and leaves them unrounded, and one in 'ideal_lns'
%   rounds them to its words on its first step and leaves the numbers of its words; a later
%   run in 'lns' rounds either to the 19-bit words on its first step. The histories are
%   doubles in signal units whatever the arithmetic.
%
%   [HIST, C] = ESTIM_RUN(..., 'histories', H) returns only the histories named in the cell
%   H (of theta, parameters, prior_error, posterior_error, noise_variance, lambda,
%   sample_count, regressor; 'all' is the default), besides HIST.unit and HIST.widths. The
%   batch entry then records only what those need, so a long record holds no more than the
%   caller keeps.
%
%   [HIST, C] = ESTIM_RUN(..., 'monitor', true) also notes the status of every result of
%   every operation (batch entry only; in any arithmetic) and returns it as
%   HIST.monitor, with the same bits as a run without it (it takes longer: every element is
%   converted on every step):
%     mul, div, sqrt, add, sub, from_double   one struct per operation kind, with
%        count       1x8  results per status 0 .. 7: positive, negative, zero, invalid,
%                         positive and negative overflow (saturated at the largest
%                         magnitude), positive and negative underflow (flushed to zero)
%        first_step  1x8  the first step at which that status came, 0 when never
%        log_range   1x2  the smallest and largest log2 |result| of the results that are
%                         numbers (NaN NaN when there were none)
%     invalid_theta     T x 1 logical: theta (entries 1 .. N-1) held an invalid word after the
%                       step (in 'double': a value that is not finite)
%     excitation_low    T x 1 logical, estim_a only: the excitation test failed (zeta not
%                       above zeta_threshold), so only the remainder learned from the sample
%     arithmetic        the arithmetic of the run
%   In 'double', which has no statuses, results are classed the same way: NaN as invalid, an
%   infinity as an overflow; nothing underflows. In every arithmetic a conversion that reads
%   a NaN from the arrays counts as invalid, though it runs as the plug-in converts it. ESTIM_MONITOR_REPORT(HIST) says in words what
%   the monitor found.
%
%   [HIST, C] = ESTIM_RUN(..., 'progress', P), for the calls per sample: P true prints
%   the progress every tenth of the record with the time elapsed and the time left,
%   false never; 'auto' (the default) prints it for records of more than 20000 samples
%   in a session that a person types into (not in a script run by octave-cli FILE or
%   --eval, nor in MATLAB -batch).
%
%   A NaN in U, Y or W enters the regressor as 0 and an Inf as the clip level (the
%   entry's scale); estim_run says so once per call (warning estim:run:nonFinite) with
%   the first sample that holds one. A NaN in an array of C that the estimator converts to
%   words (theta, lambda, ...; NAME_run('layout') lists them) runs as the word of -1.0, as
%   one call of the plug-in converts it; estim_run says so once per call (warning
%   estim:run:nonFiniteState), naming the argument and the element of the first, and a
%   monitored run counts it as an invalid from_double at the step it came in.
%
%   Example:
%     c = estim_setup('estim_a', 'scale', 4, 'width', 12);
%     [h, c] = estim_run('estim_a', c, u, y, []);
%     plot(h.parameters)
%
%   See also ESTIM_SETUP, ESTIM_A_RUN, ESTIM_MONITOR_REPORT, ESTIM_TRACE, ESTIM_TO_STRUCT,
%   ESTIM_DEMO.

if nargin < 4
    error('estim:run:arguments', ['estim_run: expected estim_run(name, c, u, y, w): the plug-in name, ' ...
           'the array set and the records (w may be left out when there are no auxiliary channels); ' ...
           'got %d argument(s)'], nargin);
end
if nargin < 5
    w = [];
elseif ~isnumeric(w) && is_option_name(w)
    varargin = [{w}, varargin];  % estim_run(name, c, u, y, 'batch', false): no w
    w = [];
end
[args, fields, K, name] = estim_names(name);
if ~iscell(c) || numel(c) ~= K
    error('estim:run:arrays', 'estim_run: %s takes a cell array of %d arrays as its array set', name, K);
end
at = estim_positions(args);
sv_arg = at.StateVector;
sv = c{sv_arg};
if numel(sv) < numel(fields)
    error('estim:run:arrays', 'estim_run: the StateVector (argument %d) has %d elements, %s needs %d', ...
          sv_arg, numel(sv), name, numel(fields));
end
f = estim_positions(fields);
nu = fix(sv(f.u_channels)); ny = fix(sv(f.y_channels)); nw = fix(sv(f.w_channels));
N = fix(sv(f.regressor_length));
y = signal_matrix('y', y, ny, []);  % the output record sets the number of samples
T = size(y, 1);
u = signal_matrix('u', u, nu, T);
w = signal_matrix('w', w, nw, T);
warn_non_finite({'u', 'y', 'w'}, {u, y, w});
estim_nonfinite_state(name, c);
options = read_options(varargin);
progress = progress_wanted(options.progress, T);
kept = histories_wanted(options.histories);
batch = use_batch_entry(name, options.batch);
arithmetic = arithmetic_options(name, options, batch);
monitor = monitor_wanted(name, options.monitor, batch);

work_arg = at.RegressorWork;

scales = c{work_arg}(3 * N + 1:4 * N);
scales = scales(:);
unit = estim_entry_units(scales, residual_entries(sv, N));
widths = fix(c{work_arg}(4 * N + 1:5 * N));
widths = widths(:);

clipped = estim_clipped('start', name, c);
if batch
    [c, hist] = estim_run_batch(name, c, u, y, w, passed_entries(scales), K, arithmetic, monitor, kept, ...
                                unit, options.piece, clipped);
else
    [c, hist] = estim_run_per_sample(name, c, u, y, w, passed_entries(scales), progress, args, clipped);
    hist.parameters = estim_signal_parameters(hist.theta, unit);
    hist = rmfield(hist, setdiff(estim_history_names(), kept));
end
hist.unit = unit;
hist.widths = widths;
if estim_clipped('any', hist.clipped)
    warning('estim:run:clipped', 'estim_run: the quantizer clipped samples: %s', ...
            strjoin(estim_clipped('text', hist.clipped), '; '));
end
end

% ---------------------------------------------------------------------------------------
% The histories

function kept = histories_wanted(h)
% 'all', or a cell of names (one name may come as text).
known = estim_history_names();
[is_text, t] = estim_text(h);
if is_text && strcmp(t, 'all')
    kept = known;
    return
end
if is_text
    h = {t};
end
if ~iscell(h) || isempty(h) || ~all(cellfun(@(x) estim_text(x), h(:)))
    error('estim:run:option', 'estim_run: ''histories'' must be ''all'' or a cell of history names: ''%s''', ...
          strjoin(known, ''', '''));
end
kept = cell(1, numel(h));
for k = 1:numel(h)
    [~, kept{k}] = estim_text(h{k});
    if ~any(strcmp(kept{k}, known))
        error('estim:run:option', 'estim_run: ''%s'' is not a history; ''histories'' takes ''%s''', kept{k}, ...
              strjoin(known, ''', '''));
    end
end
kept = unique(kept);
end

% ---------------------------------------------------------------------------------------

function is_e = residual_entries(sv, N)
% The entries 1 .. N that hold residual samples (estim_entries' source 'e'). A StateVector that
% estim_entries refuses gets its message.
entries = estim_entries(sv);
is_e = false(N, 1);
shown = min(N, numel(entries.source));
is_e(1:shown) = strcmp(entries.source(1:shown), 'e');
end

function passed = passed_entries(scales)
% Entries the quantizer passes through unscaled: the regressor history takes them raw.
passed = scales <= 0;
end

% ---------------------------------------------------------------------------------------

function tf = use_batch_entry(name, wanted)
% The one place that chooses between the per-sample calls and the batch entry NAME_run,
% which runs the whole record in one call and gives the same bits (the per-sample calls are
% what a script does and what the results are defined by). The batch entry is taken when its
% MEX file is on the path, unless the caller asks for the calls per sample.
auto = is_auto(wanted);
if ~auto && ~is_flag(wanted)
    error('estim:run:option', 'estim_run: ''batch'' must be true, false or ''auto''');
end
tf = (auto || logical(wanted)) && exist([name '_run'], 'file') == 3;
end

function names = option_names()
% The options, with the parameters of every arithmetic after 'arithmetic'.
names = [{'progress', 'batch', 'arithmetic'}, parameter_names(), {'monitor', 'histories'}];
end

function names = parameter_names()
% The parameters of the arithmetics, each once, in the order of the list.
ar = estim_arithmetics();
names = {};
for k = 1:numel(ar)
    names = [names, setdiff({ar(k).parameters.name}, names, 'stable')]; %#ok<AGROW>
end
end

function tf = is_flag(v)
% true, false, 1 or 0: what a yes-or-no option takes (a NaN is neither).
tf = (islogical(v) || isnumeric(v)) && isscalar(v) && isreal(v) && (v == 0 || v == 1);
end

function tf = monitor_wanted(name, m, batch)
if ~is_flag(m)
    error('estim:run:option', 'estim_run: ''monitor'' must be true or false');
end
tf = logical(m);
if tf && ~batch
    error('estim:run:monitor', ['estim_run: ''monitor'' runs in the batch entry %s_run only, ' ...
           'which is not on the path or was declined with ''batch'', false (see estim_build)'], name);
end
end

function pairs = arithmetic_options(name, options, batch)
% The arithmetic options as the batch entry takes them; none for the plug-ins' own LNS, the
% first of the list. Only the batch entry runs another arithmetic: the plug-ins are the 19-bit
% LNS alone. A parameter applies to the arithmetics that have it, within its range; a name that
% several share means the chosen arithmetic's.
ar = estim_arithmetics();
known = {ar.name};
if isstruct(options.arithmetic)  % from estim_arithmetic: its kind and settings as the options
    held = estim_arithmetic(options.arithmetic);
    held = held.options;
    options.arithmetic = held{2};
    for k = 3:2:numel(held)
        options.(held{k}) = held{k + 1};
    end
end
[is_text, a] = estim_text(options.arithmetic);
if ~is_text || ~any(strcmp(a, known))
    error('estim:run:option', 'estim_run: ''arithmetic'' must be ''%s''', strjoin(known, ''', '''));
end
chosen = ar(strcmp(known, a));
pairs = {};
for p = parameter_names()
    value = options.(p{1});
    if isempty(value)
        continue
    end
    q = chosen.parameters(strcmp({chosen.parameters.name}, p{1}));
    if isempty(q) && any(strcmp(chosen.sets(1:2:end), p{1}))
        error('estim:run:option', 'estim_run: ''%s'' is set by the preset ''%s'' (%d); give ''%s'' to choose it', ...
              p{1}, a, chosen.sets{find(strcmp(chosen.sets, p{1})) + 1}, chosen.preset_of);
    end
    if isempty(q)
        owners = known(arrayfun(@(x) any(strcmp({x.parameters.name}, p{1})), ar));
        error('estim:run:option', 'estim_run: ''%s'' applies to the arithmetic ''%s'' only', p{1}, ...
              strjoin(owners, ''', '''));
    end
    [ok, value, expected] = estim_parameter_value(q, value);
    if ~ok
        error('estim:run:option', 'estim_run: ''%s'' of ''%s'' must be %s', p{1}, a, expected);
    end
    pairs = [pairs, {p{1}, value}]; %#ok<AGROW>
end
if strcmp(a, known{1})
    pairs = {};
    return
end
if ~batch
    error('estim:run:arithmetic', ['estim_run: the arithmetic ''%s'' runs in the batch entry %s_run only, ' ...
           'which is not on the path or was declined with ''batch'', false (see estim_build)'], a, name);
end
pairs = [{'arithmetic', a}, pairs];
end

function tf = is_option_name(x)
[is_text, t] = estim_text(x);
tf = is_text && any(strcmp(t, option_names()));
end

function options = read_options(pairs)
% The options after the records, a name more than once if need be (the last one holds), in a
% struct with the defaults of those not given.
% 'piece', not shown: the samples of each call of the batch entry, set by the tests to split
% short records.
ar = estim_arithmetics();
options = struct('progress', 'auto', 'batch', 'auto', 'arithmetic', ar(1).name, 'monitor', false, ...
                 'histories', 'all', 'piece', []);
for p = parameter_names()
    options.(p{1}) = [];  % the arithmetic's default
end
if isempty(pairs)
    return
end
known = option_names();
if mod(numel(pairs), 2) ~= 0
    error('estim:run:pairs', 'estim_run: options come in name, value pairs');
end
for k = 1:2:numel(pairs)
    [is_text, t] = estim_text(pairs{k});
    if ~is_text || ~any(strcmp(t, [known, {'piece'}]))
        error('estim:run:option', 'estim_run: argument %d is not an option; known: ''%s''', 5 + k, ...
              strjoin(known, ''', '''));
    end
    options.(t) = pairs{k + 1};
end
p = options.piece;
if ~isempty(p) && ~(isnumeric(p) && isscalar(p) && isreal(p) && p == fix(p) && p >= 1)
    error('estim:run:option', 'estim_run: ''piece'' must be a whole number >= 1 (samples per call of the batch entry)');
end
end

function tf = is_auto(v)
if ischar(v)  % the defaults, without a call
    tf = isrow(v) && strcmpi(v, 'auto');
    return
end
[is_text, t] = estim_text(v);
tf = is_text && strcmp(t, 'auto');
end

function warn_non_finite(names, records)
% The quantizer turns a NaN into 0 and an Inf into the clip level without a word: say it
% once, at the first sample that holds one.
[first, where] = estim_first_nonfinite(names, records);
if isfinite(first)
    warning('estim:run:nonFinite', ['estim_run: sample %d is the first with a NaN or Inf (%s); ' ...
            'the quantizer takes a NaN as 0 and clips an Inf to the scale'], first, where);
end
end

function x = signal_matrix(sig, x, channels, T)
% T = [] for y, whose rows set the number of samples.
if ~isnumeric(x)
    error('estim:run:signal', 'estim_run: the signal %s must be a numeric array, samples-by-channels; got %s', ...
          sig, describe(x));
end
if channels == 0 && ~isempty(T)
    x = zeros(T, 0);
    return
end
if isvector(x) && channels == 1
    x = x(:);
end
if isempty(T)
    rows = size(x, 1);
    source = 'channels from the StateVector';
else
    rows = T;
    source = 'samples from y, channels from the StateVector';
end
if ~isnumeric(x) || ~isreal(x) || ndims(x) > 2 || size(x, 2) ~= channels || size(x, 1) ~= rows
    error('estim:run:signal', 'estim_run: %s must be samples-by-channels, %d x %d (%s); got %s', ...
          sig, rows, channels, source, describe(x));
end
x = double(x);
end

function d = describe(x)
if isnumeric(x) && isreal(x)
    d = sprintf('%s', strjoin(arrayfun(@num2str, size(x), 'UniformOutput', false), ' x '));
elseif isnumeric(x)
    d = 'a complex array';
else
    d = sprintf('a %s', class(x));
end
end

function tf = progress_wanted(p, T)
if is_auto(p)
    tf = T > 20000 && estim_interactive();
    return
end
if ~is_flag(p)
    error('estim:run:option', 'estim_run: ''progress'' must be true, false or ''auto''');
end
tf = logical(p);
end
