function [c, cfg] = estim_setup(name, varargin)
%ESTIM_SETUP  First array set of a plug-in, built from named settings.
%   C = ESTIM_SETUP(NAME, 'setting', value, ...) returns C, a 1xK cell array that is a
%   valid first call of the plug-in NAME ('estim_a', 'estim_b' or 'estim_c'):
%       [c{:}] = estim_a(c{:});
%   runs one step. [C, CFG] = ESTIM_SETUP(...) also returns CFG, the settings as they
%   were resolved, with the derived sizes (CFG.N, CFG.lengths, ...) and CFG.entries,
%   which says for each regressor entry the signal, channel and lag it holds, and
%   CFG.lambda_effective, the forgetting factor that runs (see 'lambda').
%   Line lengths, positions, N, the factor length and every array size are computed
%   here; inconsistent settings raise an error before any plug-in runs.
%
%   Channels and regressor (all estimators):
%     'nu', 'ny', 'nw'       input, output, auxiliary channels (1, 1, 0). estim_c: ny = 1.
%     'u_lags', 'y_lags', 'w_lags', 'e_lags'
%                            blocks of each signal in the regressor (2, 2, 0, 0);
%                            'lags', [u y w e] sets all four.
%     'u_delay'              input dead time in samples (1): the first input block is
%                            u(t - u_delay).
%     'layout'               'grouped' (default): y(t), u lags, y lags, w lags, e lags;
%                            'interleaved': y(t), u(t-d), y(t-1), u(t-d-1), ...; needs
%                            u_lags = y_lags, u_lags = y_lags + 1 or one of them 0.
%     'u_difference', 'y_difference', 'w_difference', 'e_difference'
%                            store first differences of that signal (false);
%                            'difference', [u y w e] sets all four.
%   The estimators predict y(t) of output channel 1 from the other N - 1 entries, so
%   theta(k) multiplies regressor entry k + 1 (see CFG.entries). In the grouped layout
%   theta is [input block, output block, auxiliary block, residual block]: within each
%   block the lags run from the newest, and the channels are interleaved within each lag
%   (u1(t-d), u2(t-d), u1(t-d-1), ...). The output lags come as -a: for the model
%   y(t) + a1 y(t-1) + a2 y(t-2) = b1 u(t-1) + b2 u(t-2) + e(t), theta is
%   [b1, b2, -a1, -a2] (in the scaled units of the quantizer).
%   'u_lags' and 'u_delay' are common to all inputs: every input channel has the same
%   dead time and the same number of lags.
%   ny > 1: the regressor also holds the newest samples y(t) of outputs 2 .. ny (entries
%   2 .. ny, right after the predicted one) and the lags of every output. Output 1 is the
%   one predicted; to predict another, reorder the columns of Y so that it comes first.
%
%   Quantizer (all estimators): entry k is divided by scale(k), clipped to [-1, 1] and
%   cut to a grid of width(k) bits.
%     'scale'                clip level: one for all entries or one per entry (1). Give
%                            the amplitude that the signals stay within. 0 passes the
%                            entry through unscaled.
%     'u_scale', 'y_scale', 'w_scale'
%                            clip levels of one signal (scalar or one per channel); they
%                            override 'scale' for that signal's entries.
%     'e_scale'              clip level of the residual entries (1): the residuals are
%                            in the scaled units of the output, so 1 fits any 'scale'.
%     'width'                word length in bits, 0 .. 14, one for all or one per entry
%                            (14); 0 scales and clips without cutting to a grid. The
%                            quantizer hands the estimator 16-bit codes in units of
%                            2^-14, so 14 bits is its finest grid.
%
%   Forgetting and thresholds:
%     'lambda'               forgetting factor in (0, 1] (0.99). estim_a in the computed
%                            mode: its starting value only. The plug-ins carry it as an
%                            LNS word, so the factor that runs is the nearest value on
%                            the word grid (steps of about 0.0007 near 1): 0.99 runs as
%                            0.98990, 0.995 as 0.99527, 0.999 and 0.9995 both as
%                            0.99932. CFG.lambda_effective is the factor that runs.
%     'forgetting_mode'      estim_a: 'computed' (1), 'directional' (0, fixed lambda in
%                            the direction of the regressor) or 'exponential' (-1,
%                            default); a number is used by its sign.
%     'lambda_min'           estim_a: lower bound of the computed factor (0.95).
%     'forgetting_scale'     estim_a: parameter of the computed factor, > 0 (100).
%     'zeta_threshold'       estim_a: excitation threshold, >= 0 (1e-6); the parameters
%                            are updated only when the regressor's weighted norm zeta
%                            exceeds it.
%     'extract_period'       estim_b, estim_c: steps between parameter extractions (1);
%                            0 switches extraction off.
%     'extract_countdown'    estim_b, estim_c: steps to the first extraction (1).
%     'error_select'         estim_c: 1 pushes the normalized residual rho(n, n) into the
%                            residual line, 0 (default) the a posteriori error.
%
%   Prior:
%     'prior_weight'         weight delta of the prior information per entry (1e-3):
%                            estim_a ud_diag = 1/delta (covariance delta^-1 * I and a
%                            remainder of delta), estim_b diag = delta, estim_c
%                            energy = delta. estim_b accepts 0: then each of the first
%                            steps fills one more pivot, and theta reads 0 until all are
%                            filled.
%     'initial_diag'         the first ud_diag, diag or energy itself, scalar or N values.
%     'theta'                first parameters, N - 1 values in the scaled units of the
%                            plug-in (zeros). estim_b keeps them in its factor; estim_c
%                            starts from zero coefficients and accepts only zeros.
%     'sample_count'         first weighted sample count (0).
%
%   A call of a plug-in returns every array it takes: [c{:}] = estim_a(c{:}). Fewer or
%   more outputs (z = estim_a(c{:})) raise 'Define same output arguments as input arg.'
%   under the identifier estim_a:outputCount (estim_b:outputCount, ...).
%
%   An array set that would not fit in the memory free is refused before it is made
%   (estim:setup:memory), with the figure: a long dead time or many lags make long lines.
%
%   Names and text values match whatever their case, and may be string scalars:
%   estim_setup("estim_a", u_lags=2, layout="Interleaved") in MATLAB R2021a and later.
%
%   estim_c, the normalized lattice, works on variables normalized to [-1, 1] and changes
%   them at each step by terms of the order of 1 - lambda. With a long memory (lambda
%   close to 1) these corrections come near the relative step of the word grid (about
%   0.07 %) and are lost in rounding, so its estimates drift: keep lambda at 0.99 or below.
%
%   Example:
%     [c, cfg] = estim_setup('estim_b', 'u_lags', 2, 'y_lags', 2, 'scale', 5, ...
%                            'width', 12, 'lambda', 0.995);
%     for t = 1:numel(u)
%         c{1} = u(t); c{2} = y(t);
%         [c{:}] = estim_b(c{:});
%     end
%     s = estim_to_struct('estim_b', c);  s.theta
%
%   See also ESTIM_RUN, ESTIM_TO_STRUCT, ESTIM_FROM_STRUCT, ESTIM_NAMES, ESTIM_A.

