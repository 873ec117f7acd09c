% Seeds of the trace check's fuzz corpus: a trace of two steps of each estimator on a small
% regressor, as estim_trace writes it, in corpus/trace_check/<plug-in>.hex. Run from this folder:
%   octave-cli --path ../../matlab --path ../octave/matlab --path <build>/mex write_trace_seeds.m
[u, y] = arx_record(4, 0.02, 7);
for name = {'estim_a', 'estim_b', 'estim_c'}
  c = estim_setup(name{1}, 'u_lags', 1, 'y_lags', 1, 'y_scale', 4, 'width', 12);
  estim_trace(name{1}, c, u, y, [], [2 4], fullfile('corpus', 'trace_check', [name{1} '.hex']));
end
