% Seeds of the fuzz corpus from the script helpers: first array sets of each plug-in built by
% estim_setup, then advanced a few steps by the plug-in when its MEX file is on the path, as
% array-set files in corpus/<plug-in>/setup_NN.bin. Run from this folder:
%   octave-cli --path ../../matlab --path ../octave/common --path <build>/mex write_setup_seeds.m
settings = {
  'estim_a', {'u_lags', 2, 'y_lags', 2, 'forgetting_mode', 'computed'}
  'estim_a', {'nu', 2, 'ny', 2, 'nw', 1, 'lags', [2 1 1 1], 'layout', 'interleaved', 'difference', [1 1 0 1], 'forgetting_mode', 'directional'}
  'estim_a', {'u_lags', 3, 'y_lags', 2, 'u_delay', 2, 'e_lags', 2, 'width', 8, 'scale', 4}
  'estim_b', {'u_lags', 2, 'y_lags', 2, 'extract_period', 3, 'lambda', 0.995}
  'estim_b', {'nu', 2, 'ny', 2, 'lags', [2 1 0 1], 'layout', 'interleaved', 'prior_weight', 0, 'difference', [1 0 0 0]}
  'estim_b', {'nw', 2, 'lags', [1 1 2 0], 'extract_period', 0, 'width', 10}
  'estim_c', {'u_lags', 2, 'y_lags', 2, 'error_select', 1}
  'estim_c', {'nu', 2, 'nw', 1, 'lags', [2 2 1 2], 'layout', 'interleaved', 'extract_period', 2, 'difference', [0 1 0 1]}
  'estim_c', {'u_lags', 0, 'y_lags', 0}
};
counter = containers.Map();
for k = 1:rows(settings)
  name = settings{k, 1};
  c = estim_setup(name, settings{k, 2}{:});
  if exist(name, 'file') == 3
    % A few steps with random samples, so the seed has filled lines and a moved state.
    for t = 1:5
      c{1}(:) = randn(size(c{1}));
      c{2}(:) = randn(size(c{2}));
      c{3}(:) = randn(size(c{3}));
      [c{:}] = feval(name, c{:});
    end
  end
  if isKey(counter, name)
    counter(name) = counter(name) + 1;
  else
    counter(name) = 0;
  end
  folder = fullfile('corpus', name);
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
  write_array_set(fullfile(folder, sprintf('setup_%02d.bin', counter(name))), c);
end
