% A study on workers survives its faults: a worker killed or stopped in a run costs that run
% only (the study returns the others, warns estim:study:unfinished and names the run in
% r.missing), a run's error comes back with its run and seed whatever the number of workers,
% and no worker is left behind. A checkpoint keeps the finished runs, after a lost worker or
% an error: the study started again runs only the missing ones and gives the bits of a study
% never interrupted.
function test_study_faults()
  global study_fault study_plant_calls
  study_fault = [];
  study_plant_calls = 0;
  settings = {'system', @study_faulty_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_b'}, ...
              'widths', 12, 'runs', 6, 'samples', 300, 'progress', false};
  whole = estim_study(settings{:}, 'workers', 1);
  faulty = whole.seeds(3);
  cases = {
    % fault in run 3, what r.missing_reason says, the longest the study may take (s)
    'kill', 'its worker ended (signal 9)', 40;
    'stop', 'no result within the time limit of 4 s', 40;
  };
  for k = 1:size(cases, 1)
    study_fault = struct('seed', faulty, 'action', cases{k, 1});
    started = tic;
    lastwarn('');
    % A limit well above a healthy run's time on a loaded machine, so that only the stopped run is lost.
    [r, warned] = quiet_study([settings, {'workers', 3, 'timeout', 4}]);
    took = toc(started);
    study_fault = [];
    assert(strcmp(warned, 'estim:study:unfinished'), '%s: the warning was %s', cases{k, 1}, warned);
    assert(isequal(r.missing, 3) && isequal(r.run_index, [1 2 4 5 6]), '%s: missing %s, held %s', ...
           cases{k, 1}, mat2str(r.missing), mat2str(r.run_index));
    assert(~isempty(strfind(r.missing_reason{1}, cases{k, 2})), '%s: reason %s', cases{k, 1}, r.missing_reason{1});
    assert(bits_equal(r.parameter_error, whole.parameter_error(:, :, :, [1 2 4 5 6])), '%s: other bits', cases{k, 1});
    assert(took < cases{k, 3}, '%s: took %.1f s', cases{k, 1}, took);
    no_process_left(cases{k, 1});
  end

  % A run's error is the same error with one worker or three.
  study_fault = struct('seed', faulty, 'action', 'error');
  text = sprintf('failed for run 3 (seed %d): the plant broke', faulty);
  expect_error(@() estim_study(settings{:}, 'workers', 1), text, 'estim:study:system');
  expect_error(@() estim_study(settings{:}, 'workers', 3), text, 'estim:study:system');
  no_process_left('error');
  an_estimators_error_names_its_cell();

  % The kill again with a checkpoint: it holds the five runs that finished, and the study
  % started again (the plant mended) asks the plant only for the missing run.
  file = [tempname() '.mat'];
  cleanup = onCleanup(@() delete_if_there(file));
  study_fault = struct('seed', faulty, 'action', 'kill');
  partial = quiet_study([settings, {'workers', 3, 'checkpoint', file}]);
  study_fault = [];
  assert(isequal(partial.missing, 3) && exist(file, 'file') == 2, 'missing %s', mat2str(partial.missing));
  study_plant_calls = 0;
  again = estim_study(settings{:}, 'workers', 1, 'checkpoint', file);
  assert(study_plant_calls == 2 + 1, 'the plant ran %d times (checks, then run 3 only)', study_plant_calls);
  assert(isempty(again.missing) && isequal(again.run_index, 1:6), 'held %s', mat2str(again.run_index));
  assert(bits_equal(again.parameter_error, whole.parameter_error) && ...
         bits_equal(again.residual_variance, whole.residual_variance), 'the study started again differs');
  % A run's error in this process keeps the runs before it: runs 1 and 2 of the next file.
  delete(file);
  study_fault = struct('seed', faulty, 'action', 'error');
  expect_error(@() estim_study(settings{:}, 'workers', 1, 'checkpoint', file), 'the plant broke', ...
               'estim:study:system');
  study_fault = [];
  study_plant_calls = 0;
  again = estim_study(settings{:}, 'workers', 1, 'checkpoint', file);
  assert(study_plant_calls == 2 + 4 && bits_equal(again.parameter_error, whole.parameter_error), ...
         'after an error the plant ran %d times', study_plant_calls);
  % Shares may keep their runs in one file: the whole study after both runs none of its own.
  delete(file);
  estim_study(settings{:}, 'workers', 1, 'checkpoint', file, 'chunk', [2 2]);
  estim_study(settings{:}, 'workers', 2, 'checkpoint', file, 'chunk', [1 2]);
  study_plant_calls = 0;
  again = estim_study(settings{:}, 'workers', 1, 'checkpoint', file);
  assert(study_plant_calls == 2 && bits_equal(again.parameter_error, whole.parameter_error), ...
         'after both shares the plant ran %d times', study_plant_calls);
  expect_error(@() estim_study(settings{1:end - 4}, 'samples', 400, 'progress', false, 'checkpoint', file), ...
               'its samples differ', 'estim:study:checkpoint');
  expect_error(@() estim_study(settings{:}, 'checkpoint', 5), '''checkpoint''', 'estim:study:checkpoint');
end

% An estimator's error in a run names the run, its seed, the estimator, the width and the
% arithmetic, in this process and from a worker (an array set broken on purpose).
function an_estimators_error_names_its_cell()
  r = estim_study('estimators', {'estim_b'}, 'widths', 12, 'arithmetics', {'double'}, 'runs', 3, 'samples', 200, ...
                  'workers', 1, 'progress', false);
  plan = r.plan;
  plan.arrays{1, 1}.c{1} = [];
  text = sprintf('run 2 (seed %d), estimator 1 (estim_b), width 12, arithmetic double: estim_b_run', r.seeds(2));
  expect_error(@() estim_study_run(plan, 2), text, 'estim:study:run');
  pooled = estim_study_run('pool', plan, [2 3], 2, 10);
  % Either worker's fault may come first, and the pool stops at the first: it names its own run.
  f = pooled.faults(1);
  text = sprintf('run %d (seed %d), estimator 1 (estim_b), width 12, arithmetic double: estim_b_run', f.run, ...
                 r.seeds(f.run));
  assert(isempty(pooled.parts) && any(f.run == [2 3]) && strcmp(f.identifier, 'estim:study:run') && ...
         ~isempty(strfind(f.message, text)), 'from a worker: %s', f.message);
  no_process_left('an estimator''s error');
end

function [r, id] = quiet_study(settings)
  lastwarn('');
  r = estim_study(settings{:});
  [~, id] = lastwarn();
end

function no_process_left(what)
  [~, children] = system(sprintf('ps -o pid=,stat=,args= --ppid %d | grep -v " ps -o" | grep -v "sh -c"', getpid()));
  assert(isempty(strtrim(children)), '%s: processes left behind:\n%s', what, children);
end