if nargin < 1
    error('estim:setup:name', ['estim_setup: give the plug-in name first, ''estim_a'', ''estim_b'' or ''estim_c'': ' ...
           'estim_setup(''estim_a'', ''u_lags'', 2, ...)']);
end
[args, fields, K, name] = estim_names(name);
opt = parse_settings(name, varargin);

cfg = struct();
cfg.name = name;
cfg.K = K;
cfg.nu = opt.nu;
cfg.ny = opt.ny;
cfg.nw = opt.nw;
cfg.lags = [opt.u_lags, opt.y_lags, opt.w_lags, opt.e_lags];
cfg.u_delay = opt.u_delay;
cfg.interleave = strcmp(opt.layout, 'interleaved');
cfg.difference = [opt.u_difference, opt.y_difference, opt.w_difference, opt.e_difference];

check_channels(name, opt);
check_interleave(opt, cfg.interleave);
nu = opt.nu; ny = opt.ny; nw = opt.nw;
lengths = [(opt.u_lags > 0) * (opt.u_delay + opt.u_lags) * nu, ...
           (1 + opt.y_lags) * ny, opt.w_lags * nw, opt.e_lags * ny];
cfg.lengths = lengths;

% Common StateVector fields; every line starts writing at position 0.
sv = zeros(numel(fields), 1);
f = estim_positions(fields);
sv([f.u_channels, f.y_channels, f.w_channels]) = [nu; ny; nw];
sv([f.u_length, f.y_length, f.w_length, f.e_length]) = lengths(:);
sv([f.u_lags, f.y_lags, f.w_lags, f.e_lags]) = cfg.lags(:);
sv(f.u_delay) = opt.u_delay;
sv(f.interleave) = cfg.interleave;
sv([f.u_difference, f.y_difference, f.w_difference, f.e_difference]) = cfg.difference(:);
[entries, N] = estim_entries(sv);
sv(f.regressor_length) = N;
if N < 2 && ~strcmp(name, 'estim_c')
    error('estim:setup:regressorLength', ...
          'estim_setup: %s needs N >= 2 regressor entries (the output and at least one lag), got N = %d', name, N);
