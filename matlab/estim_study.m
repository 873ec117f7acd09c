function r = estim_study(varargin)
%ESTIM_STUDY  Monte Carlo study of the estimators over word lengths, arithmetics and seeds.
%   R = ESTIM_STUDY('setting', value, ...) simulates a system once per run, each run from
%   its own seed, identifies it with every estimator at every quantizer width and in every
%   arithmetic (the bits of ESTIM_RUN, through the batch entries), and returns the parameter
%   error, the residual variance and the divergences of every run with a summary per cell
%   (mean, standard deviation and 95 % confidence interval). The runs are independent
%   records: they run in parallel on the cores of the machine, on the servers of a cluster,
%   or in chunks that any engine runs and ESTIM_STUDY_MERGE puts together, always with the
%   same bits.
%
%   What is simulated:
%     'system'       a struct of the ARX system
%                        A(q) y(t) = sum over inputs i of B_i(q) u_i(t) + e(t)
%                    with the fields
%                      a          [1 a1 ... a_na], stable (all roots inside the unit circle)
%                      b          one row per input, [b0 b1 ... ] from lag 0; the leading
%                                 columns that are zero in every row are the dead time
%                      noise      standard deviation of the white Gaussian e (0.01)
%                      input      'uniform' (in [-amplitude, amplitude]), 'gaussian'
%                                 (standard deviation amplitude) or 'prbs' (+-amplitude,
%                                 the maximal-length sequence of x^15 + x^14 + 1 at a
%                                 phase per channel from the seed); default 'uniform'
%                      amplitude  of the input (1)
%                    default struct('a', [1 -1.5 0.7], 'b', [0 1 0.5], 'noise', 0.01).
%                    The regressor follows from it (nu, u_lags, y_lags, u_delay), and the
%                    true parameters are [b at the lags of the regressor, -a(2:end)].
%                    Or a function handle F: [U, Y, THETA] = F(SEED) (or F(SEED, SAMPLES)
%                    when F takes two arguments) brings a plant or data of your own: U is
%                    samples x inputs, Y samples x outputs (the settings 'ny', 'u_lags',
%                    ... of ESTIM_SETUP say what the regressor holds) and THETA the N - 1
%                    true parameters in the order of the regressor (help ESTIM_SETUP), in
%                    the units of the signals. SEED is a whole number (rng(SEED) suits).
%     'samples'      length of each record (3000); a data function that takes only the
%                    seed sets its own (R.samples holds the length of each run's record)
%     'runs'         number of runs, each with its own record (20)
%     'seed'         seed of the study (1), a whole number 0 .. 2^32 - 1: the seed of run
%                    k is the k-th number of the study seed's stream, so the first runs of
%                    a longer study are those of a shorter one
%
%   What identifies it:
%     'estimators'   one plug-in per row with its ESTIM_SETUP settings, e.g.
%                    {'estim_a', {'forgetting_mode', 'computed'}; 'estim_b', {}}; a cell row
%                    of names takes each with its defaults (default: all three)
%     'widths'       quantizer word lengths in bits, whole numbers 0 .. 14 (8:2:14)
%     'arithmetics'  a cell of 'lns' (the 19-bit words, default), 'double' and
%                    {'ideal_lns', F}, ideal LNS rounding with F = 4 .. 20 fraction bits
%                    (a vector of F gives one arithmetic each; 'ideal_lns' alone is F = 10);
%                    they are ESTIM_RUN's options 'arithmetic' and 'fraction_bits'; an
%                    element may also be a struct of ESTIM_ARITHMETIC, shown by its label
%     'lambda'       forgetting factor (0.99)
%   Any other setting of ESTIM_SETUP is passed to every estimator ('prior_weight', ...);
%   the clip levels default to the input's amplitude (its largest magnitude for a
%   Gaussian or function input) and 1.25 times the largest output magnitude of the run's
%   record, unless 'scale', 'u_scale' or 'y_scale' is given. With a system struct the
%   regressor settings (nu, lags, u_delay, layout, differencing) come from the system
%   and cannot be set.
%
%   How it runs:
%     'workers'      processes that run the runs ('auto', default: every core of the
%                    machine). Octave: worker processes of the study's own, which need
%                    the parallel package (pkg load parallel); MATLAB: parfor over the
%                    open parallel pool (the pool's
%                    size when 'auto'). Without them the study runs in this process and
%                    says so once (warning estim:study:noParallel).
%     'cluster'      Octave: the connections of pconnect (parallel package); the runs go
%                    to the servers, as many at a time as each has processors, which run
%                    them in worker processes of their own. The servers must see this
%                    folder and the MEX files at the same paths (estim_study adds them to
%                    the servers' path).
%     'lanes'        the runs that run together (default: as many as the batch entry's
%                    lanes, the layout's field lanes): a worker simulates the records of a
%                    group of runs, then runs each estimator x width x arithmetic cell over
%                    all of them in one call of the batch entry, side by side in the entry's
%                    lanes (ESTIM_STUDY_RUN); 1 runs one record per call. It changes no bit
%                    of the result, only the speed; a group is no larger than a worker's
%                    share of the runs waiting, so that a short study keeps every worker busy
%     'timeout'      the time limit of one run on a worker or server, in seconds (default
%                    60 + 1e-4 per estimator sample of a run, ten times that monitored;
%                    Inf: none); a group of runs has that limit per run. A worker that
%                    exceeds it is stopped, one that dies is replaced, and the runs of its
%                    group go again one by one; a run lost so on its own is left out, the
%                    others go on, and the study warns estim:study:unfinished and names
%                    them in R.missing (a server that gives no answer within 1.5 limits of
%                    its groups + 10 s is left with its runs).
%                    Runs in this process and MATLAB's parfor have no time limit.
%     'checkpoint'   a file that keeps the runs as they finish (written at most once a
%                    second, and when the runs stop, after an error too): a study started again
%                    with the same settings and file runs only the runs it lacks, with the
%                    bits of a study never interrupted; a file of other settings is
%                    refused (estim:study:checkpoint)
%     'chunk'        [k K]: only the k-th of K shares of the runs (runs
%                    floor((k-1) R/K) + 1 .. floor(k R/K) of R); ESTIM_STUDY_MERGE of all
%                    K shares equals the whole study bit for bit
%     'monitor'      true runs every record with ESTIM_RUN's monitor and returns
%                    R.status_counts (default false)
%     'progress'     true prints the progress with the time elapsed and the time left,
%                    false never; 'auto' (default) for studies of more than 2e6 estimator
%                    samples in a session that a person types into (as ESTIM_RUN)
%
%   Every run's record comes from its own seed, so the result does not depend on the
%   number of workers, the engine, the runs run together or the order in which runs finish. The generator is the
%   study's own (exact in doubles), so the records are the same in MATLAB and Octave.
%   Settings are checked before any estimator runs: unknown estimators or arithmetics,
%   widths that are not whole numbers, runs < 1, an unstable system, a data function that
%   returns the wrong shapes, a study that needs more memory than there is available
%   (estim:study:memory; MemAvailable of /proc/meminfo, or MATLAB's memory on Windows,
%   elsewhere no limit) are refused with an error estim:study:... naming the setting. Every
%   later run's record is checked too, and its error names the run and its seed (and the
%   estimator, width and arithmetic of an estimator's error), whatever the engine.
%
%   R holds, for E estimators, W widths, A arithmetics and the runs done:
%     parameter_error    E x W x A x runs: norm(parameters - theta) / norm(theta) per
%                        sample (ESTIM_RUN's hist.parameters, in the units of the
%                        signals), averaged over the last quarter of the samples
%     residual_variance  E x W x A x runs: mean square a priori prediction error in the
%                        units of y over the last quarter
%     diverged           E x W x A x runs: parameters not finite at some sample, last
%                        parameters that read exactly 0 where the true value is not, or
%                        prediction errors of the last quarter not finite
%     unscored           E x W x A x runs: did not diverge, but a score is NaN or Inf (a
%                        record with a NaN or Inf, or a variance beyond doubles)
%     clipped            E x W x A x runs x 3: the share of the samples of u, y and w
%                        (along dimension 5) that the quantizer clipped in each cell and
%                        run (ESTIM_STUDY_RUN); ESTIM_STUDY_PRINT names the cells that clipped
%     status_counts      with 'monitor': E x W x A x runs x 8 x 6, the results of each
%                        run per status 0 .. 7 (as LNS_OP numbers them) and operation kind,
%                        the kinds in R.status_kinds ({'mul', 'div', 'sqrt', 'add', 'sub',
%                        'from_double'})
%     summary            struct array, one element per cell (estimator, width,
%                        arithmetic): runs, diverged, unscored, error_percent_mean,
%                        error_percent_std, error_percent_ci (the parameter error in %),
%                        variance_mean, variance_std, variance_ci, over the runs
%                        that did not diverge and have that score (Student t interval of
%                        the mean); ESTIM_STUDY_PRINT
%                        shows it as a table
%     estimators, widths, arithmetics, fraction_bits  the labels of the three axes
%     run_index, seeds   the runs held and their seeds
%     missing, missing_reason   the runs that did not finish, and why (text per run)
%     theta              the true parameters of a system struct ([] for a function)
%     plan               the resolved settings (ESTIM_STUDY_RUN runs any runs of it)
%     engine, workers, timeout, seconds   how it ran, and its wall time
%
%     parameter_mse      E x W x A x runs: the mean square of the relative parameter error
%                        over the last quarter
%     parameter_offset, parameter_square   E x W x A x runs x P: per parameter, the signed
%                        error over the last quarter relative to |theta_true| (norm(theta)
%                        where it is 0) and its mean square (ESTIM_STUDY_RUN)
%     parameter_bias, parameter_variance   E x W x A x P, with _ci (x 2): the mean over runs
%                        of that signed error, and the mean square about it, with their 95 %
%                        intervals; summary's mse_mean, mse_ci, bias2, variance split the
%                        mean square of the relative parameter error the same way
%     theory             for a system struct, exact RLS's steady-state mean square relative
%                        parameter error per estimator (r.theory.mse, doc/scripts.md)
%     regressor_moment, samples   per run, the regressor's second moment and the record's length
%   Called without an output, ESTIM_STUDY prints an overview of the result instead.
%
%   Example:
%     r = estim_study('estimators', {'estim_a', {'forgetting_mode', 'computed'}; 'estim_b', {}}, ...
%                     'widths', [8 10 12], 'arithmetics', {'lns', 'double'}, 'runs', 20);
%     estim_study_print(r);
%     estim_study_plot(r, 'figure', 'study.png');
%
%   See also ESTIM_STUDY_RUN, ESTIM_STUDY_MERGE, ESTIM_STUDY_PRINT, ESTIM_STUDY_PLOT,
%   ESTIM_RUN, ESTIM_SETUP.

started = tic;
opt = study_options(varargin);
opt.samples_given = any(cellfun(@(k) strcmp(estim_text_key(k), 'samples'), varargin(1:2:end)));
plan = make_plan(opt);
runs = chunk_runs(opt.chunk, plan.runs);
[engine, workers, conn] = choose_engine(opt, numel(runs));
timeout = study_timeout(opt.timeout, plan);
progress = progress_wanted(opt.progress, numel(runs) * numel(plan.estimators) * numel(plan.widths) * ...
                           numel(plan.arithmetics) * plan.samples);
store = estim_study_checkpoint('none');
if ~isempty(opt.checkpoint)
    store = estim_study_checkpoint('open', opt.checkpoint, plan);
end
todo = runs(~ismember(runs, store.done));  % a checkpoint may hold runs of other shares too
state = struct('store', store, 'progress', progress, 'started', started, 'done', numel(runs) - numel(todo), ...
               'total', numel(runs), 'shown', -Inf);
[faults, state] = run_runs(engine, workers, conn, plan, todo, timeout, state);
held = ismember(state.store.done, runs);
r = study_result(plan, sort(state.store.done(held)), state.store.parts(held), faults);
r.engine = engine;
r.workers = workers;
r.timeout = timeout;
r.seconds = toc(started);
if nargout == 0
    estim_study_print(r, 'overview');  % a few lines, not the thousands of the arrays
    clear r
end
end

function r = study_result(plan, held, parts, faults)
% The result of the runs held (PARTS, in any order), with the runs that did not finish.
E = numel(plan.estimators);
W = numel(plan.widths);
A = numel(plan.arithmetics);
n = numel(held);
r = struct();
r.estimators = {plan.estimators.label};
r.widths = plan.widths;
r.arithmetics = {plan.arithmetics.label};
r.fraction_bits = [plan.arithmetics.fraction_bits];
r.runs = plan.runs;
r.run_index = held;
r.seeds = plan.run_seeds(held);
r.parameter_error = zeros(E, W, A, n);
r.residual_variance = zeros(E, W, A, n);
r.diverged = false(E, W, A, n);
r.unscored = false(E, W, A, n);
P = numel(plan.theta);
if ~isempty(parts)
    P = size(parts{1}.parameter_offset, 5);
end
r.parameter_mse = zeros(E, W, A, n);
r.parameter_offset = zeros(E, W, A, n, P);
r.parameter_square = zeros(E, W, A, n, P);
r.regressor_moment = zeros(P * isstruct(plan.system), P * isstruct(plan.system), n);
r.samples = zeros(1, n);
r.clipped = zeros(E, W, A, n, numel(estim_study_run('clipped signals')));
if plan.monitor
    r.status_kinds = estim_study_run('status kinds');
    r.status_counts = zeros(E, W, A, n, 8, numel(r.status_kinds));
end
for p = 1:numel(parts)
    i = find(held == parts{p}.run_index);
    r.parameter_error(:, :, :, i) = parts{p}.parameter_error;
    r.residual_variance(:, :, :, i) = parts{p}.residual_variance;
    r.diverged(:, :, :, i) = parts{p}.diverged;
    r.unscored(:, :, :, i) = parts{p}.unscored;
    r.parameter_mse(:, :, :, i) = parts{p}.parameter_mse;
    r.parameter_offset(:, :, :, i, :) = parts{p}.parameter_offset;
    r.parameter_square(:, :, :, i, :) = parts{p}.parameter_square;
    r.regressor_moment(:, :, i) = parts{p}.regressor_moment;
    r.samples(i) = parts{p}.samples;
    if isfield(parts{p}, 'clipped')  % not in a run of a checkpoint made before it was counted
        r.clipped(:, :, :, i, :) = parts{p}.clipped;
    end
    if plan.monitor
        r.status_counts(:, :, :, i, :, :) = parts{p}.status_counts;
    end
end
r.missing = [faults.run];
r.missing_reason = arrayfun(@(f) f.message, faults, 'UniformOutput', false);
r.theta = plan.theta;
r.plan = plan;
r = estim_study_finish(r);
if ~isempty(faults)
    lines = arrayfun(@(f) sprintf('\n  %s: %s', estim_study_run_name(plan, f.run), f.message), faults, ...
                     'UniformOutput', false);
    warning('estim:study:unfinished', ['estim_study: %d of the %d runs did not finish:%s\nThe result holds ' ...
            'the %d that did (r.run_index; r.missing and r.missing_reason name the others); with ' ...
            '''checkpoint'' a study started again runs only those.'], numel(faults), n + numel(faults), ...
            [lines{:}], n);
end
end

function state = run_finished(state, part)
% The result of a group of runs as it comes: each run kept on its own (written to the
% checkpoint when there is one), and the progress shown at most once a second, and at the end.
runs = estim_study_parts('split', part);
for k = 1:numel(runs)
    state.store = estim_study_checkpoint('add', state.store, runs{k});
end
state.done = state.done + numel(runs);
if isempty(runs)
    return
end
if state.progress && (toc(state.started) - state.shown >= 1 || state.done == state.total)
    state.shown = toc(state.started);
    estim_progress_line('estim_study', state.done, state.total, 'runs', state.shown);
end
end

% ---------------------------------------------------------------------------------------
% Settings

function opt = study_options(pairs)
opt = struct('system', struct('a', [1 -1.5 0.7], 'b', [0 1 0.5], 'noise', 0.01), ...
             'estimators', {{'estim_a', {}; 'estim_b', {}; 'estim_c', {}}}, ...
             'widths', 8:2:14, 'arithmetics', {{'lns'}}, 'runs', 20, 'samples', 3000, ...
             'lambda', 0.99, 'seed', 1, 'workers', 'auto', 'cluster', [], 'chunk', [1 1], ...
             'progress', 'auto', 'monitor', false, 'timeout', [], 'checkpoint', [], ...
             'lanes', estim_study_lanes());
opt.setup = {};
if mod(numel(pairs), 2) ~= 0
    error('estim:study:pairs', 'estim_study: settings come in name, value pairs; got %d arguments', numel(pairs));
end
for k = 1:2:numel(pairs)
    [is_text, key] = estim_text(pairs{k});
    if ~is_text
        error('estim:study:pairs', 'estim_study: argument %d must be a setting name (text), got a %s', ...
              k, class(pairs{k}));
    end
    if isfield(opt, key) && ~strcmp(key, 'setup')
        opt.(key) = pairs{k + 1};
    elseif strcmp(key, 'width')
        error('estim:study:setting', 'estim_study: give the word lengths as ''widths'', not ''width''');
    else
        opt.setup = [opt.setup, {key, pairs{k + 1}}];  % a setting of estim_setup
    end
end
end

function plan = make_plan(opt)
plan = struct();
plan.runs = whole_scalar('runs', opt.runs, 1, Inf, 'a whole number >= 1');
plan.samples = whole_scalar('samples', opt.samples, 4, Inf, 'a whole number of samples >= 4');
seed = whole_scalar('seed', opt.seed, 0, 2 ^ 32 - 1, 'a whole number 0 .. 2^32 - 1');
plan.seed = seed;
plan.widths = study_widths(opt.widths);
if ~isnumeric(opt.lambda) || ~isscalar(opt.lambda) || ~(opt.lambda > 0 && opt.lambda <= 1)
    error('estim:study:lambda', 'estim_study: ''lambda'' must be a forgetting factor in (0, 1]');
end
plan.estimators = study_estimators(opt.estimators);
plan.arithmetics = study_arithmetics(opt.arithmetics);
if ~(islogical(opt.monitor) || isnumeric(opt.monitor)) || ~isscalar(opt.monitor) || ...
        ~(opt.monitor == 0 || opt.monitor == 1)
    error('estim:study:monitor', 'estim_study: ''monitor'' must be true or false');
end
plan.monitor = logical(opt.monitor);
plan.lanes = whole_scalar('lanes', opt.lanes, 1, Inf, 'the number of runs that run together, a whole number >= 1');
[plan.system, plan.theta, regressor] = study_system(opt.system);
check_setup_settings(opt.setup, isstruct(plan.system));
check_setting_names(opt, plan.estimators(1).name);
check_chunk(opt.chunk, plan.runs);
check_memory(opt, plan);
[~, z] = estim_study_random(seed, plan.runs);
plan.run_seeds = z(:).';
keys = opt.setup(1:2:end);
plan.scales_given = any(ismember({'scale', 'u_scale', 'y_scale'}, keys));
plan.setup = [regressor, {'lambda', double(opt.lambda)}, opt.setup];
if ~isstruct(plan.system)
    check_data_function(plan, opt.samples_given);
end
plan.arrays = study_arrays(plan);
check_arithmetics(plan);
end

function v = whole_scalar(key, v, lowest, highest, what)
if ~isnumeric(v) || ~isscalar(v) || ~isreal(v) || ~isfinite(v) || v ~= round(v) || v < lowest || v > highest
    error(['estim:study:' key], 'estim_study: ''%s'' must be %s', key, what);
end
v = double(v);
end

function w = study_widths(w)
if ~isnumeric(w) || isempty(w) || ~isreal(w) || any(~isfinite(w(:))) || any(w(:) ~= round(w(:))) || ...
        any(w(:) < 0) || any(w(:) > 14)
    error('estim:study:widths', ['estim_study: ''widths'' must be quantizer word lengths in bits, ' ...
           'whole numbers 0 .. 14']);
end
w = double(w(:).');
end

function est = study_estimators(list)
[is_text, name] = estim_text(list);
if is_text
    list = {name};
end
if ~iscell(list) || isempty(list) || ndims(list) > 2
    error('estim:study:estimator', ['estim_study: ''estimators'' must be a cell of plug-in names, or ' ...
           'one row per estimator {name, {settings}}']);
end
if size(list, 2) ~= 2 || ~all(cellfun(@iscell, list(:, 2)))
    if all(cellfun(@(x) estim_text(x), list(:)))
        list = [list(:), repmat({{}}, numel(list), 1)];
    else
        error('estim:study:estimator', ['estim_study: ''estimators'' must be a cell of plug-in names, or ' ...
               'one row per estimator {name, {settings}}']);
    end
end
known = estim_plugins();
est = struct('name', {}, 'settings', {}, 'label', {});
for k = 1:size(list, 1)
    [is_text, name] = estim_text(list{k, 1});
    if ~is_text || ~any(strcmp(name, known))
        error('estim:study:estimator', 'estim_study: estimator %d is %s; known: %s', k, ...
              estim_study_describe(list{k, 1}), strjoin(known, ', '));
    end
    if exist(name, 'file') ~= 3
        error('estim:study:estimator', 'estim_study: the plug-in %s is not on the path (build/mex or estim_build)', ...
              name);
    end
    settings = list{k, 2};
    if mod(numel(settings), 2) ~= 0
        error('estim:study:estimator', 'estim_study: the settings of estimator %d (%s) must be name, value pairs', ...
              k, name);
    end
    check_values(settings, sprintf('estimator %d (%s): ', k, name));
    est(end + 1) = struct('name', name, 'settings', {settings(:).'}, 'label', estimator_label(name, settings)); %#ok<AGROW>
end
end

function s = estimator_label(name, settings)
s = name;
for k = 1:2:numel(settings)
    [~, key] = estim_text(settings{k});
    value = settings{k + 1};
    [is_text, text] = estim_text(value);
    if ~is_text
        text = mat2str(value, 6);
    end
    if k == 1
        s = [s ', ']; %#ok<AGROW>
    else
        s = [s ' ']; %#ok<AGROW>
    end
    s = [s key ' ' text]; %#ok<AGROW>
end
end

function ar = study_arithmetics(list)
% The arithmetics of the batch entries (estim_arithmetics): a name, or a name and values of the
% arithmetic's first parameter ({'ideal_lns', F}), each value an arithmetic of its own.
known = estim_arithmetics();
names = {known.name};
with = known(arrayfun(@(a) ~isempty(a.parameters) && isempty(a.preset_of), known));  % those that take a value
values_of = @(a) strrep(a.parameters(1).name, '_', ' ');      % 'fraction bits'
paired = arrayfun(@(a) sprintf('{''%s'', %s}', a.name, values_of(a)), with, 'UniformOutput', false);
plain = strcat('''', names(~ismember(names, {with.name})), '''');
[is_text, name] = estim_text(list);
if is_text
    list = {name};
end
if ~iscell(list) || isempty(list)
    error('estim:study:arithmetic', 'estim_study: ''arithmetics'' must be a cell of %s and %s', ...
          strjoin(plain, ', '), strjoin(paired, ' and '));
end
ar = struct('name', {}, 'fraction_bits', {}, 'label', {}, 'options', {});
for k = 1:numel(list)
    item = list{k};
    F = [];
    if isstruct(item)  % from estim_arithmetic: one arithmetic, under its own label
        held = estim_arithmetic(item);
        if ~any(strcmp(held.kind, names))
            error('estim:study:arithmetic', 'estim_study: arithmetic %d is %s, which the batch entries do not run; known: %s', ...
                  k, held.label, strjoin(names, ', '));
        end
        options = held.options;
        f = NaN;
        if isfield(held, 'fraction_bits')
            f = held.fraction_bits;
        end
        if strcmp(held.kind, names{1})  % the plug-ins' own arithmetic needs no option
            options = {};
        end
        ar(end + 1) = struct('name', held.kind, 'fraction_bits', f, 'label', held.label, 'options', {options}); %#ok<AGROW>
        continue
    end
    if iscell(item)
        if isempty(item) || numel(item) > 2
            error('estim:study:arithmetic', 'estim_study: arithmetic %d must be a name or %s', k, ...
                  strjoin(strcat('{''', {with.name}, ''', F}'), ' or '));
        end
        if numel(item) == 2
            F = item{2};
        end
        item = item{1};
    end
    [is_text, name] = estim_text(item);
    if ~is_text || ~any(strcmp(name, names))
        error('estim:study:arithmetic', 'estim_study: arithmetic %d is %s; known: %s', ...
              k, estim_study_describe(item), strjoin(names, ', '));
    end
    a = known(strcmp(names, name));
    if isempty(a.parameters) || ~isempty(a.preset_of)  % a preset is one format, not a sweep
        if iscell(list{k}) && numel(list{k}) == 2
            error('estim:study:arithmetic', 'estim_study: %s belong to %s, not to ''%s''', ...
                  strjoin(unique(arrayfun(values_of, with, 'UniformOutput', false)), ', '), ...
                  strjoin(strcat('''', {with.name}, ''''), ', '), name);
        end
        options = {};
        if ~strcmp(name, names{1})  % the plug-ins' own arithmetic needs no option
            options = {'arithmetic', name};
        end
        ar(end + 1) = struct('name', name, 'fraction_bits', NaN, 'label', name, 'options', {options}); %#ok<AGROW>
        continue
    end
    p = a.parameters(1);
    if ~iscell(list{k}) || numel(list{k}) < 2
        F = p.default;  % the name alone
    end
    if ~estim_parameter_fits(p, F)
        error('estim:study:arithmetic', ['estim_study: the %s of ''%s'' (arithmetic %d) ' ...
               'must be whole numbers %d .. %d'], values_of(a), name, k, p.min, p.max);
    end
    for f = double(F(:).')
        ar(end + 1) = struct('name', name, 'fraction_bits', f, 'label', sprintf('%s %d', name, f), ...
                             'options', {{'arithmetic', name, p.name, f}}); %#ok<AGROW>
    end
end
end

function [sys, theta, regressor] = study_system(sys)
if isa(sys, 'function_handle')
    theta = [];
    regressor = {};
    return
end
if ~isstruct(sys) || ~isscalar(sys)
    error('estim:study:system', ['estim_study: ''system'' must be a struct with fields a, b (and noise, ' ...
           'input, amplitude) or a function handle [u, y, theta] = f(seed)']);
end
known = {'a', 'b', 'noise', 'input', 'amplitude'};
extra = setdiff(fieldnames(sys), known);
if ~isempty(extra)
    error('estim:study:system', 'estim_study: ''system'' has the unknown field %s; known: %s', extra{1}, ...
          strjoin(known, ', '));
end
if ~isfield(sys, 'a') || ~isfield(sys, 'b')
    error('estim:study:system', 'estim_study: ''system'' needs the polynomials a and b');
end
defaults = struct('noise', 0.01, 'input', 'uniform', 'amplitude', 1);
for f = fieldnames(defaults).'
    if ~isfield(sys, f{1})
        sys.(f{1}) = defaults.(f{1});
    end
end
a = sys.a;
b = sys.b;
if ~isfloat(a) || ~isreal(a) || ~isvector(a) || any(~isfinite(a)) || a(1) == 0
    error('estim:study:system', ['estim_study: system.a must be a real vector [1 a1 ... a_na] of finite ' ...
           'values (double or single); got %s'], estim_study_describe(a));
end
if ~isfloat(b) || ~isreal(b) || isempty(b) || ndims(b) > 2 || any(~isfinite(b(:))) || all(b(:) == 0)
    error('estim:study:system', ['estim_study: system.b must be a real matrix of finite values, one row ' ...
           'per input, not all zero']);
end
a = double(a(:).') / a(1);
b = double(b) / double(sys.a(1));
if numel(a) > 1 && any(abs(roots(a)) >= 1)
    error('estim:study:unstable', ['estim_study: the system is unstable: a = %s has roots of magnitude ' ...
           '%.4g, needs all inside the unit circle'], mat2str(a, 5), max(abs(roots(a))));
end
if ~isnumeric(sys.noise) || ~isscalar(sys.noise) || ~isfinite(sys.noise) || sys.noise < 0
    error('estim:study:system', 'estim_study: system.noise must be a standard deviation >= 0');
end
[is_text, input] = estim_text(sys.input);
if ~is_text || ~any(strcmp(input, {'uniform', 'gaussian', 'prbs'}))
    error('estim:study:system', 'estim_study: system.input must be ''uniform'', ''gaussian'' or ''prbs''');
end
if ~isnumeric(sys.amplitude) || ~isscalar(sys.amplitude) || ~isfinite(sys.amplitude) || sys.amplitude <= 0
    error('estim:study:system', 'estim_study: system.amplitude must be a finite number > 0');
end
delay = find(any(b ~= 0, 1), 1) - 1;
u_lags = size(b, 2) - delay;
block = b(:, delay + 1:end);
theta = [block(:).', -a(2:end)];
sys = struct('a', a, 'b', b, 'noise', double(sys.noise), 'input', input, ...
             'amplitude', double(sys.amplitude), 'theta', theta);
regressor = {'nu', size(b, 1), 'ny', 1, 'u_lags', u_lags, 'y_lags', numel(a) - 1, 'u_delay', delay};
end

function check_values(pairs, where)
% A setting of estim_setup is a number or text: a function handle (or a cell, a struct)
% would reach estim_setup's arithmetic on it, whose error names no setting.
for k = 2:2:numel(pairs)
    v = pairs{k};
    if ~(isnumeric(v) || islogical(v) || ischar(v) || (isstring(v) && isscalar(v)))
        [~, key] = estim_text(pairs{k - 1});
        error('estim:study:setting', 'estim_study: %sthe setting ''%s'' must be a number or text; got %s', ...
              where, key, estim_study_describe(v));
    end
end
end

function check_setup_settings(setup, from_struct)
check_values(setup, '');
fixed = {'nu', 'ny', 'nw', 'u_lags', 'y_lags', 'w_lags', 'e_lags', 'lags', 'u_delay', 'layout', ...
         'u_difference', 'y_difference', 'w_difference', 'e_difference', 'difference'};
for k = 1:2:numel(setup)
    if from_struct && any(strcmp(setup{k}, fixed))
        error('estim:study:setting', ['estim_study: ''%s'' comes from the system''s polynomials; ' ...
               'give a function system to set the regressor yourself'], setup{k});
    end
end
end

function check_setting_names(opt, name)
% A setting that is neither the study's nor one of estim_setup's is a typo of either: its
% error lists the study's settings first, where a typo of 'runs' belongs.
for k = 1:2:numel(opt.setup)
    try
        estim_setup(name, opt.setup{k}, opt.setup{k + 1});
    catch err
        if strcmp(err.identifier, 'estim:setup:unknown')
            own = setdiff(fieldnames(opt), {'setup'}, 'stable');
            error('estim:study:setting', ['estim_study: unknown setting ''%s''; the study''s settings: %s; and ' ...
                   'those of estim_setup, which it passes on to every estimator (help estim_setup)'], ...
                  opt.setup{k}, strjoin(own.', ', '));
        end
    end
end
end

function key = estim_text_key(v)
[~, key] = estim_text(v);
end

function check_data_function(plan, samples_given)
% One record of the user's function, with the seed of run 1, before any estimator runs
% (every run's record is checked again as it comes).
[u, y, theta] = estim_study_record(plan, 1);
estim_study_record_check(plan, 1, u, y, theta);
setup = [{'nu', size(u, 2)}, plan.setup];
try
    [~, cfg] = estim_setup(plan.estimators(1).name, setup{:});
catch err
    error('estim:study:setting', 'estim_study: the settings of the data function''s regressor: %s', err.message);
end
estim_study_record_check(plan, 1, u, y, theta, cfg);
if samples_given && nargin(plan.system) == 1 && size(y, 1) ~= plan.samples
    error('estim:study:samples', ['estim_study: ''samples'' is %d, but the data function takes only the seed ' ...
           'and returned %d samples: give it a second argument, the samples, or leave ''samples'' out'], ...
          plan.samples, size(y, 1));
end
end

function arrays = study_arrays(plan)
% Every estimator's array set at every width, made once before anything runs (a data
% function's channels from the record of run 1), so that a setting estim_setup refuses is
% refused here.
if isstruct(plan.system)
    [u, y] = deal(zeros(0, size(plan.system.b, 1)), zeros(0, 1));  % only their channels count
else
    [u, y] = estim_study_record(plan, 1);
end
arrays = estim_study_arrays(plan, u, y);
% A NaN that the settings put into a converted array runs as -1.0: said once for the study.
for k = 1:numel(arrays)
    [e, ~] = ind2sub(size(arrays), k);
    if estim_nonfinite_state(plan.estimators(e).name, arrays{k}.c)
        break
    end
end
end

function check_memory(opt, plan)
% The memory a study needs, estimated before anything runs, against what the machine has:
% the seed stream of the runs (the generator holds six vectors of their length), the
% results of the runs (kept and copied once into the result, with the monitor's 48 counts),
% and in each process that runs runs the records of a group, their histories and scores.
if isstruct(plan.system)
    channels = size(plan.system.b, 1) + 1;
    N = numel(plan.system.theta) + 1;
else
    channels = 2;  % at least; the record of run 1 is not asked for before this check
    N = 2;
end
cells = numel(plan.estimators) * numel(plan.widths) * numel(plan.arithmetics);
share = diff(floor((opt.chunk(1) - [1 0]) * plan.runs / opt.chunk(2)));
processes = 1;  % this one, and its workers (a cluster's servers hold their records)
if isempty(opt.cluster)
    workers = nproc_here();
    if isnumeric(opt.workers) && isscalar(opt.workers)
        workers = opt.workers;
    end
    processes = processes + min(workers, share);
end
group = min(plan.lanes, share);
needed = 8 * 6 * plan.runs + 2 * share * cells * (8 + 8 + 1 + 1 + 48 * 8 * plan.monitor) + ...
         processes * group * 8 * plan.samples * (2 * channels + 4 * N + 8);
[available, source] = memory_available();
if needed > available
    if plan.samples * processes * group * (2 * channels + 4 * N + 8) > 6 * plan.runs
        what = sprintf(['''samples'' %d (the records of a group of %d runs and their histories in each of %d ' ...
                        'processes)'], plan.samples, group, processes);
    else
        what = sprintf('''runs'' %d', plan.runs);
    end
    error('estim:study:memory', ['estim_study: the study needs about %s of memory for %s, and %s are available ' ...
           '(%s)'], bytes_text(needed), what, bytes_text(available), source);
end
end

function n = nproc_here()
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    n = nproc();
else
    n = 1;
end
end

function [bytes, source] = memory_available()
% MemAvailable of /proc/meminfo where there is one (Linux); MATLAB's memory on Windows;
% elsewhere nothing is known, and no study is refused for its size.
bytes = Inf;
source = 'no figure of the free memory on this system';
text = '';
if exist('/proc/meminfo', 'file')
    text = fileread('/proc/meminfo');
end
kb = regexp(text, 'MemAvailable:\s*(\d+)\s*kB', 'tokens', 'once');
if ~isempty(kb)
    bytes = 1024 * str2double(kb{1});
    source = 'MemAvailable of /proc/meminfo';
elseif exist('OCTAVE_VERSION', 'builtin') == 0 && ispc()
    m = memory();
    bytes = m.MemAvailableAllArrays;
    source = 'memory of MATLAB';
end
end

function t = bytes_text(b)
units = {'bytes', 'kB', 'MB', 'GB', 'TB', 'PB'};
k = min(max(floor(log10(max(b, 1)) / 3), 0), numel(units) - 1);
t = sprintf('%.3g %s', b / 1000 ^ k, units{k + 1});
end

function check_arithmetics(plan)
% An arithmetic other than the words is an option of estim_run: a run of four samples shows
% that this estim_run takes it before the study runs.
for k = 1:numel(plan.arithmetics)
    ar = plan.arithmetics(k);
    if isempty(ar.options)
        continue
    end
    for e = 1:numel(plan.estimators)
        name = plan.estimators(e).name;
        [c, cfg] = estim_setup(name, 'nu', 1, 'ny', 1);
        try
            estim_run(name, c, zeros(4, cfg.nu), zeros(4, 1), [], 'progress', false, ar.options{:});
        catch err
            if strcmp(err.identifier, 'estim:run:option') && ~isempty(strfind(err.message, 'is not an option'))
                error('estim:study:arithmetic', ['estim_study: arithmetic ''%s'': this estim_run takes no ' ...
                       '''arithmetic'' option (%s)'], ar.label, err.message);
            end
            error('estim:study:arithmetic', 'estim_study: arithmetic ''%s'' with %s: %s', ar.label, name, err.message);
        end
    end
end
end

function runs = chunk_runs(chunk, R)
k = chunk(1);
K = chunk(2);
runs = (floor((k - 1) * R / K) + 1):floor(k * R / K);
end

function check_chunk(chunk, R)
if ~isnumeric(chunk) || numel(chunk) ~= 2 || any(~isfinite(chunk)) || any(chunk ~= round(chunk)) || ...
        chunk(1) < 1 || chunk(1) > chunk(2) || chunk(2) > R
    error('estim:study:chunk', ['estim_study: ''chunk'' must be [k K], share k of K with 1 <= k <= K <= ' ...
           'runs (%d)'], R);
end
end

% ---------------------------------------------------------------------------------------
% Engines

function [engine, workers, conn] = choose_engine(opt, n)
conn = [];
octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if ~isempty(opt.cluster)
    if ~octave || ~parallel_package()
        error('estim:study:cluster', ['estim_study: ''cluster'' takes the connections of pconnect of the ' ...
               'Octave parallel package, which is not available here']);
    end
    if ~isa(opt.cluster, 'pconnections') && ~isa(opt.cluster, 'pconnection')
        error('estim:study:cluster', 'estim_study: ''cluster'' must be the connections that pconnect returns; got a %s', ...
              class(opt.cluster));
    end
    engine = 'cluster';
    workers = NaN;
    conn = opt.cluster;
    return
end
[is_text, t] = estim_text(opt.workers);
if is_text && strcmp(t, 'auto')
    workers = default_workers(octave);
elseif isnumeric(opt.workers) && isscalar(opt.workers) && isfinite(opt.workers) && ...
        opt.workers == round(opt.workers) && opt.workers >= 1
    workers = double(opt.workers);
else
    error('estim:study:workers', 'estim_study: ''workers'' must be a whole number >= 1 or ''auto''');
end
workers = min(workers, n);
engine = 'local';
if workers <= 1
    workers = 1;
    return
end
if octave
    if parallel_package()
        engine = 'pool';
        return
    end
    warning('estim:study:noParallel', ['estim_study: the Octave parallel package is not installed ' ...
            '(pkg install -forge parallel): the %d workers asked for run as one, in this process'], workers);
else
    if exist('gcp', 'file') ~= 0 && ~isempty(gcp('nocreate'))
        engine = 'parfor';
        return
    end
    warning('estim:study:noParallel', ['estim_study: no parallel pool is open (parpool): the %d workers ' ...
            'asked for run as one, in this process'], workers);
end
workers = 1;
end

function w = default_workers(octave)
if octave
    w = nproc();
elseif exist('gcp', 'file') ~= 0 && ~isempty(gcp('nocreate'))
    pool = gcp('nocreate');
    w = pool.NumWorkers;
else
    w = 1;
end
end

function ok = parallel_package()
ok = exist('parcellfun', 'file') ~= 0;
if ~ok
    try
        pkg('load', 'parallel');
        ok = exist('parcellfun', 'file') ~= 0;
    catch
        ok = false;
    end
end
end

function [faults, state] = run_runs(engine, workers, conn, plan, runs, timeout, state)
% Runs RUNS on the engine, each finished run through run_finished; a run's error is raised
% after the engine has stopped (with the runs that finished before it kept).
faults = struct('run', {}, 'cause', {}, 'identifier', {}, 'message', {});
if isempty(runs)
    return
end
try
    switch engine
        case 'local'
            L = estim_study_lanes(plan);
            for first = 1:L:numel(runs)
                [part, failure] = estim_study_group(plan, runs(first:min(end, first + L - 1)));
                state = run_finished(state, part);
                if ~isempty(failure)
                    rethrow(failure);
                end
            end
        case 'pool'
            [faults, state] = estim_study_pool(plan, runs, workers, timeout, @run_finished, state);
        case 'parfor'
            L = estim_study_lanes(plan, numel(runs), workers);
            groups = arrayfun(@(first) runs(first:min(end, first + L - 1)), 1:L:numel(runs), 'UniformOutput', false);
            parts = cell(1, numel(groups));
            failures = cell(1, numel(groups));
            parfor (i = 1:numel(groups), workers)
                [parts{i}, failures{i}] = estim_study_group(plan, groups{i});
            end
            for i = 1:numel(groups)
                state = run_finished(state, parts{i});
                if ~isempty(failures{i})  % the first run that failed, in run order
                    rethrow(failures{i});
                end
            end
        case 'cluster'
            cluster_path(conn);
            [faults, state] = estim_study_cluster(conn, plan, runs, timeout, @run_finished, state);
    end
catch err
    estim_study_checkpoint('flush', state.store);  % the runs that finished before it
    rethrow(err);
end
state.store = estim_study_checkpoint('flush', state.store);
failed = find(strcmp({faults.cause}, 'error'), 1);
if ~isempty(failed)
    error(faults(failed).identifier, '%s', faults(failed).message);
end
end

function cluster_path(conn)
% The servers find the helpers and the plug-ins at the paths the client has them, when they
% exist there (a shared file system), and the parallel package for their local workers.
folders = unique({fileparts(mfilename('fullpath')), fileparts(which('estim_a')), ...
                  fileparts(which('estim_a_run')), fileparts(which('lns_op'))});
folders = folders(~cellfun(@isempty, folders));
command = 'pkg load parallel;';
for k = 1:numel(folders)
    command = sprintf('%s if exist(''%s'', ''dir''), addpath(''%s''); end;', command, folders{k}, folders{k});
end
reval(command, conn(2:end));
end

function tf = progress_wanted(p, work)
[is_text, t] = estim_text(p);
if is_text && strcmp(t, 'auto')
    tf = work > 2e6 && estim_interactive();
    return
end
if ~(islogical(p) || isnumeric(p)) || ~isscalar(p) || ~(p == 0 || p == 1)
    error('estim:study:progress', 'estim_study: ''progress'' must be true, false or ''auto''');
end
tf = logical(p);
end

function t = study_timeout(t, plan)
% The time limit of a run on a worker: by default a minute beside a hundred times what its
% estimator samples take at 1e6 a second (ten times that with the monitor), so that only a
% run that has stopped or hangs reaches it.
if isempty(t)
    work = numel(plan.estimators) * numel(plan.widths) * numel(plan.arithmetics) * plan.samples;
    t = 60 + 1e-4 * work * (1 + 9 * plan.monitor);
    return
end
if ~isnumeric(t) || ~isscalar(t) || ~isreal(t) || isnan(t) || t <= 0
    error('estim:study:timeout', 'estim_study: ''timeout'' must be a time limit per run in seconds > 0 (Inf: none); got %s', ...
          estim_study_describe(t));
end
t = double(t);
end
