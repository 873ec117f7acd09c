% The many-record form of the batch entries, NAME_run(T, S, U, Y, W, ...): each record's outputs
% bit for bit those of the single form on that record, in lanes (lns) and one after another
% (double, monitor); a record of another configuration or with a bad argument refused, named.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'common'));   % expect_error

bits = @(x) typecast(x(:), 'uint64');
same = @(a, b) isequal(size(a), size(b)) && isequal(bits(a), bits(b));

R = 11;   % a partial last group of eight
for name = {'estim_a', 'estim_b', 'estim_c'}
  run = str2func([name{1} '_run']);
  S = cell(1, R);  U = cell(1, R);  Y = cell(1, R);  W = cell(1, R);  T = zeros(1, R);
  for r = 1:R
    S{r} = estim_setup(name{1}, 'u_lags', 2, 'y_lags', 2, 'y_scale', 2 ^ mod(r, 5), 'u_scale', 1 + r / 4);
    T(r) = mod(37 * r, 90);          % one record of 0 samples, the others of different lengths
    u = sin(0.3 * r + 0.1 * (1:T(r))).';
    y = filter(1, [1 -0.6], u) + 0.01 * cos(1:T(r)).';
    if T(r) > 5
      y(5) = NaN;                    % the quantizer takes it as 0
    end
    U{r} = u;  Y{r} = y;  W{r} = [];
  end
  for opts = {{}, {'arithmetic', 'double'}, {'monitor', true}}
    o = opts{1};
    nout = 9 + 4 * any(strcmp(o, 'monitor'));   % the monitor's tables only with the monitor
    outs = cell(1, nout);
    [outs{:}] = run(T, S, U, Y, W, o{:});
    for r = 1:R
      c = S{r};
      one = cell(1, numel(c) + nout - 1);
      [one{:}] = run(T(r), c{:}, U{r}, Y{r}, W{r}, o{:});
      got = outs{1}{r};
      for k = 1:numel(c)
        assert(same(got{k}, one{k}), '%s %s: record %d, array %d differs from its single run', name{1}, ...
               strjoin(cellfun(@num2str, o, 'UniformOutput', false), ' '), r, k);
      end
      for m = 2:nout
        assert(same(outs{m}{r}, one{numel(c) + m - 1}), '%s: record %d, output %d differs', name{1}, r, m);
      end
    end
  end
  % A record of another configuration, and a bad signal, each refused naming the record.
  S3 = S;
  S3{3} = estim_setup(name{1}, 'u_lags', 3, 'y_lags', 2);
  expect_error(@() run(T, S3, U, Y, W), 'record 3: StateVector element', [name{1} '_run:argument']);
  Y4 = Y;
  Y4{4} = [Y{4}; 0];
  expect_error(@() run(T, S, U, Y4, W), 'record 4: argument', [name{1} '_run:argument']);
  expect_error(@() run(T, S, U, Y, W, 'trace', 1), 'record by record', [name{1} '_run:argument']);
end
disp('test_records_octave: passed');