end
cfg.N = N;
cfg.entries = entries;
check_memory(name, lengths, N);
opt.theta = prior_theta(name, opt.theta, N);

[scale, width] = quantizer_settings(opt, entries, N);
cfg.scale = scale;
cfg.width = width;
cfg.unit = estim_entry_units(scale, strcmp(entries.source, 'e'));

residual_count = ny;
if strcmp(name, 'estim_c')
    residual_count = 1;
end

s = struct();
s.u_new = zeros(at_least_one(nu), 1);
s.y_new = zeros(ny, 1);
s.w_new = zeros(at_least_one(nw), 1);
s.prior_error = 0;
s.posterior_error = zeros(residual_count, 1);
s.u_prev = zeros(at_least_one(nu), 1);
s.y_prev = zeros(ny, 1);
s.w_prev = zeros(at_least_one(nw), 1);
s.e_prev = zeros(residual_count, 1);
s.u_line = zeros(at_least_one(lengths(1)), 1);
s.y_line = zeros(lengths(2), 1);
s.w_line = zeros(at_least_one(lengths(3)), 1);
s.e_line = zeros(at_least_one(lengths(4)), 1);
s.theta = zeros(N, 1);
s.theta(1:N - 1) = opt.theta(:);
s.noise_variance = 0;
s.sample_count = opt.sample_count;
s.lambda = opt.lambda;

diag0 = prior_diag(name, opt, N);
cfg.initial_diag = diag0;

