% estim_c.mex in Octave: count error, too few arrays, inputs left alone, the same bits as the
% in-process harness, and convergence on a simulated ARX system.
1;

% The 26 arrays for y(t); u(t-1), u(t-2); y(t-1), y(t-2): n = 5, the data vector is
% u(t-1), u(t-2), y(t-1), y(t-2), y(t) and theta estimates b1, b2, a1, a2.
function a = arx_arrays(lambda)
  n = 5;
  a = cell(1, 26);
  [a{1:9}] = deal(0);
  a{10} = zeros(3, 1);       % u_line: u_delay + u_lags blocks
  a{11} = zeros(3, 1);       % y_line: 1 + y_lags blocks
  a{12} = 0;
  a{13} = 0;
  a{14} = zeros(n, 1);       % theta
  a{15} = 0;                 % noise_variance
  a{16} = 0;                 % sample_count
  a{17} = lambda;
  a{18} = zeros(n, n);       % rho
  a{19} = zeros(n, 1);       % data_vector
  a{20} = 1e-3 * ones(n, 1); % energy, above zero
  a{21} = zeros(n, n);       % rho_comp
  a{22} = zeros(n, 1);       % energy_root
  a{23} = zeros(n, n);       % residual_root
  a{24} = zeros(n, 1);       % gamma_root
  % channels; lengths and positions of u, y, w, e; lags u, y, w, e; u_delay; interleave;
  % differencing; regressor_length; extract_period, extract_countdown, error_select
  a{25} = [1 1 1, 3 0 3 0 1 0 1 0, 2 2 0 0, 1, 0, 0 0 0 0, n, 1 1 0]';
  a{26} = [zeros(n, 3), 4 * ones(n, 1), [12 13 14 13 12]'];
end

function a = call_estim_c(a)
  [a{1:26}] = estim_c(a{:});
end

function call_one_output_short(a)
  [o{1:25}] = estim_c(a{:});
end

function call_short(a)
  [o{1:25}] = estim_c(a{1:25});
end

function [u, y] = arx_signal(count)
  % y(t) = 0.5 y(t-1) - 0.25 y(t-2) + u(t-1) + 0.5 u(t-2) + noise
  rand('state', 11);
  randn('state', 12);
  u = 2 * rand(count, 1) - 1;
  y = zeros(count, 1);
  for t = 1:count
    y(t) = 0.05 * randn();
    if t > 1, y(t) += 0.5 * y(t - 1) + u(t - 1); end
    if t > 2, y(t) += -0.25 * y(t - 2) + 0.5 * u(t - 2); end
  end
end

tool = fullfile(getenv('ESTIM_BUILD_DIR'), 'tests', 'estim_c', 'estim_c_harness_tool');
a = arx_arrays(0.99);

% One output fewer than the inputs: the count error, nothing else.
expect_error(@() call_one_output_short(a), 'Define same output arguments as input arg.');

% Too few arrays: refused with a message, Octave carries on.
expect_error(@() call_short(a), 'estim_c: expected 26 input arrays, got 25');
% A too short array is refused by name.
short = a;
short{18} = zeros(4, 5);
expect_error(@() call_estim_c(short), 'estim_c: argument 18 (rho) has 20 elements');

% The inputs stay as they were; the outputs equal the harness's, bit for bit, step after step.
[u, y] = arx_signal(400);
for t = 1:30
  a{1} = u(t);
  a{2} = y(t);
  % The bits as a separate uint64 array: a shared copy of a would change along with it.
  given = cellfun(@(x) typecast(x(:), 'uint64'), a, 'UniformOutput', false);
  mex_out = call_estim_c(a);
  for k = 1:26
    if ~isequal(typecast(a{k}(:), 'uint64'), given{k})
      error('step %d: input %d changed', t, k);
    end
  end
  harness_out = run_harness_tool(tool, a);
  for k = 1:26
    if ~bits_equal(mex_out{k}, harness_out{k})
      error('step %d: output %d differs from the harness', t, k);
    end
  end
  a = mex_out;
end

% Convergence: theta against the weighted least-squares solution of the same quantized data.
% Each step may move the normalized values by 32 word steps (2^(1/1024) - 1 each); uncorrelated
% over a memory of 1 / (1 - lambda) = 100 samples, that gives 32 * 6.8e-4 * sqrt(100) = 0.22.
a = arx_arrays(0.99);
P = 1e-3 * eye(4);
r = zeros(4, 1);
tolerance = 32 * (2^(1/1024) - 1) * sqrt(100);
for t = 1:400
  a{1} = u(t);
  a{2} = y(t);
  a = call_estim_c(a);
  x = a{26}([2:5, 1], 3);  % the quantized regressor, output sample moved to the end
  P += x(1:4) * x(1:4)';
  r += x(1:4) * x(5);
  theta_ls = P \ r;
  P *= a{17};
  r *= a{17};
  if t >= 300 && any(abs(a{14}(1:4) - theta_ls) > tolerance)
    error('step %d: theta %s, least squares %s', t, mat2str(a{14}(1:4)', 4), mat2str(theta_ls', 4));
  end
end
if any(abs(theta_ls - [1; 0.5; 0.5; -0.25]) > 0.05)
  error('least squares of the simulated data: %s', mat2str(theta_ls', 4));
end
if ~(a{15} > 0 && a{16} > 90)
  error('noise_variance %g, sample_count %g', a{15}, a{16});
end
