% A study run by the servers of a cluster (netcellfun of the parallel package) gives the bits
% of the same study run here, whole and as a share merged with a share run locally. Run by
% run_cluster_test.sh, which starts the server on 127.0.0.1 and stops it.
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
end
