% The runs of a study run in groups ('lanes'), each cell's records in one call of the batch
% entry: the result is the same, field for field and bit for bit, for any group size and
% number of workers, with records that cannot be scored and with the monitor; a run that
% fails inside a group raises its own error and the group keeps the runs before it; the
% records of a cell give the bits of their single calls in whichever form the entry runs
% them; a 'lanes' that is not a number of runs is refused.
function test_study_lanes()
  global study_fault study_plant_calls
  study_fault = [];
  study_plant_calls = 0;
  pkg load parallel
  every_group_size_gives_the_same_study();
  a_run_that_fails_in_a_group_is_its_own();
  a_group_lost_with_its_worker_costs_only_the_faulty_run();
  records_give_the_bits_of_their_single_calls();
  bad_lanes_are_refused();
end

function every_group_size_gives_the_same_study()
  global study_fault
  estimators = {'estim_a', {'forgetting_mode', 'computed'}; 'estim_b', {}; 'estim_c', {}};
  plant = {'system', @study_faulty_plant, 'u_lags', 1, 'y_lags', 1};
  cases = {
    % settings, the fault of run 3 (study_faulty_plant), why
    {'estimators', estimators, 'widths', [8 12], 'arithmetics', {'lns', 'double', {'ideal_lns', 12}}}, '', ...
      'three estimators in three arithmetics, 7 runs: a group of 3 or 8 ends short';
    [plant, {'estimators', estimators, 'widths', 10}], 'nan record', ...
      'a record with a NaN scores nothing, beside records that do';
    {'system', @study_uneven_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', estimators, 'widths', 10}, '', ...
      'records of several lengths in one group, scored apart';
    {'estimators', {'estim_b', {}}, 'widths', 12, 'monitor', true}, '', ...
      'the monitor runs each record through estim_run, in groups too';
  };
  for k = 1:size(cases, 1)
    settings = [cases{k, 1}, {'runs', 7, 'samples', 300, 'progress', false}];
    study_fault = [];
    if ~isempty(cases{k, 2})
      clean = estim_study(settings{:}, 'runs', 3, 'workers', 1);
      study_fault = struct('seed', clean.seeds(3), 'action', cases{k, 2});
    end
    reference = estim_study(settings{:}, 'lanes', 1, 'workers', 1);
    for run_with = [3 1; 8 1; 3 2; 8 2].'
      r = estim_study(settings{:}, 'lanes', run_with(1), 'workers', run_with(2));
      same_result(r, reference, sprintf('%s: lanes %d, %d workers', cases{k, 3}, run_with(1), run_with(2)));
    end
    if isequal(cases{k, 1}{2}, @study_uneven_plant)
      assert(numel(unique(r.samples)) > 1, 'the records all have %d samples', r.samples(1));
    end
    if strcmp(cases{k, 2}, 'nan record')
      assert(isequal(squeeze(any(any(any(r.unscored, 1), 2), 3)).', (1:7) == 3), 'unscored runs %s', ...
             mat2str(find(squeeze(any(any(any(r.unscored, 1), 2), 3)))));
    end
  end
  study_fault = [];
end

function same_result(r, reference, what)
  % Every field of the result but those that say how it ran, and the plan but its group size.
  how = {'seconds', 'engine', 'workers'};
  assert(isequal(setdiff(fieldnames(r), how), setdiff(fieldnames(reference), how)), '%s: other fields', what);
  for f = setdiff(fieldnames(r), [how, {'plan'}]).'
    assert(isequaln(r.(f{1}), reference.(f{1})), '%s: %s differs', what, f{1});
    if isfloat(r.(f{1}))
      assert(bits_equal(r.(f{1})(:), reference.(f{1})(:)), '%s: the bits of %s differ', what, f{1});
    end
  end
  assert(isequaln(rmfield(r.plan, 'lanes'), rmfield(reference.plan, 'lanes')), '%s: the plans differ', what);
end

% A run whose clip level no estimator takes (run 3: a sample of y beyond the doubles) fails in
% its cell while the other records of its group run: the study raises run 3's own error with
% any group size, in this process and from workers, and a checkpoint keeps runs 1 and 2.
function a_run_that_fails_in_a_group_is_its_own()
  global study_fault study_plant_calls
  settings = {'system', @study_faulty_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_b'}, ...
              'widths', [10 12], 'runs', 6, 'samples', 300, 'progress', false};
  study_fault = [];
  whole = estim_study(settings{:}, 'workers', 1);
  study_fault = struct('seed', whole.seeds(3), 'action', 'huge');
  text = sprintf('run 3 (seed %d), estimator 1 (estim_b), width 10, arithmetic lns: estim_setup:', whole.seeds(3));
  file = [tempname() '.mat'];
  cleanup = onCleanup(@() delete_if_there(file));
  for run_with = [1 1; 8 1; 3 1; 8 2].'
    expect_error(@() estim_study(settings{:}, 'lanes', run_with(1), 'workers', run_with(2)), text, 'estim:study:run');
    delete_if_there(file);
    expect_error(@() estim_study(settings{:}, 'lanes', run_with(1), 'workers', 1, 'checkpoint', file), text, ...
                 'estim:study:run');
    kept = load(file);
    held = cellfun(@(p) p.run_index, kept.checkpoint.parts);
    assert(isequal(sort(held), [1 2]), 'lanes %d: the checkpoint holds runs %s', run_with(1), mat2str(held));
  end
  % Started again with the plant mended and other groups (the checkpoint was written with lanes
  % 8), the study runs only runs 3 .. 6.
  study_fault = [];
  study_plant_calls = 0;
  again = estim_study(settings{:}, 'workers', 1, 'checkpoint', file, 'lanes', 3);
  assert(study_plant_calls == 2 + 4, 'the plant ran %d times (checks, then runs 3 .. 6)', study_plant_calls);
  assert(bits_equal(again.parameter_error, whole.parameter_error), 'the study started again differs');
  % estim_study_run, the public work of a share, raises the same error for a group of runs.
  study_fault = struct('seed', whole.seeds(3), 'action', 'huge');
  expect_error(@() estim_study_run(whole.plan, 1:6), text, 'estim:study:run');
  study_fault = [];
end

% A worker killed in run 3 takes its group (runs 1 .. 3 or 1 .. 4) with it: the runs of the
% group go again one by one, so that only run 3 is missing, and the others keep their bits.
function a_group_lost_with_its_worker_costs_only_the_faulty_run()
  global study_fault
  settings = {'system', @study_faulty_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_b'}, ...
              'widths', 12, 'runs', 8, 'samples', 300, 'progress', false};
  study_fault = [];
  whole = estim_study(settings{:}, 'workers', 1);
  study_fault = struct('seed', whole.seeds(3), 'action', 'kill');
  for run_with = [8 2; 3 2].'
    lastwarn('');
    r = estim_study(settings{:}, 'lanes', run_with(1), 'workers', run_with(2));
    [~, warned] = lastwarn();
    assert(strcmp(warned, 'estim:study:unfinished') && isequal(r.missing, 3) && ...
           isequal(r.run_index, [1 2 4:8]), 'lanes %d: missing %s, held %s', run_with(1), mat2str(r.missing), ...
           mat2str(r.run_index));
    assert(~isempty(strfind(r.missing_reason{1}, 'its worker ended (signal 9)')), 'lanes %d: %s', run_with(1), ...
           r.missing_reason{1});
    assert(bits_equal(r.parameter_error, whole.parameter_error(:, :, :, [1 2 4:8])), 'lanes %d: other bits', ...
           run_with(1));
  end
  study_fault = [];
end

% The records of one configuration, of other lengths, clip levels, initial states and with a
% NaN sample, through each estimator's batch entry in lns and double: the records together
% (the many-record form where the entry has it) give the bits of one single call each.
function records_give_the_bits_of_their_single_calls()
  here = pwd();
  cd(fullfile(fileparts(which('estim_study')), 'private'));
  run_records = @estim_run_records;  % a private helper of the study
  cd(here);
  previous = run_records('form', 'auto');
  restore = onCleanup(@() run_records('form', previous));
  lengths = [40 1 25 0];
  for name = {'estim_a', 'estim_b', 'estim_c'}
    entry = [name{1} '_run'];
    [S, T, U, Y, W] = deal(cell(1, numel(lengths)));
    for r = 1:numel(lengths)
      [S{r}, cfg] = estim_setup(name{1}, 'nu', 1, 'ny', 1, 'u_scale', r, 'y_scale', 10 * r, ...
                                'prior_weight', 100 * r);
      U{r} = sin((1:lengths(r)).' * r);
      Y{r} = cos((1:lengths(r)).' / r) * 5;
      if lengths(r) > 10
        Y{r}(7) = NaN;
      end
      W{r} = zeros(lengths(r), cfg.nw);
    end
    S{3} = run_records(entry, 1, 30, S(3), {randn(30, 1)}, {randn(30, 1)}, {zeros(30, 0)}){1}{1};  % a state of its own
    for arithmetic = {{}, {'arithmetic', 'double'}}
      options = [arithmetic{1}, {'histories', 1:8}];
      run_records('form', 'single');
      single = run_records(entry, 9, lengths, S, U, Y, W, options{:});
      run_records('form', 'auto');
      together = run_records(entry, 9, lengths, S, U, Y, W, options{:});
      for h = 1:9
        for r = 1:numel(lengths)
          a = single{h}{r};
          b = together{h}{r};
          if h == 1  % the arrays after the run, each as a column
            a = cell2mat(cellfun(@(x) x(:), a(:), 'UniformOutput', false));
            b = cell2mat(cellfun(@(x) x(:), b(:), 'UniformOutput', false));
          end
          assert(bits_equal(a, b), '%s %s: output %d of record %d differs', entry, strjoin(arithmetic{1}, ' '), h, r);
        end
      end
    end
  end
  expect_error(@() run_records('form', 'lanes'), 'FORM must be', 'estim:run:form');
end

function bad_lanes_are_refused()
  settings = {'estimators', {'estim_b'}, 'widths', 12, 'runs', 2, 'samples', 100, 'progress', false};
  for bad = {0, 2.5, -1, Inf, NaN, [2 4], '8', true}
    expect_error(@() estim_study(settings{:}, 'lanes', bad{1}), '''lanes'' must be the number of runs', ...
                 'estim:study:lanes');
  end
end
