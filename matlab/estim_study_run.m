function part = estim_study_run(plan, runs, varargin)
%ESTIM_STUDY_RUN  Runs the given runs of a study: every estimator, width and arithmetic on each record.
%   PART = ESTIM_STUDY_RUN(PLAN, RUNS) simulates the record of each run in RUNS (indices
%   1 .. PLAN.runs) from its own seed, PLAN.run_seeds(k), runs every estimator of the plan
%   at every quantizer width and in every arithmetic over it (the bits of ESTIM_RUN, through
%   the batch entries and the array sets of PLAN.arrays), and scores the run. PLAN is the
%   field R.plan of a result of ESTIM_STUDY (the settings resolved and checked); this is the
%   work that ESTIM_STUDY hands to its workers, its own worker processes, parfor or the servers of a
%   cluster. It is public so that any engine that can call MATLAB or Octave functions can
%   run a share of a study; ESTIM_STUDY_MERGE puts the shares together.
%   The runs go in groups of PLAN.lanes (ESTIM_STUDY's setting 'lanes', 16 by default): the
%   records of a group are simulated first, then each estimator x width x arithmetic cell
%   runs all of them in one call of its batch entry, side by side in the entry's lanes where
%   the entry has its many-record form (else one call per record; with 'monitor', one
%   ESTIM_RUN per record). The bits of every run are those of the run alone.
%
%   PART holds, for E estimators, W widths, A arithmetics and the n runs given:
%     run_index          1 x n, RUNS
%     parameter_error    E x W x A x n: the norm of (parameters - theta_true) over the
%                        norm of theta_true, per sample in the units of the signals
%                        (ESTIM_RUN's hist.parameters), averaged over the last quarter
%                        of the samples
%     residual_variance  E x W x A x n: mean square a priori prediction error in the
%                        units of y over the last quarter
%     diverged           E x W x A x n logical: the run's parameters were not finite at
%                        some sample, or its last parameters read exactly 0 where the
%                        true value is not (the LNS word of an undefined result reads as
%                        0), or a prediction error of the last quarter was not finite
%     unscored           E x W x A x n logical: the run did not diverge but has no score
%                        (NaN): its record holds a NaN or Inf, or a score lies beyond the
%                        range of doubles (a residual variance of outputs near 1e200)
%     parameter_offset   E x W x A x n x P: the signed error of each of the P parameters,
%                        averaged over the last quarter, over |theta_true| of that
%                        parameter (over norm(theta_true) where it is 0)
%     parameter_mse      E x W x A x n: the mean square of the norm of (parameters -
%                        theta_true) over norm(theta_true) over the last quarter
%     parameter_square   E x W x A x n x P: the mean square of that relative error over the
%                        last quarter (its spread in time, which a mean hides)
%     samples            1 x n: the length of each run's record (a data function sets its own)
%     regressor_moment   P x P x n: the regressor's second moment phi * phi' in the units
%                        of the signals over the last quarter of a simulated system's record
%                        (the exact least-squares reference needs it; 0 x 0 x n for a data
%                        function)
%     clipped            E x W x A x n x 3: the share of the samples of u, y and w (along
%                        dimension 5, in the order of ESTIM_STUDY_RUN('clipped signals'))
%                        that the quantizer clipped, over all channels of the signal, each
%                        sample counted once at the signal's entry of lowest lag
%     status_counts      with PLAN.monitor: E x W x A x n x 8 x 6, the results per status
%                        and operation kind (ESTIM_RUN's monitor; kinds in the order of
%                        ESTIM_STUDY_RUN('status kinds'))
%
%   A run depends only on the plan and its index: the same run gives the same bits in
%   any process, in any order and next to any other runs. A run that fails says which:
%   a record or true parameters of the data function that are not what the regressor
%   needs are refused (estim:study:system) with the run and its seed, and an error of an
%   estimator (estim:study:run) names the run, its seed, the estimator, the width and
%   the arithmetic.
%
%   PART = ESTIM_STUDY_RUN('pool', PLAN, RUNS, WORKERS, TIMEOUT) is what ESTIM_STUDY asks
%   a server of a cluster to do (Octave, parallel package): the runs in WORKERS worker
%   processes, in groups of up to PLAN.lanes runs, each run in TIMEOUT seconds, answered as
%   data (PART.parts, one result of a run each, and PART.faults of the runs that did not
%   finish).
%
%   See also ESTIM_STUDY, ESTIM_STUDY_MERGE, ESTIM_RUN.

if ischar(plan) && strcmp(plan, 'status kinds')  % the kinds of status_counts, in order
    part = {'mul', 'div', 'sqrt', 'add', 'sub', 'from_double'};
    return
end
if ischar(plan) && strcmp(plan, 'clipped signals')  % the signals of clipped, in order
    part = {'u', 'y', 'w'};
    return
end
if ischar(plan) && strcmp(plan, 'pool')
    % ESTIM_STUDY_RUN('pool', PLAN, RUNS, WORKERS, TIMEOUT): what a server of a cluster runs,
    % the runs in WORKERS processes of its own, each in TIMEOUT s; the finished runs (one
    % part each) and the faults of the others come back as data.
    [faults, parts] = estim_study_pool(runs, varargin{1}, varargin{2}, varargin{3}, ...
                                       @(kept, p) [kept, {p}], {});
    part = struct('parts', {parts}, 'faults', faults);
    return
end
if ~isempty(varargin)
    error('estim:study:runs', 'estim_study_run: give a PLAN and RUNS, nothing more (%d more arguments)', numel(varargin));
end
if ~isstruct(plan) || ~isfield(plan, 'run_seeds') || ~isfield(plan, 'estimators') || ~isfield(plan, 'arrays')
    error('estim:study:plan', 'estim_study_run: PLAN must be the field plan of a result of estim_study');
end
if ~isnumeric(runs) || isempty(runs) || any(runs(:) ~= round(runs(:))) || any(runs(:) < 1) || ...
        any(runs(:) > plan.runs)
    error('estim:study:runs', 'estim_study_run: RUNS must be run indices in 1 .. %d', plan.runs);
end
runs = double(runs(:).');
L = estim_study_lanes(plan);
parts = {};
for first = 1:L:numel(runs)
    [parts{end + 1}, failure] = estim_study_group(plan, runs(first:min(end, first + L - 1))); %#ok<AGROW>
    if ~isempty(failure)
        rethrow(failure);
    end
end
part = estim_study_parts('join', parts);
end
