classdef estim_arx
%ESTIM_ARX  Recursive ARX estimator object over the LNS plug-ins (a value class).
%   EST = ESTIM_ARX(ESTIMATOR, ORDERS, 'Name', Value, ...) creates an online estimator of
%   the ARX model
%       y(t) + a1 y(t-1) + ... + a_na y(t-na) = sum over inputs i of
%              b_i1 u_i(t-nk) + ... + b_i,nb u_i(t-nk-nb+1) + e(t)
%   run by the plug-in ESTIMATOR: 'estim_a' (U-D factorized RLS), 'estim_b' (QR RLS by
%   Givens rotations) or 'estim_c' (normalized lattice). ORDERS is [na nb nk] for one
%   input, or [na nb_1 ... nb_m nk_1 ... nk_m] for m inputs (as in MATLAB's recursive
%   estimators). The regressor holds one block of nb lags after one dead time nk for
%   all inputs, so every input must have the same nb and the same nk; other orders are
%   refused with the common orders that cover them.
%
%   The object keeps the plug-in's whole array set (property State) and calls the
%   plug-in on it: an object gives the same bits as the cell interface (ESTIM_SETUP,
%   the plug-in, ESTIM_RUN) on the same record.
%
%   Settings (names are case-insensitive; the estim_setup setting each one sets is in
%   brackets, and its default and details are given by HELP ESTIM_SETUP):
%     'NumInputs'           number of inputs m when ORDERS is [na nb nk] (nu); default 1
%     'NumOutputs'          output channels (ny); only output 1 is predicted
%     'NumAuxiliary'        auxiliary input channels w (nw)
%     'AuxiliaryLags'       lags of w in the regressor (w_lags)
%     'ResidualLags'        lags of the residual in the regressor (e_lags)
%     'Layout'              'grouped' or 'interleaved' (layout)
%     'Difference'          [u y w e] flags: first differences of each signal (difference)
%     'InputDifference', 'OutputDifference', 'AuxiliaryDifference', 'ResidualDifference'
%                           one flag each (u_difference, y_difference, ...)
%     'Scale'               clip level of every entry (scale)
%     'InputScale', 'OutputScale', 'AuxiliaryScale', 'ResidualScale'
%                           clip level per signal, scalar or one per channel (u_scale,
%                           y_scale, w_scale, e_scale): give the amplitudes the signals
%                           stay within, since the quantizer clips to them
%     'Width'               quantizer word length in bits, 1 .. 14 (width)
%     'ForgettingFactor'    lambda in (0, 1] (lambda)
%     'ForgettingMode'      estim_a: 'exponential', 'directional' or 'computed'
%                           (forgetting_mode)
%     'MinForgettingFactor' estim_a, computed mode: lower bound (lambda_min)
%     'ForgettingScale'     estim_a, computed mode: its parameter (forgetting_scale)
%     'ExcitationThreshold' estim_a: update only above this regressor norm (zeta_threshold)
%     'ExtractionPeriod', 'ExtractionCountdown'
%                           estim_b, estim_c: steps between parameter extractions, steps
%                           to the first (extract_period, extract_countdown)
%     'ErrorSelect'         estim_c: what enters the residual line (error_select)
%     'PriorWeight'         weight of the prior per entry (prior_weight)
%     'InitialDiagonal'     the first factor diagonal or energies themselves (initial_diag)
%     'InitialParameters'   first parameters, in the units of the signals and in the
%                           order of Parameters (theta, which holds them scaled)
%     'InitialSampleCount'  first weighted sample count (sample_count)
%   Names and text values may be char vectors or string scalars; ESTIM_ARX.SETTINGS
%   returns the table of names.
%
%   EST = ESTIM_ARX(ESTIMATOR, C) makes the object around the array set C of that
%   plug-in (from ESTIM_SETUP, a plug-in call, ESTIM_RUN or an earlier EST.State), with
%   the orders it holds; C is then also the prior that RESET returns to.
%
%   [EST, A, B, YHAT] = STEP(EST, Y, U) takes one sample (Y scalar, U 1 x m) and calls
%   the plug-in once; with columns of samples (Y T x 1, U T x m) it runs the whole
%   record through the batch entry (estim_a_run, ...) when that is on the path. A is
%   [1 a1 ... a_na]; B is m x (nk + nb), row i = [zeros(1, nk) b_i1 ... b_i,nb]; both
%   in the units of the signals, after the last sample. YHAT (T x 1) is the one-step
%   prediction of y(t) from the parameters before sample t and the regressor as the
%   quantizer gave it to the estimator. STEP(EST, Y, U, W) passes the auxiliary inputs
%   (T x NumAuxiliary). [EST, A, B, YHAT, PARAMS] = STEP(...) also returns Parameters
%   after each sample (T rows).
%   EST = RESET(EST) goes back to the prior; EST2 = CLONE(EST) is an independent copy
%   (any assignment copies a value object; CLONE is there for code written for handle
%   objects). STEP and RESET return the changed object: call them as EST = ...
%
%   Properties (read only):
%     Estimator                  'estim_a', 'estim_b' or 'estim_c'
%     Orders                     [na nb nk] (or the long form for several inputs)
%     Parameters                 1 x (N-1): theta in the units of the signals, in the
%                                order of the regressor entries 2 .. N (ESTIM_ENTRIES)
%     A, B                       the polynomials, as STEP returns them
%     ForgettingFactor           lambda as requested
%     EffectiveForgettingFactor  the lambda the array set holds (in the computed mode
%                                of estim_a: the one computed last), as the value of its
%                                LNS word, which is what the estimator runs with
%     ParameterCovariance        (N-1) x (N-1) P in the units of the signals: the inverse
%                                of the lambda-weighted information matrix of the
%                                regressor that the state carries into the next sample,
%                                so the next update is theta += P phi e / (1 + phi' P phi).
%                                NoiseVariance * P estimates the covariance of
%                                Parameters. In the recursion with gain
%                                P phi / (lambda + phi' P phi) that MATLAB's
%                                forgetting-factor estimators carry, the P is lambda times
%                                this one (exponential forgetting). Rebuilt in double from
%                                estim_a's U-D factor, from estim_b's unit triangular
%                                factor and diagonal, and from estim_c's lattice
%                                (energies and coefficients, the complements computed in
%                                double); estim_c's lattice drifts from the exact
%                                correlations, so its P is only a rough one (10 to 35 %
%                                off on correlated regressors). Pivots that no sample
%                                has filled yet (estim_b with PriorWeight 0) give Inf.
%     NoiseVariance              noise variance estimate in the units of y, squared;
%                                estim_c resolves its residual energy only to the word's
%                                precision, so on nearly noise-free data it reads far
%                                too high
%     SampleCount                weighted number of samples
%     State                      the array set (1 x K cell) for the plug-in, for saving
%                                and for the cell interface
%   With a scale of 0 (an entry passed through unscaled) the entry's unit is 1.
%
%   In Octave 7 (classdef there has fewer features than in MATLAB):
%     - SAVE cannot store the object: save EST.State and rebuild the object with
%       ESTIM_ARX(ESTIMATOR, STATE) (RESET then returns to that state);
%     - Name=Value in a call is read as an assignment: give 'Name', Value pairs;
%     - there are no string scalars ("text" is a char vector).
%
%   Example, two inputs, sample by sample and then as one record:
%     T = 2000;  rand('state', 1);  randn('state', 1);
%     u = 2 * rand(T, 2) - 1;  a = [1 -1.5 0.7];
%     y = filter([0 1 0.5], a, u(:, 1)) + filter([0 -0.8 0.3], a, u(:, 2)) ...
%         + filter(1, a, 0.01 * randn(T, 1));
%     est = estim_arx('estim_a', [2 2 2 1 1], 'ForgettingFactor', 0.99, ...
%                     'InputScale', 1, 'OutputScale', 1.25 * max(abs(y)), 'Width', 14);
%     for t = 1:T
%         [est, A, B, yhat] = step(est, y(t), u(t, :));
%     end
%     A                                          % near [1 -1.5 0.7]
%     B                                          % near [0 1 0.5; 0 -0.8 0.3]
%     sqrt(diag(est.NoiseVariance * est.ParameterCovariance)).'   % standard errors
%     [est2, A2, B2, yhat2] = step(reset(est), y, u);   % whole record: the same bits
%     isequal(A2, A) && isequal(est2.State, est.State)  % true
%
%   See also ESTIM_SETUP, ESTIM_RUN, ESTIM_ENTRIES, ESTIM_A, ESTIM_B, ESTIM_C, LNS_OP.

    properties (Constant, Access = private)
        % Name of each setting in the object's calls and the estim_setup setting it sets.
        SETTING_TABLE = {
            'NumInputs',           'nu'
            'NumOutputs',          'ny'
            'NumAuxiliary',        'nw'
            'AuxiliaryLags',       'w_lags'
            'ResidualLags',        'e_lags'
            'Layout',              'layout'
            'Difference',          'difference'
            'InputDifference',     'u_difference'
            'OutputDifference',    'y_difference'
            'AuxiliaryDifference', 'w_difference'
            'ResidualDifference',  'e_difference'
            'Scale',               'scale'
            'InputScale',          'u_scale'
            'OutputScale',         'y_scale'
            'AuxiliaryScale',      'w_scale'
            'ResidualScale',       'e_scale'
            'Width',               'width'
            'ForgettingFactor',    'lambda'
            'ForgettingMode',      'forgetting_mode'
            'MinForgettingFactor', 'lambda_min'
            'ForgettingScale',     'forgetting_scale'
            'ExcitationThreshold', 'zeta_threshold'
            'ExtractionPeriod',    'extract_period'
            'ExtractionCountdown', 'extract_countdown'
            'ErrorSelect',         'error_select'
            'PriorWeight',         'prior_weight'
            'InitialDiagonal',     'initial_diag'
            'InitialParameters',   'theta'
            'InitialSampleCount',  'sample_count'
        };
        % The orders and the estim_setup settings they set.
        ORDER_TABLE = {
            'na', 'y_lags'
            'nb', 'u_lags'
            'nk', 'u_delay'
        };
        ESTIMATORS = {'estim_a', 'estim_b', 'estim_c'};
    end

    properties (SetAccess = private)
        Estimator          % 'estim_a', 'estim_b' or 'estim_c'
        Orders             % [na nb nk], or [na nb_1 .. nb_m nk_1 .. nk_m]
        ForgettingFactor   % lambda as requested
        State              % the array set of the plug-in, 1 x K cell
    end

    properties (Access = private)
        Prior              % the first array set, for reset
        Position           % struct: argument name -> position in the array set
        Unit               % N x 1: size in signal units of one scaled unit of each entry
        AEntries           % struct: parameter index and lag of each term of A
        BEntries           % struct: parameter index, input and lag of each term of B
        ASize              % [1, na + 1]
        BSize              % [m, nk + nb]
    end

    properties (Dependent)
        Parameters
        A
        B
        EffectiveForgettingFactor
        ParameterCovariance
        NoiseVariance
        SampleCount
    end

    methods
        function obj = estim_arx(estimator, orders, varargin)
            if nargin < 2
                error('estim:arx:arguments', ['estim_arx: give the estimator and the orders, ' ...
                      'e.g. estim_arx(''estim_a'', [2 2 1], ''OutputScale'', 10)']);
            end
            obj.Estimator = estimator_name(estimator, estim_arx.ESTIMATORS);
            [args, ~, K] = estim_names(obj.Estimator);
            obj.Position = cell2struct(num2cell(1:K), args, 2);
            if iscell(orders)
                if ~isempty(varargin)
                    error('estim:arx:arguments', ['estim_arx: an array set carries its settings; ' ...
                          'give no settings after it']);
                end
                c = orders;
                if numel(c) ~= K
                    error('estim:arx:state', 'estim_arx: %s takes an array set of %d arrays, got %d', ...
                          obj.Estimator, K, numel(c));
                end
                c = reshape(c, 1, K);
                % The plug-in's own checks, on a copy, name whatever does not fit.
                probe = cell(1, K);
                try
                    [probe{:}] = feval(obj.Estimator, c{:});
                catch err
                    error('estim:arx:state', 'estim_arx: the array set is no valid call of %s: %s', ...
                          obj.Estimator, err.message);
                end
            else
                c = obj.setup(orders, varargin);
            end
            obj.Prior = c;
            obj.State = c;
            obj.ForgettingFactor = c{obj.Position.lambda}(1);
            obj = obj.read_layout();
        end

        function [obj, A, B, yhat, params] = step(obj, y, u, w)
            if nargout == 0
                error('estim:arx:output', ['estim_arx: step returns the advanced object; ' ...
                      'call it as [est, A, B, yhat] = step(est, y, u)']);
            end
            sv = obj.State{obj.Position.StateVector};
            nu = sv(1); ny = sv(2); nw = sv(3);
            if nargin < 3
                u = [];
            end
            if nargin < 4
                w = [];
            end
            y = samples('Y', y, ny, 'output', []);
            T = size(y, 1);
            u = samples('U', u, nu, 'input', T);
            w = samples('W', w, nw, 'auxiliary input', T);
            if T == 0
                [A, B, yhat, params] = deal(obj.A, obj.B, zeros(0, 1), zeros(0, numel(obj.Parameters)));
                return
            end
            N = numel(obj.Unit);
            before = obj.State{obj.Position.theta}(1:N - 1);
            if T == 1
                % One sample: one call of the plug-in on the array set.
                c = obj.State;
                c{1}(1:nu) = u;
                c{2}(1:ny) = y;
                c{3}(1:nw) = w;
                [c{:}] = feval(obj.Estimator, c{:});
                obj.State = c;
                z = seen_regressor(c{obj.Position.RegressorWork}, N);
                params = obj.Parameters;
            else
                % A record: the batch entry when it is on the path, the same bits.
                [h, obj.State] = estim_run(obj.Estimator, obj.State, u, y, w, 'progress', false);
                z = h.regressor;
                before = [before(:).'; h.theta(1:T - 1, :)];
                params = h.parameters;
            end
            yhat = obj.Unit(1) * sum(reshape(before, [], N - 1) .* z(:, 2:N), 2);
            [A, B] = obj.polynomials(params(end, :));
        end

        function obj = reset(obj)
            if nargout == 0
                error('estim:arx:output', 'estim_arx: reset returns the object at its prior; call it as est = reset(est)');
            end
            obj.State = obj.Prior;
        end

        function copy = clone(obj)
            copy = obj;
        end

        function p = get.Parameters(obj)
            N = numel(obj.Unit);
            theta = obj.State{obj.Position.theta};
            p = theta(1:N - 1);
            p = p(:).' .* (obj.Unit(1) ./ obj.Unit(2:N).');
        end

        function a = get.A(obj)
            a = obj.polynomials(obj.Parameters);
        end

        function b = get.B(obj)
            [~, b] = obj.polynomials(obj.Parameters);
        end

        function lambda = get.EffectiveForgettingFactor(obj)
            if exist('lns_op', 'file') ~= 3
                error('estim:arx:lnsOp', ['estim_arx: EffectiveForgettingFactor converts the lambda of the ' ...
                      'array set to its LNS word with lns_op, which is not on the path (build/mex)']);
            end
            lambda = lns_op('to_double', lns_op('from_double', obj.State{obj.Position.lambda}(1)));
        end

        function P = get.ParameterCovariance(obj)
            s = estim_to_struct(obj.Estimator, obj.State);
            N = numel(obj.Unit);
            switch obj.Estimator
                case 'estim_a'
                    P = covariance_from_ud(s.ud_upper, s.ud_diag, N);
                case 'estim_b'
                    P = covariance_from_qr(s.factor, s.diag, N);
                case 'estim_c'
                    P = covariance_from_lattice(s.rho, s.energy, N);
            end
            % theta_signal = theta * unit(1) / unit(k) and the regressor in signal units is
            % phi * unit(k): P in signal units is P / (unit(k) unit(j)).
            unit = obj.Unit(2:N);
            P = P ./ (unit * unit.');
        end

        function v = get.NoiseVariance(obj)
            v = obj.State{obj.Position.noise_variance}(1) * obj.Unit(1) ^ 2;
        end

        function n = get.SampleCount(obj)
            n = obj.State{obj.Position.sample_count}(1);
        end

        function disp(obj)
            m = obj.BSize(1);
            fprintf('  estim_arx, %s, orders %s, %d input(s)\n', obj.Estimator, mat2str(obj.Orders), m);
            fprintf('    A = %s\n', mat2str(obj.A, 5));
            fprintf('    B = %s\n', mat2str(obj.B, 5));
            fprintf('    ForgettingFactor %g, SampleCount %g, NoiseVariance %g\n', ...
                    obj.ForgettingFactor, obj.SampleCount, obj.NoiseVariance);
        end
    end

    methods (Static)
        function table = settings()
            %SETTINGS  The setting names of ESTIM_ARX beside the estim_setup settings they set.
            table = estim_arx.SETTING_TABLE;
        end
    end

    methods (Access = private)
        function [a, b] = polynomials(obj, p)
            % A = [1 a1 .. a_na] and B, one row per input, from the parameters in signal units.
            a = zeros(obj.ASize);
            a(1) = 1;
            a(obj.AEntries.lag + 1) = -p(obj.AEntries.parameter);
            b = zeros(obj.BSize);
            b(sub2ind(max(obj.BSize, 1), obj.BEntries.input, obj.BEntries.lag + 1)) = p(obj.BEntries.parameter);
        end

        function c = setup(obj, orders, pairs)
            % The array set of estim_setup from the orders and the object's settings.
            table = estim_arx.SETTING_TABLE;
            if mod(numel(pairs), 2) ~= 0
                error('estim:arx:pairs', 'estim_arx: settings come in ''Name'', Value pairs; got %d arguments after the orders', ...
                      numel(pairs));
            end
            given = {};
            for k = 1:2:numel(pairs)
                key = text_value(pairs{k});
                row = find(strcmpi(table(:, 1), key));
                if ~ischar(key) || isempty(row)
                    error('estim:arx:unknown', 'estim_arx: unknown setting %s; known settings: %s', ...
                          describe_name(key), strjoin(table(:, 1).', ', '));
                end
                value = text_value(pairs{k + 1});
                if ischar(value)
                    value = lower(value);
                end
                given = [given, table(row, 2), {value}]; %#ok<AGROW>
            end
            nu_given = last_value(given, 'nu');
            [na, nb, nk, nu] = split_orders(orders, nu_given);
            order_values = {na, nb, nk};
            from_orders = [estim_arx.ORDER_TABLE(:, 2).'; order_values];
            base = [{'nu', nu}, from_orders(:).'];
            theta = last_value(given, 'theta');
            given = drop_setting(given, 'theta');
            c = obj.run_setup([base, given]);
            if ~isempty(theta)
                % InitialParameters are in signal units; estim_setup takes them scaled.
                unit = entry_units(obj.Estimator, c);
                N = numel(unit);
                if ~isnumeric(theta) || numel(theta) ~= N - 1
                    error('estim:arx:value', 'estim_arx: ''InitialParameters'' must hold N - 1 = %d values', N - 1);
                end
                scaled = theta(:) ./ (unit(1) ./ unit(2:N));
                c = obj.run_setup([base, given, {'theta', scaled}]);
            end
        end

        function c = run_setup(obj, pairs)
            % estim_setup with its messages in the object's names.
            try
                c = estim_setup(obj.Estimator, pairs{:});
            catch err
                names = [estim_arx.SETTING_TABLE; estim_arx.ORDER_TABLE];
                message = strrep(err.message, 'estim_setup:', 'estim_arx:');
                for k = 1:size(names, 1)
                    message = strrep(message, ['''' names{k, 2} ''''], ['''' names{k, 1} '''']);
                end
                id = err.identifier;
                if isempty(id)
                    id = 'estim:arx:setup';
                end
                error(id, '%s', message);
            end
        end

        function obj = read_layout(obj)
            % Orders, units and the places of A and B in the parameters, from the array set.
            c = obj.State;
            sv = c{obj.Position.StateVector};
            nu = sv(1); ul = sv(12); yl = sv(13); nk = sv(16);
            if nu > 1
                obj.Orders = [yl, repmat(ul, 1, nu), repmat(nk, 1, nu)];
            else
                obj.Orders = [yl, ul, nk];
            end
            obj.Unit = entry_units(obj.Estimator, c);
            N = numel(obj.Unit);
            e = estim_entries(sv);
            source = e.source(2:N);
            channel = e.channel(2:N);
            lag = e.lag(2:N);
            in_a = find(strcmp(source, 'y') & channel == 1);
            in_b = find(strcmp(source, 'u'));
            obj.AEntries = struct('parameter', in_a, 'lag', lag(in_a));
            obj.BEntries = struct('parameter', in_b, 'input', channel(in_b), 'lag', lag(in_b));
            obj.ASize = [1, yl + 1];
            obj.BSize = [nu, (ul > 0) * (nk + ul)];
        end
    end
end

% ---------------------------------------------------------------------------------------

function name = estimator_name(name, known)
name = text_value(name);
if ~ischar(name) || ~any(strcmp(name, known))
    quoted = strcat('''', known, '''');
    error('estim:arx:estimator', 'estim_arx: the estimator must be %s or %s', ...
          strjoin(quoted(1:end - 1), ', '), quoted{end});
end
end

function v = text_value(v)
% A string scalar as a char vector (MATLAB); anything else unchanged.
if isa(v, 'string') && isscalar(v)
    v = char(v);
end
end

function d = describe_name(key)
if ischar(key)
    d = ['''' key ''''];
else
    d = sprintf('(a %s, not a name)', class(key));
end
end

function v = last_value(pairs, key)
% The value of the last KEY among the pairs (the last one wins), [] when absent.
v = [];
for k = 1:2:numel(pairs)
    if strcmp(pairs{k}, key)
        v = pairs{k + 1};
    end
end
end

function pairs = drop_setting(pairs, key)
keep = true(size(pairs));
for k = 1:2:numel(pairs)
    if strcmp(pairs{k}, key)
        keep([k, k + 1]) = false;
    end
end
pairs = pairs(keep);
end

function [na, nb, nk, nu] = split_orders(orders, nu_given)
% [na nb nk] with NumInputs inputs (1 unless given), or [na nb_1 .. nb_m nk_1 .. nk_m].
if ~isnumeric(orders) || isempty(orders) || ~isvector(orders) || any(~isfinite(orders)) || ...
   any(orders ~= round(orders)) || any(orders < 0)
    error('estim:arx:orders', 'estim_arx: ORDERS must be whole numbers >= 0: [na nb nk]');
end
orders = double(orders(:).');
n = numel(orders);
if n < 3 || mod(n, 2) == 0
    error('estim:arx:orders', ['estim_arx: ORDERS must be [na nb nk], or [na nb_1 .. nb_m nk_1 .. nk_m] ' ...
          'for m inputs; got %d values'], n);
end
m = (n - 1) / 2;
if isempty(nu_given)
    nu = m;
elseif m == 1 || isequal(nu_given, m)
    nu = nu_given;
else
    error('estim:arx:orders', 'estim_arx: ORDERS give nb and nk for %d inputs, but ''NumInputs'' is %s', ...
          m, mat2str(nu_given));
end
na = orders(1);
nb = orders(2:1 + m);
nk = orders(2 + m:end);
if any(nb ~= nb(1)) || any(nk ~= nk(1))
    first = min(nk);
    error('estim:arx:orders', ['estim_arx: the regressor holds the same lags for every input: one nb ' ...
          'and one nk for all; got nb = %s, nk = %s. Orders [%d %d %d] with ''NumInputs'', %d cover ' ...
          'every input''s terms (the coefficients outside an input''s own range then estimate near zero); ' ...
          'or delay the inputs before the call so that they share nk'], ...
          mat2str(nb), mat2str(nk), na, max(nk + nb) - first, first, m);
end
nb = nb(1);
nk = nk(1);
end

function unit = entry_units(name, c)
% The size in signal units of one scaled unit of each regressor entry, as estim_run
% defines it for its histories (an empty record runs no step).
sv = c{strcmp(estim_names(name), 'StateVector')};
h = estim_run(name, c, zeros(0, sv(1)), zeros(0, sv(2)), zeros(0, sv(3)), 'batch', false, 'progress', false);
unit = h.unit(:);
end

function z = seen_regressor(work, N)
% The regressor as the estimator saw it, from RegressorWork as estim_run reads it: the codes
% (block 2) hold a quantized entry in units of 2^-14 exactly; an entry that the quantizer
% passes through (scale <= 0, block 4) is taken raw (block 1).
z = work(N + 1:2 * N) / 16384;
raw = work(1:N);
passed = work(3 * N + 1:4 * N) <= 0;
z(passed) = raw(passed);
z = z(:).';
end

function x = samples(label, x, channels, what, T)
% Samples-by-channels; a vector of one channel in either orientation.
if channels == 0 && isempty(x) && ~isempty(T)
    x = zeros(T, 0);
    return
end
if isa(x, 'single') || isinteger(x)
    x = double(x);
end
if channels == 1 && isvector(x)
    x = x(:);
end
if isempty(T)
    T = size(x, 1);
end
if ~isnumeric(x) || ~isreal(x) || ndims(x) ~= 2 || size(x, 2) ~= channels || size(x, 1) ~= T
    error('estim:arx:signal', ['estim_arx: step takes %s as samples by channels, %d x %d (one row per ' ...
          'sample, one column per %s); got %s'], label, T, channels, what, size_text(x));
end
end

function t = size_text(x)
if isnumeric(x) || islogical(x)
    t = sprintf('%d x %d', size(x, 1), size(x, 2));
    if ~isreal(x)
        t = [t ' complex'];
    end
else
    t = sprintf('a %s', class(x));
end
end

function P = covariance_from_ud(ud_upper, ud_diag, N)
% U(r, c), r < c, is ud_upper packed by rows; with V = I - U, V' diag(D) V inverts the
% information matrix of the data vector, and its block of the regressor entries is P.
U = zeros(N);
k = 0;
for r = 1:N - 1
    U(r, r + 1:N) = ud_upper(k + 1:k + N - r);
    k = k + N - r;
end
V = eye(N - 1) - U(2:N, 2:N);
P = V.' * diag(ud_diag(2:N)) * V;
end

function P = covariance_from_qr(factor, d, N)
% The information matrix of the regressor is R' diag(d) R, R unit upper triangular with
% R(k, j) = factor(j, k) for k < j (the factor stored transposed).
L = reshape(factor(1:N * N), N, N);
R = eye(N - 1) + tril(L(1:N - 1, 1:N - 1), -1).';
Ri = R \ eye(N - 1);
P = Ri * diag(1 ./ d(1:N - 1)) * Ri.';
end

function P = covariance_from_lattice(rho, energy, N)
% The triangular factor R of the data correlation, as the lattice's extraction rebuilds it:
% r(i, 1) = sqrt(energy(i)), r(i, k + 1) = r(i, k) sqrt(1 - rho(i, k)^2); R(k, k) = r(k, k),
% R(k, i) = r(i, k) rho(i, k). The stored energies already carry lambda for the next sample.
rho = reshape(rho(1:N * N), N, N);
r = zeros(N);
r(:, 1) = sqrt(energy(1:N));
for i = 2:N
    for k = 1:i - 1
        r(i, k + 1) = r(i, k) * sqrt(1 - rho(i, k) ^ 2);
    end
end
R = diag(diag(r));
for i = 2:N
    for k = 1:i - 1
        R(k, i) = r(i, k) * rho(i, k);
    end
end
R = R(1:N - 1, 1:N - 1);
Ri = R \ eye(N - 1);
P = Ri * Ri.';
end
