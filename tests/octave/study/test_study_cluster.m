% A study run by the servers of a cluster (pconnect of the parallel package) gives the bits
% of the same study run here, whole and as a share merged with a share run locally; a worker
% of a server killed in a run, a run's error and a server that stops answering cost only
% what they hit, within bounded time. Run by run_cluster_test.sh, which starts the server on
% 127.0.0.1 and stops it.
function test_study_cluster()
  pkg load parallel
  conn = pconnect({'localhost'}, struct('use_tls', false));
  closing = onCleanup(@() sclose(conn));
  settings = {'estimators', {'estim_a', {'forgetting_mode', 'computed'}; 'estim_c', {}}, 'widths', [8 12], ...
              'runs', 6, 'samples', 400, 'progress', false};
  there = estim_study(settings{:}, 'cluster', conn);
  here = estim_study(settings{:}, 'workers', 1);
  assert(strcmp(there.engine, 'cluster'), 'engine %s', there.engine);
  assert(bits_equal(there.parameter_error, here.parameter_error), 'parameter_error of the cluster differs');
  assert(bits_equal(there.residual_variance, here.residual_variance), 'residual_variance of the cluster differs');
  assert(isequal(there.diverged, here.diverged), 'diverged of the cluster differs');
  share = estim_study(settings{:}, 'cluster', conn, 'chunk', [2 2]);
  merged = estim_study_merge(estim_study(settings{:}, 'chunk', [1 2], 'workers', 2), share);
  assert(bits_equal(merged.parameter_error, here.parameter_error), 'a cluster share merged with a local one differs');
  faults_of_the_cluster(conn);
end

function faults_of_the_cluster(conn)
  settings = {'system', @study_faulty_plant, 'u_lags', 1, 'y_lags', 1, 'estimators', {'estim_b'}, ...
              'widths', 12, 'runs', 6, 'samples', 300, 'progress', false, 'timeout', 2};
  reval(sprintf('addpath(''%s'');', fileparts(which('study_faulty_plant'))), conn(2));  % the plant's folder
  here = estim_study(settings{:}, 'workers', 1);
  faulty = here.seeds(3);
  arm = @(action) reval(sprintf('global study_fault; study_fault = struct(''seed'', %d, ''action'', ''%s'');', ...
                                faulty, action), conn(2));
  cases = {
    % fault of run 3 in a worker of the server, what r.missing_reason says
    'kill', 'its worker ended (signal 9)';
    'stop', 'no result within the time limit of 2 s';
  };
  for k = 1:size(cases, 1)
    arm(cases{k, 1});
    started = tic;
    r = estim_study(settings{:}, 'cluster', conn);
    took = toc(started);
    assert(isequal(r.missing, 3) && isequal(r.run_index, [1 2 4 5 6]), '%s: missing %s', cases{k, 1}, ...
           mat2str(r.missing));
    assert(~isempty(strfind(r.missing_reason{1}, cases{k, 2})), '%s: %s', cases{k, 1}, r.missing_reason{1});
    assert(bits_equal(r.parameter_error, here.parameter_error(:, :, :, [1 2 4 5 6])), '%s: other bits', cases{k, 1});
    assert(took < 30, '%s: took %.1f s', cases{k, 1}, took);
    fprintf('cluster, a worker %s: runs %s held, %s missing, in %.2f s\n', cases{k, 1}, mat2str(r.run_index), ...
            mat2str(r.missing), took);
  end
  arm('error');
  started = tic;
  expect_error(@() estim_study(settings{:}, 'cluster', conn), sprintf('failed for run 3 (seed %d): the plant broke', ...
               faulty), 'estim:study:system');
  fprintf('cluster, an error in a run: the error of run 3, in %.2f s\n', toc(started));
  arm('stop server');
  started = tic;
  r = estim_study(settings{:}, 'cluster', conn);
  assert(~isempty(r.missing) && any(r.missing == 3), 'stop: missing %s', mat2str(r.missing));
  assert(~isempty(strfind(r.missing_reason{1}, 'gave no answer')), 'stop: %s', r.missing_reason{1});
  assert(toc(started) < 40, 'stop: took %.1f s', toc(started));
  fprintf('cluster, the server stopped: runs %s held, %s missing, in %.2f s\n', mat2str(r.run_index), ...
          mat2str(r.missing), toc(started));
end
