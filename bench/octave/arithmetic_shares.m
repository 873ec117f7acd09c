% The parameter error of each estimator on the demo's system at 14 quantizer bits in double, in
% the 19-bit LNS and in ideal LNS words of 8 to 16 fraction bits: the mean over 20 seeds of the
% relative error of the parameters averaged over the last quarter of a 3000-sample record.
% The double row is the same algorithm on the same quantized regressor, so the LNS row's excess
% over it is the arithmetic's share. Run from the top of the tree with the MEX files built:
%   octave-cli --eval "addpath([pwd '/matlab'], [pwd '/build/mex'], [pwd '/bench/octave']); arithmetic_shares"

seeds = 1:20;
T = 3000;
last = (T - floor(T / 4) + 1):T;
a = [1 -1.5 0.7];
b = [0 1.0 0.5];
theta = [b(2:3), -a(2:3)];
estimators = {'estim_a', {'forgetting_mode', 'computed'}; 'estim_b', {'extract_period', 1}; ...
              'estim_c', {'extract_period', 1}};
arithmetics = {{'arithmetic', 'double'}, {}, {'arithmetic', 'ideal_lns', 'fraction_bits', 8}, ...
               {'arithmetic', 'ideal_lns', 'fraction_bits', 10}, {'arithmetic', 'ideal_lns', 'fraction_bits', 12}, ...
               {'arithmetic', 'ideal_lns', 'fraction_bits', 14}, {'arithmetic', 'ideal_lns', 'fraction_bits', 16}};
labels = {'double', 'lns', 'ideal F=8', 'ideal F=10', 'ideal F=12', 'ideal F=14', 'ideal F=16'};
err = zeros(rows(estimators), numel(arithmetics), numel(seeds));
for s = seeds
  rand('twister', s);
  randn('state', s);
  u = 2 * rand(T, 1) - 1;
  y = filter(b, a, u) + filter(1, a, 0.01 * randn(T, 1));
  common = {'nu', 1, 'ny', 1, 'u_lags', 2, 'y_lags', 2, 'u_delay', 1, 'u_scale', 1, ...
            'y_scale', 1.25 * max(abs(y)), 'lambda', 0.99, 'prior_weight', 1e-3, 'width', 14};
  for i = 1:rows(estimators)
    c = estim_setup(estimators{i, 1}, common{:}, estimators{i, 2}{:});
    for k = 1:numel(arithmetics)
      h = estim_run(estimators{i, 1}, c, u, y, [], arithmetics{k}{:});
      err(i, k, s) = norm(mean(h.parameters(last, :), 1) - theta) / norm(theta);
    end
  end
end
m = mean(err, 3);
sd = std(err, 0, 3);
printf('%-9s', 'estimator');
printf(' %17s', labels{:});
printf('\n');
for i = 1:rows(estimators)
  printf('%-9s', estimators{i, 1});
  printf('  %6.3f%% +- %5.3f', [100 * m(i, :); 100 * sd(i, :) / sqrt(numel(seeds))]);
  printf('\n');
end
