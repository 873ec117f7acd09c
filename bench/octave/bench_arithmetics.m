function bench_arithmetics(repetitions, samples)
%BENCH_ARITHMETICS  estim_run in each arithmetic against the 19-bit LNS, from Octave.
%   BENCH_ARITHMETICS(REPETITIONS, SAMPLES) runs estim_run on one record of SAMPLES samples
%   (default 1e5) with u_lags = y_lags = 4 (n = 8) for each estimator in lns, ideal_lns of 10
%   fraction bits, fixed<19,12> and float<e6,m12>, the arithmetics in turns within each
%   repetition (default 5) so that the machine's drift falls on all alike, and prints the median
%   time of each and its ratio to lns. Run from the top of the tree with the MEX files built:
%     octave-cli --eval "addpath([pwd '/matlab'], [pwd '/build/mex'], [pwd '/bench/octave']); bench_arithmetics"
  if nargin < 1
    repetitions = 5;
  end
  if nargin < 2
    samples = 1e5;
  end
  rand('twister', 1);
  u = 2 * rand(samples, 1) - 1;
  y = filter([0 1.0 0.5], [1 -1.5 0.7], u) + 0.01 * randn(samples, 1);
  common = {'nu', 1, 'ny', 1, 'u_lags', 4, 'y_lags', 4, 'u_delay', 1, 'u_scale', 1, ...
            'y_scale', 1.25 * max(abs(y)), 'lambda', 0.99, 'prior_weight', 1e-3, 'width', 14};
  estimators = {'estim_a', {'forgetting_mode', 'computed'}; 'estim_b', {'extract_period', 1}; ...
                'estim_c', {'extract_period', 1}};
  arithmetics = {{}, {'arithmetic', 'ideal_lns', 'fraction_bits', 10}, ...
                 {'arithmetic', 'fixed', 'word_bits', 19, 'fraction_bits', 12}, ...
                 {'arithmetic', 'float', 'exponent_bits', 6, 'fraction_bits', 12}};
  labels = {'lns', 'ideal_lns<10>', 'fixed<19,12>', 'float<e6,m12>'};
  printf('%-9s', 'estimator');
  printf(' %15s', labels{:});
  printf('   (median seconds; ratio to lns)\n');
  for i = 1:rows(estimators)
    c = estim_setup(estimators{i, 1}, common{:}, estimators{i, 2}{:});
    t = zeros(repetitions, numel(arithmetics));
    for r = 1:repetitions
      for k = 1:numel(arithmetics)
        tic;
        estim_run(estimators{i, 1}, c, u, y, [], arithmetics{k}{:});
        t(r, k) = toc;
      end
    end
    m = median(t, 1);
    printf('%-9s', estimators{i, 1});
    printf(' %7.3f (%5.2f)', [m; m / m(1)]);
    printf('\n');
  end
end