switch name
    case 'estim_a'
        factor_length = N * (N - 1) / 2;
        s.ud_diag = diag0;
        s.ud_upper = zeros(factor_length, 1);
        s.ud_upper(1:N - 1) = opt.theta(:);  % row 1 of the factor is the parameter vector
        s.lambda_min = opt.lambda_min;
        s.forgetting_scale = opt.forgetting_scale;
        s.zeta = 0;
        s.zeta_threshold = opt.zeta_threshold;
        sv(f.factor_length) = factor_length;
        sv(f.forgetting_mode) = opt.forgetting_mode;
        work_blocks = 8;
        cfg.forgetting_mode = opt.forgetting_mode;
    case 'estim_b'
        s.scaled_factor = zeros(N, N);
        s.diag = diag0;
        s.data_vector = zeros(N, 1);
        s.pivot_row = zeros(N, 1);
        s.inv_row_weight = zeros(N, 1);
        s.spare_scalar = 0;
        % Unit factor with the prior parameters as the rotated right-hand side (last row
        % of the stored transpose): back substitution then gives theta = that row.
        s.factor = zeros(N, N);
        s.factor(N, 1:N - 1) = opt.theta(:).';
        s.spare_vector = zeros(N, 1);
        s.rot_s = zeros(N, 1);
        s.rot_c = zeros(N, 1);
        s.work_row = zeros(N, 1);
        s.row_weight = zeros(N, 1);
        sv([f.extract_period, f.extract_countdown]) = [opt.extract_period, opt.extract_countdown];
        work_blocks = 5;
    case 'estim_c'
        s.rho = zeros(N, N);
        s.data_vector = zeros(N, 1);
        s.energy = diag0;
        s.rho_comp = zeros(N, N);
        s.energy_root = zeros(N, 1);
        s.residual_root = zeros(N, N);
        s.gamma_root = zeros(N, 1);
        sv([f.extract_period, f.extract_countdown]) = [opt.extract_period, opt.extract_countdown];
        sv(f.error_select) = opt.error_select;
        work_blocks = 5;
end
s.StateVector = sv;
work = zeros(N, work_blocks);
work(:, 4) = scale;
work(:, 5) = width;
s.RegressorWork = work;

cfg.lambda = opt.lambda;
cfg.lambda_effective = effective_factor(opt.lambda);
cfg.settings = opt;
c = estim_from_struct(name, s);
end

% ---------------------------------------------------------------------------------------

function n = at_least_one(n)
% Unused lines and signals still get one element, so that no argument is an empty array.
n = max(n, 1);
end

function opt = parse_settings(name, pairs)
opt = struct('nu', 1, 'ny', 1, 'nw', 0, ...
             'u_lags', 2, 'y_lags', 2, 'w_lags', 0, 'e_lags', 0, 'u_delay', 1, ...
             'layout', 'grouped', ...
             'u_difference', 0, 'y_difference', 0, 'w_difference', 0, 'e_difference', 0, ...
             'scale', 1, 'u_scale', [], 'y_scale', [], 'w_scale', [], 'e_scale', 1, ...
             'width', 14, ...
             'lambda', 0.99, 'forgetting_mode', -1, 'lambda_min', 0.95, ...
             'forgetting_scale', 100, 'zeta_threshold', 1e-6, ...
             'extract_period', 1, 'extract_countdown', 1, 'error_select', 0, ...
             'prior_weight', 1e-3, 'initial_diag', [], 'theta', [], 'sample_count', 0);
only = struct('forgetting_mode', 'estim_a', 'lambda_min', 'estim_a', ...
              'forgetting_scale', 'estim_a', 'zeta_threshold', 'estim_a', ...
              'extract_period', 'estim_b estim_c', 'extract_countdown', 'estim_b estim_c', ...
              'error_select', 'estim_c');
known = [fieldnames(opt); {'lags'; 'difference'}];
if mod(numel(pairs), 2) ~= 0
    error('estim:setup:pairs', 'estim_setup: settings come in name, value pairs; got %d arguments after the name', ...
          numel(pairs));
