classdef estim_arx < handle
%ESTIM_ARX  Recursive ARX estimator object with forgetting over the LNS plug-ins (a handle object).
%   OBJ = ESTIM_ARX(ORDERS) creates an online estimator of the ARX model
%       y(t) + a1 y(t-1) + ... + a_na y(t-na) = sum over inputs i of
%              b_i1 u_i(t-nk) + ... + b_i,nb u_i(t-nk-nb+1) + e(t)
%   that forgets with a factor, run by the plug-in estim_a (U-D factorized RLS). ORDERS
%   is [na nb nk] for one input, or [na nb_1 ... nb_m nk_1 ... nk_m] for m inputs. The
%   regressor holds one block of nb lags after one dead time nk for all inputs, so every
%   input must have the same nb and the same nk; other orders are refused with the
%   common orders that cover them.
%   OBJ = ESTIM_ARX(ORDERS, A0, B0) starts from the polynomials A0 = [1 a1 .. a_na] and
%   B0 (m x (nk + nb), as B below). OBJ = ESTIM_ARX(..., 'Name', Value) sets the
%   properties and settings below. OBJ = ESTIM_ARX(C) makes the object around the array
%   set C of a plug-in (from ESTIM_SETUP, a plug-in call, ESTIM_RUN or an earlier
%   OBJ.State; the plug-in is told by the number of arrays), which is then also the
%   prior that RESET returns to. ESTIM_ARX(ALGORITHM, ORDERS, ...) and
%   ESTIM_ARX(ALGORITHM, C) name the plug-in first, the same as 'Algorithm', ALGORITHM.
%
%   The object keeps the plug-in's whole array set (property State) and calls the
%   plug-in on it: an object gives the same bits as the cell interface (ESTIM_SETUP,
%   the plug-in, ESTIM_RUN) on the same record and settings.
%
%   [A, B, YHAT] = STEP(OBJ, Y, U), or [A, B, YHAT] = OBJ(Y, U), takes one sample (Y
%   scalar, U 1 x m) and calls the plug-in once; with columns of samples (Y T x 1, U
%   T x m) it runs the whole record through the batch entry (estim_a_run, ...) when that
%   is on the path. OBJ changes in place: it is a handle, and every variable that holds
%   it sees the step. A is [1 a1 ... a_na]; B is m x (nk + nb), row i =
%   [zeros(1, nk) b_i1 ... b_i,nb]; both in the units of the signals, after the last
%   sample. YHAT (T x 1) is the one-step prediction of y(t) from the parameters before
%   sample t and the regressor as the quantizer gave it to the estimator.
%   STEP(OBJ, Y, U, W) passes the auxiliary inputs (T x NumAuxiliary).
%   RESET(OBJ) goes back to the prior (the tuned ForgettingFactor and EnableAdaptation
%   stay); OBJ2 = CLONE(OBJ) is an independent copy (a plain assignment OBJ2 = OBJ gives
%   a second name for the same object); ISLOCKED(OBJ) is true from the first step until
%   RELEASE(OBJ).
%
%   This object replaces the value object of earlier versions, whose STEP returned the
%   object first: [EST, A, B, YHAT] = STEP(EST, Y, U) now raises estim:arx:outputs; write
%   [A, B, YHAT] = STEP(EST, Y, U). EST = RESET(EST) still works (RESET returns the object).
%
%   Properties and settings (names in a call are case-insensitive; text may be a string
%   scalar):
%     'Algorithm'           'estim_a' (default), 'estim_b' (QR RLS by Givens rotations)
%                           or 'estim_c' (normalized lattice)
%     'EstimationMethod'    'ForgettingFactor', the only one: every estimator here forgets
%                           with a factor (estim_a also in the modes of 'ForgettingMode')
%     'ForgettingFactor'    lambda in (0, 1] (0.99), tunable between steps: the plug-ins
%                           carry it as an LNS word, so a factor is rounded onto the word
%                           grid (0.99 runs as 0.98990); EffectiveForgettingFactor is the
%                           factor that runs
%     'EnableAdaptation'    true (default); false, tunable between steps, keeps the
%                           parameters, the covariance and the counts while the signals
%                           still move through the regressor and YHAT predicts
%     'InitialA', 'InitialB'
%                           the first polynomials, as A0 and B0 above (zeros but A(1) = 1)
%     'InitialParameterCovariance'
%                           the first ParameterCovariance in the units of the signals:
%                           a scalar (times the identity), a vector (the diagonal) or a
%                           symmetric positive definite matrix; estim_b and estim_c take
%                           a diagonal one. The default is 1 / PriorWeight in the
%                           quantizer's units. InitialA, InitialB and
%                           InitialParameterCovariance can be set on the object until the
%                           first step, and again after RELEASE; the object then starts
%                           from them
%     'Arithmetic'          the arithmetic the estimator runs in: 'lns' (default, the
%                           plug-ins' 19-bit LNS), 'double' or 'ideal_lns', any that
%                           ESTIM_RUN takes; others than 'lns' run in the batch entry
%     'FractionBits'        'ideal_lns': fraction bits of the log (ESTIM_RUN's
%                           'fraction_bits')
%   and the settings of ESTIM_SETUP, under these names (the estim_setup setting each one
%   sets is in brackets; its default and details are given by HELP ESTIM_SETUP):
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
%     'Width'               quantizer word length in bits, 0 .. 14 (width); 0 scales and
%                           clips without a grid. The quantizer hands the estimator
%                           16-bit codes in units of 2^-14, so 14 bits is its finest grid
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
%   ESTIM_ARX.SETTINGS returns the table of the estim_setup settings. Initial values
%   that hold a NaN or an Inf are refused, and an array set that would not fit in the
%   memory free is refused before it is made (estim:setup:memory).
%
%   Properties read from the object (setting one raises estim:arx:readOnly, which says
%   what can be set):
%     Orders                     [na nb nk] (or the long form for several inputs)
%     Parameters                 1 x (N-1): theta in the units of the signals, in the
%                                order of the regressor entries 2 .. N (ESTIM_ENTRIES)
%     A, B                       the polynomials, as STEP returns them
%     EffectiveForgettingFactor  the lambda the array set holds (in the computed mode
%                                of estim_a: the one computed last) as the arithmetic
%                                runs it: in 'lns' the value of its LNS word
%     ParameterCovariance        (N-1) x (N-1) P in the units of the signals: the inverse
%                                of the lambda-weighted information matrix of the
%                                regressor that the state carries into the next sample,
%                                so the next update is theta += P phi e / (1 + phi' P phi).
%                                NoiseVariance * P estimates the covariance of
%                                Parameters. In the recursion with the gain
%                                P phi / (lambda + phi' P phi) that MATLAB's
%                                forgetting-factor estimators carry, their P is lambda
%                                times this one (exponential forgetting); to start as one
%                                of theirs with P0, give InitialParameterCovariance
%                                P0 / lambda. Rebuilt in double from estim_a's U-D
%                                factor, from estim_b's unit triangular factor and
%                                diagonal, and from estim_c's lattice (energies and
%                                coefficients, the complements computed in double);
%                                estim_c's lattice drifts from the exact correlations, so
%                                its P is only a rough one (10 to 35 % off on correlated
%                                regressors). Pivots that no sample has filled yet
%                                (estim_b with PriorWeight 0) give Inf.
%     NoiseVariance              noise variance estimate in the units of y, squared;
%                                estim_c resolves its residual energy only to the word's
%                                precision, so on nearly noise-free data it reads far
%                                too high
%     SampleCount                weighted number of samples
%     Clipped                    the quantizer's clipping since construction or RESET,
%                                per signal and channel, as ESTIM_RUN's HIST.clipped
%                                (fields u, y, w: entry, scale, samples, count, share,
%                                largest, scale_needed); the first step that clips warns
%                                estim:arx:clipped, once until RESET, with the signal,
%                                the share, the largest magnitude and the scale that
%                                would hold it
%   and State, the array set (1 x K cell) for the plug-in, for saving and for the cell
%   interface; setting it continues from that array set (a NaN in it warns
%   estim:run:nonFiniteState: the plug-ins run a NaN as -1). With a scale of 0 (an entry
%   passed through unscaled) the entry's unit is 1.
%
%   In Octave 7 (classdef there has fewer features than in MATLAB):
%     - SAVE cannot store the object: save OBJ.State and rebuild the object with
%       ESTIM_ARX(OBJ.State) (RESET then returns to that state);
%     - Name=Value in a call is read as an assignment: give 'Name', Value pairs;
%     - there are no string scalars ("text" is a char vector).
%
%   Example, two inputs, sample by sample and then as one record:
%     T = 2000;  rand('state', 1);  randn('state', 1);
%     u = 2 * rand(T, 2) - 1;  a = [1 -1.5 0.7];
%     y = filter([0 1 0.5], a, u(:, 1)) + filter([0 -0.8 0.3], a, u(:, 2)) ...
%         + filter(1, a, 0.01 * randn(T, 1));
%     obj = estim_arx([2 2 2 1 1], 'ForgettingFactor', 0.99, 'InputScale', 1, ...
%                     'OutputScale', 1.25 * max(abs(y)), 'Width', 14);
%     for t = 1:T
%         [A, B, yhat] = step(obj, y(t), u(t, :));
%     end
%     A                                          % near [1 -1.5 0.7]
%     B                                          % near [0 1 0.5; 0 -0.8 0.3]
%     sqrt(diag(obj.NoiseVariance * obj.ParameterCovariance)).'   % standard errors
%     other = clone(obj);  reset(other);
%     [A2, B2, yhat2] = other(y, u);             % whole record: the same bits
%     isequal(A2, A) && isequal(other.State, obj.State)  % true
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
        % The object's own settings, beside those of estim_setup, and their defaults.
        OBJECT_SETTINGS = {
            'Algorithm',                  'estim_a'
            'EstimationMethod',           'forgettingfactor'
            'Arithmetic',                 'lns'
            'FractionBits',               []
            'EnableAdaptation',           true
            'InitialA',                   []
            'InitialB',                   []
            'InitialParameterCovariance', []
        };
        % What can be set on an object, and when.
        TUNABLE = {'ForgettingFactor', 'EnableAdaptation', 'State'};
        UNTIL_FIRST_STEP = {'InitialA', 'InitialB', 'InitialParameterCovariance'};
    end

    properties (Access = private)
        Plugin             % 'estim_a', 'estim_b' or 'estim_c'
        Arrays             % the array set of the plug-in, 1 x K cell
        Prior              % the first array set, for reset
        Requested          % lambda as last requested
        Adapt = true       % EnableAdaptation
        Locked = false     % a step ran since construction or release
        Layout             % struct: orders, units and the places of A and B (layout_of)
        Position           % struct: argument name -> position in the array set
        ArithmeticOptions = {}  % the estim_run options of the arithmetic
        ArithmeticName = 'lns'
        Setup = {}         % the estim_setup pairs of the construction; {} from an array set
        Initial            % struct of the initial values given: A, B, P, theta
        ClipCount          % the quantizer's clipping since construction or reset (estim_clipped)
        ClipWarned = false % estim:arx:clipped was said since construction or reset
    end

    properties (Dependent)
        Algorithm
        EstimationMethod
        Orders
        Arithmetic
        FractionBits
        ForgettingFactor
        EnableAdaptation
        InitialA
        InitialB
        InitialParameterCovariance
        Parameters
        A
        B
        EffectiveForgettingFactor
        ParameterCovariance
        NoiseVariance
        SampleCount
        Clipped
        State
    end

    methods
        function obj = estim_arx(varargin)
            if nargin == 1 && isa(varargin{1}, 'estim_arx')
                % CLONE: the private state of the other object, which assignments share.
                other = varargin{1};
                for f = {'Plugin', 'Arrays', 'Prior', 'Requested', 'Adapt', 'Locked', 'Layout', 'Position', ...
                         'ArithmeticOptions', 'ArithmeticName', 'Setup', 'Initial', 'ClipCount', 'ClipWarned'}
                    obj.(f{1}) = other.(f{1});
                end
                return
            end
            args = varargin;
            named_plugin = '';
            if ~isempty(args) && estim_text(args{1})
                named_plugin = estimator_name(args{1}, estim_plugins());
                args(1) = [];
            end
            if isempty(args)
                error('estim:arx:arguments', ['estim_arx: give the orders, e.g. estim_arx([2 2 1], ' ...
                      '''OutputScale'', 10), or an array set of a plug-in']);
            end
            if iscell(args{1})
                c = reshape(args{1}, 1, []);
                [plugin, given] = object_settings(args(2:end), estim_arx.OBJECT_SETTINGS, named_plugin, ...
                                                  plugin_of_array_set(c, named_plugin, estim_plugins()), ...
                                                  estim_plugins());
                if ~isempty(given.setup) || ~isempty(given.initial_names)
                    error('estim:arx:arguments', ['estim_arx: an array set carries its settings and its prior; ' ...
                          'after it give only ''Algorithm'', ''EstimationMethod'', ''Arithmetic'', ' ...
                          '''FractionBits'' or ''EnableAdaptation''']);
                end
                obj.Plugin = plugin;
                obj.Position = positions(plugin);
                c = valid_array_set(plugin, c);
                obj.Prior = c;
            else
                orders = args{1};
                [initial, rest] = leading_polynomials(args(2:end));
                [plugin, given] = object_settings(rest, estim_arx.OBJECT_SETTINGS, named_plugin, '', ...
                                                  estim_plugins());
                initial = merge_initial(initial, given.initial);
                obj.Plugin = plugin;
                obj.Position = positions(plugin);
                obj.Setup = setup_pairs(plugin, orders, given.setup);
                obj.Initial = initial;
                obj.Prior = prior_from_setup(plugin, obj.Setup, initial);
            end
            [obj.ArithmeticOptions, obj.ArithmeticName] = arithmetic_options(plugin, obj.Prior, given.arithmetic);
            obj.Adapt = adaptation_flag(given.adapt);
            obj.Layout = layout_of(plugin, obj.Prior);
            obj.Arrays = obj.Prior;
            obj.Requested = obj.Prior{obj.Position.lambda}(1);
            obj.ClipCount = estim_clipped('start', plugin, obj.Prior);
        end

        function varargout = step(obj, y, u, w)
            if nargout > 3
                error('estim:arx:outputs', ['estim_arx: step returns [A, B, yhat] and advances the object ' ...
                      'in place (a handle object); the form [est, A, B, yhat] = step(est, y, u) of ' ...
                      'earlier versions is gone']);
            end
            if nargin < 2
                error('estim:arx:arguments', ['estim_arx: step needs the output sample y: ' ...
                      '[A, B, yhat] = step(est, y, u), or est(y, u)']);
            end
            [nu, ny, nw] = channels(obj.Plugin, obj.Arrays);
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
            N = numel(obj.Layout.unit);
            before = obj.Arrays{obj.Position.theta}(1:N - 1);
            if T == 0
                varargout = {obj.A, obj.B, zeros(0, 1)};
                varargout = varargout(1:max(nargout, 1));
                return
            end
            obj.Locked = true;
            if obj.Adapt && (T > 1 || ~isempty(obj.ArithmeticOptions))
                % A record, or another arithmetic: estim_run (the batch entry), the same bits.
                [h, obj.Arrays] = estim_run_quiet(obj.Plugin, obj.Arrays, u, y, w, obj.ArithmeticOptions{:}, ...
                                              'histories', {'theta', 'regressor'});
                z = h.regressor;
                before = [before(:).'; h.theta(1:T - 1, :)];
                clipped = h.clipped;
            else
                % One sample in the plug-ins' arithmetic is one call; without adaptation each
                % sample moves the signals on and the estimator's arrays stay.
                [obj.Arrays, before, z, clipped] = steps_one_by_one(obj.Plugin, obj.Arrays, obj.Position, u, y, ...
                                                                    w, N, obj.ArithmeticOptions, obj.Adapt);
            end
            [obj.ClipCount, obj.ClipWarned] = told_clipping(obj.ClipCount, obj.ClipWarned, clipped);
            yhat = obj.Layout.unit(1) * sum(reshape(before, [], N - 1) .* z(:, 2:N), 2);
            [A, B] = polynomials(obj.Layout, obj.Parameters);
            varargout = {A, B, yhat};
            varargout = varargout(1:max(nargout, 1));
        end

        function obj = reset(obj)
            % RESET(OBJ) goes back to the prior; the tuned forgetting factor stays.
            obj.Arrays = obj.Prior;
            obj.Arrays{obj.Position.lambda}(1) = obj.Requested;
            obj.ClipCount = estim_clipped('start', obj.Plugin, obj.Prior);
            obj.ClipWarned = false;
        end

        function copy = clone(obj)
            % OBJ2 = CLONE(OBJ): an independent copy, in the same state.
            copy = estim_arx(obj);
        end

        function release(obj)
            % RELEASE(OBJ) unlocks the object: InitialA, InitialB and
            % InitialParameterCovariance can be set again. The state stays.
            obj.Locked = false;
        end

        function tf = isLocked(obj)
            % ISLOCKED(OBJ): true from the first step until RELEASE.
            tf = obj.Locked;
        end

        function varargout = subsref(obj, s)
            % OBJ(Y, U) is STEP(OBJ, Y, U); everything else as usual.
            if strcmp(s(1).type, '()')
                if numel(s) > 1
                    error('estim:arx:index', 'estim_arx: OBJ(Y, U) steps the object; index its outputs after the call');
                end
                [varargout{1:max(nargout, 1)}] = step(obj, s(1).subs{:});
                return
            end
            if nargout == 0 && strcmp(s(1).type, '.') && any(strcmp(s(1).subs, properties(obj)))
                varargout = {builtin('subsref', obj, s)};  % obj.A at the prompt shows it (MATLAB)
            else
                [varargout{1:nargout}] = builtin('subsref', obj, s);
            end
        end

        function obj = subsasgn(obj, s, value)
            % Only the tunable properties (and the initial values while unlocked) can be set.
            if strcmp(s(1).type, '.')
                name = s(1).subs;
                refuse_assignment(name, estim_arx.TUNABLE, estim_arx.UNTIL_FIRST_STEP, properties(obj));
                if any(strcmp(name, estim_arx.UNTIL_FIRST_STEP))
                    % A new initial value: the prior made again, and the object back to it.
                    if numel(s) > 1
                        value = subsasgn(obj.(name), s(2:end), value);
                    end
                    [obj.Initial, obj.Prior] = new_prior(obj.Plugin, obj.Setup, obj.Initial, name, value, obj.Locked);
                    reset(obj);
                    return
                end
            end
            obj = builtin('subsasgn', obj, s, value);
        end

        function name = get.Algorithm(obj)
            name = obj.Plugin;
        end

        function m = get.EstimationMethod(obj) %#ok<MANU>
            m = 'ForgettingFactor';
        end

        function o = get.Orders(obj)
            o = obj.Layout.orders;
        end

        function a = get.Arithmetic(obj)
            a = obj.ArithmeticName;
        end

        function f = get.FractionBits(obj)
            f = [];
            at = find(strcmp(obj.ArithmeticOptions(1:2:end), 'fraction_bits'));
            if ~isempty(at)
                f = obj.ArithmeticOptions{2 * at};
            end
        end

        function lambda = get.ForgettingFactor(obj)
            lambda = obj.Requested;
        end

        function set.ForgettingFactor(obj, lambda)
            if ~(isnumeric(lambda) && isscalar(lambda) && isreal(lambda) && lambda > 0 && lambda <= 1)
                error('estim:arx:value', 'estim_arx: ''ForgettingFactor'' must be a forgetting factor in (0, 1], got %s', ...
                      value_text(lambda));
            end
            obj.Requested = double(lambda);
            obj.Arrays{obj.Position.lambda}(1) = double(lambda);
        end

        function tf = get.EnableAdaptation(obj)
            tf = obj.Adapt;
        end

        function set.EnableAdaptation(obj, tf)
            obj.Adapt = adaptation_flag(tf);
        end

        function a = get.InitialA(obj)
            a = polynomials(obj.Layout, signal_parameters(obj.Layout, obj.Prior{obj.Position.theta}));
        end

        function b = get.InitialB(obj)
            [~, b] = polynomials(obj.Layout, signal_parameters(obj.Layout, obj.Prior{obj.Position.theta}));
        end

        function P = get.InitialParameterCovariance(obj)
            P = covariance(obj.Plugin, obj.Prior, obj.Layout.unit);
        end

        function p = get.Parameters(obj)
            p = signal_parameters(obj.Layout, obj.Arrays{obj.Position.theta});
        end

        function a = get.A(obj)
            a = polynomials(obj.Layout, obj.Parameters);
        end

        function b = get.B(obj)
            [~, b] = polynomials(obj.Layout, obj.Parameters);
        end

        function lambda = get.EffectiveForgettingFactor(obj)
            lambda = factor_that_runs(obj.Arrays{obj.Position.lambda}(1), obj.ArithmeticOptions);
        end

        function P = get.ParameterCovariance(obj)
            P = covariance(obj.Plugin, obj.Arrays, obj.Layout.unit);
        end

        function v = get.NoiseVariance(obj)
            v = obj.Arrays{obj.Position.noise_variance}(1) * obj.Layout.unit(1) ^ 2;
        end

        function n = get.SampleCount(obj)
            n = obj.Arrays{obj.Position.sample_count}(1);
        end

        function c = get.Clipped(obj)
            c = obj.ClipCount;
        end

        function c = get.State(obj)
            c = obj.Arrays;
        end

        function set.State(obj, c)
            if ~iscell(c)
                error('estim:arx:state', 'estim_arx: State must be an array set of %s, a 1 x %d cell', ...
                      obj.Plugin, numel(obj.Prior));
            end
            c = valid_array_set(obj.Plugin, reshape(c, 1, []));
            obj.Layout = layout_of(obj.Plugin, c);
            obj.Arrays = c;
            obj.Requested = c{obj.Position.lambda}(1);
        end

        function disp(obj)
            m = obj.Layout.b_size(1);
            fprintf('  estim_arx, %s, orders %s, %d input(s), arithmetic %s\n', obj.Plugin, ...
                    mat2str(obj.Orders), m, obj.ArithmeticName);
            fprintf('    A = %s\n', mat2str(obj.A, 5));
            fprintf('    B = %s\n', mat2str(obj.B, 5));
            fprintf('    ForgettingFactor %g (runs as %.5f), SampleCount %g, NoiseVariance %g\n', ...
                    obj.ForgettingFactor, obj.EffectiveForgettingFactor, obj.SampleCount, obj.NoiseVariance);
        end
    end

    methods (Static)
        function table = settings()
            %SETTINGS  The setting names of ESTIM_ARX beside the estim_setup settings they set.
            table = estim_arx.SETTING_TABLE;
        end
    end

end

% ---------------------------------------------------------------------------------------
% Construction

function name = estimator_name(name, known)
[is_text, name] = estim_text(name);
if ~is_text || ~any(strcmp(name, known))
    quoted = strcat('''', known, '''');
    error('estim:arx:estimator', 'estim_arx: the estimator (''Algorithm'') must be %s or %s', ...
          strjoin(quoted(1:end - 1), ', '), quoted{end});
end
end

function name = plugin_of_array_set(c, named, known)
% The plug-in whose calls take as many arrays as C holds (25, 31 and 26 differ).
if ~isempty(named)
    name = named;
    return
end
counts = cellfun(@(n) numel(estim_names(n)), known);
name = known(counts == numel(c));
if isempty(name)
    error('estim:arx:state', 'estim_arx: an array set holds %s arrays (%s); got %d', ...
          strjoin(arrayfun(@num2str, counts, 'UniformOutput', false), ', '), strjoin(known, ', '), numel(c));
end
name = name{1};
end

function p = positions(plugin)
[args, ~, K] = estim_names(plugin);
p = cell2struct(num2cell(1:K), args, 2);
end

function c = valid_array_set(plugin, c)
% The plug-in's own checks, on a copy, name whatever does not fit; a NaN that the plug-in
% would run as -1 is told.
K = numel(estim_names(plugin));
if numel(c) ~= K
    error('estim:arx:state', 'estim_arx: %s takes an array set of %d arrays, got %d', plugin, K, numel(c));
end
probe = cell(1, K);
try
    [probe{:}] = feval(plugin, c{:});
catch err
    error('estim:arx:state', 'estim_arx: the array set is no valid call of %s: %s', plugin, err.message);
end
estim_nonfinite_state(plugin, c);
end

function [initial, rest] = leading_polynomials(args)
% ESTIM_ARX(ORDERS, A0, B0, ...): two numeric arguments before the first name.
initial = struct();
rest = args;
if numel(args) >= 2 && ~estim_text(args{1}) && ~estim_text(args{2})
    initial.A = args{1};
    initial.B = args{2};
    rest = args(3:end);
elseif ~isempty(args) && ~estim_text(args{1}) && mod(numel(args), 2) == 1
    error('estim:arx:arguments', ['estim_arx: after the orders give both A0 and B0, ' ...
          'estim_arx(ORDERS, A0, B0, ...), or ''Name'', Value pairs']);
end
end

function initial = merge_initial(initial, named)
for f = fieldnames(named).'
    if isfield(initial, f{1})
        error('estim:arx:arguments', 'estim_arx: the initial %s is given twice, as an argument and by name', f{1});
    end
    initial.(f{1}) = named.(f{1});
end
end

function [plugin, given] = object_settings(pairs, table, named_plugin, array_set_plugin, known)
% The object's own settings apart from those of estim_setup (in its names, as pairs).
if mod(numel(pairs), 2) ~= 0
    error('estim:arx:pairs', 'estim_arx: settings come in ''Name'', Value pairs; got %d arguments after the orders', ...
          numel(pairs));
end
given = struct('setup', {{}}, 'arithmetic', {{}}, 'adapt', true, 'initial', struct(), 'initial_names', {{}});
plugin = named_plugin;
if isempty(plugin)
    plugin = array_set_plugin;
end
settings = estim_arx.settings();
all_names = [table(:, 1); settings(:, 1)];
for k = 1:2:numel(pairs)
    [is_text, key] = estim_text(pairs{k});
    row = find(strcmpi(all_names(:, 1), key));
    if ~is_text || isempty(row)
        error('estim:arx:unknown', 'estim_arx: unknown setting %s; known settings: %s', ...
              describe_name(pairs{k}), strjoin(all_names(:, 1).', ', '));
    end
    name = all_names{row, 1};
    value = pairs{k + 1};
    switch name
        case 'Algorithm'
            chosen = estimator_name(value, known);
            if ~isempty(plugin) && ~strcmp(chosen, plugin)
                error('estim:arx:estimator', 'estim_arx: ''Algorithm'' %s differs from the plug-in %s given first', ...
                      chosen, plugin);
            end
            plugin = chosen;
        case 'EstimationMethod'
            [is_text, method] = estim_text(value);
            if ~is_text || ~strcmp(method, 'forgettingfactor')
                error('estim:arx:method', ['estim_arx: ''EstimationMethod'' must be ''ForgettingFactor'': every ' ...
                      'estimator here forgets with a factor; ''Algorithm'' chooses it (''estim_a'', ' ...
                      '''estim_b'' or ''estim_c'')']);
            end
        case {'Arithmetic', 'FractionBits'}
            given.arithmetic = [given.arithmetic, {name, value}];
        case 'EnableAdaptation'
            given.adapt = value;
        case {'InitialA', 'InitialB', 'InitialParameterCovariance'}
            given.initial.(name(8)) = value;  % A, B, P
            given.initial_names{end + 1} = name;
        otherwise
            if estim_text(value)
                [~, value] = estim_text(value);  % text values in lower case
            end
            given.setup = [given.setup, {name, value}];
    end
end
if isempty(plugin)
    plugin = table{strcmp(table(:, 1), 'Algorithm'), 2};
end
end

function pairs = setup_pairs(plugin, orders, named)
% The estim_setup pairs of the orders and the object's settings (the initial parameters
% apart: they come in signal units).
given = helper_names(named, estim_arx.settings());
[na, nb, nk, nu] = split_orders(orders, last_value(given, 'nu'));
orders = order_table();
from_orders = [orders(:, 2).'; {na, nb, nk}];
pairs = [{'nu', nu}, from_orders(:).', given];
end

function table = order_table()
% The orders and the estim_setup settings they set.
table = {'na', 'y_lags'; 'nb', 'u_lags'; 'nk', 'u_delay'};
end

function c = prior_from_setup(plugin, pairs, initial)
% The first array set: estim_setup's, with the initial polynomials, parameters and
% covariance given in signal units written in the plug-in's scaled units.
theta = last_value(pairs, 'theta');
pairs = drop_setting(pairs, 'theta');
c = run_setup(plugin, pairs);
layout = layout_of(plugin, c);
N = numel(layout.unit);
unit = layout.unit;
if ~isempty(theta)
    theta = finite_values('InitialParameters', theta, N - 1);
else
    theta = zeros(1, N - 1);
end
if isfield(initial, 'A') && ~isempty(initial.A)
    a = finite_values('InitialA', initial.A, prod(layout.a_size));
    if a(1) ~= 1
        error('estim:arx:initial', 'estim_arx: ''InitialA'' must start with 1: A = [1 a1 .. a_na], got %s', mat2str(a, 4));
    end
    theta(layout.a_entries.parameter) = 0 - a(layout.a_entries.lag + 1);
end
if isfield(initial, 'B') && ~isempty(initial.B)
    b = finite_values('InitialB', initial.B, prod(layout.b_size), layout.b_size);
    covered = false(layout.b_size);
    at = sub2ind(max(layout.b_size, 1), layout.b_entries.input, layout.b_entries.lag + 1);
    covered(at) = true;
    if any(b(~covered) ~= 0)
        error('estim:arx:initial', ['estim_arx: ''InitialB'' holds a term at a lag the regressor has not ' ...
              '(each row is [zeros(1, nk) b1 .. b_nb]): %s'], mat2str(b, 4));
    end
    theta(layout.b_entries.parameter) = b(at);
end
extra = {};
if any(theta ~= 0)
    extra = {'theta', theta(:) ./ (unit(1) ./ unit(2:N))};
end
P = [];
if isfield(initial, 'P')
    P = initial.P;
end
if ~isempty(P)
    P = prior_covariance(plugin, P, N, unit(2:N));
    % Per plug-in: the array that holds the diagonal of the prior, the offset of the
    % parameters' entries in it, and whether it holds covariances (1) or weights (-1).
    prior_diagonal = {
        'estim_a', 'ud_diag', 1, 1
        'estim_b', 'diag',    0, -1
        'estim_c', 'energy',  0, -1
    };
    row = prior_diagonal(strcmp(prior_diagonal(:, 1), plugin), :);
    [diag_name, offset, kind] = row{2:4};
    d = c{strcmp(estim_names(plugin), diag_name)};
    d(offset + (1:N - 1)) = diag(P) .^ kind;
    extra = [extra, {'initial_diag', d}];
end
if ~isempty(extra)
    c = run_setup(plugin, [pairs, extra]);
end
if ~isempty(P) && ~isdiag(P)
    c = with_ud_factor(c, P, N);
end
end

function P = prior_covariance(plugin, P, N, unit)
% InitialParameterCovariance in the quantizer's scaled units, checked.
name = 'InitialParameterCovariance';
if ~isnumeric(P) || ~isreal(P) || ~all(isfinite(P(:)))
    error('estim:arx:initial', 'estim_arx: ''%s'' must hold finite real numbers, got %s', name, value_text(P));
end
P = double(P);
if isscalar(P)
    P = P * eye(N - 1);
elseif isvector(P) && numel(P) == N - 1
    P = diag(P);
elseif ~isequal(size(P), [N - 1, N - 1])
    error('estim:arx:initial', ['estim_arx: ''%s'' must be a scalar, %d values (the diagonal) or a %d x %d ' ...
          'matrix, got %s'], name, N - 1, N - 1, N - 1, size_text(P));
end
if any(diag(P) <= 0) || norm(P - P.', 1) > 1e-12 * norm(P, 1)
    error('estim:arx:initial', 'estim_arx: ''%s'' must be symmetric with a positive diagonal', name);
end
[~, failed] = chol(P);
if failed
    error('estim:arx:initial', 'estim_arx: ''%s'' must be positive definite', name);
end
if ~isdiag(P) && ~strcmp(plugin, 'estim_a')
    error('estim:arx:initial', ['estim_arx: %s takes a diagonal ''%s'' (a scalar or %d values); estim_a ' ...
          'takes a full matrix'], plugin, name, N - 1);
end
P = (P + P.') / 2 .* (unit(:) * unit(:).');
end

function c = with_ud_factor(c, P, N)
% estim_a's factor of a full prior P (scaled units): P = V' diag(D) V with V unit upper
% triangular, V = I - U on the regressor entries; row 1 of U holds the parameters.
R = chol(P);
r = diag(R);
V = R ./ r;
at = positions('estim_a');
upper = c{at.ud_upper};
k = N - 1;  % row 1: the parameters
for row = 2:N - 1
    upper(k + 1:k + N - row) = -V(row - 1, row:N - 1);
    k = k + N - row;
end
c{at.ud_upper} = upper;
c{at.ud_diag}(2:N) = r .^ 2;
end

function v = finite_values(name, v, count, shape)
if ~isnumeric(v) || ~isreal(v) || numel(v) ~= count || ~all(isfinite(v(:)))
    error('estim:arx:initial', 'estim_arx: ''%s'' must hold %d finite real values, got %s', name, count, value_text(v));
end
v = double(v);
if nargin < 4
    v = reshape(v, 1, []);
elseif ~isequal(size(v), shape)
    error('estim:arx:initial', 'estim_arx: ''%s'' must be %d x %d, got %s', name, shape(1), shape(2), size_text(v));
end
end

function c = run_setup(plugin, pairs)
% estim_setup with its messages in the object's names.
try
    c = estim_setup(plugin, pairs{:});
catch err
    rethrow_in_object_names(err, 'estim_setup', [estim_arx.settings(); order_table()]);
end
end

function rethrow_in_object_names(err, helper, names)
% An error of HELPER (estim_setup, estim_run) with the object's names for its settings.
message = strrep(err.message, [helper ':'], 'estim_arx:');
for k = 1:size(names, 1)
    message = strrep(message, ['''' names{k, 2} ''''], ['''' names{k, 1} '''']);
end
error(err.identifier, '%s', message);
end

function pairs = helper_names(pairs, table)
% 'Name', Value pairs in the object's names, the names of TABLE's first column, renamed to
% the helper's, its second column.
for k = 1:2:numel(pairs)
    pairs{k} = table{strcmp(table(:, 1), pairs{k}), 2};
end
end

function [options, name] = arithmetic_options(plugin, c, pairs)
% The estim_run options of the arithmetic settings, checked by estim_run itself on an
% empty record (and so with its own list of arithmetics).
table = {'Arithmetic', 'arithmetic'; 'FractionBits', 'fraction_bits'};
options = helper_names(pairs, table);
[nu, ny, nw] = channels(plugin, c);
try
    estim_run(plugin, c, zeros(0, nu), zeros(0, ny), zeros(0, nw), 'progress', false, options{:});
catch err
    rethrow_in_object_names(err, 'estim_run', table);
end
known = estim_arithmetics();
name = known(1).name;  % the plug-ins' own, the default
given = last_value(options, 'arithmetic');
if ~isempty(given)
    [~, name] = estim_text(given);
end
if strcmp(name, known(1).name)
    options = {};  % the plug-ins' own arithmetic: one call per sample
end
end

function tf = adaptation_flag(tf)
if ~((islogical(tf) || isnumeric(tf)) && isscalar(tf) && (tf == 0 || tf == 1))
    error('estim:arx:value', 'estim_arx: ''EnableAdaptation'' must be true or false, got %s', value_text(tf));
end
tf = logical(tf);
end

function refuse_assignment(name, tunable, until_first_step, visible)
if any(strcmp(name, [tunable, until_first_step]))
    return  % the set methods and new_prior check the value, and whether the object is locked
end
settable = sprintf('%s (between steps) and %s (until the first step, or after release)', ...
                   strjoin(tunable, ', '), strjoin(until_first_step, ', '));
if any(strcmp(name, visible))
    error('estim:arx:readOnly', 'estim_arx: %s is read from the object and cannot be set; what can be set: %s', ...
          name, settable);
end
error('estim:arx:property', 'estim_arx: no property %s; what can be set: %s', name, settable);
end

function [initial, prior] = new_prior(plugin, setup, initial, name, value, locked)
% The prior made again from the settings with a new InitialA, InitialB or
% InitialParameterCovariance.
if locked
    error('estim:arx:locked', ['estim_arx: %s cannot change while the object is locked (it has ' ...
          'stepped): call release(est) first, then set it; the object then starts from it'], name);
end
if isempty(setup)
    error('estim:arx:readOnly', ['estim_arx: an object made from an array set takes its prior from ' ...
          'it; set State to another array set instead of %s'], name);
end
initial.(name(8)) = value;  % A, B or P, as the constructor keeps them
prior = prior_from_setup(plugin, setup, initial);
end

function [c, before, z, clipped] = steps_one_by_one(plugin, c, at, u, y, w, N, arithmetic, adapt)
% Each sample in its own call; the parameters before each, the regressor seen and the
% clipping of the quantizer, from its raw input. Without adaptation each sample moves the
% signals on and the estimator's arrays stay.
T = size(y, 1);
before = zeros(T, N - 1);
z = zeros(T, N);
clipped = estim_clipped('start', plugin, c);
counted = estim_clipped('entries', clipped);
seen = zeros(T, numel(counted));
if ~adapt
    % The arrays of a step that carry the signals; every other array belongs to the estimator.
    signals = {'u_new', 'y_new', 'w_new', 'prior_error', 'posterior_error', 'u_prev', 'y_prev', 'w_prev', ...
               'e_prev', 'u_line', 'y_line', 'w_line', 'e_line', 'StateVector', 'RegressorWork'};
    estimator = ~ismember(estim_names(plugin), signals);
end
if isempty(arithmetic)
    warn_non_finite_sample(y, u, w);  % estim_run says it for its own calls
end
for t = 1:T
    kept = c;
    theta = c{at.theta};
    before(t, :) = theta(1:N - 1);
    if isempty(arithmetic)
        c{1}(1:size(u, 2)) = u(t, :);
        c{2}(1:size(y, 2)) = y(t, :);
        c{3}(1:size(w, 2)) = w(t, :);
        [c{:}] = feval(plugin, c{:});
        z(t, :) = seen_regressor(c{at.RegressorWork}, N);
        seen(t, :) = c{at.RegressorWork}(counted);  % the raw block comes first
    else
        [h, c] = estim_run_quiet(plugin, c, u(t, :), y(t, :), w(t, :), arithmetic{:}, 'histories', {'regressor'});
        z(t, :) = h.regressor;
        clipped = estim_clipped('merge', clipped, h.clipped);
    end
    if ~adapt
        c(estimator) = kept(estimator);
    end
end
if isempty(arithmetic)
    clipped = estim_clipped('add', clipped, seen, counted);
end
end

function [count, warned] = told_clipping(count, warned, clipped)
% The clipping of a step added to the object's count; the first step that clips says it,
% once until reset.
count = estim_clipped('merge', count, clipped);
if ~warned && estim_clipped('any', count)
    warned = true;
    warning('estim:arx:clipped', ['estim_arx: the quantizer clipped samples (said once until reset; ' ...
            'Clipped counts them): %s'], strjoin(estim_clipped('text', count), '; '));
end
end

% ---------------------------------------------------------------------------------------
% Reading the array set

function layout = layout_of(plugin, c)
% Orders, units and the places of A and B in the parameters, from the array set.
[sv, f] = state_vector(plugin, c);
nu = sv(f.u_channels); ul = sv(f.u_lags); yl = sv(f.y_lags); nk = sv(f.u_delay);
if nu > 1
    layout.orders = [yl, repmat(ul, 1, nu), repmat(nk, 1, nu)];
else
    layout.orders = [yl, ul, nk];
end
layout.unit = entry_units(plugin, c);
N = numel(layout.unit);
e = estim_entries(sv);
source = e.source(2:N);
channel = e.channel(2:N);
lag = e.lag(2:N);
in_a = find(strcmp(source, 'y') & channel == 1);
in_b = find(strcmp(source, 'u'));
layout.a_entries = struct('parameter', in_a, 'lag', lag(in_a));
layout.b_entries = struct('parameter', in_b, 'input', channel(in_b), 'lag', lag(in_b));
layout.a_size = [1, yl + 1];
layout.b_size = [nu, (ul > 0) * (nk + ul)];
end

function p = signal_parameters(layout, theta)
N = numel(layout.unit);
p = theta(1:N - 1);
p = p(:).' .* (layout.unit(1) ./ layout.unit(2:N).');
end

function [a, b] = polynomials(layout, p)
% A = [1 a1 .. a_na] and B, one row per input, from the parameters in signal units
% (0 - p: a parameter of zero gives +0 in A, not -0).
a = zeros(layout.a_size);
a(1) = 1;
a(layout.a_entries.lag + 1) = 0 - p(layout.a_entries.parameter);
b = zeros(layout.b_size);
b(sub2ind(max(layout.b_size, 1), layout.b_entries.input, layout.b_entries.lag + 1)) = p(layout.b_entries.parameter);
end

function unit = entry_units(name, c)
% The size in signal units of one scaled unit of each regressor entry, as estim_run
% defines it for its histories (an empty record runs no step).
[nu, ny, nw] = channels(name, c);
h = estim_run(name, c, zeros(0, nu), zeros(0, ny), zeros(0, nw), 'batch', false, 'progress', false);
unit = h.unit(:);
end

function lambda = factor_that_runs(lambda, arithmetic)
% The factor as the arithmetic holds it: one sample of a small estim_a with exponential
% forgetting (which only converts its lambda) returns it.
probe = estim_setup('estim_a', 'u_lags', 1, 'y_lags', 1, 'lambda', lambda);
[~, probe] = estim_run('estim_a', probe, 0, 0, [], 'progress', false, arithmetic{:}, 'histories', {'lambda'});
lambda = probe{strcmp(estim_names('estim_a'), 'lambda')}(1);
end

function P = covariance(plugin, c, unit)
s = estim_to_struct(plugin, c);
N = numel(unit);
switch plugin
    case 'estim_a'
        P = covariance_from_ud(s.ud_upper, s.ud_diag, N);
    case 'estim_b'
        P = covariance_from_qr(s.factor, s.diag, N);
    case 'estim_c'
        P = covariance_from_lattice(s.rho, s.energy, N);
end
% theta_signal = theta * unit(1) / unit(k) and the regressor in signal units is
% phi * unit(k): P in signal units is P / (unit(k) unit(j)).
unit = unit(2:N);
P = P ./ (unit * unit.');
end

function [sv, f] = state_vector(plugin, c)
% The StateVector of the array set c and the position of each of its fields: sv(f.u_lags).
[args, fields] = estim_names(plugin);
sv = c{strcmp(args, 'StateVector')};
f = estim_positions(fields);
end

function [nu, ny, nw] = channels(plugin, c)
% The channel counts of the array set's StateVector.
[sv, f] = state_vector(plugin, c);
[nu, ny, nw] = deal(sv(f.u_channels), sv(f.y_channels), sv(f.w_channels));
end

function z = seen_regressor(work, N)
% The regressor as the estimator saw it, from RegressorWork as estim_run reads it: the codes
% (block 2) hold a quantized entry in code units exactly; an entry that the quantizer
% passes through (scale <= 0, block 4) is taken raw (block 1).
layout = estim_layout();
z = work(N + 1:2 * N) / layout.code_unit;
raw = work(1:N);
passed = work(3 * N + 1:4 * N) <= 0;
z(passed) = raw(passed);
z = z(:).';
end

function warn_non_finite_sample(y, u, w)
% As estim_run does for a record: the quantizer turns a NaN into 0 and an Inf into the clip
% level without a word.
names = {'Y', 'U', 'W'};
records = {y, u, w};
for k = 1:numel(records)
    [t, ch] = find(~isfinite(records{k}), 1);
    if ~isempty(t)
        warning('estim:run:nonFinite', ['estim_arx: step''s %s(%d, %d) is %g; the quantizer takes a NaN as 0 ' ...
                'and clips an Inf to the scale'], names{k}, t, ch, records{k}(t, ch));
        return
    end
end
end

% ---------------------------------------------------------------------------------------
% Small helpers

function d = describe_name(key)
[is_text, t] = estim_text(key);
if is_text
    d = ['''' t ''''];
    if ischar(key)
        d = ['''' key ''''];
    end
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

function t = value_text(v)
if (isnumeric(v) || islogical(v)) && isscalar(v) && isreal(v)
    t = num2str(double(v));
elseif isnumeric(v) && numel(v) <= 8 && isreal(v)
    t = mat2str(double(v), 4);
else
    t = size_text(v);
end
end

% ---------------------------------------------------------------------------------------
% The covariance rebuilt from each estimator's factors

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