end
for k = 1:2:numel(pairs)
    [is_text, key] = estim_text(pairs{k});
    value = pairs{k + 1};
    if ~is_text
        error('estim:setup:pairs', 'estim_setup: argument %d must be a setting name (text), got a %s', ...
              k + 1, class(pairs{k}));
    end
    if ~any(strcmp(known, key))
        error('estim:setup:unknown', 'estim_setup: unknown setting ''%s''; known settings: %s', ...
              key, strjoin(known.', ', '));
    end
    if isfield(only, key) && isempty(strfind(only.(key), name))
        error('estim:setup:notForPlugin', 'estim_setup: setting ''%s'' belongs to %s, not to %s', ...
              key, strrep(only.(key), ' ', ' and '), name);
    end
    switch key
        case 'lags'
            value = whole_numbers('lags', value, 4, 0);
            opt.u_lags = value(1); opt.y_lags = value(2); opt.w_lags = value(3); opt.e_lags = value(4);
        case 'difference'
            value = flags('difference', value, 4);
            opt.u_difference = value(1); opt.y_difference = value(2);
            opt.w_difference = value(3); opt.e_difference = value(4);
        otherwise
            opt.(key) = value;
    end
end

for key = {'nu', 'ny', 'nw', 'u_lags', 'y_lags', 'w_lags', 'e_lags', 'u_delay'}
    opt.(key{1}) = whole_numbers(key{1}, opt.(key{1}), 1, 0);
end
for key = {'u_difference', 'y_difference', 'w_difference', 'e_difference'}
    opt.(key{1}) = flags(key{1}, opt.(key{1}), 1);
end
[is_text, opt.layout] = estim_text(opt.layout);
if ~is_text || ~any(strcmp(opt.layout, {'grouped', 'interleaved'}))
    error('estim:setup:layout', 'estim_setup: ''layout'' must be ''grouped'' or ''interleaved''');
end
opt.lambda = in_unit_interval('lambda', opt.lambda);
opt.lambda_min = in_unit_interval('lambda_min', opt.lambda_min);
opt.forgetting_mode = forgetting_mode(opt.forgetting_mode);
opt.forgetting_scale = positive_scalar('forgetting_scale', opt.forgetting_scale, false);
opt.zeta_threshold = positive_scalar('zeta_threshold', opt.zeta_threshold, true);
opt.extract_period = whole_numbers('extract_period', opt.extract_period, 1, 0);
opt.extract_countdown = whole_numbers('extract_countdown', opt.extract_countdown, 1, -Inf);
opt.error_select = flags('error_select', opt.error_select, 1);
opt.sample_count = positive_scalar('sample_count', opt.sample_count, true);
opt.prior_weight = positive_scalar('prior_weight', opt.prior_weight, strcmp(name, 'estim_b'));
end

function v = whole_numbers(key, v, count, lowest)
if ~isnumeric(v) || numel(v) ~= count || any(~isfinite(v(:))) || any(v(:) ~= round(v(:))) || any(v(:) < lowest)
    if lowest == 0
        what = 'a whole number >= 0';
    else
        what = 'a whole number';
    end
    if count > 1
        error('estim:setup:value', 'estim_setup: ''%s'' must be %d values, each %s', key, count, what);
    end
    error('estim:setup:value', 'estim_setup: ''%s'' must be %s', key, what);
end
v = double(v(:).');
end

function v = flags(key, v, count)
if ~(isnumeric(v) || islogical(v)) || numel(v) ~= count || any(~(v(:) == 0 | v(:) == 1))
    error('estim:setup:value', 'estim_setup: ''%s'' must be %d flag(s), each 0 or 1 (or false or true)', key, count);
end
v = double(v(:).');
end

function v = in_unit_interval(key, v)
if ~isnumeric(v) || ~isscalar(v) || ~(v > 0 && v <= 1)
    error('estim:setup:lambda', 'estim_setup: ''%s'' must be a forgetting factor in (0, 1]', key);
end
v = double(v);
end

function v = positive_scalar(key, v, zero_allowed)
ok = isnumeric(v) && isscalar(v) && isfinite(v) && (v > 0 || (zero_allowed && v == 0));
if ~ok
    if zero_allowed
        error('estim:setup:value', 'estim_setup: ''%s'' must be a finite number >= 0', key);
    end
    error('estim:setup:value', 'estim_setup: ''%s'' must be a finite number > 0', key);
end
v = double(v);
end

function m = forgetting_mode(v)
[is_text, v_text] = estim_text(v);
if is_text
    switch v_text
        case 'computed'
            m = 1;
        case 'directional'
            m = 0;
        case 'exponential'
            m = -1;
        otherwise
            error('estim:setup:forgettingMode', ...
                  'estim_setup: ''forgetting_mode'' must be ''computed'', ''directional'' or ''exponential''');
    end
    return
end
if ~isnumeric(v) || ~isscalar(v) || ~isfinite(v)
    error('estim:setup:forgettingMode', ...
          'estim_setup: ''forgetting_mode'' must be ''computed'', ''directional'', ''exponential'' or a number');
end
m = sign(fix(double(v)));  % the plug-in reads the sign of the truncated value
end

function check_channels(name, opt)
if opt.ny < 1
    error('estim:setup:channels', 'estim_setup: ''ny'' must be at least 1: the estimators predict output channel 1');
end
if strcmp(name, 'estim_c') && opt.ny ~= 1
    error('estim:setup:channels', 'estim_setup: estim_c takes exactly one output channel (ny = 1), got ny = %d', opt.ny);
end
if opt.u_lags > 0 && opt.nu == 0
    error('estim:setup:channels', 'estim_setup: ''u_lags'' = %d needs input channels, but nu = 0', opt.u_lags);
end
if opt.w_lags > 0 && opt.nw == 0
    error('estim:setup:channels', 'estim_setup: ''w_lags'' = %d needs auxiliary channels, but nw = 0', opt.w_lags);
end
end

function check_interleave(opt, interleave)
% Pairs of input and output blocks fill the regressor without gaps only for these counts.
ul = opt.u_lags; yl = opt.y_lags;
if interleave && ~(ul == yl || ul == yl + 1 || ul == 0 || yl == 0)
    error('estim:setup:interleave', ...
          ['estim_setup: the interleaved layout needs u_lags = y_lags, u_lags = y_lags + 1, or one of them 0; ' ...
           'u_lags = %d and y_lags = %d would leave gaps in the regressor'], ul, yl);
end
end

function [scale, width] = quantizer_settings(opt, entries, N)
scale = per_entry('scale', opt.scale, N);
groups = {'u', 'y', 'w', 'e'};
for g = 1:numel(groups)
    key = [groups{g} '_scale'];
    value = opt.(key);
    if isempty(value)
        continue
    end
    in_group = strcmp(entries.source, groups{g});
    if ~any(in_group)
        continue
    end
    ch = entries.channel(in_group);
    if isscalar(value)
        value = repmat(value, max(ch), 1);
    end
    if ~isnumeric(value) || numel(value) ~= max(ch)
        error('estim:setup:scale', 'estim_setup: ''%s'' must be one value or one per channel (%d)', key, max(ch));
    end
    scale(in_group) = value(ch);
end
if any(~isfinite(scale)) || any(scale < 0)
    error('estim:setup:scale', 'estim_setup: every scale must be a finite number >= 0 (0 passes the entry through)');
end
width = per_entry('width', opt.width, N);
bad = find(~isfinite(width) | width ~= round(width), 1);
if ~isempty(bad)
    error('estim:setup:width', ['estim_setup: width %g of entry %d is not a whole number of bits ' ...
           '(1 .. 14, or 0 to scale and clip without a grid)'], width(bad), bad);
end
bad = find(width < 0 | width > 14, 1);
if ~isempty(bad)
    error('estim:setup:width', ['estim_setup: width %g of entry %d is outside 0 .. 14 bits (0 scales and clips ' ...
           'without a grid): the quantizer hands the estimator 16-bit codes in units of 2^-14, so 14 bits is ' ...
           'its finest grid'], width(bad), bad);
end
end

function v = per_entry(key, v, N)
if ~isnumeric(v) || ~(isscalar(v) || numel(v) == N)
    error('estim:setup:value', 'estim_setup: ''%s'' must be one value for all entries or one per entry (N = %d)', key, N);
end
v = double(v(:));
if isscalar(v)
    v = repmat(v, N, 1);
end
end


function v = effective_factor(lambda)
% The plug-ins carry the forgetting factor as an LNS word, whose log has 10 fraction bits:
% the factor that runs is the requested one rounded to that grid (0.99 runs as 0.98990).
if exist('lns_op', 'file') ~= 3
    error('estim:setup:lnsOp', ['estim_setup: lns_op, built beside the plug-ins, is not on the path; ' ...
           'it gives the forgetting factor that the word grid runs (cfg.lambda_effective). Put the ' ...
           'plug-ins on the path with addpath(''build/mex'') after make demo, or build them with estim_build']);
end
v = lns_op('to_double', lns_op('from_double', lambda));
end

function d = prior_diag(name, opt, N)
if ~isempty(opt.initial_diag)
    d = per_entry('initial_diag', opt.initial_diag, N);
    if any(~isfinite(d)) || any(d < 0) || (~strcmp(name, 'estim_b') && any(d == 0))
        if strcmp(name, 'estim_b')
            error('estim:setup:prior', 'estim_setup: ''initial_diag'' must be finite and >= 0');
        end
        error('estim:setup:prior', 'estim_setup: ''initial_diag'' must be finite and > 0 for %s', name);
    end
else
    switch name
        case 'estim_a'
            d = repmat(1 / opt.prior_weight, N, 1);
        otherwise
            d = repmat(opt.prior_weight, N, 1);
    end
end
end

function theta = prior_theta(name, theta, N)
if isempty(theta)
    theta = zeros(N - 1, 1);
end
if ~isnumeric(theta) || numel(theta) ~= N - 1 || any(~isfinite(theta(:)))
    error('estim:setup:theta', 'estim_setup: ''theta'' must hold N - 1 = %d finite values', N - 1);
end
if strcmp(name, 'estim_c') && any(theta(:) ~= 0)
    error('estim:setup:theta', ['estim_setup: estim_c starts its lattice from zero coefficients; ' ...
           'its first parameters are zero (give no ''theta'')']);
end
theta = double(theta(:));
end

function check_memory(name, lengths, N)
% Refuses an array set that would not fit: a call of a plug-in copies every array (its
% outputs), and an estim_arx object keeps its prior beside the state, so three copies must
% fit in the memory free. The estimate counts the delay lines and the N-by-N arrays (half of
% one for estim_a's packed factor, two for estim_b, three for estim_c), which dominate.
squares = struct('estim_a', 0.5, 'estim_b', 2, 'estim_c', 3);
copies = 3;
bytes = 8 * (sum(lengths) + squares.(name) * N ^ 2 + 16 * N);
free = memory_free();
if copies * bytes > free
    error('estim:setup:memory', ['estim_setup: these settings make an array set of about %s (delay lines of %s ' ...
           'elements, N = %s regressor entries); a call holds %d copies, %s, more than the %s of memory free. ' ...
           'Fewer lags or a shorter dead time (''u_delay'') make it smaller'], bytes_text(bytes), ...
          num2str(sum(lengths)), num2str(N), copies, bytes_text(copies * bytes), bytes_text(free));
end
end

function b = memory_free()
% Bytes of memory free: MemAvailable on Linux, the host's memory() elsewhere, Inf when
% neither says.
b = Inf;
meminfo = '/proc/meminfo';
if exist(meminfo, 'file') == 2
    kb = regexp(fileread(meminfo), 'MemAvailable:\s*(\d+)', 'tokens', 'once');
    if ~isempty(kb)
        b = 1024 * str2double(kb{1});
        return
    end
end
try
    [~, sys] = memory();
    b = sys.PhysicalMemory.Available;
catch
end
end

function t = bytes_text(b)
units = {'bytes', 'kB', 'MB', 'GB', 'TB', 'PB', 'EB'};
k = min(numel(units), 1 + max(0, floor(log10(max(b, 1)) / 3)));
t = sprintf('%.3g %s', b / 1000 ^ (k - 1), units{k});
end
